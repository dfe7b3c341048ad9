/*
 * Draws a push button in each cell of the send column and turns a left-button release on that
 * button into sendClicked with the row. Drawing and hit testing use the same buttonRect, so the
 * area that reacts to clicks is exactly the area drawn.
 */
#include "ui/panes/terminal/command_send_delegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The button is at most kButtonWidth wide, centred, and inset one pixel at the top and bottom. A
// 100-pixel cell at x 0 gives a 50-pixel button at x 25; a 40-pixel cell gives a 38-pixel button
// at x 1.
QRect buttonRect(const QRect& cell)
{
    const int width = std::min(CCommandSendDelegate::kButtonWidth, cell.width() - 2);
    return QRect(cell.left() + (cell.width() - width) / 2, cell.top() + 1, width, cell.height() - 2);
}

} // namespace

void CCommandSendDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.text = index.data(Qt::DisplayRole).toString();
    // The button is always drawn enabled and raised, whatever the cell's selection or focus.
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
}

bool CCommandSendDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Releases elsewhere in the cell, or with another mouse button, go on to the base class.
        if (mouse->button() == Qt::LeftButton && buttonRect(option.rect).contains(mouse->position().toPoint())) {
            emit sendClicked(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
