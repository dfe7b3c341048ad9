/*
 * Registers the frame interpreter's opener: it hands ShowToolWindow a factory that builds the
 * dialog on the given owner from the context and the shared frame catalogue, ignoring the args.
 */
#include "ui/tools/frame_interpreter/register_frame_interpreter.h"

#include "foundation/command_ids.h"
#include "models/frames/frame_catalog.h"
#include "ui/shell/ui_registries.h"
#include "ui/tools/frame_interpreter/frames_interpreter_dlg.h"
#include "ui/widgets/tool_window.h"

void RegisterFrameInterpreterTool(CUiRegistries& registries)
{
    registries.tools.Register(CMD_FRAMES_INTERPRETER, [](CUiContext& ui, QWidget* parent, const QVariantMap&) {
        ShowToolWindow<CFramesInterpreterDlg>(parent,
            [&ui](QWidget* owner) { return new CFramesInterpreterDlg(ui, frames::sharedFrameCatalog(), owner); });
    });
}
