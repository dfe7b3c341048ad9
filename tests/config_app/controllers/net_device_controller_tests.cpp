// The gateway controller against a scripted LanSetup and a scripted module link.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "controllers/gateway/net_device_controller.h"
#include "fake_lan_setup.h"
#include "foundation/app_paths.h"
#include "foundation/config_document.h"
#include "hub/message_hub.h"
#include "services/lan_setup/gateway_session.h"
#include "test_windows.h"
#include "ui_test_support.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The device side as the gateway controller sees it: MSG_CONNECT_NET answered
// with a scripted text.
class FakeModuleLink : public CBaseController {
public:
    // Text written back into arg2 of each MSG_CONNECT_NET. When it is empty the connect succeeds;
    // when it is not, ConnectUdp returns it verbatim as the error.
    QString answer;
    // Every connect parameter set the controller sent, in order. Tests read it to check the
    // address and ports derived from a gateway's properties.
    std::vector<NetConnectParams> requests;
    // Handles only MSG_CONNECT_NET, returning true for it. Every other event returns false and is
    // left unhandled here.
    bool OnEvent(const HubEvent& event) override
    {
        if (const auto* connect = event.As<MSG_CONNECT_NET>()) {
            requests.push_back(connect->arg1);
            // arg2 is the reply slot that the controller reads back as the result of the module
            // link.
            connect->arg2 = answer;
            return true;
        }
        return false;
    }
};

// Written to NetDevice.xml in SetUp. Type 37 appears twice so the load test can show the later
// entry replacing the earlier one: 5 net plus 3 channel properties instead of 1. Type 128, used by
// device 1, has no entry at all. The read-only MAC and the SPEED_MODE key feed the submit rules.
const char* const kDescriptions = R"(<?xml version="1.0" encoding="utf-8"?>
<Root>
  <Device type="37" name="old"><Group name="g"><Prop name="x" cmd="X" type="string"/></Group></Device>
  <Device type="37" name="PLX-310RA">
    <Group name="net">
      <Prop name="Name" cmd="NAME" value="" desc="" readonly="0" type="string" max="16"/>
      <Prop name="Password" cmd="PASS" value="" readonly="0" type="password" max="16"/>
      <Prop name="MAC" cmd="MAC" value="" readonly="1" type="mac"/>
      <Prop name="IP mode" cmd="IP_MODE" value="0" readonly="0" type="option">
        <Option desc="Static" value="0"/><Option desc="DHCP" value="1"/>
      </Prop>
      <Prop name="Speed" cmd="SPEED_MODE" value="9" readonly="0" type="number" min="0" max="9"/>
    </Group>
    <Group name="channel##work">
      <Prop name="Mode" cmd="C1_OP" value="" readonly="0" type="number" max="255"/>
      <Prop name="Port" cmd="C1_PORT" value="" readonly="0" type="number" max="65535"/>
      <Prop name="Multicast" cmd="C1_DB_SWITCH" value="" readonly="0" type="number" max="1"/>
    </Group>
  </Device>
  <Device type="34" name="PLX-310RL">
    <Group name="net">
      <Prop name="IP" cmd="IP" value="" readonly="0" type="ip"/>
      <Prop name="Mode" cmd="C1_OP" value="" readonly="0" type="number" max="255"/>
    </Group>
  </Device>
</Root>
)";

// Each test gets a temporary folder holding the description file and settings.ini. The hub holds
// the fake link as CTRL_DEVICE, a recording connect window and the controller as CTRL_NET_DEVICE.
// Member order matters: texts, lan and hub are built before messenger and session, whose
// initializers use them.
class NetDeviceControllerTest : public ::testing::Test {
public:
    QTemporaryDir dir;
    CConfigDocument texts;
    FakeLanSetup lan;
    CapturingSink sink;
    RecordingWindow connectWnd;
    CMessageHub hub;
    CMessenger messenger { hub.Dispatcher(), texts };
    CGatewaySession session { lan, nullptr };
    // Created in SetUp inside the temporary folder. Tests inspect the GatewayRestore keys the
    // controller writes there.
    std::unique_ptr<QSettings> settings;
    // Non-owning views of objects the hub owns after AddController. They are usable only while the
    // hub still holds those objects.
    FakeModuleLink* link = nullptr;
    CNetDeviceController* controller = nullptr;

