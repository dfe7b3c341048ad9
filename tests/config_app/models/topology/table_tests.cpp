/*
 * Checks the topology table and its tree model, the conversion of device scan records, scan JSON,
 * the fixed-width hex field and the LQI band rules. Scans are built with the node() fixture. The
 * translator maps keys to display text and passes unknown keys through unchanged. The table tests
 * follow a scan through CSV rows, the merging of later scans, quoting and file export. The model
 * test checks that rows are grouped by node. The last tests are known-answer checks of small
 * helpers.
 */
#include "topology/hex_address.h"
#include "topology/lqi_levels.h"
#include "topology/topology_scan.h"
#include "topology/topology_table.h"
#include "topology/topology_table_model.h"

#include "scan_fixture.h"

#include "RadioCore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

QString translated(const char* key)
{
    // Static so the map is built once; a key missing from it comes back as its own text.
    static const std::map<std::string, QString> texts { { "terminal_dev", "End device" }, { "route_dev", "Router" },
        { "coordinator_dev", "Coordinator" }, { "no_neighbour", "none" }, { "node", "Node" },
        { "neighbour_idx", "No." }, { "neighbour_node_id", "Neighbour" }, { "neighbour_dev_type", "Type" },
        { "table_lqi", "LQI" } };
    auto found = texts.find(key);
    return found == texts.end() ? QString::fromLatin1(key) : found->second;
}

TEST(TopologyTable, CsvKnownAnswer)
{
    CTopologyTable table(translated);
    // Node 0x1a2b has no neighbours, so it gets one row with "none" and dashes. The fixture gives
    // neighbour 0x0000 type 2, so it reads as Coordinator. Neighbour indices start at 1.
    table.addScan(
        { node(0x0000, 2, { { 0x1a2b, 200 }, { 0x0007, 35 } }), node(0x1a2b, 1), node(0x0007, 4, { { 0, 90 } }) });
    EXPECT_EQ(table.toCsv(),
        "Node,No.,Neighbour,Type,LQI\n"
        "Coordinator 0x0000,1,0x1a2b,Router,200\n"
        "Coordinator 0x0000,2,0x0007,Router,35\n"
        "Router 0x1a2b,none,--,--,--\n"
        "Router 0x0007,1,0x0000,Coordinator,90\n")
        << "type codes are taken modulo 3 (4 reads as a router)";
}

TEST(TopologyTable, LaterScansAddOnlyNewPairs)
{
    // Built without a translator, so cells show the raw keys, such as "no_neighbour" below.
    CTopologyTable table;
    table.addScan({ node(0x0010, 1), node(0x0020, 1, { { 0x0010, 100 } }) });
    const auto added
        = table.addScan({ node(0x0010, 1, { { 0x0020, 50 } }), node(0x0020, 1, { { 0x0010, 180 }, { 0, 60 } }) });
    EXPECT_EQ(added, (std::vector<size_t> { 2, 3 }));
    ASSERT_EQ(table.rows().size(), 4u);
    EXPECT_EQ(table.cell(table.rows()[0], CTopologyTable::ColIndex), "no_neighbour")
        << "the row without neighbours stays";
    EXPECT_EQ(table.cell(table.rows()[1], CTopologyTable::ColLqi), "100") << "a changed LQI is not updated";
    EXPECT_EQ(table.cell(table.rows()[2], CTopologyTable::ColNeighbourId), "0x0020");
    EXPECT_EQ(table.cell(table.rows()[3], CTopologyTable::ColIndex), "2")
        << "the index is the place in the node's list";
}

TEST(TopologyTable, CellsThatHoldTheSeparatorAreQuoted)
{
    // Only the router label holds a comma and quotes. The expected cell is wrapped in quotes with
    // each inner quote doubled, and the other cells stay bare.
    CTopologyTable table([](const char* key) {
        return QString::fromLatin1(key) == QLatin1String("route_dev") ? QStringLiteral("Router, \"mains\"")
                                                                      : QString::fromLatin1(key);
    });
    table.addScan({ node(0x0001, 1) });
    EXPECT_EQ(table.toCsv().split('\n').at(1), "\"Router, \"\"mains\"\" 0x0001\",no_neighbour,--,--,--");
}

