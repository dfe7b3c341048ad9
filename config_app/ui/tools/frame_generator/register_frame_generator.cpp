#include "ui/tools/frame_generator/register_frame_generator.h"

#include "foundation/command_ids.h"
#include "ui/shell/ui_registries.h"

// Still to come: the command stays disabled and says so.
void RegisterFrameGeneratorTool(CUiRegistries& registries)
{
    registries.tools.RegisterPending(CMD_FRAMES_GENERATOR);
}
