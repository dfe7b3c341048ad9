/*
 * Tests that the topology renderer paints nodes, links, background and scrolled views in the
 * expected colours, and that the image, DOT and SVG exports and the position store write what the
 * graph model holds. The fixture puts two nodes at pixel centres in a 400 x 400 window with LQI
 * and address text off, so single pixels can be checked. `near` compares a pixel with a tolerance,
 * and `over` predicts a translucent fill blended on the background. The drag test paints one
 * renderer with a moving node and a second renderer that paints everything, and compares their
 * pictures.
 */
#include "topology/position_store.h"
#include "topology/topology_export.h"
#include "topology/topology_renderer.h"

#include "scan_fixture.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

::testing::AssertionResult near(QRgb actual, QColor expected, int tolerance = 3)
{
    // Only red, green and blue are compared and alpha is ignored, so the tolerance absorbs
    // rounding from antialiasing and blending.
    const QColor a = QColor::fromRgba(actual);
    if (std::abs(a.red() - expected.red()) <= tolerance && std::abs(a.green() - expected.green()) <= tolerance
        && std::abs(a.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    // The message names both colours so that a failing pixel can be read straight from the test
    // output.
    return ::testing::AssertionFailure() << "pixel (" << a.red() << "," << a.green() << "," << a.blue()
                                         << ") expected (" << expected.red() << "," << expected.green() << ","
                                         << expected.blue() << ")";
}

// Colour of `c` at opacity alpha over the scene's light grey.
QColor over(QColor c, int alpha)
{
    // Integer blend over a background of 250. For example, red 200 at alpha 200 gives (200*200 +
    // 250*55) / 255 = 53750 / 255 = 210.
    auto mix = [&](int v) { return (v * alpha + 250 * (255 - alpha)) / 255; };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

// Two nodes 200 pixels apart on one pixel row, so that a one-pixel link
// covers its row exactly.
struct TopologyDrawing : testing::Test {
    // Turning LQI and address text off leaves only circles and lines, so the pixels checked below
    // are not covered by labels.
    TopologyDrawing()
    {
        graph.setViewportSize({ 400, 400 });
        graph.setShowLqi(false);
        graph.setShowAddress(false);
    }
    // Each pair is a neighbour address and its LQI, and it becomes a link from that neighbour to
    // the node that lists it. Node 0 has kind 2 (the coordinator) and node 1 has kind 1 (a
    // router).
    void twoNodes(
        std::vector<std::pair<uint16_t, uint8_t>> fromCoordinator, std::vector<std::pair<uint16_t, uint8_t>> fromRouter)
    {
        graph.addScan({ node(0, 2, fromCoordinator), node(1, 1, fromRouter) });
        // `moveNode` takes an offset, so the target minus the current place lands the node exactly
        // at (100.5, 200.5).
        graph.moveNode(0, QPointF(100.5, 200.5) - graph.nodes()[0].pos);
        graph.moveNode(1, QPointF(300.5, 200.5) - graph.nodes()[1].pos);
    }
    CTopologyGraphModel graph { 3 };
    // Declared after `graph`, so the model is already constructed when the renderer is built from
    // it.
    CTopologyRenderer renderer { graph };
};

TEST_F(TopologyDrawing, NodesInTheirKindsColourLinksInTheirBands)
{
    // The coordinator lists node 1 with LQI 79, which gives one link from node 1 to node 0 along
    // row 200.
    twoNodes({ { 1, 79 } }, {});
    QImage scene = renderer.renderScene();
    ASSERT_EQ(scene.size(), QSize(400, 400));
    // x = 112 lies 11.5 pixels right of the centre, inside the circle but clear of the link ending
    // at its edge.
    EXPECT_TRUE(near(scene.pixel(112, 200), over(QColor(200, 60, 60), 200))) << "coordinator fill";
    EXPECT_TRUE(near(scene.pixel(312, 200), over(QColor(60, 200, 60), 200))) << "router fill";
    EXPECT_TRUE(near(scene.pixel(200, 200), QColor(50, 50, 80))) << "plain link";
    EXPECT_TRUE(near(scene.pixel(200, 150), QColor(250, 250, 250)));
    // With the bands left at their defaults, LQI 79 falls in the weak band, so the same link pixel
    // turns dark red.
    LqiLevels levels;
    levels.enabled = true;
    graph.setLqiLevels(levels);
    EXPECT_TRUE(near(renderer.renderScene().pixel(200, 200), QColor(150, 0, 0))) << "weak band";
    // A third node placed at (40, 40) is highlighted in Dim mode. Node 0 is not its neighbour, so
    // node 0 is greyed and drawn at alpha 200 / 3 = 66.
    graph.addScan({ node(5, 1) });
    graph.moveNode(2, QPointF(40, 40) - graph.nodes()[2].pos);
    graph.highlightNode(2, HighlightMode::Dim);
    scene = renderer.renderScene();
    EXPECT_TRUE(near(scene.pixel(112, 200), over(QColor(106, 106, 106), 200 / 3))) << "dimmed: grey, a third opaque";
}

TEST_F(TopologyDrawing, TwoWayLinksRunSixPixelsApart)
{
    // The two nodes hear each other, so two links are drawn 3 pixels either side of the centre
    // line, and row 200 between them stays background.
    twoNodes({ { 1, 200 } }, { { 0, 200 } });
    const QImage scene = renderer.renderScene();
    EXPECT_TRUE(near(scene.pixel(200, 203), QColor(50, 50, 80)));
    EXPECT_TRUE(near(scene.pixel(200, 197), QColor(50, 50, 80)));
    EXPECT_TRUE(near(scene.pixel(200, 200), QColor(250, 250, 250)));
}

TEST_F(TopologyDrawing, BackgroundPictureUnderTheGraph)
{
    // A 10 x 10 red picture is saved to a temporary directory and then loaded as the background.
    QTemporaryDir dir;
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath("map.png")));
    ASSERT_TRUE(renderer.setBackground(dir.filePath("map.png")));
    const QImage scene = renderer.renderScene();
    EXPECT_TRUE(near(scene.pixel(5, 5), Qt::red));
    EXPECT_TRUE(near(scene.pixel(0, 0), QColor(250, 250, 250))) << "drawn from (1, 1)";
    // A failed load returns false and removes the earlier picture, as the grey at (5, 5) then
    // shows.
    EXPECT_FALSE(renderer.setBackground(dir.filePath("missing.png")));
    EXPECT_TRUE(near(renderer.renderScene().pixel(5, 5), QColor(250, 250, 250)));
}

TEST_F(TopologyDrawing, ViewShowsTheSceneUnderTheScrollOffset)
{
    twoNodes({}, {});
    QImage view(400, 400, QImage::Format_ARGB32_Premultiplied);
    // One step in from zoom 1 gives 1.2, and the scroll of 20 shifts the view left.
    graph.zoomIn({ 0, 0 });
    graph.scrollBy({ 20, 0 });
    {
        QPainter painter(&view);
        renderer.paintView(painter);
    }
    // The centre x of 100.5 and the 12-pixel offset both scale by 1.2, and the scroll is then
    // taken off: 14.4 + 120.6 - 20 = 115, with y = 240.
    EXPECT_TRUE(near(view.pixel(12 * 1.2 + 100.5 * 1.2 - 20, 200 * 1.2), over(QColor(200, 60, 60), 200)));
    // Zooming out until `zoomOut` returns false reaches the smallest zoom, where the scene no
    // longer fills the 400-pixel view.
    while (graph.zoomOut({ 0, 0 })) { }
    {
        QPainter painter(&view);
        renderer.paintView(painter);
    }
    EXPECT_TRUE(near(view.pixel(10, 10), QColor(250, 250, 250)));
    // Points of the view beyond the scene are painted a darker grey than the scene's own
    // background.
    EXPECT_TRUE(near(view.pixel(300, 200), QColor(200, 200, 200))) << "outside the scene";
}

// Largest difference of any colour channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    // Reads `b` with the coordinates of `a`, so `b` must be at least as large as `a`.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)) });
        }
    return largest;
}

