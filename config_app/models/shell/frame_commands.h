#pragma once

#include "foundation/command_ids.h"

// What the four page commands do with the page and the two docking panes.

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
