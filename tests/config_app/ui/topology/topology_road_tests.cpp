// The topology page on screen against radiosim's generated mesh: search, see
// every node drawn in its kind's colour, lay it out, drag a node, switch one
// node off in the simulator, compare the two scans and export DOT and PNG.
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include "child_process.h"
#include "topology/topology_drawing.h"
#include "topology/topology_table_model.h"
#include "topology_page_fixture.h"
#include "ui/pages/connect/connect_dlg.h"
#include "ui/pages/topology/topology_dlg.h"
#include "ui/pages/topology/topology_graph_view.h"
#include "ui/pages/topology/topology_view.h"

namespace {

constexpr int kMeshNodes = 40;

class TopologyRoadTest : public FrameTest {
protected:
    QTemporaryDir ptyDir { QStringLiteral("/tmp/rdtopo-XXXXXX") }; // short: port names hold 31 characters
    testsupport::ChildProcess sim;

    void SetUp() override
    {
        const std::string simPath = testsupport::binDir() + "/radiosim";
        struct stat info { };
        if (::stat(simPath.c_str(), &info) != 0)
            GTEST_SKIP() << "radiosim is not built";
        const QString port = ptyDir.filePath(QStringLiteral("tty"));
        ASSERT_TRUE(sim.start({ simPath, "--pty", port.toStdString(), "--mesh", std::to_string(kMeshNodes) }));
        ASSERT_TRUE(sim.waitForLine("radiosim ready", 10000));
        FrameTest::SetUp();
        Page()->SetPositionFile(dir.filePath(QStringLiteral("places.json")));
        CConnectDlg* serial = ConnectPage()->SerialPage();
        serial->SetPort(port);
        serial->OpenButton()->click();
        ASSERT_TRUE(serial->IsPortOpen()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
        serial->ConnectButton()->click();
        ASSERT_TRUE(serial->StatusLine()->text().startsWith(T("tip_dev_conn_ok")))
            << serial->StatusLine()->text().toStdString();
    }

    CTopologyDlg* Page() const { return frame->WindowAs<CTopologyView>(WND_TOPOLOGY)->Dialog(); }
    bool Search()
    {
        Page()->SearchOrStop();
        return WaitFor([this] { return !Page()->Searching(); }, 60000);
    }
    QAction* MenuAction(QMenu* menu, const char* key) const
    {
        for (QAction* action : menu->actions())
            if (action->text() == T(key))
                return action;
        return nullptr;
    }
};

// Whether the window shows the node's kind colour around its label. A link
// passing under the (translucent) circle may tint one or two of the points.
bool DrawnInItsColour(const QImage& window, const CTopologyGraphModel& graph, const CTopologyNode& node)
{
    const QColor fill = TopologyLook::nodeFill(node);
    const QColor scene = TopologyLook::sceneColour();
    auto blend = [&](int c, int s) { return (c * fill.alpha() + s * (255 - fill.alpha())) / 255; };
    const QColor expected(
        blend(fill.red(), scene.red()), blend(fill.green(), scene.green()), blend(fill.blue(), scene.blue()));
    int matching = 0;
    for (QPointF offset : { QPointF(-12, 0), QPointF(12, 0), QPointF(0, -12), QPointF(0, 12) }) {
        const QColor seen = window.pixelColor((node.pos - graph.scroll() + offset).toPoint());
        if (std::abs(seen.red() - expected.red()) <= 12 && std::abs(seen.green() - expected.green()) <= 12
            && std::abs(seen.blue() - expected.blue()) <= 12)
            ++matching;
    }
    return matching >= 2;
}

TEST_F(TopologyRoadTest, SearchDrawLayOutDragCompareAndExportTheSimulatedMesh)
{
    frame->OnCommand(CMD_PAGE_TOPOLOGY);
    ASSERT_EQ(frame->CurrentPageId(), WND_TOPOLOGY);
    Page()->TimeoutEdit()->setText(QStringLiteral("1500"));
    ASSERT_TRUE(Search());
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
    CTopologyGraph* graph = Page()->Graph();
    const CTopologyGraphModel& model = graph->Model();
    ASSERT_EQ(model.nodes().size(), size_t(kMeshNodes));
    EXPECT_EQ(Page()->Table()->rowCount(), kMeshNodes); // every node reported its neighbours
    const auto kinds = model.kindCounts();
    EXPECT_EQ(kinds[size_t(NodeKind::Coordinator)], 1);
    EXPECT_GT(kinds[size_t(NodeKind::Router)], 0);
    EXPECT_GT(kinds[size_t(NodeKind::Terminal)], 0);

    // Laid out, every node in view is drawn apart in its kind's colour.
    graph->SetLayoutInterval(5);
    Page()->LayoutButton()->click();
    ASSERT_TRUE(WaitFor([this] { return Page()->LayoutButton()->isEnabled(); }, 120000));
    Page()->ShowAddressBox()->setChecked(false); // an address may reach into the circle below it
    const QImage window = graph->grab().toImage();
    int inView = 0, drawn = 0;
    for (const CTopologyNode& node : model.nodes()) {
        const QRectF box(node.pos - model.scroll() - QPointF(20, 20), QSizeF(40, 40));
        if (!QRectF(graph->rect()).contains(box))
            continue;
        ++inView;
        drawn += DrawnInItsColour(window, model, node) ? 1 : 0;
    }
    EXPECT_GT(inView, kMeshNodes / 2);
    EXPECT_EQ(drawn, inView);

    // Drag the coordinator.
    const int coordinator = model.findNode(0x0000);
    ASSERT_GE(coordinator, 0);
    const QPointF before = model.nodes()[size_t(coordinator)].pos;
    const QPoint grip = (before - model.scroll()).toPoint();
    DragBy(graph, grip, QPoint(25, -15));
    EXPECT_EQ(model.nodes()[size_t(coordinator)].pos, before + QPointF(25, -15));

    // Switch one node off and search again: the comparison finds it lost.
    EXPECT_EQ(sim.ask("mesh remove 0x0005", "ok"), "ok");
    ASSERT_TRUE(Search());
    boxes.Clear();
    ASSERT_TRUE(Page()->CompareWithPrevious());
    EXPECT_EQ(model.nodes()[size_t(model.findNode(0x0005))].mark, DiffMark::Lost);
    EXPECT_EQ(boxes.Shown().size(), 1u);

    // DOT and PNG through the export menu.
    const QString dot = dir.filePath(QStringLiteral("mesh.dot"));
    const QString png = dir.filePath(QStringLiteral("mesh.png"));
    QString next;
    Page()->SetFileChooser([&](bool save, const QString&, const QString&) { return save ? next : QString(); });
    for (const auto& [key, path] : { std::pair { "menu_export_dot", dot }, std::pair { "menu_export_png", png } }) {
        next = path;
        QAction* action = MenuAction(Page()->ExportMenu(), key);
        ASSERT_NE(action, nullptr) << key;
        action->trigger();
    }
    QFile dotFile(dot);
    ASSERT_TRUE(dotFile.open(QIODevice::ReadOnly));
    const QByteArray text = dotFile.readAll();
    EXPECT_TRUE(text.startsWith("digraph"));
    EXPECT_TRUE(text.contains("\"0x0005\""));
    const QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), graph->width());
}

} // namespace
