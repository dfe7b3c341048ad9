#include "ui/tools/frame_interpreter/register_frame_interpreter.h"

#include "foundation/command_ids.h"
#include "ui/shell/ui_registries.h"

// Still to come: the command stays disabled and says so.
void RegisterFrameInterpreterTool(CUiRegistries& registries)
{
    registries.tools.RegisterPending(CMD_FRAMES_INTERPRETER);
}
