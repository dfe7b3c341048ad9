#include "ui/tools/examples/register_examples.h"

#include "foundation/command_ids.h"
#include "ui/shell/ui_registries.h"

// Still to come: the command stays disabled and says so.
void RegisterExamplesTool(CUiRegistries& registries)
{
    registries.tools.RegisterPending(CMD_EXAMPLES);
}
