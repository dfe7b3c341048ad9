// The topology page with a scripted device: searches and their stop, the table
// and graph they fill, the address boxes, the LQI levels, the graph's mouse
// handling, layout, exports, comparison and the places kept per network.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "hub/events/module.h"
#include "topology/topology_export.h"
#include "topology/topology_table_model.h"
#include "topology_page_fixture.h"
#include "ui/pages/topology/hex_edit.h"
#include "ui/pages/topology/lqi_levels_dlg.h"
#include "ui/pages/topology/topology_graph_view.h"

namespace {

// The coordinator 0x0000 hears 0x0001 and 0x0002, 0x0001 hears the coordinator, and 0x0003 hears
// nobody. 0x0002 appears only as a neighbour. That gives four graph nodes, three edges, three
// table groups and four rows: two, one, and one with no neighbour.
const std::vector<TopologyNodeInfo> kFirstScan {
    Node(0x0000, 2, { Heard(0x0001, 200), Heard(0x0002, 90) }), Node(0x0001, 1, { Heard(0x0000, 190) }),
    Node(0x0003, 0), // no neighbours yet
};

// Puts the nodes on a row, well apart, so that a click finds the one meant.
void SpreadNodes(CTopologyGraphModel& model)
{
    // Node i goes to x = 100 + 120·i, y = 150, so four nodes sit at 100, 220, 340 and 460.
    NodePositions places;
    for (size_t i = 0; i < model.nodes().size(); ++i)
        places[CTopologyGraphModel::nodeKey(model.nodes()[i])] = QPointF(100.0 + 120.0 * double(i), 150.0);
    model.applyPositions(places);
}

// Runs a broadcast search, a repeat that may only add pairs, a search by address, and then clears
// the table and graph.
TEST_F(TopologyPageTest, SearchesFillTableAndGraphAndRepeatsAddOnlyNewPairs)
{
    device->answer = kFirstScan;
    // The "ms" suffix is dropped; the request carries 1500.
    Dlg()->TimeoutEdit()->setText(QStringLiteral("1500ms"));
    ASSERT_TRUE(Search());
    EXPECT_EQ(Dlg()->TimeoutEdit()->text(), QStringLiteral("1500"));
    ASSERT_EQ(device->Requests().size(), 1u);
    EXPECT_FALSE(device->Requests()[0].address.has_value());
    EXPECT_EQ(device->Requests()[0].timeoutMs, 1500);

    const CTopologyTable& table = Dlg()->Table()->table();
    ASSERT_EQ(table.rows().size(), 4u);
    EXPECT_EQ(Dlg()->Table()->rowCount(), 3); // one group per node
    // Row 3 is 0x0003, which hears no one.
    EXPECT_EQ(table.cell(table.rows()[3], 1), T("no_neighbour"));
    // Column 3 gives the neighbour's type: Heard makes 0x0000 a coordinator and any other address
    // a router.
    EXPECT_EQ(table.cell(table.rows()[0], 3), T("route_dev"));
    EXPECT_EQ(table.cell(table.rows()[2], 3), T("coordinator_dev"));
    // The headings show, and no column cuts its texts ("Coordinator").
    QTreeView* view = Dlg()->TableView();
    EXPECT_GT(view->header()->sizeHint().height(), 0);
    const QModelIndex group = Dlg()->Table()->index(0, 0);
    // Each cell of the first group, in every shown column after the first, must be narrower than
    // its column.
    for (int row = 0; row < Dlg()->Table()->rowCount(group); ++row)
        for (int column = 1; column < CTopologyTableModel::kShownColumns; ++column) {
            const QString text = Dlg()->Table()->index(row, column, group).data().toString();
            EXPECT_GT(view->columnWidth(column), view->fontMetrics().horizontalAdvance(text)) << text.toStdString();
        }
    const CTopologyGraphModel& graph = Dlg()->Graph()->Model();
    ASSERT_EQ(graph.nodes().size(), 4u);
    EXPECT_EQ(graph.edges().size(), 3u);
    const QPointF firstPlace = graph.nodes()[1].pos;

    // Again, with a changed LQI and a neighbour for the node that had none.
    device->answer = { Node(0x0000, 2, { Heard(0x0001, 40) }), Node(0x0003, 0, { Heard(0x0001, 120) }) };
    ASSERT_TRUE(Search());
    // Only the pair 0x0003→0x0001 is new, and it is appended as row 4. The known pair
    // 0x0000→0x0001 keeps LQI 200 despite the new 40, and 0x0003's no-neighbour row stays.
    ASSERT_EQ(table.rows().size(), 5u);
    EXPECT_EQ(table.cell(table.rows()[0], 4), QStringLiteral("200")); // kept
    EXPECT_EQ(table.cell(table.rows()[3], 1), T("no_neighbour")); // stays
    EXPECT_EQ(table.cell(table.rows()[4], 2), QStringLiteral("0x0001"));
    // A second search leaves a node's place as it was.
    EXPECT_EQ(graph.nodes()[1].pos, firstPlace);
    EXPECT_EQ(graph.edges()[0].lqi, 200);

    // One node by its address; an empty time-out reads as 0.
    Dlg()->ByAddressRadio()->setChecked(true);
    // Three hex digits are padded to four: "0x1a2" becomes 0x01a2, both in the request and in the
    // box.
    Dlg()->AddressEdit()->setText(QStringLiteral("0x1a2"));
    Dlg()->TimeoutEdit()->clear();
    ASSERT_TRUE(Search());
    EXPECT_EQ(device->Requests().back().address, 0x01a2);
    EXPECT_EQ(device->Requests().back().timeoutMs, 0);
    EXPECT_EQ(Dlg()->AddressEdit()->text(), QStringLiteral("0x01a2"));

    Dlg()->ClearButton()->click();
    EXPECT_TRUE(table.rows().empty());
    EXPECT_TRUE(graph.nodes().empty());
}

TEST_F(TopologyPageTest, AStopIsNeverLostWhateverMomentItComes)
{
    device->waitForStop = true;
    device->answer = kFirstScan;
    // The fake device clears its stop 150 ms after the request arrives. Stops at 0 and 50 ms fall
    // before that point and one at 300 ms falls after it. A lost stop would let the search run 20
    // s, so the 8 s wait catches it.
    for (int delayMs : { 0, 50, 300 }) {
        Dlg()->SearchOrStop();
        EXPECT_EQ(Dlg()->SearchButton()->text(), T("btn_stop"));
        EXPECT_TRUE(Dlg()->Progress()->isVisible());
        QTest::qWait(delayMs);
        Dlg()->SearchOrStop(); // stop, perhaps before the search has begun
        ASSERT_TRUE(WaitFor([this] { return !Dlg()->Searching(); }, 8000)) << "stop after " << delayMs << " ms lost";
        EXPECT_EQ(Dlg()->SearchButton()->text(), T("btn_search"));
        EXPECT_FALSE(Dlg()->Progress()->isVisible());
    }
}

// One edit case: its name for messages, what is done to a fresh box, and the text expected after
// Normalise.
struct HexCase {
    const char* name;
    std::function<void(CHexEdit&)> act;
    const char* text;
};

// A box of 2 bytes always shows "0x" and four hex digits. For example, "1a2" is padded to 0x01a2;
// 'z' and 'g' are refused; a fifth digit is refused; and neither Backspace nor a selection removes
// the prefix.
TEST(TopologyHexEdit, KeepsItsPrefixAndTakesOnlyHexDigits)
{
    const std::vector<HexCase> cases {
        { "typed and left",
            [](CHexEdit& e) {
                e.clear();
                QTest::keyClicks(&e, QStringLiteral("1a2"));
            },
            "0x01a2" },
        { "letters past F ignored",
            [](CHexEdit& e) {
                e.setText(QStringLiteral("0x"));
                QTest::keyClicks(&e, QStringLiteral("zg9"));
            },
            "0x0009" },
        { "full box takes no more",
            [](CHexEdit& e) {
                e.setCursorPosition(6);
                QTest::keyClicks(&e, QStringLiteral("7"));
            },
            "0x0000" },
        { "backspace stops at the prefix",
            [](CHexEdit& e) {
                e.setText(QStringLiteral("0x12"));
                e.setCursorPosition(2);
                QTest::keyClick(&e, Qt::Key_Backspace);
            },
            "0x0012" },
        { "selection over the prefix keeps it",
            [](CHexEdit& e) {
                e.setText(QStringLiteral("0x1234"));
                e.selectAll();
                QTest::keyClicks(&e, QStringLiteral("b"));
            },
            "0x000b" },
        { "delete all but the prefix",
            [](CHexEdit& e) {
                e.setText(QStringLiteral("0xffff"));
                e.selectAll();
                QTest::keyClick(&e, Qt::Key_Delete);
            },
            "0x0000" },
    };
    for (const HexCase& c : cases) {
        // Each case gets a new window and box, starting from the empty value, and a second line
        // edit takes the focus away at the end.
        QWidget window;
        auto* edit = new CHexEdit(2, &window);
        auto* other = new QLineEdit(&window);
        window.show();
        edit->setFocus();
        c.act(*edit);
        edit->Normalise(); // what leaving the box does
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.text)) << c.name;
        EXPECT_TRUE(edit->text().startsWith(QStringLiteral("0x"))) << c.name;
        other->setFocus();
    }
    // Three bytes mean six digits, and Bytes returns them in text order.
    CHexEdit wide(3);
    EXPECT_EQ(wide.text(), QStringLiteral("0x000000"));
    wide.setText(QStringLiteral("0x0a0b0c"));
    EXPECT_EQ(wide.Bytes(), (std::vector<uint8_t> { 0x0a, 0x0b, 0x0c }));
}

