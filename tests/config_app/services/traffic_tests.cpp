// The module traffic on its way to the terminal.
#include <gtest/gtest.h>

#include <thread>

#include "hub/message_hub.h"
#include "services/radio_core/comm_callback_thread.h"
#include "test_windows.h"

namespace {

// ---- Module traffic -------------------------------------------------------------------

TEST(CommCallbackThread, DeliversRecordsInOrderOnUiThreadAndSkipsEmptyBlocks)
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
    ASSERT_TRUE(hub.Dispatcher().WaitUntil([&] { return terminal.Events().size() == kBlocks; }, 10000));
    const auto seen = terminal.Events();
    for (int i = 0; i < kBlocks; ++i) {
        EXPECT_EQ(seen[i].id, MSG_RW_DATA);
        EXPECT_EQ(seen[i].rw.length, 2);
        EXPECT_EQ(seen[i].rw.bytes[0], i);
        EXPECT_EQ(seen[i].rw.received, i % 2 == 0);
        EXPECT_GT(seen[i].rw.time, 1600000000);
        EXPECT_EQ(seen[i].thread, std::this_thread::get_id());
    }
    CommCallbackThread::MakeCurrent(nullptr);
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
    for (int i = 0; i < 100; ++i)
        traffic->Enqueue(&byte, 1, true);
    // The UI thread does not serve deliveries until it waits for the thread to stop.
    while (traffic->QueuedCount() == 100)
        std::this_thread::yield();
    traffic->SetStop();
    EXPECT_TRUE(traffic->Wait(5000, &hub.Dispatcher()));
    EXPECT_LT(terminal.Events().size(), 100u); // the rest is dropped, not delivered
    traffic.reset();
}

} // namespace
