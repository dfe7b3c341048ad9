#include "ui/tools/gateway/register_gateway.h"

#include "foundation/command_ids.h"
#include "ui/shell/tool_registry.h"
#include "ui/shell/ui_registries.h"
#include "ui/tools/gateway/bind_net_board_dlg.h"

void RegisterGatewayTools(CUiRegistries& registries)
{
    registries.tools.Register(CMD_NET_BIND_ADAPTER, [](CUiContext& ui, QWidget* parent, const QVariantMap&) {
        CBindNetBoardDlg dialog(ui, parent);
        dialog.exec();
    });
    // Still to come: the command stays disabled and says so.
    registries.tools.RegisterPending(CMD_NET_CONFIG);
}
