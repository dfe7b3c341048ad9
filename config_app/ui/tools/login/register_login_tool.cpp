/*
 * Installs the login callback, which runs CLoginDlg modally and returns its LoggedIn value, 1 only
 * after a successful login.
 */
#include "ui/tools/login/register_login_tool.h"

#include "ui/shell/ui_registries.h"
#include "ui/tools/login/login_dlg.h"

void RegisterLoginTool(CUiRegistries& registries)
{
    registries.tools.SetLogin([](CUiContext& ui, QWidget* parent) {
        CLoginDlg dialog(ui, parent);
        dialog.exec();
        return dialog.LoggedIn();
    });
}
