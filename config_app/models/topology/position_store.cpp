/*
 * Reads and writes the per-network node places as a versioned JSON file. load validates the whole
 * file and either takes every network or none. A failed load marks the file as unreadable, and the
 * next save moves it aside to "<path>.bad" before writing. remember, forget and positions work on
 * the in-memory map between a load and a save.
 */
#include "topology/position_store.h"

#include "topology/topology_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

constexpr const char* kFormat = "radiodesk-topology-positions";
constexpr int kVersion = 1;
constexpr qint64 kMaxFileSize = 32 * 1024 * 1024;
constexpr double kMaxCoordinate = 1e7;

// Accepts only a two-element array of finite numbers no larger than kMaxCoordinate in size; on
// rejection `point` is left as it was.
bool readPoint(const QJsonValue& value, QPointF* point)
{
    const QJsonArray pair = value.toArray();
    if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble())
        return false;
    const double x = pair[0].toDouble(), y = pair[1].toDouble();
    if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > kMaxCoordinate || std::abs(y) > kMaxCoordinate)
        return false;
    *point = { x, y };
    return true;
}

} // namespace

CPositionStore::CPositionStore(QString path)
    : m_path(std::move(path))
{
}

bool CPositionStore::load(QString* error)
{
    // Resets first, so a missing file after an earlier load leaves an empty store.
    m_networks.clear();
    m_keepUnreadable = false;
    QFile file(m_path);
    if (!file.exists())
        return true;
    auto fail = [&](const QString& reason) {
        // Drops any networks already read, so a file that fails partway never yields partial
        // places.
        m_networks.clear();
        m_keepUnreadable = true;
        if (error)
            *error = QStringLiteral("%1: %2").arg(m_path, reason);
        return false;
    };
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    if (file.size() > kMaxFileSize)
        return fail(QStringLiteral("larger than %1 bytes").arg(kMaxFileSize));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString());
    // A document that is not an object gives an empty root, which then fails the format check.
    const QJsonObject root = document.object();
    if (root.value(QLatin1String("format")).toString() != QLatin1String(kFormat))
        return fail(QStringLiteral("not a topology positions file"));
    // A missing or non-integer version reads as 0 and is refused.
    if (root.value(QLatin1String("version")).toInt() != kVersion)
        return fail(QStringLiteral("version %1 is not known").arg(root.value(QLatin1String("version")).toInt()));
    const QJsonObject networks = root.value(QLatin1String("networks")).toObject();
    for (auto network = networks.begin(); network != networks.end(); ++network) {
        // A network whose value is not an object reads as empty and still gets an entry.
        const QJsonObject nodes = network.value().toObject();
        NodePositions& places = m_networks[network.key()];
        for (auto node = nodes.begin(); node != nodes.end(); ++node) {
            // operator[] creates the entry before it is read; on failure the whole map is cleared
            // anyway.
            if (!readPoint(node.value(), &places[node.key()]))
                return fail(QStringLiteral("network \"%1\", node \"%2\": a place is two numbers [x, y]")
                                .arg(network.key(), node.key()));
        }
    }
    return true;
}

bool CPositionStore::save(QString* error)
{
    if (m_keepUnreadable && QFile::exists(m_path)) {
        // An older ".bad" file is replaced, since the rename would fail if the name were taken.
        QFile::remove(m_path + QLatin1String(".bad"));
        if (!QFile::rename(m_path, m_path + QLatin1String(".bad"))) {
            if (error)
                *error = QStringLiteral("%1: the unreadable file could not be set aside").arg(m_path);
            return false;
        }
    }
    // Cleared once the file is set aside or gone, so later saves simply overwrite.
    m_keepUnreadable = false;
    QJsonObject networks;
    for (const auto& [network, places] : m_networks) {
        QJsonObject nodes;
        for (const auto& [key, point] : places)
            nodes.insert(key, QJsonArray { point.x(), point.y() });
        networks.insert(network, nodes);
    }
    const QJsonObject root { { "format", kFormat }, { "version", kVersion }, { "networks", networks } };
    return saveFileSafely(m_path, QJsonDocument(root).toJson(QJsonDocument::Indented), error);
}

QStringList CPositionStore::networks() const
{
    QStringList names;
    for (const auto& entry : m_networks)
        names << entry.first;
    return names;
}

NodePositions CPositionStore::positions(const QString& network) const
{
    auto found = m_networks.find(network);
    // Returns a copy; an unknown network yields an empty set.
    return found == m_networks.end() ? NodePositions() : found->second;
}

void CPositionStore::remember(const QString& network, const NodePositions& positions)
{
    // Merges rather than replaces: keys given here overwrite their old places, and other keys of
    // the network stay.
    NodePositions& places = m_networks[network];
    for (const auto& [key, point] : positions)
        places[key] = point;
}

void CPositionStore::forget(const QString& network)
{
    m_networks.erase(network);
}