QImage paintedView(const CTopologyRenderer& renderer)
{
    // The image is not filled first, so the comparisons rely on `paintView` covering every pixel.
    QImage view(400, 400, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&view);
    renderer.paintView(painter);
    return view;
}

// The frames of a drag reuse layers of what stood still; they must show the
// same picture as painting everything, with the links of the moved node
// following it and the others kept.
TEST_F(TopologyDrawing, DragFramesShowWhatAFullPaintingShows)
{
    twoNodes({ { 1, 200 } }, {});
    // A third node hears node 1 with LQI 90, which gives it a link that must follow it during the
    // drag, while the link 1 to 0 stays put.
    graph.addScan({ node(2, 1, { { 1, 90 } }) });
    graph.moveNode(2, QPointF(200.5, 80.5) - graph.nodes()[2].pos);
    graph.setShowLqi(true);
    graph.setShowAddress(true);
    CTopologyRenderer full(graph);
    renderer.setMovingNode(2);
    // The first frame only builds the cached layers; its picture is not checked.
    paintedView(renderer); // paints the layers
    // The steps are offsets, which place node 2 at (230.5, 80.5), then (170.5, 120.5), then
    // (170.5, 20.5).
    for (const QPointF step : { QPointF(30, 0), QPointF(-60, 40), QPointF(0, -100) }) {
        graph.moveNode(2, step);
        // A difference of up to 4 per channel is allowed between the layered frame and the full
        // painting.
        EXPECT_LE(largestDifference(paintedView(renderer), paintedView(full)), 4)
            << "after a move to " << graph.nodes()[2].pos.x() << "," << graph.nodes()[2].pos.y();
    }
    graph.zoomIn({ 0, 0 }); // moves every node: the layers are painted again
    EXPECT_LE(largestDifference(paintedView(renderer), paintedView(full)), 4) << "zoomed during the drag";
    renderer.setMovingNode(-1);
    // Once the drag ends, the picture must match the full painting exactly, with no tolerance.
    EXPECT_EQ(paintedView(renderer), paintedView(full));
}

