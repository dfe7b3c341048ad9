/*
 * Builds the flat topology table from scans. Each neighbour a node reports becomes a row, a node
 * with none becomes one row holding kNoNeighbour, and a set of (node, neighbour) keys drops pairs
 * already present. Cells and headers become text through the optional TextLookup; toCsv joins them
 * into UTF-8 lines, which exportCsv passes to saveFileSafely.
 */
#include "topology/topology_table.h"

#include "topology/topology_file.h"

#include <QStringList>

namespace {

struct ColumnInfo {
    const char* key;
    int width;
};

// Indexed by the Column enum, so this order must follow it.
constexpr ColumnInfo kColumns[CTopologyTable::kColumnCount] = {
    { "node", 100 },
    { "neighbour_idx", 30 },
    { "neighbour_node_id", 70 },
    { "neighbour_dev_type", 70 },
    { "table_lqi", 70 },
};

// Indexed by the NodeKind code: 0 terminal, 1 router, 2 coordinator.
constexpr const char* kTypeKeys[kNodeKindCount] = { "terminal_dev", "route_dev", "coordinator_dev" };

// A translated text holding the separator, a quote or a line break is quoted
// so that it stays one cell; every other cell is written as it is.
QString csvCell(const QString& cell)
{
    if (!cell.contains(QLatin1Char(',')) && !cell.contains(QLatin1Char('"')) && !cell.contains(QLatin1Char('\n'))
        && !cell.contains(QLatin1Char('\r')))
        return cell;
    // For example, a"b becomes "a""b": the inner quote is doubled and the whole cell is put inside
    // quotes.
    QString quoted = cell;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

const char* CTopologyTable::columnKey(int column)
{
    // An out-of-range column gives an empty key here and width 0 below, instead of reading past
    // kColumns.
    return column >= 0 && column < kColumnCount ? kColumns[column].key : "";
}

int CTopologyTable::columnWidth(int column)
{
    return column >= 0 && column < kColumnCount ? kColumns[column].width : 0;
}

CTopologyTable::CTopologyTable(TextLookup texts)
    : m_texts(std::move(texts))
{
}

std::vector<size_t> CTopologyTable::addScan(const TopologyScan& scan)
{
    std::vector<size_t> added;
    auto add = [&](const CTopologyRecord& row) {
        // The key is the node address and the neighbour address, with kNoNeighbour for a lone row;
        // a repeated key is dropped, and added collects the new rows' indices in order.
        if (m_keys.emplace(row.node, row.neighbour).second) {
            added.push_back(m_rows.size());
            m_rows.push_back(row);
        }
    };
    for (const ScanNode& node : scan) {
        if (node.neighbours.empty())
            add({ node.addr, node.type, CTopologyRecord::kNoNeighbour, 0, 0, 0 });
        for (size_t j = 0; j < node.neighbours.size(); ++j) {
            const ScanNeighbour& n = node.neighbours[j];
            add({ node.addr, node.type, n.addr, n.type, n.lqi, static_cast<int>(j + 1) });
        }
    }
    return added;
}

void CTopologyTable::clear()
{
    m_rows.clear();
    m_keys.clear();
}

QString CTopologyTable::text(const char* key) const
{
    // With no lookup function, the key itself is shown.
    return m_texts ? m_texts(key) : QString::fromLatin1(key);
}

QString CTopologyTable::header(int column) const
{
    return text(columnKey(column));
}

QString CTopologyTable::typeText(uint8_t type) const
{
    // The code is taken modulo the kind count to stay inside kTypeKeys: code 5 reads the
    // coordinator key.
    return text(kTypeKeys[type % kNodeKindCount]);
}

QString CTopologyTable::nodeText(uint16_t node, uint8_t type) const
{
    return typeText(type) + QLatin1Char(' ') + addressText(node);
}

QString CTopologyTable::cell(const CTopologyRecord& row, int column) const
{
    // A lone node's row shows the no_neighbour text as its index and "--" in every neighbour
    // column.
    const bool alone = row.neighbour == CTopologyRecord::kNoNeighbour;
    switch (column) {
    case ColNode: return nodeText(row.node, row.nodeType);
    case ColIndex: return alone ? text("no_neighbour") : QString::number(row.index);
    case ColNeighbourId: return alone ? QStringLiteral("--") : addressText(static_cast<uint16_t>(row.neighbour));
    case ColNeighbourType: return alone ? QStringLiteral("--") : typeText(row.neighbourType);
    case ColLqi: return alone ? QStringLiteral("--") : QString::number(row.lqi);
    default: return {};
    }
}

QByteArray CTopologyTable::toCsv() const
{
    // Every line, the header included, ends in a newline, and every cell first passes through
    // csvCell.
    auto line = [](const QStringList& cells) { return cells.join(QLatin1Char(',')).toUtf8() + '\n'; };
    QStringList headers;
    for (int c = 0; c < kColumnCount; ++c)
        headers << csvCell(header(c));
    QByteArray csv = line(headers);
    for (const CTopologyRecord& row : m_rows) {
        QStringList cells;
        for (int c = 0; c < kColumnCount; ++c)
            cells << csvCell(cell(row, c));
        csv += line(cells);
    }
    return csv;
}

bool CTopologyTable::exportCsv(const QString& path, QString* error) const
{
    return saveFileSafely(path, toCsv(), error);
}
