// The range test, the remote search and the nearby networks on screen against
// radiosim on a pseudo-terminal: a lossy link, a module on another channel, and
// stops in the middle of a search.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <iostream>
#include <regex>
#include <sys/stat.h>

#include "child_process.h"
#include "frame_fixture.h"
#include "models/module/device_list_model.h"
#include "models/search/search_rules.h"
#include "ui/pages/connect/connect_dlg.h"
#include "ui/pages/connect/connect_view.h"
#include "ui/pages/rangetest/range_test_dlg.h"
#include "ui/pages/rangetest/range_test_view.h"
#include "ui/shell/ui_context.h"
#include "ui/tools/near_networks/near_network_dlg.h"
#include "ui/tools/remote_search/channel_sel_wnd.h"
#include "ui/tools/remote_search/dev_search_dlg.h"

namespace {

// radiosim's built-in network: the local QorMesh module on channel 20 reaches
// these four there, and one more module on channel 15.
const QStringList kChannel20Modules { QStringLiteral("0x0001@20"), QStringLiteral("0x0002@20"),
    QStringLiteral("0x0003@20"), QStringLiteral("0x0004@20") };

// Each test gets its own radiosim on a fresh pseudo-terminal and a frame whose serial port is
// already open on it. Tests call Connect themselves, and Ask, StateNumber and the device-tree
// readers compare what the screen shows with what radiosim reports.
class SimRoadTest : public FrameTest {
protected:
    QTemporaryDir ptyDir { QStringLiteral("/tmp/rdrs-XXXXXX") }; // short: port names hold 31 characters
    testsupport::ChildProcess sim;
    std::unique_ptr<CUiContext> ui;

    void SetUp() override
    {
        // Only the file's existence is checked; without the binary every test of the fixture is
        // skipped instead of failing.
        const std::string simPath = testsupport::binDir() + "/radiosim";
        struct stat info { };
        if (::stat(simPath.c_str(), &info) != 0)
            GTEST_SKIP() << "radiosim is not built";
        const QString port = ptyDir.filePath(QStringLiteral("tty"));
        ASSERT_TRUE(sim.start({ simPath, "--pty", port.toStdString() }));
        // Waits up to 5 s for radiosim's readiness line, so the pseudo-terminal exists before the
        // connect page tries to open it.
        ASSERT_TRUE(sim.waitForLine("radiosim ready", 5000));
        FrameTest::SetUp();
        // Built only after FrameTest::SetUp, since it needs the frame's tools.
        ui.reset(new CUiContext { hub, texts, messenger, frame->Tools() });
        CConnectDlg* serial = ConnectPage()->SerialPage();
        serial->SetPort(port);
        serial->OpenButton()->click();
        ASSERT_TRUE(serial->IsPortOpen());
    }

    // What the module was asked and answered tells most about a failed test.
    void TearDown() override
    {
        // The log is dumped only for a failed test: its last 80 lines, each cut to 200 characters.
        // With 120 lines the loop starts at 40; with 80 or fewer it starts at 0, which keeps the
        // size_t subtraction from going below zero.
        if (HasFailure()) {
            const std::vector<std::string> log = sim.lines();
            for (size_t i = log.size() > 80 ? log.size() - 80 : 0; i < log.size(); ++i)
                std::cerr << "radiosim: " << log[i].substr(0, 200) << '\n';
        }
        FrameTest::TearDown();
    }

