/*
 * Registers the remote search under its command id, building each dialog from the invocation's
 * arguments and running it modally.
 */
#include "ui/tools/remote_search/register_remote_search.h"

#include "foundation/command_ids.h"
#include "ui/shell/ui_registries.h"
#include "ui/tools/remote_search/dev_search_dlg.h"

void RegisterRemoteSearchTool(CUiRegistries& registries)
{
    registries.tools.Register(CMD_DEV_REMOTE_SEARCH, [](CUiContext& ui, QWidget* parent, const QVariantMap& args) {
        // The networkId and channel arguments describe the local module; they go into the
        // manual-add title and the own-channel limit.
        CDevSearchDlg dialog(ui, args.value(QStringLiteral("networkId")).toString(),
            args.value(QStringLiteral("channel")).toInt(), parent);
        dialog.exec();
    });
}
