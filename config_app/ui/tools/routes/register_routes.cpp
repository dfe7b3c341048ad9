/*
 * Registers the route dialog under its command id; each invocation runs a fresh modal dialog that
 * is destroyed when exec returns.
 */
#include "ui/tools/routes/register_routes.h"

#include "foundation/command_ids.h"
#include "ui/shell/ui_registries.h"
#include "ui/tools/routes/router_dlg.h"

void RegisterRoutesTool(CUiRegistries& registries)
{
    registries.tools.Register(CMD_CFG_ROUTER, [](CUiContext& ui, QWidget* parent, const QVariantMap&) {
        CRouterDlg dialog(ui, parent);
        dialog.exec();
    });
}
