/*
 * Registers a factory for page WND_CONNECT that builds a CConnectView on the given UI context and
 * parent.
 */
#include "ui/pages/connect/register_connect_page.h"

#include "hub/hub_ids.h"
#include "ui/pages/connect/connect_view.h"
#include "ui/shell/ui_registries.h"

void RegisterConnectPage(CUiRegistries& registries)
{
    registries.pages.Register(
        WND_CONNECT, [](CUiContext& ui, QWidget* parent) { return new CConnectView(ui, parent); });
}
