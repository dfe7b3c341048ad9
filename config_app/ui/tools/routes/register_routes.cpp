#include "ui/tools/routes/register_routes.h"

#include "foundation/command_ids.h"
#include "ui/shell/ui_registries.h"

// Still to come: the command stays disabled and says so.
void RegisterRoutesTool(CUiRegistries& registries)
{
    registries.tools.RegisterPending(CMD_CFG_ROUTER);
}