    void Connect()
    {
        ConnectPage()->SerialPage()->ConnectButton()->click();
        ASSERT_TRUE(ConnectPage()->SerialPage()->StatusLine()->text().startsWith(T("tip_dev_conn_ok")))
            << boxes.Texts().join(QLatin1Char('|')).toStdString();
    }
    std::string Ask(const std::string& command)
    {
        // The reply awaited depends on the command's prefix: "state 0x0002" waits for a line with
        // "state", and "radio 0x0002 reset" waits for "ok".
        return sim.ask(command, command.rfind("state", 0) == 0 ? "state" : "ok");
    }
    int StateNumber(const std::string& state, const std::string& key)
    {
        std::smatch m;
        // Takes the first integer after "key": in radiosim's reply, a negative one too. For
        // example, "lostOut":3 gives 3. A missing key gives -1000, so a sum that uses it misses
        // any expected count by far.
        if (!std::regex_search(state, m, std::regex("\"" + key + "\":(-?\\d+)")))
            return -1000;
        return std::stoi(m[1]);
    }
    // The remote modules of the device tree in the order they were found (handles
    // count up for the life of the library, also across tests).
    std::vector<DeviceInfo> Remotes()
    {
        std::vector<DeviceInfo> out;
        const CDeviceListModel& model = *DeviceTree()->Model();
        // The lambda is held in a std::function so it can call itself. It descends under every
        // row, the local one included, so remotes listed below the local module are found too.
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int row = 0; row < model.rowCount(parent); ++row) {
                const QModelIndex index = model.index(row, 0, parent);
                if (const DeviceInfo* info = model.DeviceAt(index); info && !CDeviceListModel::IsLocal(*info))
                    out.push_back(*info);
                walk(index);
            }
        };
        walk({});
        // Sorting by handle restores the order in which the modules were found, whatever their
        // place in the tree.
        std::sort(out.begin(), out.end(), [](const DeviceInfo& a, const DeviceInfo& b) { return a.handle < b.handle; });
        return out;
    }
    // "address@channel" of every remote module in the device tree.
    QStringList RemoteModules()
    {
        // Builds the same "address@channel" form as kChannel20Modules, so whole lists can be
        // compared.
        QStringList out;
        for (const DeviceInfo& info : Remotes())
            out << info.address + QLatin1Char('@') + info.channel;
        return out;
    }
    bool SearchEnded(const CDevSearchDlg& dlg)
    {
        return WaitFor([&] { return !dlg.IsSearching(); }, 60000);
    }
};

// Adds module 0002 on channel 20 by hand, loads it into the range test page and runs 24 loopback
// packets while radiosim drops part of them; the page's figures must match the counters radiosim
// keeps for that module.
TEST_F(SimRoadTest, RangeTestOverALossyLinkCountsWhatTheSimulatorLost)
{
    Connect();
    CDevSearchDlg add(*ui, QStringLiteral("0x1A2B"), 20);
    add.ChannelBox()->setCurrentIndex(add.ChannelBox()->findText(QStringLiteral("Channel-20")));
    add.AddressEdit()->setText(QStringLiteral("0002"));
    // The entered address and the chosen channel make up the single remote that is asserted next.
    add.AddManually();
    const std::vector<DeviceInfo> remotes = Remotes();
    ASSERT_EQ(remotes.size(), 1u) << boxes.Texts().join(QLatin1Char('|')).toStdString();
    const DeviceInfo remote = remotes.front();
    DeviceTree()->LoadDevice(remote.handle);

    CRangeTestDlg* page = frame->WindowAs<CRangeTestView>(WND_RANGE_TEST)->Dialog();
    // Only the last four characters are compared, so the prefix the page shows does not matter.
    ASSERT_EQ(page->RemoteText()->text().right(4), QStringLiteral("0002")) << page->RemoteText()->text().toStdString();
    page->ModeBox()->setCurrentIndex(page->ModeBox()->findText(T("loopback")));
    page->CountEdit()->setText(QStringLiteral("24"));
    page->IntervalEdit()->setText(QStringLiteral("0"));
    page->TimeoutEdit()->setText(QStringLiteral("400"));
    // The loss rate is set first and the reset follows, so the state read after the run counts
    // only this run's packets.
    Ask("radio 0x0002 loss=0.3");
    Ask("radio 0x0002 reset");
    page->StartButton()->click();
    ASSERT_TRUE(WaitFor([&] { return !page->IsBusy(); }, 60000));
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();

    const std::string state = Ask("state 0x0002");
    const int answered = StateNumber(state, "answered");
    // A packet can be lost on its way out or on its way back. Each packet is either answered or
    // lost on one side, so with 24 sent, 17 answered and 5 + 2 lost also add up to 24.
    const int lost = StateNumber(state, "lostOut") + StateNumber(state, "lostBack");
    EXPECT_EQ(page->Figure(CRangeTestDlg::Sent)->text(), QStringLiteral("24"));
    EXPECT_EQ(page->Figure(CRangeTestDlg::Received)->text(), QString::number(answered)) << state;
    EXPECT_EQ(page->Figure(CRangeTestDlg::Lost)->text(), QString::number(lost)) << state;
    EXPECT_GT(lost, 0) << state;
    EXPECT_EQ(answered + lost, 24) << state;
}