    void SetUp() override
    {
        messenger.SetSink(&sink);
        // The controller reads the descriptions when it is constructed, so the file must exist
        // before install() runs.
        ASSERT_TRUE(SaveFileSafely(dir.filePath("NetDevice.xml"), kDescriptions));
        settings = std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
        auto fakeLink = std::make_unique<FakeModuleLink>();
        link = fakeLink.get();
        hub.AddController(CTRL_DEVICE, std::move(fakeLink));
        hub.RegisterWindow(WND_CONNECT, &connectWnd);
        // There are three scripted gateways. Device 0 is type 37 with a password, multicast
        // settings and channel values that differ from the working mode. Device 1 is type 128,
        // which no description covers. Device 2 is type 34, which search reports in Upgrade Mode.
        lan.devices.resize(3);
        lan.devices[0].props = { { "DEV_TYPE", "37" }, { "IP", "127.0.0.5" }, { "MAC", "02:00:00:00:00:05" },
            { "FIRMWARE_VER", "V1.20" }, { "TCP_CFG_PORT", "4196" }, { "NAME", "PRESS" }, { "PASS", "secret" },
            { "IP_MODE", "1" }, { "C1_OP", "0" }, { "C1_PORT", "0" }, { "C1_DB_SWITCH", "0" },
            { "C1_DB_IP", "239.1.2.3" }, { "C1_DB_PORT", "12000" } };
        lan.devices[1].props = { { "DEV_TYPE", "128" }, { "IP", "127.0.0.6" }, { "MAC", "02:00:00:00:00:06" } };
        lan.devices[2].props = { { "DEV_TYPE", "34" }, { "IP", "127.0.0.7" }, { "MAC", "02:00:00:00:00:07" },
            { "TCP_CFG_PORT", "0" }, { "PASS", "" }, { "C1_OP", "3" }, { "C1_PORT", "20108" },
            { "C1_DST_IP1", "0.0.0.0" }, { "C1_DST_PORT1", "0" }, { "C1_BAUD", "9600" } };
        // The restore test calls install() a second time to act as the next program start.
        controller = install();
    }

    // Builds the controller from the shared session, hub, texts, messenger, settings and
    // description path. It hands ownership to the hub and returns a raw pointer.
    CNetDeviceController* install()
    {
        auto gateway = std::make_unique<CNetDeviceController>(
            session, hub, texts, messenger, settings.get(), dir.filePath("NetDevice.xml"));
        CNetDeviceController* raw = gateway.get();
        hub.AddController(CTRL_NET_DEVICE, std::move(gateway));
        return raw;
    }

    // Builds the device identity the connect window would pass, straight from the scripted props.
    // Only the handle, type, IP and MAC are filled.
    NetDeviceInfo Info(size_t index)
    {
        NetDeviceInfo info;
        info.handle = lan.Handle(index);
        info.deviceType = std::stoi(lan.devices[index].props["DEV_TYPE"]);
        info.ip = QString::fromStdString(lan.devices[index].props["IP"]);
        info.mac = QString::fromStdString(lan.devices[index].props["MAC"]);
        return info;
    }

    // Returns the error text the controller wrote; empty means the UDP way succeeded.
    QString ConnectUdp(size_t index)
    {
        QString error;
        hub.Broadcast<MSG_NET_CONNECT_UDP>(Info(index), error);
        return error;
    }
};

