// The module traffic on its way to the terminal: a bounded queue with exact counts,
// and the thread that hands it over in batches.
#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>

#include "hub/message_hub.h"
#include "services/radio_core/comm_callback_thread.h"
#include "services/radio_core/traffic_queue.h"
#include "test_windows.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every record of every batch the window saw, in order, and the batches' totals.
struct SeenTraffic {
    std::vector<RwRecord> records;
    uint64_t sent = 0;
    uint64_t received = 0;
    uint64_t dropped = 0;
};

SeenTraffic Collect(const RecordingWindow& terminal)
{
    SeenTraffic seen;
    for (const SeenEvent& e : terminal.EventsOf(MSG_RW_DATA)) {
        seen.records.insert(seen.records.end(), e.traffic.records.begin(), e.traffic.records.end());
        seen.sent += e.traffic.sentBytes;
        seen.received += e.traffic.receivedBytes;
        seen.dropped += e.traffic.droppedBytes;
    }
    return seen;
}

// ---- The queue ------------------------------------------------------------------------

TEST(TrafficQueue, JoinsBlocksOfOneDirectionAndSecondUpToARecordsSize)
{
    CTrafficQueue queue;
    const Bytes small(10, 0x41);
    queue.Add(small.data(), small.size(), true, 100);
    queue.Add(small.data(), small.size(), true, 100); // joins
    queue.Add(small.data(), small.size(), false, 100); // other direction
    queue.Add(small.data(), small.size(), false, 101); // other second
    const Bytes big(CTrafficQueue::kMaxRecordBytes, 0x42);
    queue.Add(big.data(), big.size(), false, 101); // would pass a record's size
    queue.Add(small.data(), 0, true, 101); // nothing
    const TrafficBatch batch = queue.Take();
    std::vector<size_t> sizes;
    for (const RwRecord& record : batch.records)
        sizes.push_back(record.bytes.size());
    EXPECT_EQ(sizes, (std::vector<size_t> { 20, 10, 10, CTrafficQueue::kMaxRecordBytes }));
    EXPECT_EQ(batch.records[0].length, 20);
    EXPECT_EQ(batch.receivedBytes, 20u);
    EXPECT_EQ(batch.sentBytes, 20u + CTrafficQueue::kMaxRecordBytes);
    EXPECT_EQ(batch.droppedBytes, 0u);
    EXPECT_TRUE(queue.Empty());
    EXPECT_TRUE(queue.Take().records.empty());
}

TEST(TrafficQueue, HoldsABoundedAmountAndCountsTheRestExactly)
{
    CTrafficQueue queue;
    const Bytes chunk(4096, 0x55);
    constexpr int kChunks = 1000; // 4 MB against a bound of 256 KB
    for (int i = 0; i < kChunks; ++i)
        queue.Add(chunk.data(), chunk.size(), i % 4 != 0, 100 + i / 100);
    EXPECT_LE(queue.QueuedBytes(), CTrafficQueue::kMaxQueuedBytes);
    const TrafficBatch batch = queue.Take();
    const uint64_t shown = std::accumulate(batch.records.begin(), batch.records.end(), uint64_t { 0 },
        [](uint64_t sum, const RwRecord& r) { return sum + r.bytes.size(); });
    EXPECT_EQ(batch.sentBytes, 250u * 4096);
    EXPECT_EQ(batch.receivedBytes, 750u * 4096);
    EXPECT_EQ(shown + batch.droppedBytes, uint64_t { kChunks } * 4096);
    EXPECT_LE(shown, CTrafficQueue::kMaxQueuedBytes);
    EXPECT_GT(shown, CTrafficQueue::kMaxQueuedBytes - chunk.size());
    // Once taken, the terminal gets the next bytes again.
    queue.Add(chunk.data(), chunk.size(), true, 200);
    EXPECT_EQ(queue.Take().records.size(), 1u);
}

// ---- The thread -----------------------------------------------------------------------

