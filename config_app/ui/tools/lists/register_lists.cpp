#include "ui/tools/lists/register_lists.h"

#include "foundation/command_ids.h"
#include "ui/shell/ui_registries.h"

// Still to come: the command stays disabled and says so.
void RegisterListsTool(CUiRegistries& registries)
{
    registries.tools.RegisterPending(CMD_CFG_GROUP);
    registries.tools.RegisterPending(CMD_CFG_BLACKLIST);
    registries.tools.RegisterPending(CMD_CFG_WHITELIST);
}
