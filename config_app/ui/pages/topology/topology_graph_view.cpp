/*
 * Wraps the graph model and its renderer in a widget: public changes go to the model and are
 * followed by repaintAll, which drops the renderer's cached layers and asks for a paint. Mouse
 * input becomes node drags, panning when zoomed in, zoom about the cursor and highlighting by
 * double click; m_dragged, m_dragMoved and m_lastMouse carry a drag from press through move to
 * release. The automatic layout advances one model step per timer tick, and when it ends the
 * widget emits positionsChanged and runs the stored callback once.
 */
#include "ui/pages/topology/topology_graph_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <utility>

// m_model is declared before m_renderer, so it already exists when the renderer is built from it.
CTopologyGraph::CTopologyGraph(QWidget* parent, uint32_t seed)
    : QWidget(parent)
    , m_model(seed)
    , m_renderer(m_model)
{
    // Everything is painted each time: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    // kLayoutTickMs (100 ms) is only the starting interval; SetLayoutInterval may change it.
    m_layoutTimer.setInterval(kLayoutTickMs);
    connect(&m_layoutTimer, &QTimer::timeout, this, &CTopologyGraph::onLayoutTick);
}

void CTopologyGraph::AddScan(const TopologyScan& scan, const NodePositions* saved)
{
    m_model.addScan(scan, saved);
    repaintAll();
}

void CTopologyGraph::Clear()
{
    m_model.clear();
    endDrag();
    repaintAll();
}

void CTopologyGraph::SetShowAddress(bool show)
{
    m_model.setShowAddress(show);
    repaintAll();
}

void CTopologyGraph::SetShowLqi(bool show)
{
    m_model.setShowLqi(show);
    repaintAll();
}

void CTopologyGraph::SetLqiLevels(const LqiLevels& levels)
{
    m_model.setLqiLevels(levels);
    repaintAll();
}

void CTopologyGraph::SetBandShown(LqiBand band, bool shown)
{
    m_model.setBandShown(band, shown);
    repaintAll();
}

bool CTopologyGraph::SetBackground(const QString& path)
{
    const bool ok = m_renderer.setBackground(path);
    repaintAll();
    return ok;
}

bool CTopologyGraph::Highlight(uint16_t address, HighlightMode mode)
{
    if (!m_model.highlightAddress(address, mode))
        return false;
    repaintAll();
    return true;
}

bool CTopologyGraph::HighlightRoute(uint16_t address)
{
    const bool found = m_model.highlightRoute(address);
    repaintAll();
    return found;
}

void CTopologyGraph::MarkDifferences(const ScanDiff& diff, const NodePositions* saved)
{
    m_model.markDifferences(diff, saved);
    repaintAll();
}

void CTopologyGraph::ClearMarks()
{
    m_model.clearMarks();
    repaintAll();
}

void CTopologyGraph::StartLayout(std::function<void()> done)
{
    if (m_layoutTimer.isActive())
        return; // one layout at a time
    m_layoutDone = std::move(done);
    m_model.startLayout();
    m_layoutTimer.start();
}

void CTopologyGraph::onLayoutTick()
{
    const bool ended = m_model.layoutStep();
    repaintAll();
    if (!ended)
        return;
    m_layoutTimer.stop();
    emit positionsChanged();
    // std::exchange empties m_layoutDone before the call, so the callback runs once and may start
    // a new layout that stores its own.
    if (auto done = std::exchange(m_layoutDone, {}))
        done();
}

void CTopologyGraph::repaintAll()
{
    m_renderer.dropLayers();
    update();
}

void CTopologyGraph::endDrag()
{
    // A moving node of -1 means none.
    if (m_renderer.movingNode() >= 0) {
        m_renderer.setMovingNode(-1);
        update(); // the node takes its place in the drawing order again
    }
    m_dragged = -1;
}

void CTopologyGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_renderer.paintView(painter);
}

void CTopologyGraph::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_model.setViewportSize(size());
}

void CTopologyGraph::updateCursor(bool buttonDown)
{
    if (m_model.zoom() > 1.0)
        setCursor(buttonDown ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void CTopologyGraph::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_lastMouse = event->position();
    // hitTest gives a node index, or a negative value on empty space, which makes the following
    // moves pan instead of drag.
    m_dragged = m_model.hitTest(m_lastMouse);
    m_dragMoved = false;
    updateCursor(true);
}

void CTopologyGraph::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    const QPointF delta = pos - m_lastMouse;
    m_lastMouse = pos;
    const bool buttonDown = event->buttons().testFlag(Qt::LeftButton);
    // While dragging, only the node and the renderer's moving node change, so the cached layers
    // are kept.
    if (m_dragged >= 0 && buttonDown) {
        m_model.moveNode(m_dragged, delta);
        m_dragMoved = true;
        m_renderer.setMovingNode(m_dragged);
        update(); // only the dragged node moved: the still layers stay
        return;
    }
    endDrag();
    updateCursor(buttonDown);
    // Panning happens only when zoomed past 1.0; the negated mouse delta goes to scrollBy.
    if (buttonDown && m_model.zoom() > 1.0) {
        m_model.scrollBy(-delta);
        repaintAll();
    }
}

void CTopologyGraph::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Only a press that actually moved a node reports new places; a plain click on a node does
    // not.
    if (m_dragged >= 0 && m_dragMoved)
        emit positionsChanged();
    endDrag();
    updateCursor(false);
}

void CTopologyGraph::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A right double click hides and a left one dims; other buttons are ignored.
    const HighlightMode mode = event->button() == Qt::RightButton ? HighlightMode::Hide : HighlightMode::Dim;
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    const int hit = m_model.hitTest(event->position());
    // On empty space, the negative index still goes to highlightNode when a node is highlighted.
    if (hit < 0 && m_model.highlighted() < 0)
        return; // nothing highlighted, nothing to clear
    m_model.highlightNode(hit, mode);
    repaintAll();
}

void CTopologyGraph::wheelEvent(QWheelEvent* event)
{
    // angleDelta().y() is zero for a purely horizontal turn; a positive value zooms in about the
    // cursor and a negative one zooms out.
    const int turn = event->angleDelta().y();
    if (turn == 0)
        return;
    const bool changed = turn > 0 ? m_model.zoomIn(event->position()) : m_model.zoomOut(event->position());
    if (changed) {
        updateCursor(event->buttons().testFlag(Qt::LeftButton));
        repaintAll();
    }
    // The event is accepted even when the zoom is already at its limit, so it does not pass on to
    // a parent widget.
    event->accept();
}
