#pragma once

#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <random>

#include "topology/topology_graph.h"
#include "topology/topology_renderer.h"

// The topology graph's window: paints the graph model and turns mouse input into
// its operations (drag a node, pan, zoom about the cursor, highlight by double
// click) and runs the automatic layout one step per 100 ms tick.
class CTopologyGraph : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLayoutTickMs = 100;

    explicit CTopologyGraph(QWidget* parent = nullptr, uint32_t seed = std::random_device {}());

    CTopologyGraphModel& Model() { return m_model; }
    const CTopologyGraphModel& Model() const { return m_model; }
    const CTopologyRenderer& Renderer() const { return m_renderer; }

    // Adds the scan's new nodes and links; known nodes keep their places.
    void AddScan(const TopologyScan& scan, const NodePositions* saved = nullptr);
    void Clear();
    void SetShowAddress(bool show);
    void SetShowLqi(bool show);
    void SetLqiLevels(const LqiLevels& levels);
    void SetBandShown(LqiBand band, bool shown);
    // Empty removes the picture; false when the file cannot be read.
    bool SetBackground(const QString& path);
    // False, changing nothing, when no node has the address.
    bool Highlight(uint16_t address, HighlightMode mode = HighlightMode::Dim);
    bool HighlightRoute(uint16_t address);
    void MarkDifferences(const ScanDiff& diff, const NodePositions* saved = nullptr);
    void ClearMarks();

    // Runs the layout on the timer; `done` runs once it has ended.
    void StartLayout(std::function<void()> done);
    bool LayoutRunning() const { return m_layoutTimer.isActive(); }
    // The layout's tick (100 ms); tests and benchmarks run it faster.
    void SetLayoutInterval(int ms) { m_layoutTimer.setInterval(ms); }

signals:
    // A node was dropped after a drag, or the layout ended: places worth keeping.
    void positionsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void onLayoutTick();
    // Something besides a dragged node changed: everything is painted again.
    void repaintAll();
    void endDrag();
    void updateCursor(bool buttonDown);

    CTopologyGraphModel m_model;
    CTopologyRenderer m_renderer;
    QTimer m_layoutTimer;
    std::function<void()> m_layoutDone;
    int m_dragged = -1;
    bool m_dragMoved = false;
    QPointF m_lastMouse;
};
