#include "ui/tools/near_networks/register_near_networks.h"

#include "foundation/command_ids.h"
#include "ui/shell/ui_registries.h"

// Still to come: the command stays disabled and says so.
void RegisterNearNetworksTool(CUiRegistries& registries)
{
    registries.tools.RegisterPending(CMD_DEV_NEAR_NETWORK);
}
