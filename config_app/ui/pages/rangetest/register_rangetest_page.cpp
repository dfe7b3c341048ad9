/*
 * Registers a factory under WND_RANGE_TEST that builds the range test page, a scroll area hosting
 * the test, for the given UI context and parent.
 */
#include "ui/pages/rangetest/register_rangetest_page.h"

#include "hub/hub_ids.h"
#include "ui/pages/rangetest/range_test_view.h"
#include "ui/shell/ui_context.h"
#include "ui/shell/ui_registries.h"

void RegisterRangeTestPage(CUiRegistries& registries)
{
    registries.pages.Register(
        WND_RANGE_TEST, [](CUiContext& ui, QWidget* parent) { return new CRangeTestView(ui, parent); });
}
