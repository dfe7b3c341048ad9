#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The black and white list texts: MAC addresses, list file lines, and the files
// the lists are exported to and imported from.

using NodeMac = std::array<uint8_t, 8>;

struct BlockedNetwork {
    uint16_t panId = 0;
    uint16_t channelMask = 0;
    bool operator==(const BlockedNetwork&) const = default;
};

// "00:11:22:33:44:55:66:77": pieces between colons (empty ones skipped), each read
// as hex up to its first other character, its low byte kept. Eight pieces are
// needed; more are ignored.
std::optional<NodeMac> ParseMac(const QString& text);
QString MacText(const NodeMac& mac);

// One row of each list as the dialogs show it and the files hold it.
QString BlacklistRowText(int row, const BlockedNetwork& entry);
QString WhitelistRowText(int row, const NodeMac& mac);

template <class Entry> struct ListImport {
    std::vector<Entry> entries; // in file order, only when badLines is empty
    std::vector<int> badLines; // 1-based numbers of the lines that do not fit
};

// A file's lines: "n,0xPANID,0xMASK" (black list) or "n,MAC" (white list); the
// first number is ignored and blank lines are skipped. One bad line rejects the
// whole file.
ListImport<BlockedNetwork> ParseBlacklistFile(const QByteArray& content);
ListImport<NodeMac> ParseWhitelistFile(const QByteArray& content);

// The rows, CR LF after each, numbered from 1.
QByteArray BlacklistFileText(const std::vector<BlockedNetwork>& entries);
QByteArray WhitelistFileText(const std::vector<NodeMac>& macs);

// The whole file; nothing when it cannot be read.
std::optional<QByteArray> ReadListFile(const QString& path);
// Written through a temporary file renamed into place: a failed write leaves any
// old file as it was. False on failure, with the reason in `error`.
bool WriteListFile(const QString& path, const QByteArray& content, QString* error);