// Zoomed out, a link's LQI is written only where the link is longer than the text.
TEST_F(TopologyDrawing, ZoomedOutShortLinksDropTheirLqi)
{
    twoNodes({ { 1, 200 } }, {});
    graph.setShowLqi(true);
    // Counts pixels darker than mid grey in an 11 x 8 box just below the link's midpoint, which is
    // where the LQI text of a link pointing left is drawn.
    auto textAtMiddle = [&] {
        const QImage scene = renderer.renderScene();
        const QPointF middle = (graph.nodes()[0].pos + graph.nodes()[1].pos) / 2;
        int dark = 0;
        for (int x = -5; x <= 5; ++x) // clear of the circles and the arrow head
            for (int y = 5; y <= 12; ++y) // this link points left: its text lies under it
                dark += qGray(scene.pixel((middle + QPointF(x, y)).toPoint())) < 128 ? 1 : 0;
        return dark > 0;
    };
    EXPECT_TRUE(textAtMiddle()) << "zoom 1";
    graph.zoomOut({ 0, 0 });
    // At zoom 0.8 the centres are 160 pixels apart, so the link still outruns its text.
    EXPECT_TRUE(textAtMiddle()) << "zoom 0.8, a 120-pixel link";
    // The offset is applied at zoom 0.8, so the centres become 50 pixels apart, and the circles
    // leave 10 pixels of visible link.
    graph.moveNode(1, QPointF(-110, 0)); // the circles now leave 10 pixels of link
    EXPECT_FALSE(textAtMiddle()) << "zoom 0.8, a short link";
    graph.zoomIn({ 0, 0 });
    // Back at zoom 1 the short link gets its text again, because the length check applies only
    // when zoomed out.
    EXPECT_TRUE(textAtMiddle()) << "zoom 1 writes every text";
}

TEST_F(TopologyDrawing, ImageExportWritesTheSceneOrFails)
{
    twoNodes({ { 1, 200 } }, {});
    QTemporaryDir dir;
    QString error;
    for (const char* format : { "BMP", "PNG" }) {
        // The file extension is the lower-cased format name, for example "topology.bmp".
        const QString path = dir.filePath(QStringLiteral("topology.%1").arg(format).toLower());
        ASSERT_TRUE(renderer.exportImage(path, format, &error)) << error.toStdString();
        const QImage read(path);
        EXPECT_EQ(read.size(), QSize(400, 400)) << format;
        // The exported picture is the whole 400 x 400 scene, so the link pixel matches the
        // rendered scene.
        EXPECT_TRUE(near(read.pixel(200, 200), QColor(50, 50, 80))) << format;
    }
    // A path inside a directory that does not exist makes the export fail.
    EXPECT_FALSE(renderer.exportImage(dir.filePath("no/such/dir.bmp"), "BMP", &error));
    // A 4000 x 4000 window at the largest zoom makes the scene too big to export, and no partial
    // file may be left behind.
    graph.setViewportSize({ 4000, 4000 });
    while (graph.zoomIn({ 0, 0 })) { }
    EXPECT_FALSE(renderer.exportImage(dir.filePath("huge.bmp"), "BMP", &error));
    EXPECT_FALSE(QFile::exists(dir.filePath("huge.bmp")));
}

