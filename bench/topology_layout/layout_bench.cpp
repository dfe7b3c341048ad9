// The topology graph on generated meshes of 100, 500 and 1000 nodes (rules in
// mesh_generator.h).
//
// Layout, against graphviz's fdp and neato on the same graphs in the same run:
// time to a stable layout, node overlaps (circles of radius 18 pixels; graphviz
// gets nodes of the same size in points), link crossings and the spread of
// link lengths (deviation over mean). Times are given by the wall clock and in
// processor seconds (graphviz's counted from its finished process), which a
// busy machine disturbs less. Targets: faster than both on every size,
// no overlaps, crossings no worse than neato's. The row "plain-forces" is the
// force-directed layout alone, as the original tool ran it, for reference.
//
// Drawing: the time to paint the graph window (1280 x 800) while a node is
// dragged, while zooming step by step and while panning, the way the widget
// repaints on each mouse move. Target: a 1000-node graph stays responsive
// (well under 50 ms a frame).
//
//   topology_layout_bench [--sizes 100,500,1000] [--seed S] [--graphviz neato,fdp]
//                         [--frames 40] [--pictures DIR]
#include "mesh_generator.h"

#include "topology/layout_engine.h"
#include "topology/layout_metrics.h"
#include "topology/topology_graph.h"
#include "topology/topology_renderer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QStringList>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>

namespace {

constexpr double kRadius = 18.0;
const QSize kWindow(1280, 800);

struct Result {
    double seconds = 0;
    double cpuSeconds = 0;
    LayoutQuality quality;
};

// Processor time of this process or of its finished children: on a loaded
// machine it compares better than the wall clock.
double cpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Times `work` by the wall clock and by the processor time of `who`.
template <class F> Result timed(int who, F&& work)
{
    Result result;
    const double cpu = cpuSeconds(who);
    QElapsedTimer timer;
    timer.start();
    work();
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.cpuSeconds = cpuSeconds(who) - cpu;
    return result;
}

std::vector<std::pair<int, int>> undirectedLinks(const CTopologyGraphModel& graph)
{
    std::set<std::pair<int, int>> links;
    for (const TopologyEdge& e : graph.edges())
        links.emplace(std::min(e.from, e.to), std::max(e.from, e.to));
    return { links.begin(), links.end() };
}

std::vector<QPointF> placesOf(const CTopologyGraphModel& graph)
{
    std::vector<QPointF> points;
    for (const CTopologyNode& n : graph.nodes())
        points.push_back(n.pos);
    return points;
}

Result layOut(CTopologyGraphModel& graph)
{
    Result result = timed(RUSAGE_SELF, [&] { graph.runLayout(); });
    result.quality = measureLayout(placesOf(graph), undirectedLinks(graph), kRadius);
    return result;
}

// The force-directed steps alone, from the same start.
Result layOutPlain(const CTopologyGraphModel& graph, uint32_t seed)
{
    const auto links = undirectedLinks(graph);
    LayoutEngine::Options options;
    options.plainForces = true;
    LayoutEngine engine(placesOf(graph), links, QRectF(QPointF(0, 0), QSizeF(kWindow)), seed, options);
    Result result = timed(RUSAGE_SELF, [&] { engine.runToStable(); });
    result.quality = measureLayout(engine.positions(), links, kRadius);
    return result;
}

QByteArray dotOf(int size, const std::vector<std::pair<int, int>>& links)
{
    QByteArray dot = "graph mesh {\n  node [shape=circle, width=0.5, height=0.5, fixedsize=true, label=\"\"];\n";
    for (int i = 0; i < size; ++i)
        dot += "  n" + QByteArray::number(i) + ";\n";
    for (auto [a, b] : links)
        dot += "  n" + QByteArray::number(a) + " -- n" + QByteArray::number(b) + ";\n";
    return dot + "}\n";
}

// Node centres of graphviz's plain output, in points.
std::vector<QPointF> parsePlain(const QByteArray& plain, int size)
{
    std::vector<QPointF> points(static_cast<size_t>(size));
    for (const QByteArray& line : plain.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() >= 4 && f[0] == "node" && f[1].startsWith('n') && f[1].mid(1).toInt() < size)
            points[f[1].mid(1).toUInt()] = QPointF(f[2].toDouble() * 72, f[3].toDouble() * 72);
    }
    return points;
}

std::optional<Result> runGraphviz(const QString& program, int size, const std::vector<std::pair<int, int>>& links)
{
    QProcess process;
    bool ran = false;
    Result result = timed(RUSAGE_CHILDREN, [&] {
        process.start(program, { "-Tplain" });
        if (!process.waitForStarted(10000))
            return;
        process.write(dotOf(size, links));
        process.closeWriteChannel();
        ran = process.waitForFinished(900000) && process.exitCode() == 0;
    });
    if (!ran)
        return std::nullopt;
    result.quality = measureLayout(parsePlain(process.readAllStandardOutput(), size), links, kRadius);
    return result;
}

