/*
 * Shows CTopologyTable to Qt views as a two-level tree: one top-level row per node address in the
 * order first seen, with that node's table rows as its children. An index's internal id tells the
 * levels apart: kGroupId marks a group row, and a child carries its group's row plus one. addScan
 * forwards to the table and inserts each new row with begin/endInsertRows, and m_groupOf maps a
 * node address to its group.
 */
#include "topology/topology_table_model.h"

CTopologyTableModel::CTopologyTableModel(TextLookup texts, QObject* parent)
    : QAbstractItemModel(parent)
    , m_table(std::move(texts))
{
}

void CTopologyTableModel::addScan(const TopologyScan& scan)
{
    // The table returns the new rows in increasing order, so each one is appended at the end of
    // its group.
    for (size_t row : m_table.addScan(scan))
        insertRow(row);
}

void CTopologyTableModel::insertRow(size_t row)
{
    const CTopologyRecord& record = m_table.rows()[row];
    auto found = m_groupOf.find(record.node);
    if (found == m_groupOf.end()) {
        // A node seen for the first time becomes a new top-level row at the end, holding this one
        // row.
        const int position = static_cast<int>(m_groups.size());
        beginInsertRows({}, position, position);
        m_groupOf.emplace(record.node, m_groups.size());
        m_groups.push_back({ record.node, { row } });
        endInsertRows();
        return;
    }
    Group& group = m_groups[found->second];
    const int position = static_cast<int>(group.rows.size());
    // The parent index is built the same way index() builds it, with kGroupId.
    beginInsertRows(createIndex(static_cast<int>(found->second), 0, kGroupId), position, position);
    group.rows.push_back(row);
    endInsertRows();
}

void CTopologyTableModel::clear()
{
    // The table and both group lists are emptied inside one reset, so views never see them out of
    // step.
    beginResetModel();
    m_table.clear();
    m_groups.clear();
    m_groupOf.clear();
    endResetModel();
}

QModelIndex CTopologyTableModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, kGroupId);
    // A child's internal id is its group's row plus one, which parent() subtracts again.
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex CTopologyTableModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kGroupId)
        return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kGroupId);
}

int CTopologyTableModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_groups.size());
    // Only column 0 of a group row has children.
    if (parent.internalId() == kGroupId && parent.column() == 0)
        return static_cast<int>(m_groups[static_cast<size_t>(parent.row())].rows.size());
    return 0;
}

int CTopologyTableModel::columnCount(const QModelIndex&) const
{
    return kShownColumns;
}

QVariant CTopologyTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    if (index.internalId() == kGroupId) {
        if (index.column() != 0)
            return {};
        // A group row shows the node text of its first table row.
        const Group& group = m_groups[static_cast<size_t>(index.row())];
        const CTopologyRecord& first = m_table.rows()[group.rows.front()];
        return m_table.nodeText(first.node, first.nodeType);
    }
    const Group& group = m_groups[index.internalId() - 1];
    // The shown column is mapped to a table column through tableColumn.
    return m_table.cell(m_table.rows()[group.rows[static_cast<size_t>(index.row())]], tableColumn(index.column()));
}

QVariant CTopologyTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kShownColumns)
        return {};
    // No size hint: one of height 0 would fold the header away; the view sets the widths.
    if (role == Qt::DisplayRole)
        return m_table.header(tableColumn(section));
    return {};
}

Qt::ItemFlags CTopologyTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
