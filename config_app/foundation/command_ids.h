#pragma once

// Command numbers of the program's buttons and menus. The numbers are fixed; code
// and tests take them from here.

// Ribbon and frame.
constexpr int CMD_EXPAND_RIBBON = 101;
constexpr int CMD_MINIMIZE_RIBBON = 102;
constexpr int CMD_ABOUT = 103;
constexpr int CMD_PAGE_CONNECT = 107;
constexpr int CMD_PAGE_CONFIG = 108;
constexpr int CMD_PAGE_DEMO = 109;
constexpr int CMD_EXAMPLES = 110;
constexpr int CMD_ABOUT_ALT = 111;
constexpr int CMD_LAYOUT = 121;
constexpr int CMD_PAGE_RANGE_TEST = 127;
constexpr int CMD_FRAMES_GENERATOR = 130;
constexpr int CMD_PAGE_TOPOLOGY = 131;
constexpr int CMD_FRAMES_INTERPRETER = 132;
constexpr int CMD_FIRST_LANGUAGE = 230; // 230 + index of the language
constexpr int kLanguageCommandCount = 10;
constexpr int CMD_FIRST_THEME = 32773;
constexpr int CMD_LAST_THEME = 32780;

// Toolbar of the configuration page.
constexpr int CMD_CFG_EXPAND = 115;
constexpr int CMD_CFG_COLLAPSE = 116;
constexpr int CMD_CFG_UPGRADE = 117;
constexpr int CMD_CFG_RESET = 118;
constexpr int CMD_CFG_RESTORE = 120;
constexpr int CMD_CFG_ROUTER = 123;
constexpr int CMD_CFG_MORE = 124; // module options of ZigBee or LoRa modules
constexpr int CMD_CFG_MAKE_NET = 125; // self-organising network
constexpr int CMD_CFG_SAVE = 126;
constexpr int CMD_CFG_GROUP = 133;
constexpr int CMD_CFG_BLACKLIST = 134;
constexpr int CMD_CFG_WHITELIST = 135;

// Device tree buttons and row menu.
constexpr int CMD_DEV_CLEAR_REMOTE = 1010;
constexpr int CMD_DEV_REMOTE_SEARCH = 1011;
constexpr int CMD_DEV_NEAR_NETWORK = 1012;
constexpr int CMD_DEV_CONFIGURE = 32794;
constexpr int CMD_DEV_DELETE = 32795;

// Ethernet page buttons.
constexpr int CMD_NET_SEARCH = 1011;
constexpr int CMD_NET_SPECIFY_SEARCH = 1012;
constexpr int CMD_NET_BIND_ADAPTER = 1013;
constexpr int CMD_NET_CONNECT = 1014;
constexpr int CMD_NET_CONFIG = 1015;

// Docking panes.
constexpr int PANE_DEVICE = 301;
constexpr int PANE_OUTPUT = 302;
