/*
 * Registers the group, black list and white list dialogs as tools under their command ids. Each
 * command builds a new dialog on the stack and runs it modally, so no state carries over from one
 * opening to the next.
 */
#include "ui/tools/lists/register_lists.h"

#include "foundation/command_ids.h"
#include "ui/shell/ui_registries.h"
#include "ui/tools/lists/list_dialogs.h"

namespace {

template <class Dialog> void registerDialog(CUiRegistries& registries, int command)
{
    registries.tools.Register(command, [](CUiContext& ui, QWidget* parent, const QVariantMap&) {
        Dialog dialog(ui, parent);
        dialog.exec();
    });
}

} // namespace

void RegisterListsTool(CUiRegistries& registries)
{
    registerDialog<CDevGroupDlg>(registries, CMD_CFG_GROUP);
    registerDialog<CDevBlacklistDlg>(registries, CMD_CFG_BLACKLIST);
    registerDialog<CDevWhitelistDlg>(registries, CMD_CFG_WHITELIST);
}
