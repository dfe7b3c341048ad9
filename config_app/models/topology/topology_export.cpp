/*
 * Writes the topology graph as Graphviz DOT or as standalone SVG, taking every colour, label and
 * link shape from TopologyLook so the files match the screen. graphToDot writes every node and
 * edge and leaves layout and drawing to Graphviz, adding fixed positions only on request.
 * graphToSvg draws only what graph.isShown passes. It puts links before nodes, so circles paint
 * over line ends, and can embed a background image as a base64 PNG.
 */
#include "topology/topology_export.h"

#include "topology/topology_drawing.h"

#include <QBuffer>

namespace {

QByteArray colourText(const QColor& c)
{
    return QString::asprintf("#%02x%02x%02x", c.red(), c.green(), c.blue()).toLatin1();
}

QByteArray dotColour(const QColor& c)
{
    // Graphviz accepts #rrggbbaa, so a translucent colour keeps its alpha in DOT, while SVG gets
    // the alpha as a separate opacity.
    return c.alpha() == 255 ? colourText(c) : colourText(c) + QString::asprintf("%02x", c.alpha()).toLatin1();
}

QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 2);
}

QByteArray quoted(const QString& text)
{
    QString escaped = text;
    // Backslashes are doubled before quotes are escaped; the other way round would double the
    // backslashes just added for quotes.
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("\""), QLatin1String("\\\""));
    return '"' + escaped.toUtf8() + '"';
}