TEST_F(TopologyDrawing, DotKnownAnswer)
{
    twoNodes({ { 1, 79 } }, {});
    // The diff of 60 before against 79 now marks the link 1 to 0 as changed, which the DOT label
    // writes as "60→79".
    graph.markDifferences(diffScans({ node(0, 2, { { 1, 60 } }) }, { node(0, 2, { { 1, 79 } }) }));
    // The fill colours are the renderer's RGBA values, for example c8 3c 3c c8 = (200, 60, 60) at
    // alpha 200. The y value 199.50 equals 400 - 200.5.
    EXPECT_EQ(graphToDot(graph),
        "digraph topology {\n"
        "  graph [outputorder=edgesfirst];\n"
        "  node [shape=circle, style=filled, fixedsize=true, width=0.5, fontcolor=white];\n"
        "  edge [arrowsize=0.6, fontsize=10];\n"
        "  \"0x0000\" [label=\"C\", xlabel=\"0x0000\", fillcolor=\"#c83c3cc8\", pos=\"100.50,199.50!\"];\n"
        "  \"0x0001\" [label=\"R\", xlabel=\"0x0001\", fillcolor=\"#3cc83cc8\", pos=\"300.50,199.50!\"];\n"
        "  \"0x0001\" -> \"0x0000\" [label=\"60\u219279\", color=\"#323250\"];\n"
        "}\n");
    // With `false` as the first field of the options, the node positions are left out.
    EXPECT_FALSE(graphToDot(graph, { false }).contains("pos="));
}

TEST_F(TopologyDrawing, SvgHoldsTheShownItems)
{
    // Node 0 hears 1 and 2, and node 2 hears 0, which gives the links 1 to 0, 2 to 0 and 0 to 2.
    graph.addScan({ node(0, 2, { { 1, 200 }, { 2, 100 } }), node(1, 1), node(2, 0, { { 0, 20 } }) });
    // Hiding around node 1 keeps only node 1 and its neighbour node 0, and only the link 1 to 0
    // between them.
    graph.highlightAddress(1, HighlightMode::Hide);
    graph.setShowAddress(true);
    const QByteArray svg = graphToSvg(graph);
    QXmlStreamReader xml(svg);
    int circles = 0, lines = 0;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            circles += xml.name() == QLatin1String("circle");
            lines += xml.name() == QLatin1String("line");
        }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(circles, 2) << "the hidden node is left out";
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(svg.contains(">0x0001</text>"));
}

TEST(TopologyPositionStore, RoundTripMergeAndUnreadableFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("positions.json");
    QString error;
    CPositionStore store(path);
    // Loading a file that does not exist succeeds and leaves the store empty.
    ASSERT_TRUE(store.load(&error)) << "a missing file is an empty store";
    store.remember("PAN 0x1a2b", { { "0x0000", { 10, 20 } }, { "00:12:4b:00:00:00:00:07", { 30.5, -4 } } });
    // A second `remember` for the same network updates "0x0000" and keeps the MAC entry, as the
    // reread shows.
    store.remember("PAN 0x1a2b", { { "0x0000", { 11, 21 } } });
    ASSERT_TRUE(store.save(&error)) << error.toStdString();

    CPositionStore reread(path);
    ASSERT_TRUE(reread.load(&error)) << error.toStdString();
    EXPECT_EQ(reread.networks(), QStringList { "PAN 0x1a2b" });
    EXPECT_EQ(reread.positions("PAN 0x1a2b"),
        (NodePositions { { "0x0000", { 11, 21 } }, { "00:12:4b:00:00:00:00:07", { 30.5, -4 } } }));
    EXPECT_TRUE(reread.positions("other").empty());

    // The three cases are: text that is not JSON, a wrong format name, and a position array
    // holding only one number.
    for (const QByteArray& bad : { QByteArray("{not json"), QByteArray(R"({"format":"x","version":1})"),
             QByteArray(R"({"format":"radiodesk-topology-positions","version":1,"networks":{"n":{"0x0001":[1]}}})") }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bad);
        file.close();
        CPositionStore broken(path);
        EXPECT_FALSE(broken.load(&error)) << bad.constData();
        EXPECT_TRUE(error.contains(path));
        EXPECT_TRUE(broken.networks().isEmpty());
        // Saving after a failed load keeps the unreadable content in a file named with ".bad"
        // appended to the path.
        ASSERT_TRUE(broken.save(&error));
        QFile kept(path + ".bad");
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "the unreadable file is set aside, not lost";
        EXPECT_EQ(kept.readAll(), bad);
    }
}

} // namespace
