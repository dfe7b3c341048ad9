#pragma once

#include "topology/topology_graph.h"

#include <QString>
#include <QStringList>

#include <map>

// Node places kept between scans and runs, per network (the caller names it,
// e.g. by PAN id and channel) and per node key (MAC when known, else short
// address). The file is JSON, written through a temporary file:
//
//   {"format": "radiodesk-topology-positions", "version": 1,
//    "networks": {"<network>": {"<node key>": [x, y], ...}, ...}}
//
// Coordinates are scene pixels at zoom 1.
class CPositionStore {
public:
    explicit CPositionStore(QString path);

    // Reads the file; a missing file is an empty store. On failure the store
    // stays empty, and the next save first keeps the unreadable file as
    // "<path>.bad" so nothing is lost.
    bool load(QString* error);
    bool save(QString* error);

    const QString& path() const { return m_path; }
    QStringList networks() const;
    NodePositions positions(const QString& network) const;
    // Stores these places for the network, keeping the network's other nodes.
    void remember(const QString& network, const NodePositions& positions);
    void forget(const QString& network);

private:
    QString m_path;
    std::map<QString, NodePositions> m_networks;
    bool m_keepUnreadable = false;
};
