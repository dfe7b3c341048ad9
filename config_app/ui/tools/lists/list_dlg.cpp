/*
 * Holds the behavior shared by the list dialogs. It builds the tree with a leading serial number
 * column and appends numbered rows. It also runs the confirm-then-act flow for delete and clear,
 * leaving each module request to deleteRow or clearEntries in the subclass and rereading the list
 * with Load afterwards.
 */
#include "ui/tools/lists/list_dlg.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>

#include "foundation/messenger.h"
#include "foundation/text_format.h"
#include "ui/shell/ui_context.h"

// Every "%d" becomes "%s", so FormatText sees the same placeholder whether the translated text
// used %d or %s.
QString CountText(QString format, int count)
{
    return FormatText(format.replace(QStringLiteral("%d"), QStringLiteral("%s")), { QString::number(count) });
}

CDevListDlg::CDevListDlg(CUiContext& ui, const Keys& keys, QWidget* parent)
    : QDialog(parent)
    , m_ui(ui)
    , m_keys(keys)
{
}

QTreeWidget* CDevListDlg::makeList(const QStringList& headers)
{
    m_list = new QTreeWidget(this);
    m_list->setHeaderLabels(QStringList { m_ui.text("serial_number") } + headers);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The serial column is 100 pixels wide and each header column is 150.
    m_list->header()->resizeSection(0, 100);
    for (int column = 1; column <= headers.size(); ++column)
        m_list->header()->resizeSection(column, 150);
    return m_list;
}

void CDevListDlg::appendRow(const QStringList& texts)
{
    // The serial number is the row count plus one, so rows are numbered from 1 in the order they
    // are appended.
    new QTreeWidgetItem(m_list, QStringList { QString::number(m_list->topLevelItemCount() + 1) } + texts);
}

void CDevListDlg::DeleteSelected()
{
    std::vector<int> rows;
    for (QTreeWidgetItem* item : m_list->selectedItems())
        rows.push_back(m_list->indexOfTopLevelItem(item));
    if (rows.empty()) {
        m_ui.messenger.ShowMessage(m_ui.text("tip_select_del_data"), {}, MessageIcon::Warning, this);
        return;
    }
    std::sort(rows.begin(), rows.end());
    const QString ask = CountText(m_ui.text(m_keys.askDelete), static_cast<int>(rows.size()));
    if (m_ui.messenger.ShowMessage(ask, {}, MessageIcon::Question, this, MB_OK | MB_CANCEL) != MB_OK)
        return;
    // Deletion stops at the first refusal. Load still runs, so the list shows what actually
    // remains on the module.
    for (const int row : rows) {
        if (!deleteRow(row))
            break;
    }
    Load();
}

void CDevListDlg::ClearAll()
{
    if (m_ui.messenger.ShowMessage(m_ui.text(m_keys.askClear), {}, MessageIcon::Question, this, MB_OK | MB_CANCEL)
        != MB_OK)
        return;
    // The list is reread only when the clear succeeded.
    if (clearEntries())
        Load();
}
