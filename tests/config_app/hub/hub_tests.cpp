/*
 * Tests for the message hub's delivery order, close protocol, event tables and worker set, and for
 * log text reaching the output terminal. ScriptedController and JournalWindow each append one line
 * per call to a shared Journal, so a test can compare the whole sequence of events, CanClose
 * questions, OnClose calls and destructions against an expected list. HubWithMembers adds
 * controllers 4 and 1 and windows 105 and 101 out of id order, so the expected lines also show the
 * order in which the hub walks its tables. The worker tests check two things: a window reached
 * from a worker thread runs on the thread pumping the dispatcher, and Close joins the workers
 * before any controller is closed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "controllers/output/output_controller.h"
#include "foundation/log.h"
#include "hub/event_table.h"
#include "hub/events/all.h"
#include "hub/message_hub.h"
#include "test_windows.h"

namespace {

// Journal shared by the members of one hub, to check the order of calls.
struct Journal {
    // Each entry reads "kind id" with an event id where there is one, appended in call order by
    // every member that shares this journal.
    std::vector<std::string> lines;
};

// Controller that journals every event it receives, each CanClose question, OnClose and its own
// deletion, and answers CanClose with the value given at construction.
class ScriptedController : public CBaseController {
public:
    ScriptedController(Journal& journal, int id, bool canClose = true)
        : m_journal(journal)
        , m_id(id)
        , m_canClose(canClose)
    {
    }
    // The deletion entry lets the close cases see that the hub deletes each controller right after
    // its OnClose.
    ~ScriptedController() override { m_journal.lines.push_back("delete " + std::to_string(m_id)); }
    bool OnEvent(const HubEvent& event) override
    {
        m_journal.lines.push_back("ctrl " + std::to_string(m_id) + " " + std::to_string(event.Id()));
        return true;
    }
    bool CanClose() override
    {
        m_journal.lines.push_back("canclose " + std::to_string(m_id));
        // A false answer here ends Close before any window is asked, as the ControllerRefuses case
        // expects.
        return m_canClose;
    }
    void OnClose() override { m_journal.lines.push_back("onclose " + std::to_string(m_id)); }

private:
    // The destructor writes through this reference, so the journal must outlive the controller.
    Journal& m_journal;
    int m_id;
    bool m_canClose;
};

// Window that journals each event and writes its configured answer into the arg1 of a
// MSG_QUERY_CLOSE; the default answer is 1, and the WindowRefuses case uses 0.
class JournalWindow : public IHubWindow {
public:
    JournalWindow(Journal& journal, int id, int queryAnswer = 1)
        : m_journal(journal)
        , m_id(id)
        , m_answer(queryAnswer)
    {
    }
    void OnHubEvent(const HubEvent& event) override
    {
        m_journal.lines.push_back("wnd " + std::to_string(m_id) + " " + std::to_string(event.Id()));
        // The answer travels back in the event itself; the WindowRefuses case shows that Close
        // reads it after delivery.
        if (const auto* query = event.As<MSG_QUERY_CLOSE>())
            query->arg1 = m_answer;
    }

private:
    Journal& m_journal;
    int m_id;
    int m_answer;
};

struct HubWithMembers {
    // Members are destroyed in reverse order, so the journal is still alive when the hub deletes
    // its controllers and they journal their deletion.
    Journal journal;
    CMessageHub hub;
    JournalWindow w101 { journal, 101 };
    JournalWindow w105 { journal, 105 };

    // This initializer replaces w105's default one, so only window 105 takes the configurable
    // close answer, while w101 always answers 1.
    explicit HubWithMembers(bool ctrl4CanClose = true, int w105Answer = 1)
        : w105(journal, 105, w105Answer)
    {
        // Added out of order: the tables sort by id.
        hub.AddController(4, std::make_unique<ScriptedController>(journal, 4, ctrl4CanClose));
        hub.AddController(1, std::make_unique<ScriptedController>(journal, 1));
        hub.RegisterWindow(105, &w105);
        hub.RegisterWindow(101, &w101);
    }
};

using Lines = std::vector<std::string>;

// Ids 1 and 105 reach the controller and the window that hold them, and id 2 matches neither, so
// Send returns false and nothing is journaled.
TEST(MessageHub, SendPrefersControllerThenWindowAndReportsUnknownIds)
{
    HubWithMembers m;
    EXPECT_TRUE(m.hub.Send<MSG_CLEAR_REMOTE>(1));
    EXPECT_TRUE(m.hub.Send<MSG_LOG_TEXT>(105, QStringLiteral("x")));
    EXPECT_FALSE(m.hub.Send<MSG_CLEAR_REMOTE>(2));
    EXPECT_EQ(m.journal.lines, (Lines { "ctrl 1 1333", "wnd 105 1525" }));
}

// Controllers come first by ascending id, then windows by ascending id, even though they were
// added as 4, 1 and 105, 101.
TEST(MessageHub, BroadcastReachesControllersInIdOrderThenWindows)
{
    HubWithMembers m;
    m.hub.Broadcast<MSG_NET_DISCONNECT>();
    EXPECT_EQ(m.journal.lines, (Lines { "ctrl 1 1429", "ctrl 4 1429", "wnd 101 1429", "wnd 105 1429" }));
}

// Only the replacement journals the event, so the first window registered as 105 is no longer
// reached.
TEST(MessageHub, RegisteringAnIdAgainReplacesTheWindow)
{
    HubWithMembers m;
    JournalWindow replacement(m.journal, 999);
    m.hub.RegisterWindow(105, &replacement);
    m.hub.Send<MSG_LOG_TEXT>(105, QStringLiteral("x"));
    EXPECT_EQ(m.journal.lines, (Lines { "wnd 999 1525" }));
}

// One row of the close table: the answers of controller 4 and window 105, the result Close must
// return, and the exact journal it must leave.
struct CloseCase {
    const char* name;
    bool ctrl4CanClose;
    int w105Answer;
    bool expected;
    Lines journal;
};

class MessageHubClose : public ::testing::TestWithParam<CloseCase> { };

// In every case the controllers are asked first, in id order. After controller 4 refuses, no
// window is queried. When window 105 refuses, window 101 has already been asked, and no OnClose or
// deletion follows. When all agree, both windows get a second event, and then each controller gets
// OnClose and is deleted, in id order.
TEST_P(MessageHubClose, RunsTheProtocolInOrder)
{
    const CloseCase& c = GetParam();
    HubWithMembers m(c.ctrl4CanClose, c.w105Answer);
    EXPECT_EQ(m.hub.Close(), c.expected);
    EXPECT_EQ(m.journal.lines, c.journal);
    // After a refusal everything still works; after closing both tables are empty.
    EXPECT_EQ(m.hub.Send<MSG_CLEAR_REMOTE>(1), !c.expected);
    EXPECT_EQ(m.hub.Send<MSG_CLEAR_REMOTE>(101), !c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageHubClose,
    ::testing::Values(CloseCase { "ControllerRefuses", false, 1, false, { "canclose 1", "canclose 4" } },
        CloseCase { "WindowRefuses", true, 0, false, { "canclose 1", "canclose 4", "wnd 101 2025", "wnd 105 2025" } },
        CloseCase { "AllAgree", true, 1, true,
            { "canclose 1", "canclose 4", "wnd 101 2025", "wnd 105 2025", "wnd 101 2026", "wnd 105 2026", "onclose 1",
                "delete 1", "onclose 4", "delete 4" } }),
    [](const auto& info) { return std::string(info.param.name); });

// Send from a worker thread blocks until the window has run on the thread pumping the dispatcher,
// here the test thread, and the window's reply comes back in Send's argument.
TEST(MessageHub, WorkerDeliveryRunsOnUiThreadAndWaitsForTheWindow)
{
    CMessageHub hub;
    RecordingWindow window;
    int answer = 0;
    window.onEvent = [&](const HubEvent& event) {
        if (const auto* login = event.As<MSG_LOGIN_REQUIRED>())
            login->arg1 = 42;
    };
    hub.RegisterWindow(WND_CONFIG, &window);
    std::atomic<bool> done { false };
    std::thread worker([&] {
        int value = 0;
        hub.Send<MSG_LOGIN_REQUIRED>(WND_CONFIG, value);
        answer = value; // written by the UI thread before Send returned
        done = true;
    });
    // WaitUntil runs on this thread and must process the worker's delivery until done is set,
    // failing if 5000 passes first.
    ASSERT_TRUE(hub.Dispatcher().WaitUntil([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_EQ(answer, 42);
    ASSERT_EQ(window.Events().size(), 1u);
    // The window notes the thread it ran on; matching this thread shows that the delivery was
    // moved off the worker.
    EXPECT_EQ(window.Events()[0].thread, std::this_thread::get_id());
}

// A controller handling two events through its table.
class TableOwner : public CBaseController {
public:
    // Written only by the handlers, so the test can read what each one received.
    QString status;
    int linked = -1;
    int clears = 0;

    TableOwner()
    {
        // Each On binds an event type to a member handler whose parameters match that event's
        // arguments; onClear takes none.
        m_events.On<MSG_STATUS_TEXT>(&TableOwner::onStatus);
        m_events.On<MSG_CLEAR_REMOTE>(&TableOwner::onClear);
    }
    // Dispatch runs the bound handler on this object; an event with no entry in the table reaches
    // no handler.
    bool OnEvent(const HubEvent& event) override { return m_events.Dispatch(*this, event); }

private:
    void onStatus(const QString& text, int value)
    {
        status = text;
        linked = value;
    }
    void onClear() { ++clears; }

    CEventTable<TableOwner> m_events;
};

TEST(EventTable, HandlersGetTheArgumentsOfTheirEventOnly)
{
    CMessageHub hub;
    auto owned = std::make_unique<TableOwner>();
    TableOwner& owner = *owned;
    // The hub takes ownership, so the test keeps a reference taken before the move.
    hub.AddController(CTRL_DEVICE, std::move(owned));
    hub.Broadcast<MSG_STATUS_TEXT>(QStringLiteral("opened"), 1);
    hub.Broadcast<MSG_CLEAR_REMOTE>();
    hub.Broadcast<MSG_DISCONNECTED>(); // not in the table
    EXPECT_EQ(owner.status, QStringLiteral("opened"));
    EXPECT_EQ(owner.linked, 1);
    // MSG_DISCONNECTED has no entry in the table, so it left status, linked and clears as the
    // first two events set them.
    EXPECT_EQ(owner.clears, 1);
}

// A worker that runs until it is stopped, then notes that it ended.
class WaitingWorker : public CWorker {
public:
    WaitingWorker(CWorkerSet& set, Journal& journal)
        : CWorker(set)
        , m_journal(journal)
    {
    }
    // Stopping and joining here keeps the thread from outliving the object whose Run it executes.
    ~WaitingWorker() override { StopAndJoin(); }

protected:
    int Run() override
    {
        // The loop ends only when WaitFor returns false, which the hub's Close is expected to
        // cause.
        while (WaitFor(60000)) { }
        m_journal.lines.push_back("worker ended");
        return 0;
    }

private:
    Journal& m_journal;
};

// The worker belongs to the hub's worker set, so Close must end it, and "worker ended" must be
// journaled before the first OnClose.
TEST(MessageHub, ClosingStopsAndJoinsTheWorkersBeforeTheControllersGo)
{
    HubWithMembers m;
    WaitingWorker worker(m.hub.Workers(), m.journal);
    ASSERT_TRUE(worker.Begin());
    ASSERT_TRUE(m.hub.Close());
    EXPECT_FALSE(worker.IsRunning());
    const auto& lines = m.journal.lines;
    const auto ended = std::find(lines.begin(), lines.end(), "worker ended");
    const auto firstClose = std::find(lines.begin(), lines.end(), "onclose 1");
    ASSERT_NE(ended, lines.end());
    EXPECT_LT(ended, firstClose);
    EXPECT_TRUE(worker.Begin()) << "a stopped worker can run again";
    // Stop asks the restarted worker to end, and the destructor's StopAndJoin then waits for it.
    worker.Stop();
}

// The output controller forwards log writes to the WND_OUTPUT window as MSG_LOG_TEXT; LOG_DEBUG
// text is not forwarded, and each forwarded text gets CR LF appended.
TEST(Log, DebugLinesAreDroppedOthersReachTheTerminalWithLineEnd)
{
    CLog log;
    CMessageHub hub;
    hub.AddController(CTRL_OUTPUT, std::make_unique<COutputController>(hub, log));
    RecordingWindow terminal;
    hub.RegisterWindow(WND_OUTPUT, &terminal);
    log.Write(QStringLiteral("debug"), LOG_DEBUG);
    log.Write(QStringLiteral("failed"), LOG_ERROR);
    log.Write(QStringLiteral("note"), LOG_INFO);
    const auto seen = terminal.EventsOf(MSG_LOG_TEXT);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, QStringLiteral("failed\r\n"));
    EXPECT_EQ(seen[1].text, QStringLiteral("note\r\n"));
}

// Attaching nullptr has no effect. The controller is destroyed at the end of the inner block, so
// "after" reaches no window and only "seen" is recorded.
TEST(Log, ObservableIgnoresNullAndForgetsDetachedObservers)
{
    CLog log;
    CMessageHub hub;
    log.Attach(nullptr);
    RecordingWindow terminal;
    hub.RegisterWindow(WND_OUTPUT, &terminal);
    {
        // The controller observes the log only while it exists; its destruction detaches it.
        COutputController output(hub, log);
        log.Write(QStringLiteral("seen"), LOG_INFO);
    }
    log.Write(QStringLiteral("after"), LOG_INFO);
    EXPECT_EQ(terminal.EventsOf(MSG_LOG_TEXT).size(), 1u);
}

} // namespace
