#pragma once

#include "topology/topology_scan.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

// Translates a language key; an empty function shows keys as they are.
using TextLookup = std::function<QString(const char* key)>;

// One row of the topology table: a neighbour a node reported, or the node
// itself when it reported none.
struct CTopologyRecord {
    static constexpr int kNoNeighbour = -1;

    uint16_t node = 0;
    uint8_t nodeType = 0;
    int neighbour = kNoNeighbour; // address, or kNoNeighbour
    uint8_t neighbourType = 0;
    uint8_t lqi = 0;
    int index = 0; // 1-based position in the node's list
};

// The table of every neighbour pair the searches reported, grouped by node.
// Rows are only ever added: a pair seen before keeps its first row (and LQI).
class CTopologyTable {
public:
    // Column 0, "node", is hidden in the view (rows are grouped by it) but
    // exported.
    enum Column { ColNode = 0, ColIndex, ColNeighbourId, ColNeighbourType, ColLqi, kColumnCount };
    static const char* columnKey(int column);
    static int columnWidth(int column);

    explicit CTopologyTable(TextLookup texts = {});

    // Adds the pairs not seen before; returns the rows added, in order.
    std::vector<size_t> addScan(const TopologyScan& scan);
    void clear();

    const std::vector<CTopologyRecord>& rows() const { return m_rows; }
    QString header(int column) const;
    QString cell(const CTopologyRecord& row, int column) const;
    // The group heading of a node's rows: "<type text> 0x%04x".
    QString nodeText(uint16_t node, uint8_t type) const;
    QString typeText(uint8_t type) const;

    // Header and rows, cells joined by ",", each line ending in "\n", UTF-8.
    QByteArray toCsv() const;
    // Writes toCsv() through a temporary file; false with a reason on failure.
    bool exportCsv(const QString& path, QString* error) const;

private:
    QString text(const char* key) const;

    TextLookup m_texts;
    std::vector<CTopologyRecord> m_rows;
    std::set<std::pair<uint16_t, int>> m_keys;
};
