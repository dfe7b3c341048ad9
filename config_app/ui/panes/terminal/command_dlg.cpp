/*
 * Edits lists of commands kept by a CCommandStore, with one table tab per protocol and one
 * CCommandTableModel per tab. Reload rebuilds every tab from the store and holds the protocols
 * that are not shown in m_extra. SaveAll gathers each model's protocol plus m_extra and writes
 * them back. The send button in each row reports through CCommandSendDelegate, and SendRow passes
 * that row's data to the shared CTerminalSender. Closing by button, by window frame or by Escape
 * all pass through SaveAll.
 */
#include "ui/panes/terminal/command_dlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/app_paths.h"
#include "foundation/log.h"
#include "foundation/messenger.h"
#include "foundation/text_format.h"
#include "hub/hub_ids.h"
#include "models/terminal/command_table_model.h"
#include "models/terminal/terminal_sender.h"
#include "models/terminal/terminal_text.h"
#include "ui/panes/terminal/command_send_delegate.h"
#include "ui/shell/ui_context.h"

namespace {

// Tables are named "list" plus this number plus the tab's position: the first tab added is
// list2018, the second list2019.
constexpr int kFirstListId = 2018;
constexpr int kColumnWidths[CCommandTableModel::ColumnCount] = { 60, 100, 60, 300, 100 };

// Reads from UserFileReadPath, writes to UserFileWritePath, and gives the store cmd_default.xml in
// the program directory as its default file.
std::unique_ptr<CCommandStore> programStore()
{
    return std::make_unique<CCommandStore>(UserFileReadPath(QStringLiteral("cmd.xml")),
        UserFileWritePath(QStringLiteral("cmd.xml")), GetProgramDir() + QStringLiteral("cmd_default.xml"));
}

} // namespace

CCommandDlg::CCommandDlg(CUiContext& ui, CTerminalSender& sender, QWidget* parent, std::unique_ptr<CCommandStore> store)
    : QDialog(parent)
    , m_ui(ui)
    , m_sender(sender)
    , m_store(store ? std::move(store) : programStore())
    , m_tabs(new QTabWidget(this))
    , m_filter(new QLineEdit(this))
{
    setWindowTitle(m_ui.text("title_command"));
    setModal(false);
    resize(680, 420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(m_ui.text("title_filter"), this));
    row->addWidget(m_filter, 1);
    // Each button pairs a text key with the slot it calls; "close" saves and then hides.
    const std::pair<const char*, void (CCommandDlg::*)()> buttons[]
        = { { "add_command", &CCommandDlg::AddCommand }, { "remove_command", &CCommandDlg::RemoveSelected },
              { "restore_default", &CCommandDlg::RestoreDefault }, { "close", &CCommandDlg::closeAndSave } };
    for (auto [key, slot] : buttons) {
        auto* button = new QPushButton(m_ui.text(key), this);
        // With autoDefault off, pressing Enter in the filter field does not press one of these
        // buttons.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        row->addWidget(button);
    }
    layout->addLayout(row);
    // The filter is applied on every keystroke.
    connect(m_filter, &QLineEdit::textChanged, this, &CCommandDlg::ApplyFilter);
}

CCommandDlg::~CCommandDlg() = default;

void CCommandDlg::Reload()
{
    // The models belong to the tables deleted below, so their pointers are dropped first.
    m_models.clear();
    // removeTab does not delete the page, so each table is deleted here, and its model and
    // delegate go with it.
    while (m_tabs->count() > 0) {
        QWidget* page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        delete page;
    }
    m_extra.clear();
    const CCommandStore::LoadResult loaded = m_store->Load();
    // keptCopy names a copy the store kept; it is only logged.
    if (!loaded.keptCopy.isEmpty())
        CLog::Instance().Write(FormatText(m_ui.text("tip_cmd_file_kept"), { loaded.keptCopy }), LOG_INFO);
    // On failure the dialog is left with no tabs and no extra protocols, so a later SaveAll writes
    // nothing.
    if (!loaded.file) {
        m_ui.messenger.ShowMessage(
            QStringLiteral("Load file error, ") + m_store->DefaultPath(), {}, MessageIcon::Warning, nullptr);
        return;
    }
    for (const CommandProtocol& protocol : loaded.file->shown)
        addTab(protocol);
    m_extra = loaded.file->extra;
    // New tables start unfiltered, so the current filter text is applied to them.
    ApplyFilter(m_filter->text());
}

