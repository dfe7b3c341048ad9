// The Ethernet page against gatewaysim: an address-range search lists only the
// gateways RadioDesk configures, the connect button asks for a row first, and the
// range dialog reads dotted addresses only.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

#include "child_process.h"
#include "foundation/command_ids.h"
#include "frame_fixture.h"
#include "services/lan_setup/lan_setup_library.h"
#include "ui/pages/connect/connect_net_dlg.h"
#include "ui/pages/connect/connect_view.h"
#include "ui/pages/connect/ip_range_dlg.h"
#include "ui/widgets/tab_ctrl_ex.h"

namespace {

TEST(IpRangeDlg, ReadsDottedAddressesOnly)
{
    const struct {
        const char* text;
        bool ok;
        uint32_t address;
    } cases[] = { { "192.168.0.175", true, 0xC0A800AF }, { " 10.0.0.1 ", true, 0x0A000001 },
        { "255.255.255.255", true, 0xFFFFFFFF }, { "256.1.1.1", false, 0 }, { "1.2.3", false, 0 },
        { "1.2.3.4.5", false, 0 }, { "1.2.x.4", false, 0 }, { "", false, 0 }, { "-1.2.3.4", false, 0 } };
    for (const auto& c : cases) {
        uint32_t address = 0;
        EXPECT_EQ(CIpRangeDlg::ParseAddress(QString::fromLatin1(c.text), address), c.ok) << c.text;
        // The address is compared only on success, since a failed parse makes no promise about it.
        if (c.ok)
            EXPECT_EQ(address, c.address) << c.text;
    }
}

// A BEEGW-410D-V and a serial server RadioDesk does not configure, on addresses
// of this test's own.
class EthernetPageTest : public FrameTest {
protected:
    testsupport::ChildProcess gateway;
    CLanSetupLibrary lanSetup;
    std::string net;

    void SetUp() override
    {
        // The third part of the address comes from a hash of the test name, always 1..250, so
        // tests run in parallel each use their own loopback subnet; e.g. a hash leaving 16 gives
        // "127.62.17.".
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        net = "127.62." + std::to_string(std::hash<std::string> {}(test) % 250 + 1) + ".";
        const QString scenario = dir.filePath(QStringLiteral("gateways.json"));
        QFile file(scenario);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Two devices: type 51 at .2 and type 128 at .3; the tests expect only the first to be
        // listed.
        file.write(("{\"devices\": [{\"type\": 51, \"mac\": \"02:47:53:62:00:02\", \"ip\": \"" + net
            + "2\"}, {\"type\": 128, \"mac\": \"02:47:53:62:00:03\", \"ip\": \"" + net + "3\"}]}")
                       .c_str());
        file.close();
        // gatewaysim must report ready before the frame is built; the LAN library and gateway
        // controller are installed after FrameTest::SetUp because the app exists only then.
        ASSERT_TRUE(gateway.start({ "gatewaysim", "--quiet", "--scenario", scenario.toStdString() }));
        ASSERT_TRUE(gateway.waitForLine("gatewaysim ready", 10000));
        FrameTest::SetUp();
        app->UseLanSetup(lanSetup);
        app->InstallGatewayController();
        // Tab 1 of the connect page holds the Ethernet page these tests drive.
        ASSERT_TRUE(ConnectPage()->Tabs()->Select(1));
    }

    CConnectNetDlg* Page() { return ConnectPage()->EthernetPage(); }

    // Builds an address on this test's subnet, failing the test if it does not parse.
    uint32_t Address(const std::string& last)
    {
        uint32_t address = 0;
        EXPECT_TRUE(CIpRangeDlg::ParseAddress(QString::fromStdString(net + last), address));
        return address;
    }
};

TEST_F(EthernetPageTest, ARangeSearchListsTheConfigurableGatewaysOnly)
{
    // While the search runs, the specify button becomes a stop button and the plain search is
    // disabled.
    Page()->StartRangeSearch(Address("2"), Address("3"));
    EXPECT_TRUE(Page()->IsBusy());
    EXPECT_EQ(Page()->Button(CMD_NET_SPECIFY_SEARCH)->text(), T("btn_stop_search"));
    EXPECT_FALSE(Page()->Button(CMD_NET_SEARCH)->isEnabled());
    // Waits up to 30 s; if the count is wrong the status line is printed.
    ASSERT_TRUE(WaitFor([&] { return !Page()->IsBusy(); }, 30000));
    ASSERT_EQ(Page()->Records().size(), 1U) << Page()->StatusLine()->text().toStdString();
    const NetDeviceInfo& found = Page()->Records()[0].info;
    EXPECT_EQ(found.deviceType, 51);
    EXPECT_EQ(found.model, QStringLiteral("BEEGW-410D-V"));
    EXPECT_EQ(Page()->List()->topLevelItem(0)->text(1), QString::fromStdString(net + "2"));
    // The MAC is compared upper-cased, so either case in the list passes.
    EXPECT_EQ(Page()->List()->topLevelItem(0)->text(2).toUpper(), QStringLiteral("02:47:53:62:00:02"));
    EXPECT_EQ(Page()->Button(CMD_NET_SPECIFY_SEARCH)->text(), T("btn_specify_search"));

    // Connecting needs a chosen gateway.
    Page()->Button(CMD_NET_CONNECT)->click();
    // Clicking connect with no row chosen leaves both the page and the connect view disconnected
    // and shows a tip.
    EXPECT_FALSE(Page()->IsConnected());
    EXPECT_EQ(Page()->StatusLine()->text(), T("tip_select_dev_first"));
    EXPECT_FALSE(ConnectPage()->IsConnected());
}

TEST_F(EthernetPageTest, AnEmptyRangeSearchesNothingAndANewSearchClearsTheList)
{
    // A range of one address finds the gateway at .2.
    Page()->StartRangeSearch(Address("2"), Address("2"));
    ASSERT_TRUE(WaitFor([&] { return !Page()->IsBusy(); }, 30000));
    ASSERT_EQ(Page()->Records().size(), 1U);
    // A start above the end searches nothing, ends at once and clears the earlier result from both
    // the records and the list.
    Page()->StartRangeSearch(Address("3"), Address("2"));
    EXPECT_FALSE(Page()->IsBusy());
    EXPECT_TRUE(Page()->Records().empty());
    EXPECT_EQ(Page()->List()->topLevelItemCount(), 0);
}

} // namespace