TEST(TopologyTable, ExportWritesTheFileOrSaysWhyNot)
{
    QTemporaryDir dir;
    CTopologyTable table;
    table.addScan({ node(0x0001, 1, { { 0, 9 } }) });
    QString error;
    ASSERT_TRUE(table.exportCsv(dir.filePath("topology.csv"), &error)) << error.toStdString();
    QFile file(dir.filePath("topology.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), table.toCsv());
    // A file under a directory that does not exist cannot be created, so export fails and fills
    // the error text.
    EXPECT_FALSE(table.exportCsv(dir.filePath("missing/topology.csv"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TopologyTableModel, GroupsRowsByNodeInArrivalOrder)
{
    CTopologyTableModel model(translated);
    // Node 0x0005 appears in both scans. Its second report adds neighbour 0x0009 as a second child
    // under the same group rather than a new group. Node 0x0009 has type 0 and no neighbours.
    model.addScan({ node(0x0005, 1, { { 0, 120 } }), node(0x0000, 2, { { 0x0005, 130 } }) });
    model.addScan({ node(0x0005, 1, { { 0, 120 }, { 0x0009, 40 } }), node(0x0009, 0) });
    ASSERT_EQ(model.rowCount(), 3);
    // The model has four columns against the CSV's five, because the node text sits in the group
    // row's first column.
    EXPECT_EQ(model.columnCount(), 4);
    const QModelIndex first = model.index(0, 0);
    EXPECT_TRUE(model.isGroup(first));
    EXPECT_EQ(model.data(first, Qt::DisplayRole).toString(), "Router 0x0005");
    ASSERT_EQ(model.rowCount(first), 2);
    EXPECT_EQ(model.data(model.index(1, 1, first), Qt::DisplayRole).toString(), "0x0009");
    EXPECT_EQ(model.data(model.index(1, 3, first), Qt::DisplayRole).toString(), "40");
    EXPECT_EQ(model.parent(model.index(1, 3, first)), first);
    EXPECT_EQ(model.data(model.index(2, 0), Qt::DisplayRole).toString(), "End device 0x0009");
    EXPECT_EQ(model.data(model.index(0, 0, model.index(2, 0)), Qt::DisplayRole).toString(), "none");
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "LQI");
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(TopologyScan, RecordNeighbourCountPastItsArrayIsCut)
{
    auto record = std::make_unique<TopologyNode>();
    // The record is zeroed by memset and allocated on the heap. The neighbour count of 250 is more
    // than the stored array holds, so conversion keeps 100 entries.
    std::memset(record.get(), 0, sizeof *record);
    record->address = 0x1234;
    record->nodeInfo = 1;
    record->neighbourCount = 250; // as the module sent it; only 100 stored
    record->neighbours[0] = { 0x0000, 77 };
    record->neighbours[99] = { 0x0042, 12 };
    const ScanNode converted = scanNodeFromRecord(*record);
    ASSERT_EQ(converted.neighbours.size(), 100u);
    // Neighbour types come from the address: 0x0000 becomes 2 and any other address becomes 1.
    EXPECT_EQ(converted.neighbours[0], (ScanNeighbour { 0x0000, 2, 77 })) << "0x0000 is the coordinator";
    EXPECT_EQ(converted.neighbours[99], (ScanNeighbour { 0x0042, 1, 12 }));
}

TEST(TopologyScan, JsonRoundTripAndErrors)
{
    TopologyScan scan { node(0x0000, 2, { { 0xbeef, 255 } }), node(0xbeef, 1) };
    // A 64-bit MAC must survive the round trip too.
    scan[1].mac = 0x00124b0001020304;
    const ScanReadResult read = scanFromJson(scanToJson(scan));
    ASSERT_TRUE(read.scan) << read.error.toStdString();
    EXPECT_EQ(*read.scan, scan);
    // Rejected inputs are: empty text, an array instead of an object, a five-digit address above
    // 16 bits, an LQI of 256 above 8 bits, and a MAC that is not hex. Each must give no scan and a
    // message.
    for (const char* bad : { "", "[1,2]", R"({"nodes":[{"addr":"0x12345","type":1}]})",
             R"({"nodes":[{"addr":"0x0001","type":1,"neighbours":[{"addr":"0x0002","type":1,"lqi":256}]}]})",
             R"({"nodes":[{"addr":"0x0001","type":1,"mac":"zz"}]})" }) {
        const ScanReadResult result = scanFromJson(bad);
        EXPECT_FALSE(result.scan) << bad;
        EXPECT_FALSE(result.error.isEmpty()) << bad;
    }
}

TEST(TopologyHexField, ReadsAndRewritesTheFixedWidthText)
{
    // Two bytes means "0x" plus four digits. Shorter input is padded on the left, so "0x1a2"
    // becomes "0x01a2", whose bytes are 0x01 then 0xa2.
    const HexField two(2);
    EXPECT_EQ(two.initialText(), "0x0000");
    EXPECT_EQ(two.normalised("0x1a2"), "0x01a2");
    EXPECT_EQ(two.bytes("0x1a2"), (std::vector<uint8_t> { 0x01, 0xa2 }));
    EXPECT_EQ(two.value("0xBEEFz9"), 0xbeefu) << "digits up to the first other character";
    EXPECT_EQ(two.value("0x"), 0u);
    // Only the low two bytes are kept: 0x123456 reads as 0x3456.
    EXPECT_EQ(two.value("0x123456"), 0x3456u) << "kept to the field's bytes";
    EXPECT_EQ(HexField(8).normalised("0xffffffffffffffff"), "0xffffffffffffffff");
    // A byte count of 0, 9 or -1 falls back to 2.
    for (int odd : { 0, 9, -1 })
        EXPECT_EQ(HexField(odd).byteCount(), 2);
}

TEST(TopologyHexField, KeysNeverReachThePrefix)
{
    const HexField field(2);
    // At 6, the width of "0x" plus four digits, a key is refused unless it replaces a selection. A
    // non-hex character is refused anywhere.
    EXPECT_TRUE(field.acceptsCharacter('a', 5, false));
    EXPECT_FALSE(field.acceptsCharacter('F', 6, false)) << "full";
    EXPECT_TRUE(field.acceptsCharacter('F', 6, true)) << "replaces the selection";
    EXPECT_FALSE(field.acceptsCharacter('g', 3, false));
    struct Case {
        int start, end;
        HexField::PrefixGuard expected;
    };
    // A start inside "0x" is moved to 2, and a reversed range (5, 3) is put in order. In these
    // cases dropKey is true exactly when the result is the empty range at 2.
    for (const Case& c : { Case { 2, 2, { 2, 2, true } }, Case { 1, 1, { 2, 2, true } }, Case { 4, 4, { 4, 4, false } },
             Case { 0, 4, { 2, 4, false } }, Case { 0, 2, { 2, 2, true } }, Case { 5, 3, { 3, 5, false } } }) {
        const HexField::PrefixGuard g = HexField::guardPrefix(c.start, c.end);
        EXPECT_EQ(std::tie(g.start, g.end, g.dropKey), std::tie(c.expected.start, c.expected.end, c.expected.dropKey))
            << c.start << ".." << c.end;
    }
    EXPECT_EQ(HexField::caretOutsidePrefix(1), 2);
    EXPECT_EQ(HexField::caretOutsidePrefix(5), 5);
}

TEST(TopologyLqiLevels, BandsAndThresholdChecks)
{
    const LqiLevels levels;
    // Default bands are Weak below 80, Medium from 80 to 159 and Strong from 160.
    EXPECT_EQ(levels.band(79), LqiBand::Weak);
    EXPECT_EQ(levels.band(80), LqiBand::Medium);
    EXPECT_EQ(levels.band(159), LqiBand::Medium);
    EXPECT_EQ(levels.band(160), LqiBand::Strong);
    EXPECT_EQ(levels.band(255), LqiBand::Strong);
    EXPECT_EQ(checkLqiThresholds(1, 254), LqiThresholdError::None);
    // Equal thresholds are accepted and leave only two bands.
    EXPECT_EQ(checkLqiThresholds(100, 100), LqiThresholdError::None) << "two bands";
    // A first threshold of 0 or 254 is out of range, a second of 1 or 255 is out of range, and
    // first above second is NotAscending.
    EXPECT_EQ(checkLqiThresholds(0, 100), LqiThresholdError::FirstOutOfRange);
    EXPECT_EQ(checkLqiThresholds(254, 254), LqiThresholdError::FirstOutOfRange);
    EXPECT_EQ(checkLqiThresholds(10, 1), LqiThresholdError::SecondOutOfRange);
    EXPECT_EQ(checkLqiThresholds(10, 255), LqiThresholdError::SecondOutOfRange);
    EXPECT_EQ(checkLqiThresholds(200, 100), LqiThresholdError::NotAscending);
}

} // namespace
