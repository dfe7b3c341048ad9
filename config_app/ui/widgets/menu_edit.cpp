/*
 * Builds a fresh context menu on each request, with labels from CUiContext text keys and each item
 * enabled from the edit's current state: selection, read-only flag, undo availability and
 * clipboard text. contextMenuEvent focuses the edit first and runs the menu modally, and the
 * unique_ptr frees it afterwards.
 */
#include "ui/widgets/menu_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>

#include "ui/shell/ui_context.h"

CMenuEdit::CMenuEdit(const CUiContext& ui, QWidget* parent)
    : QLineEdit(parent)
    , m_ui(ui)
{
}

std::unique_ptr<QMenu> CMenuEdit::CreateMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    const bool selection = hasSelectedText();
    const bool writable = !isReadOnly();
    // Paste is enabled only when the clipboard holds text at the moment the menu is built.
    const bool clipboardText = !QApplication::clipboard()->text().isEmpty();

    menu->addAction(m_ui.text("menu_undo"), this, &QLineEdit::undo)->setEnabled(isUndoAvailable() && writable);
    menu->addSeparator();
    menu->addAction(m_ui.text("menu_copy"), this, &QLineEdit::copy)->setEnabled(selection);
    menu->addAction(m_ui.text("menu_cut"), this, &QLineEdit::cut)->setEnabled(selection && writable);
    menu->addAction(m_ui.text("menu_clear"), this, &QLineEdit::del)->setEnabled(selection && writable);
    menu->addAction(m_ui.text("menu_paste"), this, &QLineEdit::paste)->setEnabled(clipboardText && writable);
    menu->addSeparator();
    // Select all is off for empty text, and also when nothing is selected and the caret is at
    // position 0.
    const bool emptySelectionAtStart = !selection && cursorPosition() == 0;
    menu->addAction(m_ui.text("menu_sel_all"), this, &QLineEdit::selectAll)
        ->setEnabled(!text().isEmpty() && !emptySelectionAtStart);
    return menu;
}

void CMenuEdit::contextMenuEvent(QContextMenuEvent* event)
{
    setFocus(Qt::OtherFocusReason);
    const std::unique_ptr<QMenu> menu = CreateMenu();
    menu->exec(event->globalPos());
}
