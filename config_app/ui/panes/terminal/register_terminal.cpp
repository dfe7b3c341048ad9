/*
 * Registers a factory that builds the terminal output dialog whenever the frame asks the page
 * registry for WND_OUTPUT.
 */
#include "ui/panes/terminal/register_terminal.h"

#include "hub/hub_ids.h"
#include "ui/panes/terminal/output_dlg.h"
#include "ui/shell/ui_registries.h"

void RegisterTerminalPane(CUiRegistries& registries)
{
    registries.pages.Register(WND_OUTPUT, [](CUiContext& ui, QWidget* parent) { return new COutputDlg(ui, parent); });
}
