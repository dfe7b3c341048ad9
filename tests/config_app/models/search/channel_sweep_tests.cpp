/*
 * CChannelSweep runs a started step, then a search step for each channel in order, then an ended
 * step. It ends early when a search returns false or Stop is called, and it accepts only one sweep
 * at a time. The fixture logs every step under a mutex. The test thread serves the dispatcher's
 * hand-offs while it waits for the ended step.
 */
#include "models/search/channel_sweep.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/ui_dispatcher.h"

namespace {

// The test thread plays the UI thread: it serves the sweep's hand-offs while it waits.
class ChannelSweepTest : public ::testing::Test {
protected:
    CUiDispatcher ui;
    CWorkerSet workers;
    CChannelSweep sweep { workers, ui };
    std::vector<std::string> log; // UI thread: started/ended; worker: channels (under the mutex)
    std::mutex mutex;
    // Set by the ended step and read by WaitEnded's predicate.
    bool ended = false;

    // Wraps a search so every step logs itself; the search's return value decides whether the
    // sweep goes on.
    CChannelSweep::Steps Steps(std::function<bool(int)> search)
    {
        return { [this] { add("started"); },
            [this, search](int channel) {
                add(std::to_string(channel));
                return search(channel);
            },
            [this] {
                add("ended");
                ended = true;
            } };
    }
    void add(const std::string& entry)
    {
        std::lock_guard lock(mutex);
        log.push_back(entry);
    }
    bool WaitEnded()
    {
        // Serves hand-offs for up to 10 000 ms and returns false if the ended step has not run by
        // then.
        return ui.WaitUntil([this] { return ended; }, 10000);
    }
};

TEST_F(ChannelSweepTest, VisitsEveryChannelInOrderBetweenStartAndEnd)
{
    ASSERT_TRUE(sweep.Sweep({ 11, 15, 26 }, Steps([](int) { return true; })));
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(log, (std::vector<std::string> { "started", "11", "15", "26", "ended" }));
    // Wait gets the dispatcher so hand-offs keep being served while it waits.
    EXPECT_TRUE(sweep.Wait(5000, &ui));
}

TEST_F(ChannelSweepTest, AFailedChannelEndsTheSweep)
{
    // Channel 12 fails, so 13 is never searched, but the ended step still runs.
    ASSERT_TRUE(sweep.Sweep({ 11, 12, 13 }, Steps([](int channel) { return channel != 12; })));
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(log, (std::vector<std::string> { "started", "11", "12", "ended" }));
}

TEST_F(ChannelSweepTest, AStopEndsAfterTheChannelBeingSearched)
{
    std::atomic<bool> inChannel { false };
    std::atomic<bool> release { false };
    // The search spins until release, holding the sweep inside channel 11 so the second Sweep and
    // Stop arrive mid-channel.
    ASSERT_TRUE(sweep.Sweep({ 11, 12, 13 }, Steps([&](int) {
        inChannel = true;
        while (!release)
            std::this_thread::yield();
        return true;
    })));
    ASSERT_TRUE(ui.WaitUntil([&] { return inChannel.load(); }, 5000));
    EXPECT_FALSE(sweep.Sweep({ 20 }, Steps([](int) { return true; }))); // one sweep at a time
    // Channel 11 finishes after the stop; 12 and 13 are skipped.
    sweep.Stop();
    release = true;
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(log, (std::vector<std::string> { "started", "11", "ended" }));

    // The next sweep runs in full.
    ASSERT_TRUE(sweep.Wait(5000, &ui));
    // Clears the fixture state so the next sweep's log stands alone.
    log.clear();
    ended = false;
    ASSERT_TRUE(sweep.Sweep({ 14 }, Steps([](int) { return true; })));
    ASSERT_TRUE(WaitEnded());
    EXPECT_EQ(log, (std::vector<std::string> { "started", "14", "ended" }));
}

} // namespace