// With a QorMesh module, channel 20 is the only one checked and it cannot be changed. Select-all
// and rate 9 stay disabled.
TEST_F(SimRoadTest, QorMeshSearchesItsOwnChannelOnly)
{
    Connect();
    CDevSearchDlg dlg(*ui, QStringLiteral("0x1A2B"), 20);
    EXPECT_EQ(dlg.Channels()->CheckedChannels(), std::vector<int> { 20 });
    EXPECT_FALSE(dlg.Channels()->Box(20)->isEnabled());
    EXPECT_FALSE(dlg.SelectAllBox()->isEnabled());
    EXPECT_FALSE(dlg.RateRadio(9)->isEnabled());
    dlg.SearchOrStop();
    // Closing is refused while the search runs.
    dlg.reject();
    EXPECT_EQ(boxes.Texts(), QStringList { T("tip_search_no_exit") });
    ASSERT_TRUE(SearchEnded(dlg));
    // The four modules of the local module's channel; the one on channel 15 is not asked.
    const QStringList found = RemoteModules();
    EXPECT_EQ(found, kChannel20Modules);
    EXPECT_EQ(dlg.StatusText()->text(), searchEndText(T("tip_search_end"), T("tip_find_devices_fmt"), 4));
}

TEST_F(SimRoadTest, SearchReachesAModuleOnAnotherChannelAndStopsBetweenChannels)
{
    // The work type is changed in radiosim before Connect, so the connection reads SwiftBee and
    // other channels open up.
    Ask(R"(set {"local": {"workType": "SwiftBee"}})");
    Connect();
    ASSERT_EQ(hub.GetWorkType(), WORK_TYPE_SWIFTBEE);
    CDevSearchDlg dlg(*ui, QStringLiteral("0x1A2B"), 20);
    EXPECT_TRUE(dlg.Channels()->Box(15)->isEnabled());
    dlg.Channels()->CheckChannels({ 15, 20 });
    // The "ms" suffix is dropped when the search starts; the next check sees only the digits.
    dlg.TimeoutEdit()->setText(QStringLiteral("600ms"));
    dlg.SearchOrStop();
    EXPECT_EQ(dlg.TimeoutEdit()->text(), QStringLiteral("600"));
    ASSERT_TRUE(SearchEnded(dlg));
    const QStringList found = RemoteModules();
    // Channel 15 is searched before 20, so its module has the lowest handle and comes first.
    EXPECT_EQ(found, QStringList { QStringLiteral("0x0010@15") } + kChannel20Modules);
    EXPECT_EQ(dlg.StatusText()->text(), searchEndText(T("tip_search_end"), T("tip_find_devices_fmt"), 5));
    EXPECT_EQ(StateNumber(Ask("state"), "currentChannel"), 20); // the module is back on its channel

    // Every channel, stopped while channel 12 is searched: 13 and later are never asked.
    Ask("radio all reset");
    dlg.SelectAllBox()->setChecked(true);
    dlg.TimeoutEdit()->setText(QStringLiteral("300"));
    dlg.SearchOrStop();
    // The status shows the channel under search between spaces; " 12 " means channel 12 has begun.
    ASSERT_TRUE(WaitFor([&] { return dlg.StatusText()->text().contains(QStringLiteral(" 12 ")); }));
    dlg.SearchOrStop();
    EXPECT_EQ(dlg.StatusText()->text(), T("tip_stoping"));
    ASSERT_TRUE(SearchEnded(dlg));
    // The stop came before channels 15 and 20, so no module was found.
    EXPECT_EQ(dlg.StatusText()->text(), searchEndText(T("tip_search_end"), T("tip_find_devices_fmt"), 0));
    EXPECT_EQ(dlg.SearchButton()->text(), T("btn_search"));
    EXPECT_EQ(StateNumber(Ask("state"), "currentChannel"), 20);
}

