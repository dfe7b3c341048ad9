/*
 * Converts topology search results between the library's node records, the ScanNode form and JSON,
 * and formats addresses and MAC texts. Records pass one by one through scanNodeFromRecord. Reading
 * JSON walks every node and neighbour with one JsonReader, which keeps only the first error and
 * its position; scanFromJson then returns either the whole scan or that message, never part of a
 * scan.
 */
#include "topology/topology_scan.h"

#include "RadioCore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <iterator>

std::optional<NodeKind> nodeKindFromCode(int code)
{
    // The kind codes run without gaps from 0, so a range check is enough before the cast.
    if (code < 0 || code >= kNodeKindCount)
        return std::nullopt;
    return static_cast<NodeKind>(code);
}

ScanNode scanNodeFromRecord(const TopologyNode& record)
{
    ScanNode node;
    node.addr = record.address;
    node.type = record.nodeInfo;
    // The reported count is capped at the stored array's length, so a larger count reads only what
    // was stored.
    const uint32_t count = std::min<uint32_t>(record.neighbourCount, std::size(record.neighbours));
    node.neighbours.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const TopologyNeighbour& n = record.neighbours[i];
        // The neighbour's kind comes from its address alone: address 0 is the coordinator, and any
        // other is a router.
        const auto type = n.address == 0 ? NodeKind::Coordinator : NodeKind::Router;
        node.neighbours.push_back({ n.address, static_cast<uint8_t>(type), n.lqi });
    }
    return node;
}

TopologyScan scanFromRecords(const TopologyNode* records, int count)
{
    TopologyScan scan;
    // A null pointer, or a count of 0 or less, gives an empty scan.
    for (int i = 0; records && i < count; ++i)
        scan.push_back(scanNodeFromRecord(records[i]));
    return scan;
}

QString addressText(uint16_t addr)
{
    // Four lowercase hex digits with leading zeros: 6699 gives 0x1a2b.
    return QString::asprintf("0x%04x", addr);
}

QString macText(uint64_t mac)
{
    if (mac == 0)
        return {};
    QStringList parts;
    // Bytes are written from the most significant down, starting with shift 56.
    for (int shift = 56; shift >= 0; shift -= 8)
        parts << QString::asprintf("%02x", static_cast<unsigned>((mac >> shift) & 0xFF));
    return parts.join(QLatin1Char(':'));
}

std::optional<uint64_t> parseMac(const QString& text)
{
    QString digits = text;
    // Colons are removed wherever they stand, and exactly 16 hex digits must remain.
    digits.remove(QLatin1Char(':'));
    if (digits.size() != 16)
        return std::nullopt;
    bool ok = false;
    const uint64_t value = digits.toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    return value;
}

namespace {

QJsonObject neighbourToJson(const ScanNeighbour& n)
{
    return { { "addr", addressText(n.addr) }, { "type", n.type }, { "lqi", n.lqi } };
}

QJsonObject nodeToJson(const ScanNode& node)
{
    QJsonArray neighbours;
    for (const ScanNeighbour& n : node.neighbours)
        neighbours.append(neighbourToJson(n));
    QJsonObject object { { "addr", addressText(node.addr) }, { "type", node.type }, { "neighbours", neighbours } };
    if (node.mac != 0)
        object.insert("mac", macText(node.mac));
    return object;
}

// Reading keeps the first problem found, with where it was.
struct JsonReader {
    QString error;

    // The default -1 and the isDouble test reject missing or non-number values, and d != int(d)
    // rejects fractions: with maximum 255, 3.5 fails and 200 passes. A failure returns 0.
    int number(const QJsonObject& object, const char* key, int maximum, const QString& where)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        const double d = value.toDouble(-1);
        if (!value.isDouble() || d < 0 || d > maximum || d != static_cast<int>(d)) {
            fail(QStringLiteral("%1: \"%2\" must be a whole number from 0 to %3").arg(where, key).arg(maximum));
            return 0;
        }
        return static_cast<int>(d);
    }

    uint16_t address(const QJsonObject& object, const QString& where)
    {
        const QJsonValue value = object.value(QLatin1String("addr"));
        // A plain number is taken as it is, up to 0xFFFF.
        if (value.isDouble())
            return static_cast<uint16_t>(number(object, "addr", 0xFFFF, where));
        QString text = value.toString();
        // A text needs the 0x prefix and at most four digits after it; "0x" alone fails because
        // toUInt of an empty text fails.
        bool ok = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && text.size() <= 6;
        const uint addr = ok ? text.mid(2).toUInt(&ok, 16) : 0;
        if (!ok)
            fail(QStringLiteral("%1: \"addr\" must be a 16-bit address such as \"0x1a2b\"").arg(where));
        return static_cast<uint16_t>(addr);
    }

    void fail(const QString& message)
    {
        // Later errors are dropped, so the message points at the first problem found.
        if (error.isEmpty())
            error = message;
    }
};

// An error does not stop reading this node; the caller stops before the next node. A missing
// neighbours key reads as an empty list, and an entry that is not an object fails at its addr.
ScanNode nodeFromJson(const QJsonObject& object, const QString& where, JsonReader& reader)
{
    ScanNode node;
    node.addr = reader.address(object, where);
    node.type = static_cast<uint8_t>(reader.number(object, "type", 255, where));
    // mac is optional; a malformed one records an error and leaves 0, which nodeToJson omits.
    if (object.contains(QLatin1String("mac"))) {
        const auto mac = parseMac(object.value(QLatin1String("mac")).toString());
        if (!mac)
            reader.fail(QStringLiteral("%1: \"mac\" must be eight hex bytes").arg(where));
        node.mac = mac.value_or(0);
    }
    const QJsonArray neighbours = object.value(QLatin1String("neighbours")).toArray();
    for (qsizetype i = 0; i < neighbours.size(); ++i) {
        // Positions in messages count from 1, as in "node 2 neighbour 3".
        const QString at = QStringLiteral("%1 neighbour %2").arg(where).arg(i + 1);
        const QJsonObject n = neighbours.at(i).toObject();
        ScanNeighbour neighbour;
        neighbour.addr = reader.address(n, at);
        neighbour.type = static_cast<uint8_t>(reader.number(n, "type", 255, at));
        neighbour.lqi = static_cast<uint8_t>(reader.number(n, "lqi", 255, at));
        node.neighbours.push_back(neighbour);
    }
    return node;
}

} // namespace

QByteArray scanToJson(const TopologyScan& scan)
{
    QJsonArray nodes;
    for (const ScanNode& node : scan)
        nodes.append(nodeToJson(node));
    return QJsonDocument(QJsonObject { { "nodes", nodes } }).toJson(QJsonDocument::Indented);
}

ScanReadResult scanFromJson(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return { std::nullopt,
            QStringLiteral("not JSON: %1 at byte %2").arg(parseError.errorString()).arg(parseError.offset) };
    // A document whose top level is not an object yields an empty object here, which is reported
    // as having no nodes list.
    const QJsonValue nodes = document.object().value(QLatin1String("nodes"));
    if (!nodes.isArray())
        return { std::nullopt, QStringLiteral("no \"nodes\" list") };
    JsonReader reader;
    TopologyScan scan;
    const QJsonArray array = nodes.toArray();
    // Nodes after the one that failed are not read, and the partial scan is discarded.
    for (qsizetype i = 0; i < array.size() && reader.error.isEmpty(); ++i)
        scan.push_back(nodeFromJson(array.at(i).toObject(), QStringLiteral("node %1").arg(i + 1), reader));
    if (!reader.error.isEmpty())
        return { std::nullopt, reader.error };
    return { std::move(scan), {} };
}
