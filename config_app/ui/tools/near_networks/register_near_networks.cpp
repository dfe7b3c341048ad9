/*
 * Registers the nearby-networks tool under its command id; each invocation builds a fresh dialog
 * on the stack and runs it modally until it closes.
 */
#include "ui/tools/near_networks/register_near_networks.h"

#include "foundation/command_ids.h"
#include "ui/shell/ui_registries.h"
#include "ui/tools/near_networks/near_network_dlg.h"

void RegisterNearNetworksTool(CUiRegistries& registries)
{
    registries.tools.Register(CMD_DEV_NEAR_NETWORK, [](CUiContext& ui, QWidget* parent, const QVariantMap&) {
        CNearNetworkDlg dialog(ui, parent);
        dialog.exec();
    });
}
