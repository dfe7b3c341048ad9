#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "controllers/output/output_controller.h"
#include "foundation/log.h"
#include "hub/message_hub.h"
#include "test_windows.h"

namespace {

// Journal shared by the members of one hub, to check the order of calls.
struct Journal {
    std::vector<std::string> lines;
};

class ScriptedController : public CBaseController {
public:
    ScriptedController(Journal& journal, int id, bool canClose = true)
        : m_journal(journal)
        , m_id(id)
        , m_canClose(canClose)
    {
    }
    ~ScriptedController() override { m_journal.lines.push_back("delete " + std::to_string(m_id)); }
    void OnUpdate(const QString&) override { }
    bool OnEvent(int id, EventArg, EventArg) override
    {
        m_journal.lines.push_back("ctrl " + std::to_string(m_id) + " " + std::to_string(id));
        return true;
    }
    bool CanClose() override
    {
        m_journal.lines.push_back("canclose " + std::to_string(m_id));
        return m_canClose;
    }
    void OnClose() override { m_journal.lines.push_back("onclose " + std::to_string(m_id)); }

private:
    Journal& m_journal;
    int m_id;
    bool m_canClose;
};

class JournalWindow : public IHubWindow {
public:
    JournalWindow(Journal& journal, int id, int queryAnswer = 1)
        : m_journal(journal)
        , m_id(id)
        , m_answer(queryAnswer)
    {
    }
    void OnHubEvent(int eventId, EventArg arg1, EventArg) override
    {
        m_journal.lines.push_back("wnd " + std::to_string(m_id) + " " + std::to_string(eventId));
        if (eventId == MSG_QUERY_CLOSE)
            *argPtr<int>(arg1) = m_answer;
    }

private:
    Journal& m_journal;
    int m_id;
    int m_answer;
};

struct HubWithMembers {
    Journal journal;
    CMessageHub hub;
    JournalWindow w101 { journal, 101 };
    JournalWindow w105 { journal, 105 };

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

TEST(MessageHub, SendPrefersControllerThenWindowAndReportsUnknownIds)
{
    HubWithMembers m;
    EXPECT_TRUE(m.hub.Send(1, 1331, 0, 0));
    EXPECT_TRUE(m.hub.Send(105, 1525, 0, 0));
    EXPECT_FALSE(m.hub.Send(2, 1331, 0, 0));
    EXPECT_EQ(m.journal.lines, (Lines { "ctrl 1 1331", "wnd 105 1525" }));
}

TEST(MessageHub, BroadcastReachesControllersInIdOrderThenWindows)
{
    HubWithMembers m;
    m.hub.Broadcast(MSG_NET_DISCONNECT, 0, 0);
    EXPECT_EQ(m.journal.lines, (Lines { "ctrl 1 1429", "ctrl 4 1429", "wnd 101 1429", "wnd 105 1429" }));
}

TEST(MessageHub, RegisteringAnIdAgainReplacesTheWindow)
{
    HubWithMembers m;
    JournalWindow replacement(m.journal, 999);
    m.hub.RegisterWindow(105, &replacement);
    m.hub.Send(105, 1525, 0, 0);
    EXPECT_EQ(m.journal.lines, (Lines { "wnd 999 1525" }));
}

struct CloseCase {
    const char* name;
    bool ctrl4CanClose;
    int w105Answer;
    bool expected;
    Lines journal;
};

class MessageHubClose : public ::testing::TestWithParam<CloseCase> { };

TEST_P(MessageHubClose, RunsTheProtocolInOrder)
{
    const CloseCase& c = GetParam();
    HubWithMembers m(c.ctrl4CanClose, c.w105Answer);
    EXPECT_EQ(m.hub.Close(), c.expected);
    EXPECT_EQ(m.journal.lines, c.journal);
    // After a refusal everything still works; after closing both tables are empty.
    EXPECT_EQ(m.hub.Send(1, 7, 0, 0), !c.expected);
    EXPECT_EQ(m.hub.Send(101, 7, 0, 0), !c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageHubClose,
    ::testing::Values(CloseCase { "ControllerRefuses", false, 1, false, { "canclose 1", "canclose 4" } },
        CloseCase { "WindowRefuses", true, 0, false, { "canclose 1", "canclose 4", "wnd 101 2025", "wnd 105 2025" } },
        CloseCase { "AllAgree", true, 1, true,
            { "canclose 1", "canclose 4", "wnd 101 2025", "wnd 105 2025", "wnd 101 2026", "wnd 105 2026", "onclose 1",
                "delete 1", "onclose 4", "delete 4" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageHub, WorkerDeliveryRunsOnUiThreadAndWaitsForTheWindow)
{
    CMessageHub hub;
    RecordingWindow window;
    int answer = 0;
    window.onEvent = [&](int, EventArg arg1, EventArg) { *argPtr<int>(arg1) = 42; };
    hub.RegisterWindow(WND_CONFIG, &window);
    std::atomic<bool> done { false };
    std::thread worker([&] {
        int value = 0;
        hub.Send(WND_CONFIG, MSG_LOGIN_REQUIRED, toArg(&value), 0);
        answer = value; // written by the UI thread before Send returned
        done = true;
    });
    ASSERT_TRUE(hub.Dispatcher().WaitUntil([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_EQ(answer, 42);
    ASSERT_EQ(window.Events().size(), 1u);
    EXPECT_EQ(window.Events()[0].thread, std::this_thread::get_id());
}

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

TEST(Log, ObservableIgnoresNullAndForgetsDetachedObservers)
{
    CLog log;
    CMessageHub hub;
    log.Attach(nullptr);
    RecordingWindow terminal;
    hub.RegisterWindow(WND_OUTPUT, &terminal);
    {
        COutputController output(hub, log);
        log.Write(QStringLiteral("seen"), LOG_INFO);
    }
    log.Write(QStringLiteral("after"), LOG_INFO);
    EXPECT_EQ(terminal.EventsOf(MSG_LOG_TEXT).size(), 1u);
}

} // namespace
