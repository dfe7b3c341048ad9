/*
 * Maps the program's icon numbers to standard pixmaps and hands out the icon drawn by the current
 * application style. The lookup asks QApplication::style() at call time, so an icon follows
 * whichever style is set when it is requested. Several numbers share one pixmap, such as the two
 * reload arrows.
 */
#include "ui/shell/icons.h"

#include "ui/shell/icon_ids.h"

#include <QApplication>
#include <QStyle>

namespace {

// One row of the lookup table: an icon number paired with the style pixmap drawn for it.
struct IconEntry {
    int resource;
    QStyle::StandardPixmap pixmap;
};

// Icon -> standard icon of the style.
constexpr IconEntry kIcons[] = {
    { ICON_PAGE_CONNECT, QStyle::SP_DriveNetIcon },
    { ICON_PAGE_CONFIG, QStyle::SP_FileDialogDetailedView },
    { ICON_PAGE_RANGE_TEST, QStyle::SP_MediaSeekForward },
    { ICON_PAGE_TOPOLOGY, QStyle::SP_DirLinkIcon },
    { ICON_LAYOUT, QStyle::SP_TitleBarNormalButton },
    { ICON_FRAMES_GENERATOR, QStyle::SP_FileDialogNewFolder },
    { ICON_FRAMES_INTERPRETER, QStyle::SP_FileDialogContentsView },
    { ICON_COLLAPSE_ALL, QStyle::SP_ArrowUp },
    { ICON_EXPAND_ALL, QStyle::SP_ArrowDown },
    { ICON_RESET, QStyle::SP_BrowserReload },
    { ICON_FACTORY, QStyle::SP_DialogResetButton },
    { ICON_SAVE, QStyle::SP_DialogSaveButton },
    { ICON_UPGRADE, QStyle::SP_ArrowUp },
    { ICON_REFRESH_PORTS, QStyle::SP_BrowserReload },
    { ICON_LOCAL_MODULE, QStyle::SP_ComputerIcon },
    { ICON_REMOTE_MODULE, QStyle::SP_DriveNetIcon },
    { ICON_CONFIGURE, QStyle::SP_FileDialogDetailedView },
    { ICON_NETWORK_TOOL, QStyle::SP_FileDialogListView },
    { ICON_ROUTES, QStyle::SP_DirLinkIcon },
    { ICON_SYSTEM, QStyle::SP_TitleBarMenuButton },
    { ICON_EXPAND_RIBBON, QStyle::SP_TitleBarUnshadeButton },
    { ICON_MINIMIZE_RIBBON, QStyle::SP_TitleBarShadeButton },
    { ICON_ABOUT, QStyle::SP_MessageBoxInformation },
    { ICON_THEMES, QStyle::SP_DesktopIcon },
    { ICON_LANGUAGES, QStyle::SP_FileDialogInfoView },
};

} // namespace

QIcon AppIcon(int resource)
{
    // Linear scan in table order; the first row whose number matches wins.
    for (const IconEntry& entry : kIcons)
        if (entry.resource == resource)
            return QApplication::style()->standardIcon(entry.pixmap);
    // An unknown number gives a null QIcon, so the widget shows no image instead of failing.
    return {};
}
