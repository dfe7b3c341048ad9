#include "ui/tools/self_network/register_self_network.h"

#include "foundation/command_ids.h"
#include "ui/shell/ui_registries.h"

// Still to come: the command stays disabled and says so.
void RegisterSelfNetworkTool(CUiRegistries& registries)
{
    registries.tools.RegisterPending(CMD_CFG_MAKE_NET);
}
