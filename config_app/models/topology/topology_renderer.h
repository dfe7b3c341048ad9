#pragma once

#include "topology/topology_graph.h"

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

// Paints a topology graph with QPainter: the window's view (the part of the
// scene under the scroll offset, the zoom and node count texts) for the graph
// widget, and the whole scene as a picture for the exports. Text needs a
// QGuiApplication (fonts); nothing here needs a window.
class CTopologyRenderer {
public:
    // Largest scene picture made, in pixels (a 5x zoom of a large window
    // would otherwise ask for hundreds of megabytes).
    static constexpr qint64 kMaxScenePixels = 64LL * 1024 * 1024;

    explicit CTopologyRenderer(const CTopologyGraphModel& graph);

    // The picture under the graph (a site map), read once here; an empty path
    // removes it, an unreadable file gives none (and false).
    bool setBackground(const QString& path);
    const QString& backgroundPath() const { return m_backgroundPath; }
    bool hasBackground() const { return !m_background.isNull(); }
    const QImage& background() const { return m_background; }

    // The window: grey around the scene, the scene from the scroll offset, the
    // texts "zoom: %.1f" (lower right) and "C:%d, R:%d, E:%d" (lower left).
    void paintView(QPainter& painter) const;
    // While one node is dragged the rest of the view stands still: its links
    // and nodes are painted once into two layers that each frame reuses,
    // painting only the dragged node and its links anew (the node on top).
    // -1 ends this and frees the layers.
    void setMovingNode(int index);
    int movingNode() const { return m_moving; }
    // Anything but the dragged node changed: the layers are painted again.
    void dropLayers() { m_layers = {}; }
    // Background, links, then nodes, within `visible` (scene pixels).
    void paintScene(QPainter& painter, const QRectF& visible) const;
    // The whole scene (viewport size times zoom), without the texts; a null
    // image when it would pass kMaxScenePixels or cannot be allocated.
    QImage renderScene() const;
    // renderScene() written through a temporary file; `format` "BMP", "PNG",
    // "JPG"... False with a reason on failure.
    bool exportImage(const QString& path, const char* format, QString* error) const;

private:
    struct Fonts;
    // Which links and nodes a painting covers: all, all but the moving node's, or only those.
    enum class Part { All, Still, Moving };
    struct Layers {
        QImage links; // opaque: the scene, background and the still links
        QImage nodes; // transparent: the still nodes
        QRectF visible;
        double zoom = 0;
    };
    void paintLinks(QPainter& painter, const QRectF& visible, Part part, const Fonts& fonts) const;
    void paintNodes(QPainter& painter, const QRectF& visible, Part part, const Fonts& fonts) const;
    void paintGround(QPainter& painter, const QRectF& visible) const;
    void paintMoving(QPainter& painter, const QRectF& visible) const;
    bool paintLayers(const QRectF& visible, double pixelRatio) const;
    void paintLink(QPainter& painter, const TopologyEdge& edge, const Fonts& fonts) const;
    void paintNode(QPainter& painter, const CTopologyNode& node, const Fonts& fonts) const;
    void paintOverlay(QPainter& painter) const;

    const CTopologyGraphModel& m_graph;
    QString m_backgroundPath;
    QImage m_background;
    int m_moving = -1;
    mutable Layers m_layers; // a cache of what paintView() paints
};
