#pragma once

#include "topology/topology_table.h"

#include <QAbstractItemModel>

#include <map>

// The topology table for a tree view: one top-level row per node (its heading
// in column 0, to be shown spanned), the node's rows under it. The hidden
// "node" column of the table is left out: the columns are the index, the
// neighbour's address, its type and the LQI. Groups and rows keep the order
// in which they first came.
class CTopologyTableModel : public QAbstractItemModel {
public:
    static constexpr int kShownColumns = CTopologyTable::kColumnCount - 1;

    explicit CTopologyTableModel(TextLookup texts = {}, QObject* parent = nullptr);

    void addScan(const TopologyScan& scan);
    void clear();
    const CTopologyTable& table() const { return m_table; }

    // The table column shown in a model column.
    static int tableColumn(int modelColumn) { return modelColumn + 1; }
    bool isGroup(const QModelIndex& index) const { return index.isValid() && index.internalId() == kGroupId; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Children carry their group's position + 1; groups carry 0.
    static constexpr quintptr kGroupId = 0;

    struct Group {
        uint16_t node;
        std::vector<size_t> rows; // into m_table.rows()
    };

    void insertRow(size_t row);

    CTopologyTable m_table;
    std::vector<Group> m_groups;
    std::map<uint16_t, size_t> m_groupOf;
};
