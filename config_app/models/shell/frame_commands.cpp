/*
 * Looks up the five page commands in a fixed table that pairs each one with a hub window id and a
 * pane action. It also computes the docking panes' next state from a pane action, and names the
 * pages that show the layout ribbon group.
 */
#include "models/shell/frame_commands.h"

#include "hub/hub_ids.h"

namespace {

constexpr PageCommand kPageCommands[] = {
    { CMD_PAGE_CONNECT, WND_CONNECT, PaneAction::CloseAll },
    { CMD_PAGE_CONFIG, WND_CONFIG, PaneAction::ResetLayout },
    { CMD_PAGE_RANGE_TEST, WND_RANGE_TEST, PaneAction::ResetLayout },
    { CMD_PAGE_TOPOLOGY, WND_TOPOLOGY, PaneAction::TerminalAutoHide },
    { CMD_PAGE_DEMO, WND_DEMO, PaneAction::ShowBoth },
};

} // namespace

const PageCommand* FindPageCommand(int command)
{
    // Linear scan; the returned pointer points into the static table, so it stays valid for the
    // program's lifetime.
    for (const PageCommand& entry : kPageCommands)
        if (entry.command == command)
            return &entry;
    return nullptr;
}

PaneState ApplyPaneAction(PaneState state, PaneAction action)
{
    switch (action) {
    case PaneAction::CloseAll: return { false, false, false };
    case PaneAction::ResetLayout: return { true, true, false };
    case PaneAction::TerminalAutoHide: return { false, true, true };
    // Only ShowBoth keeps the incoming auto-hide flag: {false, false, true} becomes {true, true,
    // true}.
    case PaneAction::ShowBoth: return { true, true, state.terminalAutoHide };
    }
    return state;
}

bool LayoutGroupVisible(int pageCommand)
{
    return pageCommand == CMD_PAGE_CONFIG || pageCommand == CMD_PAGE_RANGE_TEST;
}
