/*
 * Paints the topology graph with QPainter, both for the widget's view and for exported pictures.
 * paintView fills the window, clips and shifts the painter to the scroll offset, then either
 * paints the whole scene through paintScene (ground, links, nodes) or, while a valid node is
 * dragged, goes through paintMoving, which reuses two cached images and repaints only the dragged
 * node and its links. The mutable m_layers cache is rebuilt when the visible rectangle, zoom or
 * pixel ratio changes; setMovingNode and dropLayers empty it. A Fonts object is built once per
 * painting and passed down to paintLink and paintNode.
 */
#include "topology/topology_renderer.h"

#include "topology/topology_drawing.h"
#include "topology/topology_file.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace {

// The original face first; the CJK faces Linux desktops ship next.
QFont font(double points, bool bold = false)
{
    // Qt tries these families in order, so the face used depends on the fonts installed on the
    // machine.
    QFont f;
    f.setFamilies({ QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"),
        QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans") });
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Room around a node or link for its texts, when deciding what is in view.
constexpr double kTextRoom = 40.0;

} // namespace

// Fonts are made once per painting: finding a face is slow next to drawing.
struct CTopologyRenderer::Fonts {
    struct NodeFonts {
        QFont label, address;
        QFontMetricsF addressMetrics;
    };
    // Members are built in declaration order, so link must stay declared before linkMetrics, which
    // measures it.
    explicit Fonts(double highlightScale)
        : normal(nodeFonts(1.0))
        , highlighted(nodeFonts(highlightScale))
        , link(font(TopologyLook::kLinkFontPoints))
        , linkMetrics(link)
    {
    }
    static NodeFonts nodeFonts(double scale)
    {
        const QFont address = font(TopologyLook::kNodeFontPoints * scale);
        return { font(TopologyLook::kNodeFontPoints * scale, true), address, QFontMetricsF(address) };
    }
    // Any scale other than exactly 1.0 takes the highlighted fonts, so a node part way through a
    // size change already uses kHighlightScale sizes.
    const NodeFonts& forNode(const CTopologyNode& node) const { return node.scale == 1.0 ? normal : highlighted; }

    NodeFonts normal, highlighted;
    QFont link;
    QFontMetricsF linkMetrics;
};

CTopologyRenderer::CTopologyRenderer(const CTopologyGraphModel& graph)
    : m_graph(graph)
{
}

// The path is kept even when loading fails; the result is false only for a non-empty path whose
// image is null, so an empty path always succeeds.
bool CTopologyRenderer::setBackground(const QString& path)
{
    m_backgroundPath = path;
    m_background = path.isEmpty() ? QImage() : QImage(path);
    return path.isEmpty() || !m_background.isNull();
}

void CTopologyRenderer::paintView(QPainter& painter) const
{
    const QSizeF client = m_graph.viewportSize(), scene = m_graph.sceneSize();
    const QPointF scroll = m_graph.scroll();
    painter.fillRect(QRectF(QPointF(0, 0), client), TopologyLook::windowColour());
    // The scene from the scroll offset, cut by the window: an 800-wide window on a 1000-wide scene
    // scrolled to x 300 shows min(800, 700) = 700 scene pixels and leaves 100 in the window
    // colour.
    const QRectF visible(scroll,
        QSizeF(std::min(client.width(), scene.width() - scroll.x()),
            std::min(client.height(), scene.height() - scroll.y())));
    // Scrolled past the scene's end, the width or height is zero or less and only the overlay is
    // painted.
    if (visible.width() > 0 && visible.height() > 0) {
        painter.save();
        // The clip is set before the translation, so it is in window pixels from the origin; after
        // translate(-scroll) the scene point at the scroll offset lands at the window's top left.
        painter.setClipRect(QRectF(QPointF(0, 0), visible.size()));
        painter.translate(-scroll);
        // setMovingNode does not check its index, so one outside the node list falls back to a
        // full paint.
        if (m_moving >= 0 && m_moving < static_cast<int>(m_graph.nodes().size()))
            paintMoving(painter, visible);
        else
            paintScene(painter, visible);
        painter.restore();
    }
    paintOverlay(painter);
}

void CTopologyRenderer::setMovingNode(int index)
{
    // Setting the same index again keeps the layers, so every frame of one drag reuses them.
    if (index == m_moving)
        return;
    m_moving = index;
    dropLayers();
}

void CTopologyRenderer::paintScene(QPainter& painter, const QRectF& visible) const
{
    paintGround(painter, visible);
    const Fonts fonts(CTopologyNode::kHighlightScale);
    paintLinks(painter, visible, Part::All, fonts);
    paintNodes(painter, visible, Part::All, fonts);
}

void CTopologyRenderer::paintGround(QPainter& painter, const QRectF& visible) const
{
    painter.fillRect(visible, TopologyLook::sceneColour());
    if (!m_background.isNull())
        painter.drawImage(QPointF(1, 1), m_background);
    // Set after the background so that links and nodes are antialiased; paintMoving and the nodes
    // layer set these hints themselves because they do not go through paintGround.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

void CTopologyRenderer::paintLinks(QPainter& painter, const QRectF& visible, Part part, const Fonts& fonts) const
{
    // The view is widened by kTextRoom on each side so a link or node just outside it still shows
    // its text at the edge.
    const QRectF reach = visible.adjusted(-kTextRoom, -kTextRoom, kTextRoom, kTextRoom);
    for (const TopologyEdge& edge : m_graph.edges()) {
        // Still keeps only links not touching the moving node, and Moving keeps only those
        // touching it: whether the link touches it is compared with whether Moving was asked.
        if (part != Part::All && (edge.from == m_moving || edge.to == m_moving) != (part == Part::Moving))
            continue;
        const QPointF a = m_graph.nodes()[static_cast<size_t>(edge.from)].pos;
        const QPointF b = m_graph.nodes()[static_cast<size_t>(edge.to)].pos;
        // The bounding box is padded by one pixel because a horizontal or vertical link gives a
        // box of zero height or width, which would intersect nothing.
        if (m_graph.isShown(edge) && reach.intersects(QRectF(a, b).normalized().adjusted(-1, -1, 1, 1)))
            paintLink(painter, edge, fonts);
    }
}

void CTopologyRenderer::paintNodes(QPainter& painter, const QRectF& visible, Part part, const Fonts& fonts) const
{
    const QRectF reach = visible.adjusted(-kTextRoom, -kTextRoom, kTextRoom, kTextRoom);
    const std::vector<CTopologyNode>& nodes = m_graph.nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (part != Part::All && (int(i) == m_moving) != (part == Part::Moving))
            continue;
        if (m_graph.isShown(nodes[i]) && reach.contains(nodes[i].pos))
            paintNode(painter, nodes[i], fonts);
    }
}

void CTopologyRenderer::paintMoving(QPainter& painter, const QRectF& visible) const
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The layers are reused only when they exist and were painted for the same visible rectangle,
    // zoom and pixel ratio; scrolling changes the visible rectangle and so repaints them.
    const bool fits = !m_layers.links.isNull() && m_layers.visible == visible && m_layers.zoom == m_graph.zoom()
        && m_layers.links.devicePixelRatioF() == ratio;
    if (!fits && !paintLayers(visible, ratio)) {
        paintScene(painter, visible); // no memory for the layers: paint it all
        return;
    }
    const Fonts fonts(CTopologyNode::kHighlightScale);
    // The drawing order sets the stacking: ground and still links, then the moving node's links,
    // then the still nodes over those, then the moving node on top of all.
    painter.drawImage(visible.topLeft(), m_layers.links);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintLinks(painter, visible, Part::Moving, fonts);
    painter.drawImage(visible.topLeft(), m_layers.nodes);
    paintNodes(painter, visible, Part::Moving, fonts);
}

bool CTopologyRenderer::paintLayers(const QRectF& visible, double pixelRatio) const
{
    // The old layers are freed before new ones are allocated, and stay empty if allocation fails,
    // so the next frame tries again.
    m_layers = {};
    // Size in device pixels: a 700 by 500 view at ratio 1.5 needs 1050 by 750; expandedTo keeps it
    // at least one pixel.
    const QSize size = (visible.size() * pixelRatio).toSize().expandedTo(QSize(1, 1));
    // The links layer can be opaque because paintGround fills it entirely; the nodes layer keeps
    // alpha so links show through, and it is cleared below because a new QImage holds undefined
    // pixels.
    Layers layers { QImage(size, QImage::Format_RGB32), QImage(size, QImage::Format_ARGB32_Premultiplied), visible,
        m_graph.zoom() };
    if (layers.links.isNull() || layers.nodes.isNull())
        return false;
    const Fonts fonts(CTopologyNode::kHighlightScale);
    layers.links.setDevicePixelRatio(pixelRatio);
    QPainter links(&layers.links);
    // Shifting by the view's corner puts that scene point at the image origin, which matches
    // drawing the layers at visible.topLeft() in paintMoving.
    links.translate(-visible.topLeft());
    paintGround(links, visible);
    paintLinks(links, visible, Part::Still, fonts);
    links.end();
    layers.nodes.setDevicePixelRatio(pixelRatio);
    layers.nodes.fill(Qt::transparent);
    QPainter nodes(&layers.nodes);
    nodes.translate(-visible.topLeft());
    nodes.setRenderHint(QPainter::Antialiasing);
    nodes.setRenderHint(QPainter::TextAntialiasing);
    paintNodes(nodes, visible, Part::Still, fonts);
    nodes.end();
    m_layers = std::move(layers);
    return true;
}

void CTopologyRenderer::paintLink(QPainter& painter, const TopologyEdge& edge, const Fonts& fonts) const
{
    const TopologyLook::LinkGeometry g = TopologyLook::linkGeometry(m_graph, edge);
    if (!g.drawable)
        return;
    const QColor colour = TopologyLook::linkColour(m_graph, edge);
    QPen pen(colour, TopologyLook::linkWidth(edge));
    if (edge.mark == DiffMark::Lost)
        pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.drawLine(g.start, g.end);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(g.arrow);
    if (!m_graph.showLqi())
        return;
    // Zoomed out, a text longer than its link would only pile up on the
    // neighbours' texts: it is left out (which also keeps a large mesh fast).
    const QString text = TopologyLook::linkText(edge);
    // At zoom 0.5, a text 60 pixels wide on a 45-pixel link is skipped; from zoom 1 upward it is
    // drawn past the link's ends through TextDontClip.
    if (m_graph.zoom() < 1.0 && fonts.linkMetrics.horizontalAdvance(text) > g.length)
        return;
    const double height = fonts.linkMetrics.height();
    painter.save();
    // After translating to the middle and rotating by the link's angle, the box's x axis runs
    // along the link, so the text is centred on it, either above the line or kTextBelowGap below
    // it.
    painter.translate(g.middle);
    painter.rotate(g.angle);
    painter.setFont(fonts.link);
    painter.setPen(TopologyLook::linkTextColour(edge));
    const QRectF box(-g.length / 2, g.textBelow ? TopologyLook::kTextBelowGap : -height, g.length, height);
    painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, text);
    painter.restore();
}

