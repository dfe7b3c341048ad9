/*
 * Serves one CommandProtocol's rows to Qt item views as a five-column table. The first column
 * shows a translated send caption, and the other columns edit a row's name, type, data and comment
 * in place. Row inserts and removals are wrapped in the begin/end notifications so attached views
 * stay in step. Drag and drop serialises rows with QDataStream under a private MIME type, so rows
 * can move between tab models.
 */
#include "models/terminal/command_table_model.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include <algorithm>
#include <set>

#include "foundation/config_document.h"
#include "models/terminal/terminal_text.h"

CCommandTableModel::CCommandTableModel(CommandProtocol protocol, const CConfigDocument& texts, QObject* parent)
    : QAbstractTableModel(parent)
    , m_protocol(std::move(protocol))
    , m_texts(texts)
{
}

void CCommandTableModel::AddDefaultRow()
{
    // Numbered from the row count, so with 3 rows the format's first %d becomes 4; after removals,
    // names can repeat.
    const QString name = FillNumber(m_texts.GetText("fmt_cmd_name"), rowCount() + 1);
    AppendRow({ name, QStringLiteral("AB BC CD "), {}, {} });
}

void CCommandTableModel::AppendRow(const CommandRow& row)
{
    const int at = rowCount();
    beginInsertRows({}, at, at);
    m_protocol.rows.push_back(row);
    endInsertRows();
}

void CCommandTableModel::RemoveRowsAt(QList<int> rows)
{
    // Descending order means removing one row never shifts the indexes still to be removed; unique
    // needs the sort so that duplicates sit side by side.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Out-of-range indexes are skipped rather than rejected.
    for (int row : rows)
        if (row >= 0 && row < rowCount())
            removeRows(row, 1);
}

bool CCommandTableModel::RowMatches(int row, const QString& filter) const
{
    const QString needle = filter.trimmed();
    if (needle.isEmpty())
        return true;
    const CommandRow& r = Row(row);
    // The comment column is hidden, so it does not count.
    return r.name.contains(needle) || r.type.contains(needle) || r.data.contains(needle);
}

int CCommandTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_protocol.rows.size());
}

int CCommandTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Maps a cell to the field it edits. The send column and out-of-range rows give null, which data
// turns into an empty value and setData into a refusal.
QString* CCommandTableModel::cell(int row, int column)
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    CommandRow& r = m_protocol.rows[static_cast<size_t>(row)];
    switch (column) {
    case ColName: return &r.name;
    case ColType: return &r.type;
    case ColData: return &r.data;
    case ColComment: return &r.comment;
    default: return nullptr;
    }
}

QVariant CCommandTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // The send column holds no field; it only shows the translated caption, and only for
    // DisplayRole.
    if (index.column() == ColSend)
        return role == Qt::DisplayRole ? QVariant(m_texts.GetText("send")) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // cell is non-const because setData writes through it; here the pointer is only read.
    const QString* text = const_cast<CCommandTableModel*>(this)->cell(index.row(), index.column());
    return text != nullptr ? QVariant(*text) : QVariant();
}

bool CCommandTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only EditRole edits; other roles are refused without touching the row.
    QString* text = role == Qt::EditRole ? cell(index.row(), index.column()) : nullptr;
    if (text == nullptr)
        return false;
    *text = value.toString();
    emit dataChanged(index, index);
    return true;
}

QVariant CCommandTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Text keys in column order, one per Column value up to ColumnCount.
    static const char* const kCaptions[ColumnCount] = { "send", "name", "cmdType", "data", "comment" };
    return section >= 0 && section < ColumnCount ? QVariant(m_texts.GetText(kCaptions[section])) : QVariant();
}

Qt::ItemFlags CCommandTableModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the space between and after rows, so drops can land there.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() != ColSend)
        result |= Qt::ItemIsEditable;
    return result;
}

bool CCommandTableModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || row > rowCount() || count <= 0)
        return false;
    beginInsertRows({}, row, row + count - 1);
    // Empty CommandRows go in before index row; row == rowCount appends.
    m_protocol.rows.insert(m_protocol.rows.begin() + row, static_cast<size_t>(count), CommandRow {});
    endInsertRows();
    return true;
}

bool CCommandTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    m_protocol.rows.erase(m_protocol.rows.begin() + row, m_protocol.rows.begin() + row + count);
    endRemoveRows();
    return true;
}

QStringList CCommandTableModel::mimeTypes() const
{
    return { QString::fromLatin1(kMimeType) };
}

QMimeData* CCommandTableModel::mimeData(const QModelIndexList& indexes) const
{
    // A set keeps each row once, in ascending order, however many of its cells were selected.
    std::set<int> rows;
    for (const QModelIndex& index : indexes)
        rows.insert(index.row());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (int row : rows) {
        const CommandRow& r = Row(row);
        // The field order here must match the read order in dropMimeData.
        out << r.name << r.data << r.type << r.comment;
    }
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kMimeType), bytes);
    return mime;
}

bool CCommandTableModel::dropMimeData(
    const QMimeData* data, Qt::DropAction action, int row, int, const QModelIndex& parent)
{
    if (action == Qt::IgnoreAction)
        return true;
    if (data == nullptr || !data->hasFormat(QString::fromLatin1(kMimeType)))
        return false;
    // A row of -1 means the drop was onto an item or onto empty space: onto an item inserts before
    // that item's row, otherwise the rows are appended.
    int at = row >= 0 ? row : (parent.isValid() ? parent.row() : rowCount());
    // Clamped, so an out-of-range position still lands inside the table.
    at = std::clamp(at, 0, rowCount());
    QDataStream in(data->data(QString::fromLatin1(kMimeType)));
    std::vector<CommandRow> rows;
    while (!in.atEnd()) {
        CommandRow r;
        in >> r.name >> r.data >> r.type >> r.comment;
        // Any truncated record rejects the whole drop; nothing has been inserted yet.
        if (in.status() != QDataStream::Ok)
            return false;
        rows.push_back(r);
    }
    if (rows.empty())
        return false;
    // All decoded rows go in at the drop position with a single notification.
    beginInsertRows({}, at, at + static_cast<int>(rows.size()) - 1);
    m_protocol.rows.insert(m_protocol.rows.begin() + at, rows.begin(), rows.end());
    endInsertRows();
    return true;
}
