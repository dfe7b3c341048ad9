#include "ui/tools/remote_search/register_remote_search.h"

#include "foundation/command_ids.h"
#include "ui/shell/ui_registries.h"

// Still to come: the command stays disabled and says so.
void RegisterRemoteSearchTool(CUiRegistries& registries)
{
    registries.tools.RegisterPending(CMD_DEV_REMOTE_SEARCH);
}