TEST_F(TopologyPageTest, LqiLevelsRefuseBadThresholdsAndColourLinks)
{
    struct Case {
        const char* t1;
        const char* t2;
        bool accepted;
    };
    // The cases refuse a lower bound of 0, an upper bound of 255, a lower bound above the upper
    // one, and a non-number. Equal bounds and 60/120 are accepted.
    for (const Case& c : { Case { "0", "160", false }, Case { "80", "255", false }, Case { "200", "100", false },
             Case { "x", "100", false }, Case { "100", "100", true }, Case { "60", "120", true } }) {
        LqiLevels levels;
        CTopologyLqiCfgDlg dialog(ui, levels);
        // The thresholds can be edited only once the levels are switched on in the enable box.
        EXPECT_FALSE(dialog.ThresholdEdit(1)->isEnabled()); // levels off
        dialog.EnableBox()->setCurrentIndex(1);
        EXPECT_TRUE(dialog.ThresholdEdit(1)->isEnabled());
        dialog.ThresholdEdit(1)->setText(QString::fromLatin1(c.t1));
        dialog.ThresholdEdit(2)->setText(QString::fromLatin1(c.t2));
        dialog.SetColour(LqiBand::Weak, Qt::magenta);
        boxes.Clear();
        dialog.accept();
        // A refused accept shows one message and leaves the levels equal to the defaults, enabled
        // flag included. An accepted one stores the first threshold in bounds[1] and the weak
        // colour in colours[0].
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.t1 << " " << c.t2;
        EXPECT_EQ(boxes.Shown().size(), c.accepted ? 0u : 1u) << c.t1 << " " << c.t2;
        EXPECT_EQ(levels.enabled, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(levels.bounds[1], QString::fromLatin1(c.t1).toInt());
            EXPECT_EQ(levels.colours[0], QColor(Qt::magenta));
        } else {
            EXPECT_EQ(levels, LqiLevels {});
        }
    }
}

