/*
 * Add counts every non-empty block in its direction before deciding anything. It then either
 * queues the block or, once the queue is over its limit, only counts it as dropped. A queued block
 * is merged into the last record when direction and time match. Take hands over the whole batch
 * and starts a fresh stretch with zero counts.
 */
#include "services/radio_core/traffic_queue.h"

#include <algorithm>

void CTrafficQueue::Add(const uint8_t* data, size_t length, bool received, int64_t time)
{
    if (data == nullptr || length == 0)
        return;
    (received ? m_batch.receivedBytes : m_batch.sentBytes) += length;
    // The terminal is behind: what it has not taken yet is all it will show of this
    // stretch, the rest is counted.
    if (m_batch.droppedBytes > 0 || m_queuedBytes + length > kMaxQueuedBytes) {
        // Once anything has dropped, later blocks drop too until Take, even small ones that would
        // fit.
        m_batch.droppedBytes += length;
        return;
    }
    m_queuedBytes += length;
    std::vector<RwRecord>& records = m_batch.records;
    if (!records.empty()) {
        RwRecord& last = records.back();
        // For example, 600 received bytes followed by 500 in the same second make 1100, which is
        // over kMaxRecordBytes, so a second record starts.
        if (last.received == received && last.time == time && last.bytes.size() + length <= kMaxRecordBytes) {
            last.bytes.insert(last.bytes.end(), data, data + length);
            last.length = static_cast<int>(last.bytes.size());
            return;
        }
    }
    RwRecord record;
    record.bytes.assign(data, data + length);
    record.length = static_cast<int>(length);
    record.received = received;
    record.time = time;
    records.push_back(std::move(record));
}

TrafficBatch CTrafficQueue::Take()
{
    TrafficBatch taken = std::move(m_batch);
    m_batch = TrafficBatch {};
    m_queuedBytes = 0;
    return taken;
}
