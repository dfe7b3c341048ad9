#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "hub/hub_event.h"

// The data terminal: bytes written to the module, its traffic and the log lines.

struct WriteRequest {
    const uint8_t* bytes = nullptr;
    int length = 0;
};

// One block of bytes read from (received) or written to the module.
struct RwRecord {
    std::vector<uint8_t> bytes;
    int length = 0;
    bool received = false;
    int64_t time = 0; // wall-clock seconds since 1970 UTC
};

// The module's traffic since the last batch, for the terminal: the blocks in
// arrival order, the exact counts of bytes sent and received, and how many bytes
// (the latest ones) came while the terminal was behind and are only counted.
struct TrafficBatch {
    std::vector<RwRecord> records;
    uint64_t sentBytes = 0;
    uint64_t receivedBytes = 0;
    uint64_t droppedBytes = 0;
};

constexpr int MSG_WRITE_DATA = 1332;
constexpr int MSG_LOG_TEXT = 1525;
constexpr int MSG_RW_DATA = 1526;

// Out: ok.
template <> struct EventTraits<MSG_WRITE_DATA> : EventArgs<const WriteRequest, int> {
};
// The text, ending in "\r\n".
template <> struct EventTraits<MSG_LOG_TEXT> : EventArgs<const QString> {
};
template <> struct EventTraits<MSG_RW_DATA> : EventArgs<const TrafficBatch> {
};
