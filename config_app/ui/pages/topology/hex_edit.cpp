/*
 * Enforces the fixed hex address format on key, focus and mouse events. HexField supplies the
 * length, the first text, the accepted characters, the padding and the prefix rules, and this
 * widget applies them. Keys that could move into or erase the "0x" prefix pass through guardPrefix
 * first. Focus and clicks push the caret past the prefix, and focus-out normalises the text.
 */
#include "ui/pages/topology/hex_edit.h"

#include <QKeyEvent>

CHexEdit::CHexEdit(int byteCount, QWidget* parent)
    : QLineEdit(parent)
    , m_field(byteCount)
{
    setMaxLength(m_field.maxLength());
    setText(m_field.initialText());
}

void CHexEdit::SetValue(uint64_t value)
{
    // Formats unpadded hex with the prefix, e.g. 418 becomes 0x1a2, and lets the field pad it to
    // the box width.
    setText(m_field.normalised(QStringLiteral("0x%1").arg(value, 0, 16)));
}

void CHexEdit::Normalise()
{
    setText(m_field.normalised(text()));
}

// Applies the prefix rule to the current selection; true when the key is to be dropped.
bool CHexEdit::guardPrefix()
{
    // With no selection both ends are the caret, so the guard sees an empty range at the caret.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int end = hasSelectedText() ? selectionEnd() : cursorPosition();
    const HexField::PrefixGuard guard = HexField::guardPrefix(start, end);
    // An empty range becomes a caret move; a clipped selection is reapplied only when the guard
    // changed it.
    if (guard.start == guard.end)
        setCursorPosition(guard.start);
    else if (guard.start != start || guard.end != end)
        setSelection(guard.start, guard.end - guard.start);
    return guard.dropKey;
}

void CHexEdit::keyPressEvent(QKeyEvent* event)
{
    // Ignored Alt keys go on to the parent, so mnemonics and shortcuts still work.
    if (event->modifiers() & Qt::AltModifier) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Deleting or moving left at the prefix edge is dropped when the guard says so.
        if (!guardPrefix())
            QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down: QLineEdit::keyPressEvent(event); return;
    case Qt::Key_Return:
    // Enter is consumed here, so the base class never sees it.
    case Qt::Key_Enter: emit enterPressed(); return;
    default: break;
    }
    const QString typed = event->text();
    // Keys that give no text or more than one character, or a character the field rejects, are
    // swallowed.
    if (typed.size() != 1 || !m_field.acceptsCharacter(typed[0], static_cast<int>(text().size()), hasSelectedText()))
        return;
    if (hasSelectedText())
        guardPrefix(); // a digit replaces the selection, never the prefix
    // A full box takes a digit only when the digit replaces a selection.
    if (hasSelectedText() || text().size() < m_field.maxLength())
        QLineEdit::keyPressEvent(event);
}

void CHexEdit::moveCaretOutOfPrefix()
{
    // A selection is kept as it is; only a bare caret is moved.
    if (!hasSelectedText())
        setCursorPosition(HexField::caretOutsidePrefix(cursorPosition()));
}

void CHexEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    moveCaretOutOfPrefix();
}

void CHexEdit::focusOutEvent(QFocusEvent* event)
{
    // Normalising before the base handler means the text is already padded when the base focus-out
    // handling runs.
    Normalise();
    QLineEdit::focusOutEvent(event);
}

void CHexEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    moveCaretOutOfPrefix();
}

void CHexEdit::mouseDoubleClickEvent(QMouseEvent*)
{
    // Double click selects the whole text instead of a word.
    selectAll();
}