void CCommandDlg::addTab(const CommandProtocol& protocol)
{
    auto* table = new QTableView(m_tabs);
    // count() is read before addTab below, so it equals the new tab's index.
    table->setObjectName(QStringLiteral("list%1").arg(kFirstListId + m_tabs->count()));
    auto* model = new CCommandTableModel(protocol, m_ui.texts, table);
    table->setModel(model);
    auto* send = new CCommandSendDelegate(table);
    table->setItemDelegateForColumn(CCommandTableModel::ColSend, send);
    for (int column = 0; column < CCommandTableModel::ColumnCount; ++column)
        table->setColumnWidth(column, kColumnWidths[column]);
    table->setColumnHidden(CCommandTableModel::ColComment, true);
    // A cell opens for editing only through a click on an already selected cell or through the
    // edit key.
    table->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows are moved by dragging; with overwrite mode off, a drop inserts rows instead of
    // replacing the target row.
    table->setDragDropMode(QAbstractItemView::DragDrop);
    table->setDefaultDropAction(Qt::MoveAction);
    table->setDragDropOverwriteMode(false);
    table->horizontalHeader()->setSectionsMovable(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setShowGrid(true);
    // The tip lives in the viewport and is shown only while the model has no rows. It is updated
    // on inserts and removes, and set once now.
    auto* empty = new QLabel(m_ui.text("tip_add_command_first"), table->viewport());
    empty->setAlignment(Qt::AlignCenter);
    empty->resize(400, 40);
    const auto updateEmpty = [empty, model] { empty->setVisible(model->rowCount() == 0); };
    connect(model, &QAbstractItemModel::rowsInserted, empty, updateEmpty);
    connect(model, &QAbstractItemModel::rowsRemoved, empty, updateEmpty);
    updateEmpty();
    // This is the same index used in the object name; it is captured so each send button reports
    // its own tab to SendRow.
    const int tab = m_tabs->count();
    connect(send, &CCommandSendDelegate::sendClicked, this, [this, tab](int row) { SendRow(tab, row); });
    m_models.push_back(model);
    m_tabs->addTab(table, protocol.name);
}

QTableView* CCommandDlg::TableAt(int tab) const
{
    return qobject_cast<QTableView*>(m_tabs->widget(tab));
}

CCommandTableModel* CCommandDlg::ModelAt(int tab) const
{
    // Returns null for any index outside m_models, including -1 when no tab is current.
    return tab >= 0 && tab < static_cast<int>(m_models.size()) ? m_models[static_cast<size_t>(tab)] : nullptr;
}

QTableView* CCommandDlg::currentTable() const
{
    return TableAt(m_tabs->currentIndex());
}

bool CCommandDlg::SaveAll()
{
    CommandFile file;
    for (const CCommandTableModel* model : m_models)
        file.shown.push_back(model->Protocol());
    file.extra = m_extra;
    // A dialog that loaded nothing, for example after a failed Reload, writes nothing and returns
    // false.
    if (file.shown.empty() && file.extra.empty())
        return false; // nothing loaded: nothing to write
    if (m_store->Save(file))
        return true;
    // Hiding the dialog would otherwise drop the edits without a word.
    m_ui.messenger.ShowMessage(
        m_ui.text("tip_file_save_fail") + QLatin1Char(' ') + m_store->WritePath(), {}, MessageIcon::Warning, nullptr);
    return false;
}

void CCommandDlg::SelectProtocol(const QString& name)
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        // An empty name never matches, so it leads to the first tab.
        if (!name.isEmpty() && m_tabs->tabText(i).compare(name, Qt::CaseInsensitive) == 0) {
            m_tabs->setCurrentIndex(i);
            return;
        }
    }
    if (m_tabs->count() > 0)
        m_tabs->setCurrentIndex(0);
}

void CCommandDlg::AddCommand()
{
    // Does nothing when no tab is current; otherwise the new row is scrolled into view.
    if (CCommandTableModel* model = ModelAt(m_tabs->currentIndex())) {
        model->AddDefaultRow();
        currentTable()->scrollToBottom();
    }
}

void CCommandDlg::RemoveSelected()
{
    QTableView* table = currentTable();
    CCommandTableModel* model = ModelAt(m_tabs->currentIndex());
    if (table == nullptr || model == nullptr)
        return;
    QList<int> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty())
        return;
    // The question carries the row count: three selected rows put 3 into the text.
    const QString question = FillNumber(m_ui.text("fmt_sure_to_del_cmds"), rows.size());
    if (m_ui.messenger.ShowMessage(question, {}, MessageIcon::Question, nullptr, MB_OK | MB_CANCEL) != MB_OK)
        return;
    model->RemoveRowsAt(rows);
}

void CCommandDlg::RestoreDefault()
{
    const int answer = m_ui.messenger.ShowMessage(
        m_ui.text("tip_sure_to_set_cmds_to_default"), {}, MessageIcon::Question, nullptr, MB_OK | MB_CANCEL);
    if (answer != MB_OK)
        return;
    // The position is kept so the same tab is selected after the rebuild, if that many tabs still
    // exist.
    const int current = m_tabs->currentIndex();
    // The user file is removed first, so Reload then reads whatever the store loads without it.
    m_store->RemoveUserFile();
    Reload();
    if (current >= 0 && current < m_tabs->count())
        m_tabs->setCurrentIndex(current);
}

// Hides, in every tab, each row for which RowMatches is false; an empty filter is passed to
// RowMatches like any other text.
void CCommandDlg::ApplyFilter(const QString& filter)
{
    for (int tab = 0; tab < m_tabs->count(); ++tab) {
        QTableView* table = TableAt(tab);
        const CCommandTableModel* model = ModelAt(tab);
        for (int row = 0; row < model->rowCount(); ++row)
            table->setRowHidden(row, !model->RowMatches(row, filter));
    }
}

bool CCommandDlg::SendRow(int tab, int row)
{
    const CCommandTableModel* model = ModelAt(tab);
    // A tab or row out of range sends nothing and returns false.
    if (model == nullptr || row < 0 || row >= model->rowCount())
        return false;
    // The row's data is sent as hex text, and the result is the sender's.
    return m_sender.SendHexText(model->Row(row).data);
}

// The save result is ignored: a failed save has already shown its message, and the dialog hides
// either way.
void CCommandDlg::closeAndSave()
{
    SaveAll();
    hide();
}

// Closing from the window frame saves the same way, and the event is accepted whatever SaveAll
// returns.
void CCommandDlg::closeEvent(QCloseEvent* event)
{
    SaveAll();
    event->accept();
}

// Escape and every other reject save and hide instead of dropping the edits.
void CCommandDlg::reject()
{
    closeAndSave();
}
