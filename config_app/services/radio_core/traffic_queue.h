#pragma once

#include <cstddef>
#include <cstdint>

#include "hub/events/terminal.h"

// The module's traffic waiting for the terminal, bounded: blocks that arrive one
// after another in one direction within one second join into one record (up to
// kMaxRecordBytes), and once kMaxQueuedBytes wait, further bytes are only counted
// until the terminal takes what waits. The counts of bytes sent and received stay
// exact whatever is dropped. Not locked itself: its owner guards it.
class CTrafficQueue {
public:
    static constexpr size_t kMaxQueuedBytes = 256 * 1024;
    static constexpr size_t kMaxRecordBytes = 1024;

    void Add(const uint8_t* data, size_t length, bool received, int64_t time);
    // Everything waiting, and the counts since the last Take.
    TrafficBatch Take();
    bool Empty() const { return m_batch.sentBytes == 0 && m_batch.receivedBytes == 0; }
    size_t QueuedBytes() const { return m_queuedBytes; }

private:
    TrafficBatch m_batch;
    size_t m_queuedBytes = 0;
};