TEST(CommCallbackThread, DeliversTheTrafficInOrderOnTheUiThreadAndSkipsEmptyBlocks)
{
    CMessageHub hub;
    RecordingWindow terminal;
    hub.RegisterWindow(WND_OUTPUT, &terminal);
    CommCallbackThread traffic(hub);
    CommCallbackThread::MakeCurrent(&traffic);
    ASSERT_TRUE(traffic.Start());
    constexpr int kBlocks = 50;
    std::thread reader([] {
        for (int i = 0; i < kBlocks; ++i) {
            const uint8_t bytes[2] = { static_cast<uint8_t>(i), 0xAA };
            CommCallbackThread::RwCallback(bytes, 0, 0); // empty: no record
            CommCallbackThread::RwCallback(bytes, 2, i % 2);
        }
    });
    reader.join();
    ASSERT_TRUE(hub.Dispatcher().WaitUntil([&] { return Collect(terminal).records.size() == kBlocks; }, 10000));
    const SeenTraffic seen = Collect(terminal);
    for (int i = 0; i < kBlocks; ++i) {
        EXPECT_EQ(seen.records[i].length, 2);
        EXPECT_EQ(seen.records[i].bytes[0], i);
        EXPECT_EQ(seen.records[i].received, i % 2 == 0);
        EXPECT_GT(seen.records[i].time, 1600000000);
    }
    for (const SeenEvent& e : terminal.Events())
        EXPECT_EQ(e.thread, std::this_thread::get_id());
    CommCallbackThread::MakeCurrent(nullptr);
    traffic.SetStop();
    EXPECT_TRUE(traffic.Wait(5000, &hub.Dispatcher()));
}

// A reader far faster than the terminal: memory stays bounded, the counts exact,
// and what could not be shown is counted as such.
TEST(CommCallbackThread, AFloodKeepsTheQueueBoundedAndTheCountsExact)
{
    CMessageHub hub;
    RecordingWindow terminal;
    hub.RegisterWindow(WND_OUTPUT, &terminal);
    CommCallbackThread traffic(hub);
    ASSERT_TRUE(traffic.Start());
    constexpr int kChunks = 4000; // 16 MB
    const Bytes chunk(4096, 0x33);
    std::atomic<size_t> peakQueued { 0 };
    std::atomic<bool> done { false };
    std::thread reader([&] {
        for (int i = 0; i < kChunks; ++i) {
            traffic.Enqueue(chunk.data(), static_cast<uint32_t>(chunk.size()), true);
            peakQueued = std::max(peakQueued.load(), traffic.QueuedBytes());
        }
        done = true;
    });
    // The terminal: slow, and only when the UI thread gets to it.
    ASSERT_TRUE(hub.Dispatcher().WaitUntil([&] { return done.load(); }, 60000));
    reader.join();
    ASSERT_TRUE(hub.Dispatcher().WaitUntil(
        [&] { return Collect(terminal).received == uint64_t { kChunks } * chunk.size(); }, 10000));
    const SeenTraffic seen = Collect(terminal);
    uint64_t shown = 0;
    for (const RwRecord& record : seen.records)
        shown += record.bytes.size();
    EXPECT_EQ(shown + seen.dropped, uint64_t { kChunks } * chunk.size());
    EXPECT_GT(seen.dropped, 0u);
    EXPECT_LE(peakQueued.load(), CTrafficQueue::kMaxQueuedBytes);
    EXPECT_EQ(seen.sent, 0u);
    traffic.SetStop();
    EXPECT_TRUE(traffic.Wait(5000, &hub.Dispatcher()));
}

TEST(CommCallbackThread, StoppingWhileADeliveryWaitsForTheUiDoesNotDeadlock)
{
    CMessageHub hub;
    RecordingWindow terminal;
    hub.RegisterWindow(WND_OUTPUT, &terminal);
    auto traffic = std::make_unique<CommCallbackThread>(hub);
    ASSERT_TRUE(traffic->Start());
    const uint8_t byte = 1;
    traffic->Enqueue(&byte, 1, true);
    // The thread takes the byte, then waits for the UI thread, which serves
    // deliveries only once it waits for the thread to stop.
    while (traffic->QueuedBytes() != 0)
        std::this_thread::yield();
    traffic->Enqueue(&byte, 1, false);
    traffic->SetStop();
    EXPECT_TRUE(traffic->Wait(5000, &hub.Dispatcher()));
    EXPECT_LE(Collect(terminal).records.size(), 1u); // what still waited is dropped
    traffic.reset();
}

} // namespace