TEST_F(NetDeviceControllerTest, SearchOffersTheReachableGatewaysWithTheirModelAndUpgradeMode)
{
    NetSearchRequest request { QStringLiteral("127.0.0.255"), 1000 };
    QString error;
    // No window callback is set yet, so this first search only checks the broadcast target and the
    // empty error.
    hub.Broadcast<MSG_NET_SEARCH>(request, error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(lan.searchTargets, std::vector<std::string> { "127.0.0.255" });
    std::vector<NetDeviceInfo> found;
    connectWnd.onEvent = [&](const HubEvent& event) {
        if (const auto* device = event.As<MSG_NET_DEVICE_FOUND>())
            found.push_back(device->arg1);
    };
    hub.Broadcast<MSG_NET_SEARCH>(request, error);
    // Device 1 (type 128) has no description and is left out, so only two of the three gateways
    // are reported.
    ASSERT_EQ(found.size(), 2U) << "type 128 is not listed";
    EXPECT_EQ(found[0].model, "PLX-310RA");
    EXPECT_EQ(found[0].firmware, "V1.20");
    EXPECT_TRUE(found[0].status.isEmpty());
    EXPECT_EQ(found[1].model, "PLX-310RL");
    EXPECT_EQ(found[1].status, "Upgrade Mode");

    // A failed search yields an error built from the search-failure text followed by the
    // communication-error text.
    lan.searchResult = NX_RESULT_COMMUNICATION;
    hub.Broadcast<MSG_NET_SEARCH>(request, error);
    EXPECT_EQ(error, "tip_topology_search_failerr_communication_error");
}

TEST_F(NetDeviceControllerTest, LoadShowsLiveValuesMasksThePasswordAndRetriesOnlyCommunicationErrors)
{
    NetLoadResult result;
    // One scripted result per load attempt: the two results of 3 are retried and the 0 succeeds,
    // so three loads happen in all.
    lan.devices[0].loadResults = { 3, 3, 0 };
    hub.Broadcast<MSG_NET_LOAD>(Info(0), result);
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(lan.devices[0].loads, 3);
    const auto& props = result.description.properties;
    // Eight properties come back because the second type-37 description replaced the one-property
    // old entry.
    ASSERT_EQ(props.size(), 8U) << "the later description of a type replaces the earlier";
    EXPECT_EQ(props[0].value, "PRESS");
    // The password is shown masked, not as the device's secret.
    EXPECT_EQ(props[1].value, "******");
    // Option properties show the desc of the matching value, so IP_MODE 1 appears as DHCP.
    EXPECT_EQ(props[3].value, "DHCP");
    EXPECT_EQ(props[5].group, "channel##work");
    // Device 0 has no SPEED_MODE value, so that property is marked as not loaded.
    EXPECT_FALSE(props[4].loaded) << "SPEED_MODE cannot be read";

    // A result of 4 is not retried: exactly one more load is made and err_dev_not_connect is
    // returned.
    lan.devices[0].loadResults = { 4, 0 };
    NetLoadResult failed;
    hub.Broadcast<MSG_NET_LOAD>(Info(0), failed);
    EXPECT_EQ(failed.error, "err_dev_not_connect");
    EXPECT_EQ(lan.devices[0].loads, 4) << "a failure other than a communication error is not retried";

    NetLoadResult unknown;
    // Device 1's type has no description, so loading it reports the type as unsupported.
    hub.Broadcast<MSG_NET_LOAD>(Info(1), unknown);
    EXPECT_EQ(unknown.error, "tip_dev_type_not_support");
}

TEST_F(NetDeviceControllerTest, SubmitWritesEditedValuesButNeverOnesThatCouldNotBeRead)
{
    NetLoadResult loaded;
    hub.Broadcast<MSG_NET_LOAD>(Info(0), loaded);
    // The request carries the gateway password and the loaded description, edited the way the grid
    // would edit it.
    NetSubmitRequest request { QStringLiteral("secret"), loaded.description };
    request.description.properties[0].value = QStringLiteral("LINE-2");
    // Option text is mapped back to its value on submit, so Static is written as IP_MODE 0.
    request.description.properties[3].value = QStringLiteral("Static");
    QString error;
    hub.Broadcast<MSG_NET_SUBMIT>(request, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(lan.devices[0].submits.size(), 1U);
    EXPECT_EQ(lan.devices[0].submits[0].first, "secret");
    // Keys are written in description order, and unchanged loaded values such as the channel keys
    // are included. The masked password, the read-only MAC and the never-read SPEED_MODE are left
    // out.
    const Pairs expected { { "NAME", "LINE-2" }, { "IP_MODE", "0" }, { "C1_OP", "0" }, { "C1_PORT", "0" },
        { "C1_DB_SWITCH", "0" } };
    EXPECT_EQ(lan.devices[0].submits[0].second, expected)
        << "the password stays, MAC is read-only and SPEED_MODE was never read";

    // The password value ab** is refused with tip_password_input_error, and no second submit is
    // made.
    request.description.properties[1].value = QStringLiteral("ab**");
    hub.Broadcast<MSG_NET_SUBMIT>(request, error);
    EXPECT_EQ(error, "tip_password_input_error");
    EXPECT_EQ(lan.devices[0].submits.size(), 1U);

    // With one property removed, the description no longer matches the loaded one and is reported
    // out of date.
    request.description.properties.pop_back();
    hub.Broadcast<MSG_NET_SUBMIT>(request, error);
    EXPECT_EQ(error, "tip_grid_out_of_date");
}

TEST_F(NetDeviceControllerTest, UdpWaySwitchesOnlyWhatDiffersAndDisconnectPutsItBack)
{
    // Mode 0, port 0, multicast off: three changes, one submit with the gateway's password.
    ASSERT_TRUE(ConnectUdp(0).isEmpty());
    auto& gateway = lan.devices[0];
    ASSERT_EQ(gateway.submits.size(), 1U);
    EXPECT_EQ(gateway.submits[0].first, "secret");
    // All three channel keys differ from the working values, so all three are written, in this
    // order.
    const Pairs change { { "C1_OP", "3" }, { "C1_PORT", "4001" }, { "C1_DB_SWITCH", "1" } };
    EXPECT_EQ(gateway.submits[0].second, change);
    ASSERT_EQ(link->requests.size(), 1U);
    const NetConnectParams& params = link->requests[0];
    EXPECT_EQ(params.tcp, 0);
    EXPECT_EQ(params.remoteAddress, "239.1.2.3");
    EXPECT_EQ(params.remotePort, 4001);
    EXPECT_EQ(params.localPort, 12000);
    EXPECT_TRUE(controller->Changed());
    // The pending restore is stored in settings so that it outlives the program. The gateway
    // password is not among the stored values.
    EXPECT_TRUE(settings->contains("GatewayRestore/Mac"));
    EXPECT_FALSE(settings->allKeys().join(' ').contains("secret")) << "the password is never kept";

    const int loadsBefore = gateway.loads;
    // Disconnect loads the gateway once more, then writes the old values back in a second submit
    // and clears the stored restore.
    hub.Broadcast<MSG_NET_DISCONNECT>();
    EXPECT_EQ(gateway.loads, loadsBefore + 1) << "reloaded before writing back";
    ASSERT_EQ(gateway.submits.size(), 2U);
    EXPECT_EQ(gateway.props["C1_OP"], "0");
    EXPECT_EQ(gateway.props["C1_PORT"], "0");
    EXPECT_EQ(gateway.props["C1_DB_SWITCH"], "0");
    EXPECT_FALSE(controller->Changed());
    EXPECT_FALSE(settings->contains("GatewayRestore/Mac"));

    // Already in the working mode: nothing written now, nothing at disconnect.
    gateway.props["C1_OP"] = "3";
    gateway.props["C1_PORT"] = "4001";
    gateway.props["C1_DB_SWITCH"] = "1";
    gateway.props.erase("C1_DB_IP");
    ASSERT_TRUE(ConnectUdp(0).isEmpty());
    EXPECT_EQ(link->requests.back().remoteAddress, "224.0.0.3");
    hub.Broadcast<MSG_NET_DISCONNECT>();
    // Still two submits: nothing was changed on connect, so disconnect has nothing to restore.
    EXPECT_EQ(gateway.submits.size(), 2U);
}

TEST_F(NetDeviceControllerTest, AFailedModuleLinkOrAStopOnTheWayLeavesNothingChangedBehind)
{
    // A non-empty answer means the module link failed. The controller returns that text unchanged
    // and restores the gateway at once, which is the second submit.
    link->answer = QStringLiteral(" 239.1.2.3:4001 tip_comm_fail");
    EXPECT_EQ(ConnectUdp(0), link->answer);
    auto& gateway = lan.devices[0];
    ASSERT_EQ(gateway.submits.size(), 2U) << "the change, then the restore";
    EXPECT_EQ(gateway.props["C1_OP"], "0");
    EXPECT_FALSE(controller->Changed());

    // A submit that fails keeps the change pending; closing restores it.
    link->answer.clear();
    // A submit result of 5 fails the change. The error joins the submit-failure text with the
    // device-response text.
    gateway.submitResults = { 5 };
    EXPECT_EQ(ConnectUdp(0), "tip_submit_net_config_failerr_dev_response_failed");
    // After a failed submit the change still counts as pending, so the restore entry stays in
    // settings.
    EXPECT_TRUE(controller->Changed());
    EXPECT_TRUE(settings->contains("GatewayRestore/Mac"));
    const size_t submitsBeforeClose = gateway.submits.size();
    // Closing the hub carries out the pending restore. One more submit puts C1_OP back, and the
    // settings entry is removed.
    EXPECT_TRUE(hub.Close()); // the controller is gone after this
    EXPECT_EQ(gateway.submits.size(), submitsBeforeClose + 1);
    EXPECT_EQ(gateway.props["C1_OP"], "0");
    EXPECT_FALSE(settings->contains("GatewayRestore/Mac"));
}

TEST_F(NetDeviceControllerTest, TcpWaySetsTheServerModeInOrderAndNamesTheKeyThatFailed)
{
    NetTcpConnectRequest request;
    request.device = Info(2);
    request.params = { 1, QStringLiteral("127.0.0.7"), 4001, QStringLiteral("127.0.0.1"), 10123, 3000 };
    request.baudRate = 115200;
    QString error;
    hub.Broadcast<MSG_NET_CONNECT_TCP>(request, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // For the type-34 unit the keys are written in this order. C1_OP 0 comes first, then the IP
    // and the remote port as C1_PORT, then the local address and port as destination 1, and
    // finally the baud rate from the request.
    const Pairs change { { "C1_OP", "0" }, { "IP", "127.0.0.7" }, { "C1_PORT", "4001" }, { "C1_DST_IP1", "127.0.0.1" },
        { "C1_DST_PORT1", "10123" }, { "C1_BAUD", "115200" } };
    ASSERT_EQ(lan.devices[2].submits.size(), 1U);
    EXPECT_EQ(lan.devices[2].submits[0].second, change);
    EXPECT_EQ(link->requests.at(0).localPort, 10123);
    hub.Broadcast<MSG_NET_DISCONNECT>();
    // Disconnect writes back the values read before the change: baud 9600, destination port 0 and
    // C1_OP 3.
    EXPECT_EQ(lan.devices[2].props["C1_BAUD"], "9600");
    EXPECT_EQ(lan.devices[2].props["C1_DST_PORT1"], "0");
    EXPECT_EQ(lan.devices[2].props["C1_OP"], "3");
}

TEST_F(NetDeviceControllerTest, APendingRestoreSurvivesTheProgramAndIsDoneAtTheNextStart)
{
    // Connect leaves a restore pending, and no disconnect is ever sent.
    ASSERT_TRUE(ConnectUdp(0).isEmpty());
    // The program ends without restoring: a new controller finds what is pending.
    controller = install();
    lan.devices[0].submits.clear();
    // RestorePending searches for the stored IP and writes the old values back using the gateway's
    // password. It returns true both here and on the next call, when nothing is pending.
    EXPECT_TRUE(controller->RestorePending());
    EXPECT_EQ(lan.searchTargets.back(), "127.0.0.5");
    ASSERT_EQ(lan.devices[0].submits.size(), 1U);
    EXPECT_EQ(lan.devices[0].submits[0].first, "secret");
    EXPECT_EQ(lan.devices[0].props["C1_OP"], "0");
    EXPECT_EQ(lan.devices[0].props["C1_DB_SWITCH"], "0");
    EXPECT_FALSE(settings->contains("GatewayRestore/Mac"));
    EXPECT_TRUE(controller->RestorePending()) << "nothing pending any more";
    EXPECT_EQ(lan.devices[0].submits.size(), 1U);
}

TEST_F(NetDeviceControllerTest, UpgradeReadsTheWholeFileAndBindingGoesToTheLibrary)
{
    NetUpgradeRequest request;
    request.password = QStringLiteral("pw");
    QString error;
    request.path = dir.filePath("missing.bin");
    hub.Broadcast<MSG_NET_UPGRADE>(request, error);
    // A missing file gives tip_case_open_fail, and an empty file gives tip_empty_file. A
    // 25000-byte image is passed whole, together with the password.
    EXPECT_EQ(error, "tip_case_open_fail");
    request.path = dir.filePath("empty.bin");
    ASSERT_TRUE(SaveFileSafely(request.path, {}));
    error.clear();
    hub.Broadcast<MSG_NET_UPGRADE>(request, error);
    EXPECT_EQ(error, "tip_empty_file");
    request.path = dir.filePath("image.bin");
    ASSERT_TRUE(SaveFileSafely(request.path, QByteArray(25000, 'x')));
    error.clear();
    hub.Broadcast<MSG_NET_UPGRADE>(request, error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(lan.upgradeImage.size(), 25000U);
    EXPECT_EQ(lan.upgradePassword, "pw");

    // A non-empty address becomes a bind command and an empty one becomes a clear command, each
    // sent with its argument.
    hub.Broadcast<MSG_NET_SET_BIND_IP>(QStringLiteral("127.0.0.1"));
    hub.Broadcast<MSG_NET_SET_BIND_IP>(QString());
    const std::vector<std::pair<int, std::string>> expected { { NX_CMD_BIND_IP, "127.0.0.1" },
        { NX_CMD_CLEAR_BIND_IP, "" } };
    EXPECT_EQ(lan.commands, expected);
}

TEST_F(NetDeviceControllerTest, AnUnreadableDescriptionFileSaysSoAndNoGatewayIsSupported)
{
    auto broken = std::make_unique<CNetDeviceController>(
        session, hub, texts, messenger, settings.get(), dir.filePath("none.xml"));
    // A missing description file leaves the map empty and shows exactly one message box, whose
    // text starts with the load-failure line.
    EXPECT_TRUE(broken->Descriptions().empty());
    ASSERT_EQ(sink.Boxes().size(), 1U);
    EXPECT_TRUE(sink.Boxes()[0].text.startsWith(QStringLiteral("Load failed！\n")));
    hub.AddController(CTRL_NET_DEVICE, std::move(broken));
    // Without descriptions even gateway 0 is reported unsupported on the UDP way.
    EXPECT_EQ(ConnectUdp(0), "tip_dev_type_not_support");
}

// Reads the NetDevice.xml shipped beside the program, with texts passed through unchanged. Every
// key that the working-mode change writes must be present and writable for types 34, 37 and 51.
TEST(NetDeviceFile, TheShippedDescriptionsCoverEveryKeyTheWorkingModeChangeTouches)
{
    NetDeviceDescMap map;
    QString error;
    ASSERT_TRUE(ReadNetDeviceFile(
        GetProgramDir() + QStringLiteral("NetDevice.xml"), [](const QString& key) { return key; }, map, error))
        << error.toStdString();
    const std::map<int, std::vector<QString>> needed {
        { 34, { "C1_OP", "IP", "C1_PORT", "C1_DST_IP1", "C1_DST_PORT1", "C1_BAUD" } },
        { 37, { "C1_OP", "C1_PORT", "C1_DB_SWITCH" } }, { 51, { "C1_OP", "C1_PORT" } }
    };
    for (const auto& [type, keys] : needed) {
        // A type missing from the file stops the test before the key checks, which would otherwise
        // run on an empty entry.
        ASSERT_EQ(map.count(type), 1U) << type;
        for (const QString& key : keys) {
            const auto& props = map[type].properties;
            const bool writable = std::any_of(props.begin(), props.end(),
                [&](const NetPropDesc& prop) { return prop.key == key && prop.readOnly == 0; });
            EXPECT_TRUE(writable) << type << " " << key.toStdString();
        }
    }
}

} // namespace