TEST_F(SimRoadTest, NearbyNetworksAreListedAndJoined)
{
    Connect();
    CNearNetworkDlg dlg(*ui);
    // Only channels 15 and 25 are scanned, with the first scan time.
    dlg.ChannelBox(15)->setChecked(true);
    dlg.ChannelBox(25)->setChecked(true);
    dlg.ScanTimeBox()->setCurrentIndex(0);
    // Join without a selected network shows only a tip.
    dlg.Join();
    EXPECT_EQ(boxes.Texts(), QStringList { T("tip_search_no_sel_network") });
    dlg.SearchOrStop();
    ASSERT_TRUE(WaitFor([&] { return !dlg.IsSearching(); }, 30000));
    EXPECT_EQ(dlg.StatusText()->text(), T("tip_search_end"));
    ASSERT_EQ(dlg.Records().size(), 2u);
    ASSERT_EQ(dlg.NetworkList()->topLevelItemCount(), 2);
    const NearNetRecord wanted = dlg.Records()[1];
    // The second record belongs to the second top-level row, whose text starts with its PanId.
    EXPECT_TRUE(dlg.NetworkList()->topLevelItem(1)->text(0).startsWith(QStringLiteral("PanId=") + wanted.networkId));
    EXPECT_TRUE(wanted.rssi.endsWith(QStringLiteral(" dBm")));

    // The group heading stands for its network.
    dlg.NetworkList()->topLevelItem(1)->setSelected(true);
    boxes.Clear();
    dlg.Join();
    EXPECT_EQ(boxes.Texts(), QStringList { T("tip_prop_save_success") });
    const std::string state = Ask("state");
    // The join must leave the local module on the record's channel and PanId. The PanId is
    // compared as the hex record text parsed to a number.
    EXPECT_TRUE(std::regex_search(state, std::regex("\"local\":\\{.*\"channel\":" + wanted.channel.toStdString())))
        << state;
    EXPECT_EQ(StateNumber(state, "panId"), wanted.networkId.toInt(nullptr, 16)) << state;
}

TEST_F(SimRoadTest, AStoppedNetworkScanKeepsTheNetworksFound)
{
    Connect();
    CNearNetworkDlg dlg(*ui);
    dlg.SelectAllBox()->setChecked(true);
    dlg.ScanTimeBox()->setCurrentIndex(3); // 138 ms
    dlg.SearchOrStop();
    // Stopped once channel 17 is under scan, after 15 and before 25.
    ASSERT_TRUE(WaitFor([&] { return dlg.StatusText()->text().contains(QStringLiteral(" 17 ")); }, 30000));
    dlg.SearchOrStop();
    ASSERT_TRUE(WaitFor([&] { return !dlg.IsSearching(); }, 30000));
    EXPECT_EQ(dlg.Records().size(), 1u); // channel 15's network
    // The records found before the stop stay, so Join is still enabled.
    EXPECT_TRUE(dlg.JoinButton()->isEnabled());
}

} // namespace
