// The range test page against a scripted link: modes by module, refusals, the
// series and its figures, the destination around it, module changes, saved runs
// reopened and compared.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <atomic>
#include <functional>
#include <mutex>

#include "frame_fixture.h"
#include "hub/events/linktest.h"
#include "language_fixture.h"
#include "models/rangetest/range_run_file.h"
#include "ui/pages/rangetest/range_chart_view.h"
#include "ui/pages/rangetest/range_compare_dlg.h"
#include "ui/pages/rangetest/range_test_dlg.h"
#include "ui/pages/rangetest/range_test_view.h"
#include "ui/shell/ui_context.h"

namespace {

// The calls a scripted link got; the test keeps it, since the program's close
// deletes the link with the other controllers.
class CallLog {
public:
    void Add(const QString& call)
    {
        // Add runs on the series worker while Calls runs on the test thread, so both take the
        // mutex.
        std::lock_guard lock(m_mutex);
        m_calls << call;
    }
    QStringList Calls() const
    {
        std::lock_guard lock(m_mutex);
        // Returns a copy taken under the lock, so the caller can read it while the worker keeps
        // appending.
        return m_calls;
    }

private:
    mutable std::mutex m_mutex; // written on the worker
    QStringList m_calls;
};

// Plays the link calls of the device controller. It sits after the real one
// (which has no module and fails at once), so its answers are the ones kept.
class ScriptedLink : public CBaseController {
public:
    explicit ScriptedLink(std::shared_ptr<CallLog> log)
        : m_log(std::move(log))
    {
    }

    // Written into the destination answer's arg2; 0 makes setting the destination fail.
    int destinationOk = 1;
    // Decides each loopback or RSSI test by its number, counted from 1.
    std::function<bool(int test)> passes = [](int) { return true; };
    // Called on the worker just before `passes`, with the same number, so a test can watch
    // progress.
    std::function<void(int test)> onTest;

    bool OnEvent(const HubEvent& event) override
    {
        if (const auto* set = event.As<MSG_TMP_SET_DEST>()) {
            // The address is logged as four lowercase hex digits, so a 0x2A destination logs "set
            // 002a".
            log(QStringLiteral("set %1").arg(set->arg1, 4, 16, QLatin1Char('0')));
            set->arg2 = destinationOk;
        } else if (event.As<MSG_TMP_RESTORE_DEST>() != nullptr) {
            log(QStringLiteral("restore"));
        } else if (const auto* loop = event.As<MSG_LOOPBACK_TEST>()) {
            // Logs the payload length. With the page's default payload this is "loopback 8", as
            // the series test expects.
            loop->arg2 = test(QStringLiteral("loopback %1").arg(loop->arg1.length)) ? 1 : 0;
        } else if (const auto* rssi = event.As<MSG_GET_RSSI>()) {
            // Fixed strengths, local -47 and remote -58, are written before the verdict, so they
            // come back whether or not the test passes.
            rssi->arg1.first = -47;
            rssi->arg1.second = -58;
            rssi->arg2 = test(QStringLiteral("rssi")) ? 1 : 0;
        } else {
            // Any other event is left unanswered here.
            return false;
        }
        return true;
    }

private:
    bool test(const QString& call)
    {
        log(call);
        // The atomic counter is never reset, so the tests of a later series go on numbering from
        // the last one.
        const int n = ++m_tests;
        if (onTest)
            onTest(n);
        return passes(n);
    }
    void log(const QString& call) { m_log->Add(call); }

    std::shared_ptr<CallLog> m_log;
    std::atomic<int> m_tests { 0 };
};

class RangePageTest : public FrameTest {
protected:
    // Raw pointer into the hub's controller. CallLog is shared separately, so `calls` outlives the
    // link when the program's close deletes it.
    ScriptedLink* link = nullptr;
    std::shared_ptr<CallLog> calls = std::make_shared<CallLog>();

    void SetUp() override
    {
        FrameTest::SetUp();
        auto scripted = std::make_unique<ScriptedLink>(calls);
        link = scripted.get();
        hub.AddController(2, std::move(scripted));
    }

