#include "ui/tools/module_options/register_module_options.h"

#include "foundation/command_ids.h"
#include "ui/shell/ui_registries.h"

// Still to come: the command stays disabled and says so.
void RegisterModuleOptionsTool(CUiRegistries& registries)
{
    registries.tools.RegisterPending(CMD_CFG_MORE);
}