QByteArray xmlText(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

QByteArray dotNode(const CTopologyGraphModel& graph, const CTopologyNode& node, const DotOptions& options)
{
    // The address text serves both as the DOT node id, which dotEdge refers to, and as the outside
    // label.
    QByteArray line = "  " + quoted(addressText(node.address)) + " [label=" + quoted(TopologyLook::nodeLabel(node.kind))
        + ", xlabel=" + quoted(addressText(node.address))
        + ", fillcolor=" + quoted(dotColour(TopologyLook::nodeFill(node)));
    // A MAC of 0 means unknown, and then no tooltip is written.
    if (node.mac != 0)
        line += ", tooltip=" + quoted(macText(node.mac));
    if (options.positions) {
        const double height = graph.sceneSize().height();
        // DOT's y axis grows upward, so y is flipped against the scene height; the trailing "!"
        // pins the node there.
        line += ", pos=\"" + number(node.pos.x()) + ',' + number(height - node.pos.y()) + "!\"";
    }
    if (node.mark == DiffMark::Added)
        line += ", color=\"" + colourText(TopologyLook::addedMarkColour()) + "\", penwidth=3";
    else if (node.mark == DiffMark::Lost)
        line += ", color=\"" + colourText(TopologyLook::lostMarkColour()) + "\", style=\"filled,dashed\"";
    return line + "];\n";
}

QByteArray dotEdge(const CTopologyGraphModel& graph, const TopologyEdge& edge)
{
    const auto& nodes = graph.nodes();
    QByteArray line = "  " + quoted(addressText(nodes[size_t(edge.from)].address)) + " -> "
        + quoted(addressText(nodes[size_t(edge.to)].address)) + " [label=" + quoted(TopologyLook::linkText(edge))
        + ", color=" + quoted(dotColour(TopologyLook::linkColour(graph, edge)));
    if (edge.mark == DiffMark::Added)
        line += ", penwidth=2.5";
    else if (edge.mark == DiffMark::Lost)
        line += ", style=dashed";
    return line + "];\n";
}

QByteArray svgLink(const CTopologyGraphModel& graph, const TopologyEdge& edge)
{
    const TopologyLook::LinkGeometry g = TopologyLook::linkGeometry(graph, edge);
    // An undrawable link gets neither line nor text.
    if (!g.drawable)
        return {};
    const QColor colour = TopologyLook::linkColour(graph, edge);
    const QByteArray paint = "\"" + colourText(colour) + "\"";
    const QByteArray opacity = number(colour.alphaF());
    QByteArray svg = "<line x1=\"" + number(g.start.x()) + "\" y1=\"" + number(g.start.y()) + "\" x2=\""
        + number(g.end.x()) + "\" y2=\"" + number(g.end.y()) + "\" stroke=" + paint + " stroke-opacity=\"" + opacity
        + "\" stroke-width=\"" + number(TopologyLook::linkWidth(edge)) + "\""
        + (edge.mark == DiffMark::Lost ? " stroke-dasharray=\"6 3\"" : "") + "/>\n<polygon points=\"";
    for (const QPointF& p : g.arrow)
        svg += number(p.x()) + ',' + number(p.y()) + ' ';
    svg += "\" fill=" + paint + " fill-opacity=\"" + opacity + "\"/>\n";
    if (!graph.showLqi())
        return svg;
    const QColor text = TopologyLook::linkTextColour(edge);
    // The text is moved to the link's middle and turned by the link angle, then set 2 pixels above
    // the line or hanging 2 below it.
    return svg + "<text transform=\"translate(" + number(g.middle.x()) + ',' + number(g.middle.y()) + ") rotate("
        + number(g.angle) + ")\" y=\"" + (g.textBelow ? "2\" dominant-baseline=\"hanging\"" : "-2\"")
        + " text-anchor=\"middle\" font-size=\"" + number(TopologyLook::kLinkFontPoints * 4 / 3) + "\" fill=\""
        + colourText(text) + "\" fill-opacity=\"" + number(text.alphaF()) + "\">"
        + xmlText(TopologyLook::linkText(edge)) + "</text>\n";
}

QByteArray svgNode(const CTopologyGraphModel& graph, const CTopologyNode& node)
{
    const QColor fill = TopologyLook::nodeFill(node), border = TopologyLook::nodeBorder(node);
    const QColor label = TopologyLook::nodeLabelColour(node);
    const QByteArray x = number(node.pos.x()), y = number(node.pos.y());
    // Points to pixels at 4/3, so 12 points at scale 1 give 16 pixels.
    const double px = TopologyLook::kNodeFontPoints * node.scale * 4 / 3;
    QByteArray svg = "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"" + number(node.radius()) + "\" fill=\""
        + colourText(fill) + "\" fill-opacity=\"" + number(fill.alphaF()) + "\" stroke=\"" + colourText(border)
        + "\" stroke-opacity=\"" + number(border.alphaF()) + "\"/>\n";
    // Added and lost nodes get a ring 4 pixels outside the circle: solid and 3 wide for added,
    // dashed and 2 wide for lost.
    if (node.mark == DiffMark::Added || node.mark == DiffMark::Lost) {
        const bool added = node.mark == DiffMark::Added;
        svg += "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"" + number(node.radius() + 4)
            + "\" fill=\"none\" stroke=\""
            + colourText(added ? TopologyLook::addedMarkColour() : TopologyLook::lostMarkColour())
            + (added ? "\" stroke-width=\"3\"/>\n" : "\" stroke-width=\"2\" stroke-dasharray=\"4 3\"/>\n");
    }
    svg += "<text x=\"" + x + "\" y=\"" + y
        + "\" text-anchor=\"middle\" dominant-baseline=\"central\" font-weight=\"bold\" " + "font-size=\"" + number(px)
        + "\" fill=\"" + colourText(label) + "\" fill-opacity=\"" + number(label.alphaF()) + "\">"
        + xmlText(TopologyLook::nodeLabel(node.kind)) + "</text>\n";
    if (!graph.showAddress())
        return svg;
    const QColor address = TopologyLook::nodeAddressColour(node);
    // The address hangs below the circle, kAddressGap under its lowest point.
    return svg + "<text x=\"" + x + "\" y=\"" + number(node.pos.y() + node.radius() + TopologyLook::kAddressGap)
        + "\" text-anchor=\"middle\" dominant-baseline=\"hanging\" font-size=\"" + number(px) + "\" fill=\""
        + colourText(address) + "\" fill-opacity=\"" + number(address.alphaF()) + "\">"
        + xmlText(addressText(node.address)) + "</text>\n";
}

QByteArray pngBase64(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

} // namespace

QByteArray graphToDot(const CTopologyGraphModel& graph, const DotOptions& options)
{
    // edgesfirst makes Graphviz draw edges under the nodes, as the SVG does.
    QByteArray dot = "digraph topology {\n"
                     "  graph [outputorder=edgesfirst];\n"
                     "  node [shape=circle, style=filled, fixedsize=true, width=0.5, fontcolor=white];\n"
                     "  edge [arrowsize=0.6, fontsize=10];\n";
    for (const CTopologyNode& node : graph.nodes())
        dot += dotNode(graph, node, options);
    for (const TopologyEdge& edge : graph.edges())
        dot += dotEdge(graph, edge);
    return dot + "}\n";
}

QByteArray graphToSvg(const CTopologyGraphModel& graph, const QImage& background)
{
    const QSizeF size = graph.sceneSize();
    QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\""
        + number(size.width()) + "\" height=\"" + number(size.height()) + "\" viewBox=\"0 0 " + number(size.width())
        + ' ' + number(size.height())
        + "\" font-family=\"Microsoft YaHei, WenQuanYi Micro Hei, sans-serif\">\n<rect width=\"100%\" "
        + "height=\"100%\" fill=\"" + colourText(TopologyLook::sceneColour()) + "\"/>\n";
    // A null image means no background; otherwise it is embedded as a base64 PNG data URI.
    if (!background.isNull())
        svg += "<image x=\"1\" y=\"1\" width=\"" + QByteArray::number(background.width()) + "\" height=\""
            + QByteArray::number(background.height()) + "\" href=\"data:image/png;base64," + pngBase64(background)
            + "\"/>\n";
    svg += "<g id=\"links\">\n";
    for (const TopologyEdge& edge : graph.edges())
        if (graph.isShown(edge))
            svg += svgLink(graph, edge);
    svg += "</g>\n<g id=\"nodes\">\n";
    for (const CTopologyNode& node : graph.nodes())
        if (graph.isShown(node))
            svg += svgNode(graph, node);
    return svg + "</g>\n</svg>\n";
}
