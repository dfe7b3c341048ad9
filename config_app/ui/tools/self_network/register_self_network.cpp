/*
 * Registers the self-organising network dialog under its command id; each invocation runs a fresh
 * modal dialog until it closes.
 */
#include "ui/tools/self_network/register_self_network.h"

#include "foundation/command_ids.h"
#include "ui/shell/ui_registries.h"
#include "ui/tools/self_network/self_network_dlg.h"

void RegisterSelfNetworkTool(CUiRegistries& registries)
{
    registries.tools.Register(CMD_CFG_MAKE_NET, [](CUiContext& ui, QWidget* parent, const QVariantMap&) {
        CSelfNetworkDlg dialog(ui, parent);
        dialog.exec();
    });
}
