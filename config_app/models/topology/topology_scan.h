#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct TopologyNode; // RadioCore's record of one answering node

// What topology searches report: the nodes that answered, each with its
// neighbour table in the order the module sent it. This is the input of the
// table, the graph, the scan comparison and the exports.

// Node type codes of the topology records.
enum class NodeKind : uint8_t { Terminal = 0, Router = 1, Coordinator = 2 };
constexpr int kNodeKindCount = 3;

// 0, 1 and 2 name a kind; any other code names none.
std::optional<NodeKind> nodeKindFromCode(int code);

struct ScanNeighbour {
    uint16_t addr = 0;
    uint8_t type = 0; // 2 for the coordinator (address 0), else 1
    uint8_t lqi = 0;
    bool operator==(const ScanNeighbour&) const = default;
};

struct ScanNode {
    uint16_t addr = 0;
    uint8_t type = 0; // the node's own info byte
    uint64_t mac = 0; // IEEE address when known from elsewhere, 0 when not
    std::vector<ScanNeighbour> neighbours;
    bool operator==(const ScanNode&) const = default;
};

using TopologyScan = std::vector<ScanNode>;

// A node record as the library fills it. The library stores at most 100
// neighbours but reports the count the module sent, which may be larger.
ScanNode scanNodeFromRecord(const TopologyNode& record);
TopologyScan scanFromRecords(const TopologyNode* records, int count);

// A scan saved as JSON, so that two scans can be compared later:
// {"nodes":[{"addr":"0x1a2b","type":1,"mac":"00:12:4b:...","neighbours":[{"addr":"0x0000","type":2,"lqi":200}]}]}
QByteArray scanToJson(const TopologyScan& scan);

struct ScanReadResult {
    std::optional<TopologyScan> scan;
    QString error; // what was wrong, when scan is empty
};
ScanReadResult scanFromJson(const QByteArray& json);

// "0x%04x" as every topology view shows an address.
QString addressText(uint16_t addr);
// "00:12:4b:00:01:02:03:04"; empty for 0.
QString macText(uint64_t mac);
// Reads "00:12:4b:00:01:02:03:04" (or without colons); nullopt when malformed.
std::optional<uint64_t> parseMac(const QString& text);
