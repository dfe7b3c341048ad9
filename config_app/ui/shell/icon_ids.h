#pragma once

// Icon numbers of the program's images (AppIcon). Ribbon buttons use the number of
// their command; the others have their own. Code and tests take them from here.
enum IconId : int {
    ICON_EXPAND_RIBBON = 101,
    ICON_MINIMIZE_RIBBON = 102,
    ICON_ABOUT = 103,
    ICON_LANGUAGES = 104,
    ICON_PAGE_CONNECT = 107,
    ICON_PAGE_CONFIG = 108,
    ICON_LAYOUT = 121,
    ICON_PAGE_RANGE_TEST = 127,
    ICON_FRAMES_GENERATOR = 130,
    ICON_PAGE_TOPOLOGY = 131,
    ICON_FRAMES_INTERPRETER = 132,
    ICON_THEMES = 311,
    ICON_COLLAPSE_ALL = 343,
    ICON_EXPAND_ALL = 344,
    ICON_RESET = 345,
    ICON_FACTORY = 346,
    ICON_SAVE = 347,
    ICON_UPGRADE = 348,
    ICON_REFRESH_PORTS = 350,
    ICON_LOCAL_MODULE = 354,
    ICON_REMOTE_MODULE = 355,
    ICON_CONFIGURE = 357,
    ICON_NETWORK_TOOL = 362,
    ICON_ROUTES = 363,
    ICON_SYSTEM = 365,
};
