#include "ui/tools/firmware/register_firmware.h"

#include "foundation/command_ids.h"
#include "ui/shell/ui_registries.h"

// Still to come: the command stays disabled and says so.
void RegisterFirmwareTool(CUiRegistries& registries)
{
    registries.tools.RegisterPending(CMD_CFG_UPGRADE);
}
