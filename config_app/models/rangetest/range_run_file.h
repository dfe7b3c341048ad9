#pragma once

#include "models/rangetest/range_packet.h"

#include <QString>

#include <optional>

class QIODevice;

// A run as CSV text: the header line
//   time,sequence,sent,received,local_rssi,remote_rssi,round_trip_ms
// then one line per packet. The time is ISO 8601 with milliseconds and the
// UTC offset; sent and received are 0 or 1; a missing signal strength or
// round trip is an empty field.
extern const char* const kRangeRunCsvHeader;

bool writeRangeRunCsv(QIODevice& device, const RangeRun& run);
// The whole run, or nothing and an error naming the line ("line 7: ...").
std::optional<RangeRun> readRangeRunCsv(QIODevice& device, QString* error);

// Files: saving writes a temporary file and renames it over the target, so a
// failed save leaves any earlier file whole.
bool saveRangeRun(const QString& path, const RangeRun& run, QString* error);
std::optional<RangeRun> loadRangeRun(const QString& path, QString* error);
