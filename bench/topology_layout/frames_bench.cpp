// Frame times of the topology graph window with a laid-out 1000-node mesh:
// painting while a node is dragged, while the view is panned, and while the
// wheel zooms in and out about the cursor. Each frame is the window painted
// into a picture of its size (offscreen), after the same mouse events a user
// sends. Prints the median, 95th percentile and worst frame per action, and the
// median processor time of a frame (what a loaded machine does not inflate).
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "mesh_generator.h"
#include "ui/pages/topology/topology_graph_view.h"

namespace {

struct Figures {
    double median, p95, worst, cpuMedian;
};

double median(std::vector<double>& ms)
{
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs `step` `frames` times, each followed by painting the window.
Figures timeFrames(CTopologyGraph& graph, int frames, const std::function<void(int)>& step)
{
    std::vector<double> wall, cpu;
    QImage frame(graph.size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer clock;
    for (int i = 0; i < frames; ++i) {
        clock.start();
        const double cpuStart = threadCpuMs();
        step(i);
        graph.render(&frame); // what a repaint into the window's backing store costs
        cpu.push_back(threadCpuMs() - cpuStart);
        wall.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const double middle = median(wall);
    return { middle, wall[wall.size() * 95 / 100], wall.back(), median(cpu) };
}

void send(CTopologyGraph& graph, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, graph.mapToGlobal(at), button, buttons, {});
    QCoreApplication::sendEvent(&graph, &event);
}

void wheel(CTopologyGraph& graph, QPointF at, int delta)
{
    QWheelEvent event(at, graph.mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&graph, &event);
}

void print(const char* action, const Figures& f)
{
    std::printf("%-34s median %7.2f ms   p95 %7.2f ms   worst %7.2f ms   processor median %7.2f ms\n", action, f.median,
        f.p95, f.worst, f.cpuMedian);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int nodes = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 120;

    CTopologyGraph graph(nullptr, 1);
    graph.resize(1280, 800);
    graph.show();
    graph.Model().setViewportSize(graph.size());
    graph.AddScan(generateMesh(nodes, 1).scan);
    graph.Model().runLayout();
    graph.SetShowLqi(true);
    std::printf("topology graph window, %d nodes, %zu links, 1280x800, %d frames per action\n", nodes,
        graph.Model().edges().size(), frames);

    // Drag the node nearest the window's middle, at zoom 1.
    const QPointF middle(640, 400);
    int grabbed = -1;
    double best = 1e300;
    for (size_t i = 0; i < graph.Model().nodes().size(); ++i) {
        const QPointF d = graph.Model().nodes()[i].pos - graph.Model().scroll() - middle;
        if (QPointF::dotProduct(d, d) < best) {
            best = QPointF::dotProduct(d, d);
            grabbed = int(i);
        }
    }
    QPointF at = graph.Model().nodes()[size_t(grabbed)].pos - graph.Model().scroll();
    send(graph, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    print("drag a node (zoom 1.0)", timeFrames(graph, frames, [&](int i) {
        at += QPointF(i % 40 < 20 ? 3 : -3, 1);
        send(graph, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    }));
    send(graph, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);

    print("wheel zoom in/out (0.4 to 5.0)",
        timeFrames(graph, frames, [&](int i) { wheel(graph, middle, (i / 23) % 2 == 0 ? 120 : -120); }));

    graph.Model().setZoomSteps(CTopologyGraphModel::kMinZoomSteps, {});
    print("drag a node (whole mesh, zoom 0.4)", timeFrames(graph, frames, [&](int i) {
        if (i == 0) {
            at = graph.Model().nodes()[size_t(grabbed)].pos - graph.Model().scroll();
            send(graph, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        }
        at += QPointF(i % 40 < 20 ? 2 : -2, 1);
        send(graph, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    }));
    send(graph, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    // What each frame of that drag would cost if everything were painted anew.
    print("paint all (whole mesh, zoom 0.4)", timeFrames(graph, frames, [&](int) { graph.SetShowLqi(true); }));

    graph.Model().setZoomSteps(10, middle);
    QPointF pan(900, 600);
    send(graph, QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton); // empty corner
    pan = QPointF(5, 5);
    print("pan the view (zoom 2.0)", timeFrames(graph, frames, [&](int i) {
        pan += QPointF(i % 60 < 30 ? -6 : 6, i % 60 < 30 ? -4 : 4);
        send(graph, QEvent::MouseMove, pan, Qt::NoButton, Qt::LeftButton);
    }));
    return 0;
}
