// The thread base, the UI hand-off and the messenger, which workers use.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "foundation/config_document.h"
#include "foundation/messenger.h"
#include "foundation/thread.h"
#include "foundation/ui_dispatcher.h"
#include "foundation/window.h"

namespace {

class ScriptedThread : public CThread {
public:
    std::function<int()> body;
    ~ScriptedThread() override { Join(); }

protected:
    int Run() override { return body(); }
};

TEST(Thread, StartRefusesWhileRunningAndWaitSeesTheEnd)
{
    ScriptedThread thread;
    std::atomic<bool> release { false };
    thread.body = [&] {
        while (!release)
            std::this_thread::yield();
        return 7;
    };
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.Start());
    EXPECT_FALSE(thread.Wait(10));
    release = true;
    EXPECT_TRUE(thread.Wait(5000));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.ExitCode(), 7);
    EXPECT_TRUE(thread.Start()); // a finished thread can run again
    EXPECT_TRUE(thread.Wait(5000));
}

TEST(Thread, ExceptionInRunEndsWithExitCodeZero)
{
    ScriptedThread thread;
    thread.body = []() -> int { throw std::runtime_error("boom"); };
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.Wait(5000));
    EXPECT_EQ(thread.ExitCode(), 0);
    EXPECT_TRUE(ScriptedThread().Wait(0)); // no thread: nothing to wait for
}

// Closing the program takes the main window away while workers may still show boxes.
TEST(Messenger, AWorkersBoxTakesTheMainWindowOfTheMomentItIsShown)
{
    struct Window : IWindow {
    } first, second;
    struct OwnerCheck : IMessageSink {
        IWindow* expected = nullptr; // the main window as the UI thread last set it
        int wrong = 0;
        int shown = 0;
        int Show(const QString&, const QString&, MessageIcon, int, IWindow* owner, int) override
        {
            ++shown;
            wrong += owner != expected ? 1 : 0;
            return MB_OK;
        }
    } sink;
    CConfigDocument texts;
    CUiDispatcher ui;
    CMessenger messenger(ui, texts);
    messenger.SetSink(&sink);
    constexpr int kBoxes = 200;
    std::atomic<int> asked { 0 };
    std::thread worker([&] {
        for (int i = 0; i < kBoxes; ++i) {
            asked = i + 1;
            messenger.ShowMessage(QStringLiteral("x"));
        }
    });
    int flips = 0;
    while (sink.shown < kBoxes) {
        IWindow* next = ++flips % 2 != 0 ? static_cast<IWindow*>(&first) : &second;
        // Change the window while the worker prepares its next box, then serve it.
        while (asked.load() <= sink.shown)
            std::this_thread::yield();
        messenger.SetMainWindow(next);
        sink.expected = next;
        ui.WaitUntil([&] { return sink.shown >= asked.load(); }, 1000);
    }
    worker.join();
    EXPECT_EQ(sink.wrong, 0);
}

TEST(UiDispatcher, ShutdownReleasesWaitingCallersWithoutRunningTheirCalls)
{
    CUiDispatcher ui;
    std::atomic<bool> ran { false };
    std::thread worker([&] { ui.Run([&] { ran = true; }); });
    ui.Shutdown();
    worker.join();
    EXPECT_FALSE(ran.load());
    bool direct = false;
    ui.Run([&] { direct = true; }); // on the UI thread calls still run directly
    EXPECT_TRUE(direct);
}

} // namespace
