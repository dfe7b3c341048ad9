#include "ui/pages/rangetest/register_rangetest_page.h"

#include "hub/hub_ids.h"
#include "ui/shell/placeholder_page.h"
#include "ui/shell/ui_context.h"
#include "ui/shell/ui_registries.h"

// Still to come: the page shows its title.
void RegisterRangeTestPage(CUiRegistries& registries)
{
    registries.pages.Register(WND_RANGE_TEST,
        [](CUiContext& ui, QWidget* parent) { return new CPlaceholderPage(ui.text("menu_range_test"), parent); });
}