    CRangeTestDlg* Page() const { return frame->WindowAs<CRangeTestView>(WND_RANGE_TEST)->Dialog(); }
    // Posts MSG_DEVICE_LOADED to the range window as if a module had been loaded. A different
    // address counts as another module, and Local role means no remote one.
    void Select(const QString& address, DeviceRole role = DeviceRole::Remote, const QString& channel = "20")
    {
        DeviceInfo info;
        info.handle = 100;
        info.role = role;
        info.workType = QStringLiteral("QorMesh");
        info.address = address;
        info.networkId = QStringLiteral("0x1A2B");
        info.channel = channel;
        const std::vector<PropItem> items;
        hub.Send<MSG_DEVICE_LOADED>(WND_RANGE_TEST, info, items);
    }
    // Figures in display order: sent, received, lost, loss rate, success rate, local strength,
    // remote strength, as the expected lists show.
    QStringList Figures() const
    {
        QStringList out;
        for (int f = 0; f < CRangeTestDlg::FigureCount; ++f)
            out << Page()->Figure(f)->text();
        return out;
    }
    // Sets count and interval, starts, then waits for the worker to finish. A false result means
    // WaitFor gave up while the page was still busy.
    bool RunSeries(int count, int intervalMs = 0)
    {
        Page()->CountEdit()->setText(QString::number(count));
        Page()->IntervalEdit()->setText(QString::number(intervalMs));
        Page()->StartButton()->click();
        return WaitFor([&] { return !Page()->IsBusy(); });
    }
};

TEST_F(RangePageTest, OffersTheModesTheModuleCanDo)
{
    struct Case {
        DeviceKind kind;
        WorkType workType;
        QStringList modes;
        // localRssi is checked in the first mode, and remoteRssi is whether the remote series box
        // can be enabled at all.
        bool localRssi; // in the first mode
        bool remoteRssi;
    };
    const QString loopback = T("loopback");
    const Case cases[] = {
        { DEV_KIND_ZIGBEE, WORK_TYPE_QORMESH, { "RSSI", loopback }, true, true },
        { DEV_KIND_ZIGBEE, WORK_TYPE_SWIFTBEE, { "RSSI", loopback }, true, false },
        { DEV_KIND_ZIGBEE, WORK_TYPE_DOZEBEE, { loopback }, false, false },
        { DEV_KIND_TRM57X, WORK_TYPE_LORA_258, { loopback }, false, false },
        { DEV_KIND_LORA, WORK_TYPE_LORA_256, { "RSSI", loopback }, true, false },
    };
    int address = 1;
    for (const Case& c : cases) {
        hub.SetDeviceKind(c.kind);
        hub.SetWorkType(c.workType);
        // Addresses 1 to 5 in hex, each a new module. The last one yields the remote text "QorMesh
        // 5" checked after the loop.
        Select(QString::number(address++, 16)); // another module: the list is rebuilt
        QStringList modes;
        for (int i = 0; i < Page()->ModeBox()->count(); ++i)
            modes << Page()->ModeBox()->itemText(i);
        EXPECT_EQ(modes, c.modes) << c.workType;
        EXPECT_EQ(Page()->SeriesBox(CRangeChartView::LocalRssi)->isChecked(), c.localRssi) << c.workType;
        EXPECT_EQ(Page()->SeriesBox(CRangeChartView::RemoteRssi)->isEnabled(), c.remoteRssi) << c.workType;
        EXPECT_EQ(Page()->Chart()->LineSeries(CRangeChartView::LocalRssi)->isVisible(), c.localRssi);
        // Loopback switches both signal strengths off, and the payload on.
        Page()->ModeBox()->setCurrentIndex(Page()->ModeBox()->count() - 1);
        EXPECT_FALSE(Page()->SeriesBox(CRangeChartView::LocalRssi)->isChecked());
        EXPECT_TRUE(Page()->PayloadEdit()->isEnabled());
    }
    EXPECT_EQ(Page()->RemoteText()->text(), QStringLiteral("QorMesh 5"));
    // Selecting a local module clears the remote choice back to the prompt.
    Select(QStringLiteral("0000"), DeviceRole::Local);
    EXPECT_EQ(Page()->RemoteText()->text(), T("select_remote_dev_from_the_tree"));
}

TEST_F(RangePageTest, RefusesToStartWithoutARemoteModuleOrAPayload)
{
    // Before any run: zero counts, 0.00% loss, 100.00% success and no strengths.
    EXPECT_EQ(Figures(), (QStringList { "0", "0", "0", "0.00%", "100.00%", "--", "--" }));
    // Starting with no module, then with only a local one, gives tip_select_remote_dev_first
    // twice. The payload "11 2G" then gives tip_send_err_hex, and the link is never called.
    Page()->StartButton()->click();
    Select(QStringLiteral("0000"), DeviceRole::Local);
    Page()->StartButton()->click();
    hub.SetWorkType(WORK_TYPE_DOZEBEE);
    Select(QStringLiteral("0002"));
    Page()->PayloadEdit()->setText(QStringLiteral("11 2G"));
    EXPECT_EQ(Page()->PayloadLength()->text(), QStringLiteral("error"));
    Page()->StartButton()->click();
    EXPECT_EQ(boxes.Texts(),
        (QStringList { T("tip_select_remote_dev_first"), T("tip_select_remote_dev_first"), T("tip_send_err_hex") }));
    EXPECT_FALSE(Page()->IsRunning());
    EXPECT_TRUE(calls->Calls().isEmpty());
    // Surrounding spaces are ignored: three bytes.
    Page()->PayloadEdit()->setText(QStringLiteral(" 01 02 03 "));
    EXPECT_EQ(Page()->PayloadLength()->text(), QStringLiteral("3 bytes"));
    // The time window never goes below a minute.
    Page()->MinutesEdit()->setText(QStringLiteral("0"));
    EXPECT_EQ(Page()->MinutesEdit()->text(), QStringLiteral("1"));
}

TEST_F(RangePageTest, LoopbackSeriesCountsEveryTestBetweenSettingAndRestoringTheDestination)
{
    hub.SetWorkType(WORK_TYPE_DOZEBEE);
    Select(QStringLiteral("2A"));
    // Tests 3 and 7 fail, so 10 sent, 8 received, 2 lost, 20.00% loss, 80.00% success.
    link->passes = [](int n) { return n != 3 && n != 7; };
    ASSERT_TRUE(RunSeries(10));
    EXPECT_EQ(Figures(), (QStringList { "10", "8", "2", "20.00%", "80.00%", "--", "--" }));
    // The destination is set once before the ten loopbacks and restored once after them.
    QStringList expected { "set 002a" };
    for (int i = 0; i < 10; ++i)
        expected << "loopback 8";
    expected << "restore";
    EXPECT_EQ(calls->Calls(), expected);
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_TRUE(Page()->CountEdit()->isEnabled());
    EXPECT_TRUE(Page()->SaveButton()->isEnabled());
    EXPECT_EQ(Page()->Session().run().size(), 10u);

    // A count of 0 still sets and restores the destination.
    ASSERT_TRUE(RunSeries(0));
    EXPECT_EQ(calls->Calls().mid(expected.size()), (QStringList { "set 002a", "restore" }));
    EXPECT_EQ(Figures().first(), QStringLiteral("0"));
}

TEST_F(RangePageTest, RssiSeriesShowsBothStrengthsOfTheLastAnswer)
{
    hub.SetWorkType(WORK_TYPE_QORMESH);
    Select(QStringLiteral("0002"));
    // Test 2 fails. The first run shows 2 sent, 1 lost and "--" strengths, since its last answer
    // failed. Test 3 passes, so the next run shows -47 and -58 dBm.
    link->passes = [](int n) { return n != 2; };
    ASSERT_TRUE(RunSeries(2));
    // RSSI mode never sets or restores a destination.
    EXPECT_EQ(calls->Calls(), (QStringList { "rssi", "rssi" })); // no destination is set
    EXPECT_EQ(Figures(), (QStringList { "2", "1", "1", "50.00%", "50.00%", "--", "--" }));
    ASSERT_TRUE(RunSeries(1));
    EXPECT_EQ(Figures(), (QStringList { "1", "1", "0", "0.00%", "100.00%", "-47 dBm", "-58 dBm" }));
}

TEST_F(RangePageTest, AFailedDestinationRunsNoTest)
{
    hub.SetWorkType(WORK_TYPE_DOZEBEE);
    Select(QStringLiteral("0002"));
    // The set fails, so no test and no restore follow, and test_start_error is shown.
    link->destinationOk = 0;
    ASSERT_TRUE(RunSeries(5));
    EXPECT_EQ(calls->Calls(), QStringList { "set 0002" });
    EXPECT_EQ(boxes.Texts(), QStringList { T("test_start_error") });
}

TEST_F(RangePageTest, AnotherModuleStopsARunningSeriesTheSameOneDoesNot)
{
    hub.SetWorkType(WORK_TYPE_DOZEBEE);
    Select(QStringLiteral("0002"));
    std::atomic<int> tests { 0 };
    link->onTest = [&](int n) { tests = n; };
    // Continuous mode with a 5 ms interval keeps tests coming until stopped.
    Page()->ContinuousRadio()->setChecked(true);
    Page()->IntervalEdit()->setText(QStringLiteral("5"));
    Page()->StartButton()->click();
    ASSERT_TRUE(WaitFor([&] { return tests >= 2; }));
    EXPECT_TRUE(Page()->IsRunning());
    EXPECT_EQ(Page()->StartButton()->text(), T("stop_test"));
    EXPECT_FALSE(Page()->IntervalEdit()->isEnabled());
    // The same address again is a reload: the series must keep running without a box.
    Select(QStringLiteral("0002")); // reloaded
    const int before = tests;
    ASSERT_TRUE(WaitFor([&] { return tests >= before + 2; }));
    EXPECT_TRUE(Page()->IsRunning());
    EXPECT_TRUE(boxes.Texts().isEmpty());

    // A different address warns once, stops the series and restores the destination.
    Select(QStringLiteral("0003"));
    EXPECT_EQ(boxes.Texts(), QStringList { T("tip_dev_changed_on_range_test") });
    ASSERT_TRUE(WaitFor([&] { return !Page()->IsBusy(); }));
    EXPECT_EQ(calls->Calls().last(), QStringLiteral("restore"));
    EXPECT_EQ(Page()->StartButton()->text(), T("start_test"));
}

TEST_F(RangePageTest, ClosingTheProgramEndsARunningSeries)
{
    hub.SetWorkType(WORK_TYPE_DOZEBEE);
    Select(QStringLiteral("0002"));
    Page()->ContinuousRadio()->setChecked(true);
    // The long interval leaves the series waiting after its first test. Set plus one loopback
    // makes the two calls awaited.
    Page()->IntervalEdit()->setText(QStringLiteral("60000"));
    Page()->StartButton()->click();
    ASSERT_TRUE(WaitFor([&] { return calls->Calls().size() >= 2; }));
    frame->close();
    EXPECT_TRUE(frame->IsClosed());
    // Closing must end the series and restore the destination before close returns.
    EXPECT_EQ(calls->Calls().last(), QStringLiteral("restore"));
}

TEST_F(RangePageTest, SavedRunsReopenAndCompare)
{
    hub.SetWorkType(WORK_TYPE_QORMESH);
    Select(QStringLiteral("0002"));
    // Every fourth test fails. Tests 1 to 8 lose 4 and 8, and the later tests 9 to 12 lose 12.
    link->passes = [](int n) { return n % 4 != 0; };
    ASSERT_TRUE(RunSeries(8));
    const QString first = dir.filePath(QStringLiteral("before.csv"));
    ASSERT_TRUE(Page()->SaveRun(first));
    const QStringList shown = Figures();
    ASSERT_TRUE(RunSeries(4));
    const QString second = dir.filePath(QStringLiteral("after.csv"));
    ASSERT_TRUE(Page()->SaveRun(second));

    // Reopening the first run restores its figures and its eight records.
    ASSERT_TRUE(Page()->OpenRun(first));
    EXPECT_EQ(Figures(), shown);
    EXPECT_EQ(Page()->Session().run().size(), 8u);

    CUiContext ui { hub, texts, messenger, frame->Tools() };
    CRangeCompareDlg compare(ui);
    ASSERT_TRUE(compare.LoadRun(CRangeCompareDlg::Before, first));
    ASSERT_TRUE(compare.LoadRun(CRangeCompareDlg::After, second));
    QTableWidget* table = compare.Table();
    ASSERT_GE(table->rowCount(), 4);
    // sent, received, lost, loss: 8 with 2 lost before, 4 with 1 lost after (tests 12 went on counting).
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("8"));
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("4"));
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("-4"));
    EXPECT_EQ(table->item(3, 1)->text(), QStringLiteral("25.00"));
    EXPECT_FALSE(compare.OverlayChart()->series().isEmpty());
    // Each load redraws the lines on the same three axes, not on new ones beside the old.
    EXPECT_EQ(compare.OverlayChart()->axes().size(), 3);

    // A broken file is refused with its line; what was shown stays.
    const QString broken = dir.filePath(QStringLiteral("broken.csv"));
    WriteFile(broken, QByteArray(kRangeRunCsvHeader) + "\nnot,a,packet\n");
    boxes.Clear();
    EXPECT_FALSE(compare.LoadRun(CRangeCompareDlg::After, broken));
    EXPECT_FALSE(Page()->OpenRun(broken));
    // Both the compare dialog and the page refuse it with one box each. The tables and figures
    // shown before stay unchanged.
    ASSERT_EQ(boxes.Texts().size(), 2);
    EXPECT_TRUE(boxes.Texts()[0].startsWith(T("tip_run_open_fail")));
    EXPECT_TRUE(boxes.Texts()[0].contains(QStringLiteral("line 2")));
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("4"));
    EXPECT_EQ(Figures(), shown);
}

} // namespace