TEST_F(TopologyPageTest, MouseDragsZoomsAndHighlights)
{
    device->answer = kFirstScan;
    ASSERT_TRUE(Search());
    CTopologyGraph* graph = Dlg()->Graph();
    CTopologyGraphModel& model = graph->Model();
    SpreadNodes(model);
    const QPointF start = model.nodes()[0].pos;
    // The grip is the node's place less the scroll, which puts it in widget coordinates over the
    // node.
    const QPoint grip = (start - model.scroll()).toPoint();
    DragBy(graph, grip, QPoint(30, 20));
    EXPECT_EQ(model.nodes()[0].pos, start + QPointF(30, 20));

    // Five turns forward: 2.0; then back down to the 0.4 floor.
    auto turn = [graph](int delta) {
        const QPointF at(100, 100);
        // Each call is one wheel notch of 120, forward or back, at (100, 100).
        QWheelEvent wheel(at, graph->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(graph, &wheel);
    };
    for (int i = 0; i < 5; ++i)
        turn(120);
    EXPECT_DOUBLE_EQ(model.zoom(), 2.0);
    for (int i = 0; i < 12; ++i)
        turn(-120);
    EXPECT_DOUBLE_EQ(model.zoom(), 0.4);

    // The highlight button (and Enter in its box); an unknown address keeps it.
    Dlg()->HighlightEdit()->setText(QStringLiteral("0x0001"));
    QTest::keyClick(Dlg()->HighlightEdit(), Qt::Key_Return);
    EXPECT_EQ(model.highlighted(), model.findNode(0x0001));
    Dlg()->HighlightEdit()->setText(QStringLiteral("0x7777"));
    // An address with no node leaves the earlier highlight in place.
    Dlg()->HighlightAddress();
    EXPECT_EQ(model.highlighted(), model.findNode(0x0001));
    // A double click on empty space clears it.
    QTest::mouseDClick(graph, Qt::LeftButton, {}, QPoint(graph->width() - 3, graph->height() - 3));
    EXPECT_EQ(model.highlighted(), -1);
}

TEST_F(TopologyPageTest, LayoutGivesTheButtonsBackWhenItEnds)
{
    Dlg()->Graph()->SetLayoutInterval(1);
    // Runs once with a single node and once with kFirstScan. While the layout runs, Search is
    // disabled and the layout button shows the layouting text; when it ends, all three buttons
    // come back.
    for (const auto& scan : { std::vector<TopologyNodeInfo> { Node(0x0000, 2) }, kFirstScan }) {
        device->answer = scan;
        ASSERT_TRUE(Search());
        Dlg()->LayoutButton()->click();
        EXPECT_FALSE(Dlg()->SearchButton()->isEnabled());
        EXPECT_EQ(Dlg()->LayoutButton()->text(), T("btn_layouting"));
        ASSERT_TRUE(WaitFor([this] { return Dlg()->LayoutButton()->isEnabled(); }, 60000));
        EXPECT_TRUE(Dlg()->SearchButton()->isEnabled());
        EXPECT_TRUE(Dlg()->ClearButton()->isEnabled());
        EXPECT_EQ(Dlg()->LayoutButton()->text(), T("btn_auto_layout"));
    }
}

TEST_F(TopologyPageTest, ExportsWriteEveryFormatAndSayWhenTheyFail)
{
    device->answer = kFirstScan;
    ASSERT_TRUE(Search());
    // One export: its file name, the call that writes it, and the bytes the file must start with.
    // CSV uses an empty start, which any file matches.
    struct Out {
        const char* file;
        std::function<bool(const QString&)> run;
        const char* starts;
    };
    const std::vector<Out> outs {
        { "t.bmp", [this](const QString& p) { return Dlg()->ExportImage(p, "BMP"); }, "BM" },
        { "t.png", [this](const QString& p) { return Dlg()->ExportImage(p, "PNG"); }, "\x89PNG" },
        { "t.csv", [this](const QString& p) { return Dlg()->ExportTable(p); }, "" },
        { "t.dot", [this](const QString& p) { return Dlg()->ExportText(p, graphToDot(Dlg()->Graph()->Model())); },
            "digraph" },
    };
    for (const Out& out : outs) {
        boxes.Clear();
        const QString path = dir.filePath(QString::fromLatin1(out.file));
        EXPECT_TRUE(out.run(path)) << out.file;
        EXPECT_EQ(boxes.Texts(), QStringList { T("tip_export_success") }) << out.file;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << out.file;
        EXPECT_TRUE(file.readAll().startsWith(out.starts)) << out.file;
    }
    QFile csv(dir.filePath(QStringLiteral("t.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    EXPECT_EQ(lines[0].count(',') + 1, 5); // the hidden node column too
    EXPECT_EQ(lines.size(), 4 + 2); // header, four rows, the last line feed

    // Into a folder that does not exist.
    const QString nowhere = dir.filePath(QStringLiteral("none/t.csv"));
    boxes.Clear();
    EXPECT_FALSE(Dlg()->ExportTable(nowhere));
    // A file that cannot be opened gives the open-failed text, a line feed and the path.
    EXPECT_EQ(boxes.Texts(), QStringList { T("tip_open_file_failed") + QLatin1Char('\n') + nowhere });
    boxes.Clear();
    EXPECT_FALSE(Dlg()->ExportImage(dir.filePath(QStringLiteral("none/t.bmp")), "BMP"));
    // An image that cannot be written gives one warning whose text starts with the export-failed
    // text.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Texts()[0].startsWith(T("tip_export_failed")));
    EXPECT_EQ(boxes.Shown()[0].icon, MessageIcon::Warning);
}

TEST_F(TopologyPageTest, ComparingTwoScansMarksWhatChanged)
{
    boxes.Clear();
    // With no earlier scan, there is nothing to compare against.
    EXPECT_FALSE(Dlg()->CompareWithPrevious());
    EXPECT_EQ(boxes.Texts(), QStringList { T("tip_compare_no_scan") });
    device->answer = kFirstScan;
    ASSERT_TRUE(Search());
    const QString saved = dir.filePath(QStringLiteral("scan.json"));
    ASSERT_TRUE(Dlg()->SaveScan(saved));
    // 0x0001 gone, the coordinator hears 0x0002 much better, 0x0004 is new.
    device->answer = { Node(0x0000, 2, { Heard(0x0002, 220), Heard(0x0004, 100) }), Node(0x0003, 0) };
    ASSERT_TRUE(Search());
    // Comparing with the previous scan and with the saved file must give the same counts and
    // marks.
    for (const std::function<bool()>& compare :
        { std::function<bool()>([this] { return Dlg()->CompareWithPrevious(); }),
            std::function<bool()>([&] { return Dlg()->CompareWithFile(saved); }) }) {
        boxes.Clear();
        ASSERT_TRUE(compare());
        EXPECT_EQ(boxes.Texts(), QStringList { T("tip_compare_result").arg(1).arg(1).arg(1).arg(2).arg(1) });
        const CTopologyGraphModel& graph = Dlg()->Graph()->Model();
        EXPECT_EQ(graph.nodes()[static_cast<size_t>(graph.findNode(0x0001))].mark, DiffMark::Lost);
        EXPECT_EQ(graph.nodes()[static_cast<size_t>(graph.findNode(0x0004))].mark, DiffMark::Added);
    }
    // ClearMarks resets the mark of every node.
    Dlg()->ClearMarks();
    for (const CTopologyNode& node : Dlg()->Graph()->Model().nodes())
        EXPECT_EQ(node.mark, DiffMark::None);

    QFile bad(dir.filePath(QStringLiteral("bad.json")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Truncated JSON; the comparison must refuse it with the bad-file text.
    bad.write("{\"nodes\": 5");
    bad.close();
    boxes.Clear();
    EXPECT_FALSE(Dlg()->CompareWithFile(bad.fileName()));
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].startsWith(T("tip_scan_file_bad")));
}

TEST_F(TopologyPageTest, PlacesAreKeptPerNetworkAndComeBackAtTheNextScan)
{
    // The network id and channel choose which stored places apply.
    DeviceInfo local;
    local.networkId = QStringLiteral("0x1A2B");
    local.channel = QStringLiteral("20");
    Dlg()->OnDeviceLoaded(local);
    device->answer = kFirstScan;
    ASSERT_TRUE(Search());
    CTopologyGraph* graph = Dlg()->Graph();
    SpreadNodes(graph->Model());
    const QPoint grip = (graph->Model().nodes()[2].pos - graph->Model().scroll()).toPoint();
    DragBy(graph, grip, QPoint(-7, 11));
    const QPointF dropped = graph->Model().nodes()[2].pos;
    // The drag alone has written the places file.
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("places.json"))));

    // A new page (the next run) finds the place again.
    hub.RegisterWindow(WND_TOPOLOGY, nullptr);
    view = std::make_unique<CTopologyView>(ui);
    view->resize(1100, 700);
    hub.RegisterWindow(WND_TOPOLOGY, view.get());
    Dlg()->SetPositionFile(dir.filePath(QStringLiteral("places.json")));
    Dlg()->OnDeviceLoaded(local);
    ASSERT_TRUE(Search());
    // Looks up 0x0002, the coordinator's second neighbour, by address, since its index in the new
    // graph is not relied on.
    const int node = Dlg()->Graph()->Model().findNode(kFirstScan[0].neighbours[1].addr);
    ASSERT_GE(node, 0);
    EXPECT_EQ(Dlg()->Graph()->Model().nodes()[static_cast<size_t>(node)].pos, dropped);
}

} // namespace
