#include "ui/tools/gateway/register_gateway.h"

#include "foundation/command_ids.h"
#include "ui/shell/ui_registries.h"

// Still to come: the command stays disabled and says so.
void RegisterGatewayTools(CUiRegistries& registries)
{
    registries.tools.RegisterPending(CMD_NET_BIND_ADAPTER);
    registries.tools.RegisterPending(CMD_NET_CONFIG);
}