void printLayout(const char* name, int size, const Result& r)
{
    std::printf("%-14s %6d %10.3f %10.3f %9lld %10lld %10.3f\n", name, size, r.seconds, r.cpuSeconds,
        static_cast<long long>(r.quality.overlaps), static_cast<long long>(r.quality.crossings),
        r.quality.linkLengthSpread);
    std::fflush(stdout);
}

// Paints the window `frames` times, calling `change` before each frame.
void timeFrames(
    const char* name, int size, CTopologyGraphModel& graph, int frames, const std::function<void(int)>& change)
{
    CTopologyRenderer renderer(graph);
    QImage window(kWindow, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    double cpuMean = 0;
    for (int i = 0; i < frames; ++i) {
        change(i);
        const Result frame = timed(RUSAGE_SELF, [&] {
            QPainter painter(&window);
            renderer.paintView(painter);
        });
        ms.push_back(frame.seconds * 1e3);
        cpuMean += frame.cpuSeconds * 1e3 / frames;
    }
    std::sort(ms.begin(), ms.end());
    double mean = 0;
    for (double m : ms)
        mean += m / ms.size();
    std::printf(
        "%-14s %6d %10.2f %10.2f %10.2f %10.2f\n", name, size, mean, ms[ms.size() * 95 / 100], ms.back(), cpuMean);
    std::fflush(stdout);
}

void benchFrames(CTopologyGraphModel& graph, int frames)
{
    // Zoomed out as far as it goes, so that the most nodes are in view.
    const int size = static_cast<int>(graph.nodes().size());
    const QPointF centre(kWindow.width() / 2.0, kWindow.height() / 2.0);
    graph.setShowLqi(true);
    graph.setZoomSteps(CTopologyGraphModel::kMinZoomSteps, QPointF());
    timeFrames("idle", size, graph, frames, [](int) {});
    timeFrames("drag", size, graph, frames, [&](int i) { graph.moveNode(i % size, QPointF(3, 2)); });
    timeFrames("zoom", size, graph, frames, [&](int i) {
        if ((i / 8) % 2 == 0)
            graph.zoomIn(centre);
        else
            graph.zoomOut(centre);
    });
    graph.setZoomSteps(10, centre);
    timeFrames("pan-at-2x", size, graph, frames, [&](int i) { graph.scrollBy(QPointF(i % 20 < 10 ? 15 : -15, 8)); });
    graph.setZoomSteps(CTopologyGraphModel::kUnitZoomSteps, QPointF());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList sizes { "100", "500", "1000" };
    QStringList programs { "neato", "fdp" };
    uint32_t seed = 1;
    int frames = 40;
    QString pictures;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--sizes")
            sizes = args[++i].split(',');
        else if (args[i] == "--seed")
            seed = args[++i].toUInt();
        else if (args[i] == "--graphviz")
            programs = args[++i].split(',', Qt::SkipEmptyParts);
        else if (args[i] == "--frames")
            frames = std::max(1, args[++i].toInt());
        else if (args[i] == "--pictures")
            pictures = args[++i];
    }
    std::vector<std::unique_ptr<CTopologyGraphModel>> graphs;
    std::printf("%-14s %6s %10s %10s %9s %10s %10s\n", "layout", "nodes", "seconds", "cpu-s", "overlaps", "crossings",
        "len-spread");
    for (const QString& text : sizes) {
        graphs.push_back(std::make_unique<CTopologyGraphModel>(seed));
        CTopologyGraphModel& graph = *graphs.back();
        graph.setViewportSize(kWindow);
        graph.addScan(generateMesh(text.toInt(), seed).scan);
        const int size = static_cast<int>(graph.nodes().size());
        const auto links = undirectedLinks(graph);
        std::printf("# %d nodes, %zu links\n", size, links.size());
        printLayout("plain-forces", size, layOutPlain(graph, seed));
        printLayout("radiodesk", size, layOut(graph));
        for (const QString& program : programs) {
            const QByteArray name = program.toUtf8();
            if (const auto r = runGraphviz(program, size, links))
                printLayout(name.constData(), size, *r);
            else
                std::printf("%-14s %6d (not run: is graphviz installed?)\n", name.constData(), size);
        }
        if (!pictures.isEmpty()) {
            // The whole drawing at zoom 1, in a window as large as it needs.
            QDir().mkpath(pictures);
            QSizeF needed(kWindow);
            for (const CTopologyNode& n : graph.nodes())
                needed = needed.expandedTo(QSizeF(n.pos.x() + 60, n.pos.y() + 60));
            graph.setViewportSize(needed);
            CTopologyRenderer(graph).exportImage(
                QDir(pictures).filePath(QStringLiteral("mesh-%1.png").arg(size)), "PNG", nullptr);
            graph.setViewportSize(kWindow);
        }
    }
    std::printf("\n%-14s %6s %10s %10s %10s %10s   (ms per frame, window %dx%d)\n", "drawing", "nodes", "mean", "p95",
        "max", "cpu-mean", kWindow.width(), kWindow.height());
    for (auto& graph : graphs)
        benchFrames(*graph, frames);
    return 0;
}