void CTopologyRenderer::paintNode(QPainter& painter, const CTopologyNode& node, const Fonts& fonts) const
{
    const double r = node.radius();
    const QRectF box(node.pos.x() - r, node.pos.y() - r, 2 * r, 2 * r);
    painter.setPen(QPen(TopologyLook::nodeBorder(node), 1));
    painter.setBrush(TopologyLook::nodeFill(node));
    painter.drawEllipse(box);
    // An added node gets a solid 3-pixel ring and a lost one a dashed 2-pixel ring, both 4 pixels
    // outside the circle.
    if (node.mark == DiffMark::Added || node.mark == DiffMark::Lost) {
        const bool added = node.mark == DiffMark::Added;
        QPen ring(added ? TopologyLook::addedMarkColour() : TopologyLook::lostMarkColour(), added ? 3 : 2);
        ring.setStyle(added ? Qt::SolidLine : Qt::DashLine);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box.adjusted(-4, -4, 4, 4));
    }
    const Fonts::NodeFonts& nodeFonts = fonts.forNode(node);
    painter.setFont(nodeFonts.label);
    painter.setPen(TopologyLook::nodeLabelColour(node));
    painter.drawText(box, Qt::AlignCenter, TopologyLook::nodeLabel(node.kind));
    if (!m_graph.showAddress())
        return;
    const QString text = addressText(node.address);
    const QFontMetricsF& metrics = nodeFonts.addressMetrics;
    // The width is measured so the address can be centred under the node, kAddressGap below the
    // circle.
    const double width = metrics.horizontalAdvance(text);
    painter.setFont(nodeFonts.address);
    painter.setPen(TopologyLook::nodeAddressColour(node));
    painter.drawText(
        QRectF(node.pos.x() - width / 2, node.pos.y() + r + TopologyLook::kAddressGap, width, metrics.height()),
        Qt::AlignCenter | Qt::TextDontClip, text);
}

