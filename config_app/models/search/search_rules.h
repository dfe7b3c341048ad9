#pragma once

#include <QString>

#include <map>
#include <vector>

#include "foundation/device_types.h"

// Channels, rate levels and scan times of the remote search and the nearby
// networks, and the texts the two dialogs show while they search.

constexpr int kFirstZigbeeChannel = 11;
constexpr int kLastZigbeeChannel = 26;
constexpr int kRateLevels = 10;
constexpr int kDefaultRateLevel = 9;
constexpr int kDefaultSearchTimeoutMs = 2500;
// Index of "506 ms" in nearNetScanTimes().
constexpr int kDefaultScanTimeIndex = 5;

// "Channel-%02d".
QString channelLabel(int channel);

// The channels a remote search offers for the module kind: ZigBee 11 to 26,
// LoRa and TRM57x 1 to 123 (1 to 80 for LoRa protocol type 258).
std::map<int, QString> remoteSearchChannels(DeviceKind kind, WorkType workType);
// The channel of an entry of the manual add's channel list.
int manualAddChannel(DeviceKind kind, int position);
// ZigBee modules search at any rate: the rate level means nothing to them.
bool rateLevelApplies(DeviceKind kind);
// A QorMesh module searches its own channel only.
bool searchLimitedToOwnChannel(WorkType workType);

// Scan time per channel of the nearby-network search: (2^n + 1) x 15.36 ms for
// n = 0 to 12, rounded down.
const std::vector<int>& nearNetScanTimesMs();
QString scanTimeText(int ms);

// "<searching> <channel> ...".
QString channelSearchingText(const QString& searching, int channel);
// "<search end>, <found format with the total>" (the format holds one "%d").
QString searchEndText(const QString& searchEnd, const QString& foundFormat, int total);
