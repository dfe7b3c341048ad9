#pragma once

// Command numbers of the main frame's ribbon and menus, and what the four page
// commands do with the page and the two docking panes.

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

// Docking panes.
constexpr int PANE_DEVICE = 301;
constexpr int PANE_OUTPUT = 302;

enum class PaneAction {
    CloseAll, // every pane closed
    ResetLayout, // terminal at the bottom, device tree at the left, both open
    TerminalAutoHide, // device tree closed, terminal open but folded away
    ShowBoth, // both open, where they are
};

struct PageCommand {
    int command;
    int pageId; // hub window id of the page
    PaneAction panes;
};

// The page command, or null for any other command.
const PageCommand* FindPageCommand(int command);

struct PaneState {
    bool deviceOpen = false;
    bool terminalOpen = false;
    bool terminalAutoHide = false; // the terminal is folded to its tab
    bool operator==(const PaneState&) const = default;
};

PaneState ApplyPaneAction(PaneState state, PaneAction action);

// The ribbon group with the layout command shows only on these pages.
bool LayoutGroupVisible(int pageCommand);
