/*
 * Registers the frame generator's opener: it passes ShowToolWindow a factory that builds the
 * dialog on the given owner from the context and the shared frame catalogue, ignoring the args.
 */
#include "ui/tools/frame_generator/register_frame_generator.h"

#include "foundation/command_ids.h"
#include "models/frames/frame_catalog.h"
#include "ui/shell/ui_registries.h"
#include "ui/tools/frame_generator/frames_generator.h"
#include "ui/widgets/tool_window.h"

void RegisterFrameGeneratorTool(CUiRegistries& registries)
{
    registries.tools.Register(CMD_FRAMES_GENERATOR, [](CUiContext& ui, QWidget* parent, const QVariantMap&) {
        ShowToolWindow<CFramesGenerator>(
            parent, [&ui](QWidget* owner) { return new CFramesGenerator(ui, frames::sharedFrameCatalog(), owner); });
    });
}
