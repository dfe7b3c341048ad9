#include "ui/shell/icons.h"

#include <QApplication>
#include <QStyle>

namespace {

struct IconEntry {
    int resource;
    QStyle::StandardPixmap pixmap;
};

// Resource number -> standard icon.
constexpr IconEntry kIcons[] = {
    { 107, QStyle::SP_DriveNetIcon }, // connection page
    { 108, QStyle::SP_FileDialogDetailedView }, // configuration page
    { 127, QStyle::SP_MediaSeekForward }, // range test
    { 131, QStyle::SP_DirLinkIcon }, // topology
    { 121, QStyle::SP_TitleBarNormalButton }, // layout
    { 130, QStyle::SP_FileDialogNewFolder }, // frame generator
    { 132, QStyle::SP_FileDialogContentsView }, // frame interpreter
    { 343, QStyle::SP_ArrowUp }, // collapse all
    { 344, QStyle::SP_ArrowDown }, // expand all
    { 345, QStyle::SP_BrowserReload }, // reset
    { 346, QStyle::SP_DialogResetButton }, // factory settings
    { 347, QStyle::SP_DialogSaveButton }, // save
    { 348, QStyle::SP_ArrowUp }, // upgrade
    { 350, QStyle::SP_BrowserReload }, // refresh ports
    { 354, QStyle::SP_ComputerIcon }, // local module
    { 355, QStyle::SP_DriveNetIcon }, // remote module
    { 357, QStyle::SP_FileDialogDetailedView }, // configure button
    { 362, QStyle::SP_FileDialogListView }, // network tools
    { 363, QStyle::SP_DirLinkIcon }, // routes
    { 365, QStyle::SP_TitleBarMenuButton }, // system button
    { 101, QStyle::SP_TitleBarUnshadeButton }, // expand ribbon
    { 102, QStyle::SP_TitleBarShadeButton }, // minimize ribbon
    { 103, QStyle::SP_MessageBoxInformation }, // about
    { 311, QStyle::SP_DesktopIcon }, // themes
    { 104, QStyle::SP_FileDialogInfoView }, // languages
};

} // namespace

QIcon AppIcon(int resource)
{
    for (const IconEntry& entry : kIcons)
        if (entry.resource == resource)
            return QApplication::style()->standardIcon(entry.pixmap);
    return {};
}
