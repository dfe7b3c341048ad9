// Automatic layout of generated meshes of 100, 500 and 1000 nodes against
// graphviz's fdp and neato on the same graphs, in the same run: time to a
// stable layout, node overlaps (circles of radius 18 pixels, or points for
// graphviz, whose nodes get the same size), link crossings and the spread of
// link lengths (deviation over mean). Targets: faster than both on every size,
// no overlaps, crossings no worse than neato's.
//
//   topology_layout_bench [--sizes 100,500,1000] [--seed S] [--graphviz neato,fdp]
#include "mesh_generator.h"

#include "topology/layout_engine.h"
#include "topology/layout_metrics.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace {

constexpr double kRadius = 18.0;
const QRectF kWindow(0, 0, 1280, 800);

struct Graph {
    int size = 0;
    std::vector<std::pair<int, int>> links;
};

Graph graphOf(const TopologyScan& scan)
{
    std::map<uint16_t, int> index;
    auto indexOf = [&](uint16_t addr) { return index.emplace(addr, static_cast<int>(index.size())).first->second; };
    std::set<std::pair<int, int>> links;
    for (const ScanNode& node : scan) {
        const int a = indexOf(node.addr);
        for (const ScanNeighbour& n : node.neighbours) {
            const int b = indexOf(n.addr);
            if (a != b)
                links.emplace(std::min(a, b), std::max(a, b));
        }
    }
    return { static_cast<int>(index.size()), { links.begin(), links.end() } };
}

struct Result {
    double seconds = 0;
    LayoutQuality quality;
    int steps = 0;
};

Result runEngine(const Graph& graph, uint32_t seed, LayoutEngine::Options options)
{
    std::mt19937 random(seed);
    std::vector<QPointF> start;
    for (int i = 0; i < graph.size; ++i)
        start.emplace_back(30 + random() % 1220, 30 + random() % 740);
    QElapsedTimer timer;
    timer.start();
    LayoutEngine engine(start, graph.links, kWindow, seed, options);
    engine.runToStable();
    Result result;
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.steps = engine.stepCount();
    result.quality = measureLayout(engine.positions(), graph.links, kRadius);
    return result;
}

QByteArray dotOf(const Graph& graph)
{
    QByteArray dot = "graph mesh {\n  node [shape=circle, width=0.5, height=0.5, fixedsize=true, label=\"\"];\n";
    for (int i = 0; i < graph.size; ++i)
        dot += "  n" + QByteArray::number(i) + ";\n";
    for (auto [a, b] : graph.links)
        dot += "  n" + QByteArray::number(a) + " -- n" + QByteArray::number(b) + ";\n";
    return dot + "}\n";
}

// Node centres of graphviz's plain output, in points.
std::vector<QPointF> parsePlain(const QByteArray& plain, int size)
{
    std::vector<QPointF> points(static_cast<size_t>(size));
    for (const QByteArray& line : plain.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() >= 4 && f[0] == "node" && f[1].startsWith('n'))
            points[f[1].mid(1).toUInt()] = QPointF(f[2].toDouble() * 72, f[3].toDouble() * 72);
    }
    return points;
}

std::optional<Result> runGraphviz(const QString& program, const Graph& graph)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, { "-Tplain" });
    if (!process.waitForStarted(10000))
        return std::nullopt;
    process.write(dotOf(graph));
    process.closeWriteChannel();
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return std::nullopt;
    Result result;
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.quality = measureLayout(parsePlain(process.readAllStandardOutput(), graph.size), graph.links, kRadius);
    return result;
}

void print(const char* name, int size, const Result& r)
{
    std::printf("%-14s %6d %10.3f %8lld %10lld %10.3f %6d\n", name, size, r.seconds,
        static_cast<long long>(r.quality.overlaps), static_cast<long long>(r.quality.crossings),
        r.quality.linkLengthSpread, r.steps);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList sizes { "100", "500", "1000" };
    uint32_t seed = 1;
    QStringList programs { "neato", "fdp" };
    QString variant;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--sizes" && i + 1 < args.size())
            sizes = args[++i].split(',');
        else if (args[i] == "--seed" && i + 1 < args.size())
            seed = args[++i].toUInt();
        else if (args[i] == "--graphviz" && i + 1 < args.size())
            programs = args[++i].split(',', Qt::SkipEmptyParts);
        else if (args[i] == "--variant" && i + 1 < args.size())
            variant = args[++i];
    }
    LayoutEngine::Options options;
    options.plainForces = variant == "plain";
    std::printf("%-14s %6s %10s %8s %10s %10s %6s\n", "layout", "nodes", "seconds", "overlaps", "crossings",
        "len-spread", "steps");
    for (const QString& text : sizes) {
        const Graph graph = graphOf(generateMesh(text.toInt(), seed).scan);
        std::printf("# %d nodes, %zu links\n", graph.size, graph.links.size());
        print("radiodesk", graph.size, runEngine(graph, seed, options));
        for (const QString& program : programs) {
            const QByteArray name = program.toUtf8();
            if (const auto r = runGraphviz(program, graph))
                print(name.constData(), graph.size, *r);
            else
                std::printf("%-14s %6d (not run: is graphviz installed?)\n", name.constData(), graph.size);
        }
        std::fflush(stdout);
    }
    return 0;
}
