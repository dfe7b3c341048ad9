/*
 * Sets up the configuration grid as a single-selection tree of whole rows, and keeps the name
 * column at a fixed share of the width on every resize.
 */
#include "ui/widgets/property_grid_view.h"

#include <QHeaderView>
#include <QResizeEvent>

CPropertyGridView::CPropertyGridView(QWidget* parent)
    : QTreeView(parent)
{
    setHeaderHidden(true);
    setAlternatingRowColors(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Moving the current cell is enough to open its editor, so one click both selects a row and
    // starts editing it.
    setEditTriggers(
        QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    header()->setStretchLastSection(true);
}

void CPropertyGridView::CommitOpenEditor()
{
    QWidget* editor = indexWidget(currentIndex());
    if (editor == nullptr)
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void CPropertyGridView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    // With a 1000-pixel viewport the name column gets 382 pixels, and the stretched last column
    // takes the rest.
    setColumnWidth(0, static_cast<int>(viewport()->width() * kDivider));
}