void CTopologyRenderer::paintOverlay(QPainter& painter) const
{
    // Painted after restore(), so the overlay is in window pixels, neither scrolled nor clipped;
    // its font is made anew on each call.
    const QFont f = font(TopologyLook::kOverlayFontPoints);
    const QFontMetricsF metrics(f);
    const QSizeF client = m_graph.viewportSize();
    const auto counts = m_graph.kindCounts();
    const QString zoom = QString::asprintf("zoom: %.1f", m_graph.zoom());
    const QString nodes = QString::asprintf("C:%d, R:%d, E:%d", counts[size_t(NodeKind::Coordinator)],
        counts[size_t(NodeKind::Router)], counts[size_t(NodeKind::Terminal)]);
    painter.setFont(f);
    painter.setPen(TopologyLook::overlayTextColour());
    const double w = metrics.horizontalAdvance(zoom), h = metrics.height();
    // The measured widths place the zoom text 5 pixels from the lower right corner and the counts
    // 5 pixels from the lower left.
    painter.drawText(QRectF(client.width() - 5 - w, client.height() - 5 - h, w, h), Qt::TextDontClip, zoom);
    painter.drawText(QRectF(5, client.height() - 5 - h, metrics.horizontalAdvance(nodes), h), Qt::TextDontClip, nodes);
}

QImage CTopologyRenderer::renderScene() const
{
    const QSize size = m_graph.sceneSize().toSize();
    // The area is multiplied in 64 bits so a large scene cannot overflow int: 8192 by 8192 equals
    // kMaxScenePixels and is allowed, while 8193 by 8192 is refused.
    if (size.isEmpty() || qint64(size.width()) * size.height() > kMaxScenePixels)
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    QPainter painter(&image);
    // paintGround fills the whole image with the scene colour, so no unset pixel shows, and the
    // overlay texts are not added.
    paintScene(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

bool CTopologyRenderer::exportImage(const QString& path, const char* format, QString* error) const
{
    const QImage image = renderScene();
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("the picture would be empty or too large (zoom out)");
        return false;
    }
    return saveFileSafely(
        path,
        [&](QIODevice& device) {
            // The callback reports whether QImageWriter could encode the image in the given format
            // onto the device.
            QImageWriter writer(&device, format);
            return writer.write(image);
        },
        error);
}
