/*
 * Registers the factory that builds the configuration page for window id WND_CONFIG.
 */
#include "ui/pages/config/register_config_page.h"

#include "hub/hub_ids.h"
#include "ui/pages/config/dev_config_view.h"
#include "ui/shell/ui_registries.h"

void RegisterConfigPage(CUiRegistries& registries)
{
    registries.pages.Register(
        WND_CONFIG, [](CUiContext& ui, QWidget* parent) { return new CDevConfigView(ui, parent); });
}
