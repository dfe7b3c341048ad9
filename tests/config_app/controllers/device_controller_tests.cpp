/*
 * Drives the device controller through the message hub, with a fake RadioCore library, recording
 * windows and a sink that captures message boxes. The fixture builds a hub, registers the
 * controller and seven windows, and gives the fake a module with seven records at handle 1. Each
 * test then raises events with Broadcast or Send and checks the library calls the fake logged, the
 * events each window got and the boxes shown. The language document stays empty, so every expected
 * text is a key itself. Later sections raise events from worker threads and check that deliveries
 * run on the UI thread and that library calls do not overlap.
 */
#include <gtest/gtest.h>

// Requests are built by partial aggregate initialisation; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <atomic>
#include <functional>
#include <thread>

#include <QTemporaryDir>

#include "controllers/device_controller.h"
#include "fake_radio_core.h"
#include "foundation/config_document.h"
#include "hub/message_hub.h"
#include "test_windows.h"
#include "ui_test_support.h"

namespace {

using Calls = std::vector<std::string>;

// A hub with the device controller over a fake RadioCore and recording windows.
// The language document is empty, so every text is its key.
class DeviceControllerTest : public ::testing::Test {
public:
    // Left unloaded in most tests, so GetText returns each key as it is.
    CConfigDocument texts;
    FakeRadioCore api;
    CapturingSink sink;
    // owner is the window a request names as its owner; results and boxes of such requests go to
    // it.
    RecordingWindow mainWnd, connectWnd, configWnd, outputWnd, deviceWnd, rangeWnd, topologyWnd, owner;
    CMessageHub hub;
    CMessenger messenger { hub.Dispatcher(), texts };
    // Points into the controller the hub owns; valid for the fixture's life.
    CDeviceController* controller = nullptr;
    // The config window writes this into each login request; 0 means the dialog was cancelled, 1
    // that the login went through.
    int loginAnswer = 0;

    void SetUp() override
    {
        messenger.SetSink(&sink);
        // The raw pointer is taken before the move, so tests can still call the controller
        // directly.
        auto device = std::make_unique<CDeviceController>(hub, api, texts, messenger);
        controller = device.get();
        hub.AddController(CTRL_DEVICE, std::move(device));
        const std::pair<int, RecordingWindow*> windows[] = { { WND_MAIN, &mainWnd }, { WND_CONNECT, &connectWnd },
            { WND_CONFIG, &configWnd }, { WND_OUTPUT, &outputWnd }, { WND_DEVICE, &deviceWnd },
            { WND_RANGE_TEST, &rangeWnd }, { WND_TOPOLOGY, &topologyWnd } };
        for (auto [id, window] : windows)
            hub.RegisterWindow(id, window);
        // The config window answers a login request by writing loginAnswer into its arg1, as the
        // login dialog would.
        configWnd.onEvent = [this](const HubEvent& event) {
            if (const auto* login = event.As<MSG_LOGIN_REQUIRED>())
                login->arg1 = loginAnswer;
        };
        // Records for handle 1, the local module, one of each record kind. The trailing 1 on
        // FirwVer makes it read-only, as GridRowsFollowTheRecordKinds checks.
        api.props[1] = {
            MakeRecord(0, "DevType", QVWL_KIND_OPTION, "QorMesh",
                { { "SwiftBee", 1 }, { "DozeBee", 2 }, { "QORNET", 3 }, { "QorMesh", 4 } }),
            MakeRecord(1, "FirwVer", QVWL_KIND_TEXT, "V1.05", {}, 1),
            MakeRecord(3, "Password", QVWL_KIND_TEXT, "1234"),
            MakeRecord(6, "Channel", QVWL_KIND_OPTION, "Channel-15(2425MHz)",
                { { "Channel-11(2405MHz)", 11 }, { "Channel-15(2425MHz)", 15 } }),
            MakeRecord(7, "PanId", QVWL_KIND_HEX, "0x1a2b"),
            MakeRecord(8, "MyAddr", QVWL_KIND_HEX, "0x0001"),
            MakeRecord(12, "PowerLevel", QVWL_KIND_DECIMAL, "3"),
        };
    }

    // Opens a serial link to a module of `kind` and loads it.
    void ConnectModule(DeviceKind kind = DEV_KIND_ZIGBEE)
    {
        // The kind is set before opening, since the status text and the later load depend on it.
        hub.SetDeviceKind(kind);
        SerialRequest serial;
        serial.portName = QStringLiteral("/dev/ttyX");
        hub.Broadcast<MSG_OPEN_COM>(serial);
        int ok = 0;
        QString text;
        // CONNECT_LOCAL reports success in ok and the status or error text in text.
        hub.Broadcast<MSG_CONNECT_LOCAL>(ok, text);
        ASSERT_EQ(ok, 1) << text.toStdString();
        // Clearing calls, boxes and the main, config, device and range windows leaves each test
        // only its own effects. The output, connect and topology windows keep their connect
        // events.
        api.ClearCalls();
        sink.Clear();
        for (auto* w : { &mainWnd, &configWnd, &deviceWnd, &rangeWnd })
            w->Clear();
    }

    // Texts of the captured boxes, in the order they were shown.
    std::vector<QString> BoxTexts() const
    {
        std::vector<QString> out;
        for (auto& b : sink.Boxes())
            out.push_back(b.text);
        return out;
    }

    // The loaded rows, as the configuration view gets them.
    std::vector<PropItem> Rows() const { return controller->Session().Lists()->items; }
    // Finds a row by property id. It throws when the row is absent, so a missing row fails the
    // test instead of reading past the list.
    static PropItem& In(std::vector<PropItem>& rows, int id)
    {
        for (auto& item : rows)
            if (item.id == id)
                return item;
        throw std::runtime_error("no item");
    }
    PropItem Item(int id) const
    {
        auto rows = Rows();
        return In(rows, id);
    }
    // Saves the rows as loaded, after `edit` changed some of them in the grid.
    void Save(const std::function<void(std::vector<PropItem>&)>& edit = {})
    {
        // Edits go to a copy of the rows; the session's list stays as loaded until the save is
        // handled.
        std::vector<PropItem> rows = Rows();
        if (edit)
            edit(rows);
        hub.Broadcast<MSG_SAVE_CONFIG>(rows);
    }

    // Walks the fake's writes from the newest, so a value written twice gives the last one. "<not
    // written>" marks an id that was never written.
    std::string WrittenValue(int id) const
    {
        for (auto it = api.written.rbegin(); it != api.written.rend(); ++it)
            if (it->id == id)
                return it->value;
        return "<not written>";
    }
};

// ---- Connection -----------------------------------------------------------------------

TEST_F(DeviceControllerTest, OpenComConnectsRegistersTrafficAndAnnouncesTheLocalModule)
{
    hub.SetDeviceKind(DEV_KIND_ZIGBEE);
    // Fields are port, baud rate and further serial settings. lastConnect shows parity 2 and
    // character timeout 20 reaching the library unchanged.
    SerialRequest serial { QStringLiteral("/dev/ttyX"), 115200, 8, 2, 2, 800, 20 };
    hub.Broadcast<MSG_OPEN_COM>(serial);

    EXPECT_EQ(api.lastConnect.type, QVWL_LINK_SERIAL);
    EXPECT_EQ(QString::fromStdU16String(api.lastConnect.serial.portName), QStringLiteral("/dev/ttyX"));
    EXPECT_EQ(api.lastConnect.serial.parity, 2);
    EXPECT_EQ(api.lastConnect.serial.charTimeoutMs, 20);
    // A set callback shows the traffic callback was registered on open.
    EXPECT_TRUE(api.callback != nullptr);
    const auto status = mainWnd.EventsOf(MSG_STATUS_TEXT);
    ASSERT_EQ(status.size(), 1u);
    // The status has a leading space, the kind name, the port and the baud rate; arg2 1 marks the
    // link as open.
    EXPECT_EQ(status[0].text, QStringLiteral(" ZigBee, /dev/ttyX opened, com_baudrate:115200bps"));
    EXPECT_EQ(status[0].arg2, 1);
    // Opening announces the local module at once, with handle 1 and a placeholder work type, but
    // reads no settings yet.
    const auto added = deviceWnd.EventsOf(MSG_DEVICE_ADDED);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].info.handle, 1);
    EXPECT_EQ(added[0].info.role, DeviceRole::Local);
    EXPECT_EQ(added[0].info.workType, QStringLiteral("tip_dbclick"));
    EXPECT_FALSE(api.Called("LoadInfo"));
}

struct PortNameCase {
    const char* name;
    const char* port;
    const char* status;
};

class PortNames : public DeviceControllerTest, public ::testing::WithParamInterface<PortNameCase> { };

// Sequences such as %1 and %9 in a port name must show in the status unchanged, so the port is not
// passed through a formatter that fills numbered arguments.
TEST_P(PortNames, StatusShowsThePortAsTyped)
{
    hub.SetDeviceKind(DEV_KIND_LORA);
    SerialRequest serial { QString::fromUtf8(GetParam().port), 9600 };
    hub.Broadcast<MSG_OPEN_COM>(serial);
    ASSERT_FALSE(mainWnd.EventsOf(MSG_STATUS_TEXT).empty());
    EXPECT_EQ(mainWnd.EventsOf(MSG_STATUS_TEXT).back().text.toStdString(), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Cases, PortNames,
    ::testing::Values(PortNameCase { "Plain", "/dev/ttyS1", " LoRa, /dev/ttyS1 opened, com_baudrate:9600bps" },
        PortNameCase { "Percent", "/tmp/radio%1", " LoRa, /tmp/radio%1 opened, com_baudrate:9600bps" },
        PortNameCase { "PercentLast", "/tmp/x%9", " LoRa, /tmp/x%9 opened, com_baudrate:9600bps" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceControllerTest, NetFailureNamesTheAddressAsGiven)
{
    api.results["ConnectDev"] = 0;
    NetConnectParams params { 1, QStringLiteral("gw%2"), 4196, {}, 0, 3000 };
    QString error;
    hub.Broadcast<MSG_CONNECT_NET>(params, error);
    EXPECT_EQ(error, QStringLiteral(" gw%2:4196 tip_comm_fail"));
}

TEST_F(DeviceControllerTest, OpenComFailureBroadcastsAnEmptyClosedStatus)
{
    api.results["ConnectDev"] = 0;
    SerialRequest serial { QStringLiteral("/dev/none") };
    hub.Broadcast<MSG_OPEN_COM>(serial);
    const auto status = connectWnd.EventsOf(MSG_STATUS_TEXT);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_TRUE(status[0].text.isEmpty());
    EXPECT_EQ(status[0].arg2, 0);
    EXPECT_FALSE(api.Called("RegisterRWCb"));
}

TEST_F(DeviceControllerTest, ConnectLocalLoadsTheModuleAndInformsEveryView)
{
    hub.SetDeviceKind(DEV_KIND_ZIGBEE);
    SerialRequest serial { QStringLiteral("/dev/ttyX") };
    hub.Broadcast<MSG_OPEN_COM>(serial);
    int ok = 0;
    QString text;
    hub.Broadcast<MSG_CONNECT_LOCAL>(ok, text);

    EXPECT_EQ(ok, 1);
    EXPECT_EQ(text, QStringLiteral("tip_dev_conn_ok QorMesh"));
    EXPECT_EQ(hub.GetWorkType(), WORK_TYPE_QORMESH);
    EXPECT_EQ(controller->Session().Handle(), 1);
    const auto added = deviceWnd.EventsOf(MSG_DEVICE_ADDED);
    // The second MSG_DEVICE_ADDED follows the placeholder one sent by MSG_OPEN_COM and carries the
    // loaded values.
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[1].info.address, QStringLiteral("0x0001"));
    EXPECT_EQ(added[1].info.networkId, QStringLiteral("0x1a2b"));
    EXPECT_EQ(added[1].info.channel, QStringLiteral("15"));
    EXPECT_EQ(added[1].info.workType, QStringLiteral("QorMesh"));
    ASSERT_EQ(configWnd.EventsOf(MSG_DEVICE_LOADED).size(), 1u);
    // All seven records become rows.
    EXPECT_EQ(configWnd.EventsOf(MSG_DEVICE_LOADED)[0].items.size(), 7u);
    EXPECT_EQ(rangeWnd.EventsOf(MSG_DEVICE_LOADED).size(), 1u);
    ASSERT_EQ(topologyWnd.EventsOf(MSG_DEVICE_LOADED).size(), 1u); // names the network of kept node places
    EXPECT_EQ(topologyWnd.EventsOf(MSG_DEVICE_LOADED)[0].info.networkId, QStringLiteral("0x1a2b"));
    EXPECT_EQ(deviceWnd.EventsOf(MSG_LOCAL_LOADED).size(), 1u);
}

TEST_F(DeviceControllerTest, ConnectLocalFailureReportsTheErrorWithoutLoading)
{
    api.results["LoadInfo"] = 0;
    api.lastError = QVWL_ERR_COMMUNICATION;
    int ok = 1;
    QString text;
    hub.Broadcast<MSG_CONNECT_LOCAL>(ok, text);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(text, QStringLiteral("tip_dev_conn_fail err_communication_error"));
    EXPECT_TRUE(configWnd.EventsOf(MSG_DEVICE_LOADED).empty());
    EXPECT_EQ(controller->Session().Handle(), -1);
}

// One link case: TCP or UDP, the results the fake gives for ConnectDev and LoadInfo, the expected
// call counts, and the error text ("" for success).
struct NetCase {
    const char* name;
    int tcp;
    int connectResult;
    int loadResult;
    int connectCalls;
    int loadCalls;
    const char* error;
};

class ConnectNet : public DeviceControllerTest, public ::testing::WithParamInterface<NetCase> { };

TEST_P(ConnectNet, RetriesAsTheLinkTypeRequires)
{
    const NetCase& c = GetParam();
    api.results["ConnectDev"] = c.connectResult;
    api.results["LoadInfo"] = c.loadResult;
    api.lastError = QVWL_ERR_COMMUNICATION;
    NetConnectParams params { c.tcp, QStringLiteral("127.0.0.1"), 4196, QStringLiteral("127.0.0.1"), 0, 3000 };
    QString error;
    // Send delivers to the device controller alone rather than to every controller.
    hub.Send<MSG_CONNECT_NET>(CTRL_DEVICE, params, error);
    EXPECT_EQ(api.CountOf("ConnectDev"), c.connectCalls);
    EXPECT_EQ(api.CountOf("LoadInfo"), c.loadCalls);
    EXPECT_EQ(error.toStdString(), c.error);
    EXPECT_EQ(api.lastConnect.type, c.tcp ? QVWL_LINK_TCP : QVWL_LINK_UDP);
    EXPECT_STREQ(api.lastConnect.net.remoteIp, "127.0.0.1");
    // A link that connects sets the device kind to ZigBee.
    if (c.connectResult != 0) {
        EXPECT_EQ(hub.GetDeviceKind(), DEV_KIND_ZIGBEE);
    }
    if (*c.error == '\0') {
        EXPECT_EQ(mainWnd.EventsOf(MSG_STATUS_TEXT).back().text, QStringLiteral(" 127.0.0.1:4196 connected"));
    }
}

// A failing UDP connect is tried 3 times, a TCP one once. A UDP link whose module stays silent
// gets 6 LoadInfo tries, while a link that answers needs one of each.
INSTANTIATE_TEST_SUITE_P(Cases, ConnectNet,
    ::testing::Values(NetCase { "UdpConnectFails", 0, 0, 1, 3, 0, " 127.0.0.1:4196 tip_comm_fail" },
        NetCase { "TcpConnectFails", 1, 0, 1, 1, 0, " 127.0.0.1:4196 tip_comm_fail" },
        NetCase { "ModuleSilent", 0, 1, 0, 1, 6, "tip_dev_conn_fail err_communication_error" },
        NetCase { "Connected", 1, 1, 1, 1, 1, "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceControllerTest, CloseComDisconnectsForgetsRemotesAndResetsTheWorkType)
{
    ConnectModule();
    SerialRequest serial { QStringLiteral("/dev/ttyX") };
    hub.Broadcast<MSG_CLOSE_COM>(serial);
    EXPECT_EQ(api.Calls(), (Calls { "DisConnectDev()", "DeleteAllRemoteDev()" }));
    EXPECT_EQ(configWnd.EventsOf(MSG_DISCONNECTED).size(), 1u);
    EXPECT_EQ(mainWnd.EventsOf(MSG_STATUS_TEXT).back().text, QStringLiteral(" /dev/ttyX closed"));
    EXPECT_EQ(mainWnd.EventsOf(MSG_STATUS_TEXT).back().arg2, 0);
    EXPECT_EQ(hub.GetWorkType(), WORK_TYPE_NONE);
    EXPECT_EQ(controller->Session().Handle(), -1);
}

TEST_F(DeviceControllerTest, NetDisconnectAlsoReportsTheGatewayStatus)
{
    ConnectModule();
    hub.Broadcast<MSG_NET_DISCONNECT>();
    EXPECT_TRUE(api.Called("DisConnectDev"));
    EXPECT_EQ(mainWnd.EventsOf(MSG_STATUS_TEXT).back().text, QStringLiteral(" ethernet_dev, disconnected"));
}

TEST_F(DeviceControllerTest, LoadSimulatedShowsTheOfflineSetOfTheKindInTheConfigViewOnly)
{
    api.props[12] = { MakeRecord(0, "DevType", QVWL_KIND_OPTION, "LoRa-A", { { "LoRa-A", 257 } }) };
    hub.SetDeviceKind(DEV_KIND_LORA);
    hub.Broadcast<MSG_LOAD_SIMULATED>();
    const auto loaded = configWnd.EventsOf(MSG_DEVICE_LOADED);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].info.workType, QStringLiteral("LoRa"));
    EXPECT_EQ(loaded[0].info.handle, 0);
    EXPECT_EQ(loaded[0].items.size(), 1u);
    EXPECT_TRUE(rangeWnd.EventsOf(MSG_DEVICE_LOADED).empty());
    EXPECT_EQ(controller->Session().Handle(), 12);
    EXPECT_EQ(hub.GetWorkType(), WORK_TYPE_NONE); // the offline set does not set it
}

TEST_F(DeviceControllerTest, LoadDeviceRetriesOnceThenWarnsAndStillRefreshes)
{
    ConnectModule();
    api.results["LoadInfo"] = 0;
    DeviceInfo info;
    info.handle = 1;
    hub.Broadcast<MSG_LOAD_DEVICE>(info);
    EXPECT_EQ(api.CountOf("LoadInfo"), 2);
    EXPECT_EQ(BoxTexts(), (std::vector<QString> { QStringLiteral("tip_dev_get_prop_fail") }));
    EXPECT_EQ(sink.Boxes()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(configWnd.EventsOf(MSG_DEVICE_LOADED).size(), 1u);
    EXPECT_EQ(rangeWnd.EventsOf(MSG_DEVICE_LOADED).size(), 1u);
}

// A module whose settings were never read holds RadioCore's zeros: a save would
// write them over the real ones. One read before makes the kept values real.
TEST_F(DeviceControllerTest, AModuleNeverLoadedIsMarkedAndNeverSaved)
{
    ConnectModule();
    // The remote module at handle 140 gets the local module's records, but every read of it fails.
    api.props[140] = api.props[1];
    api.results["LoadInfo"] = 0;
    DeviceInfo remote;
    remote.handle = 140;
    remote.role = DeviceRole::Remote;
    hub.Broadcast<MSG_LOAD_DEVICE>(remote);
    const auto loaded = configWnd.EventsOf(MSG_DEVICE_LOADED);
    ASSERT_EQ(loaded.size(), 1u);
    // The notLoaded mark reaches both the config and the range view.
    EXPECT_TRUE(loaded[0].info.notLoaded);
    EXPECT_EQ(rangeWnd.EventsOf(MSG_DEVICE_LOADED).at(0).info.notLoaded, true);

    sink.Clear();
    // Even an edited row is refused: one error box and no write or submit.
    Save([](std::vector<PropItem>& rows) { In(rows, 12).value = QStringLiteral("5"); });
    EXPECT_EQ(BoxTexts(), (std::vector<QString> { QStringLiteral("tip_not_loaded_read_again") }));
    EXPECT_EQ(sink.Boxes()[0].icon, MessageIcon::Error);
    EXPECT_FALSE(api.Called("SetProperty"));
    EXPECT_FALSE(api.Called("SubmitInfo"));

    // Read successfully once, a later failed read keeps real values: editable.
    api.results["LoadInfo"] = 1;
    hub.Broadcast<MSG_LOAD_DEVICE>(remote);
    EXPECT_FALSE(configWnd.EventsOf(MSG_DEVICE_LOADED).back().info.notLoaded);
    api.results["LoadInfo"] = 0;
    hub.Broadcast<MSG_LOAD_DEVICE>(remote);
    EXPECT_FALSE(configWnd.EventsOf(MSG_DEVICE_LOADED).back().info.notLoaded);
    // With real values kept, a plain save submits handle 140.
    Save();
    EXPECT_TRUE(api.Called("SubmitInfo(140)"));

    // Forgotten with the remote modules (its handle may come back for another).
    hub.Broadcast<MSG_CLEAR_REMOTE>();
    hub.Broadcast<MSG_LOAD_DEVICE>(remote);
    EXPECT_TRUE(configWnd.EventsOf(MSG_DEVICE_LOADED).back().info.notLoaded);
    DeviceInfo local;
    local.handle = 1;
    hub.Broadcast<MSG_LOAD_DEVICE>(local);
    EXPECT_FALSE(configWnd.EventsOf(MSG_DEVICE_LOADED).back().info.notLoaded) << "the local module stays loaded";
}

TEST_F(DeviceControllerTest, UnreadablePropertyIndexIsSkippedKeepingListsAligned)
{
    api.results["GetPropertyByIndex:2"] = 0; // the password
    // Index 2 is the third record, Password, so row 3 is missing from the list.
    ConnectModule();
    std::vector<int> ids;
    for (const auto& item : Rows())
        ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<int> { 0, 1, 6, 7, 8, 12 }));
    // The save after the gap must still pair each row with its own record, so PowerLevel writes
    // its own value 3.
    Save();
    EXPECT_EQ(WrittenValue(12), "3"); // raw record 5 still belongs to item 5
}

// ---- Grid rows ------------------------------------------------------------------------

TEST_F(DeviceControllerTest, GridRowsFollowTheRecordKinds)
{
    ConnectModule();
    struct Row {
        int id;
        int kind;
        const char* value;
        double min, max;
        const char* group;
    };
    // Expected kind, shown value, bounds and group per row. The password shows as stars and the
    // decimal record becomes a range row. PanId's hex row has bounds 0 and 2, the others 1 and 10.
    const Row rows[] = {
        { 0, PROP_KIND_OPTION, "QorMesh", 1, 10, "prop_group_basic" },
        { 1, PROP_KIND_TEXT, "V1.05", 1, 10, "prop_group_basic" },
        { 3, PROP_KIND_TEXT, "****", 1, 10, "prop_group_basic" },
        { 7, PROP_KIND_HEX, "0x1a2b", 0, 2, "prop_group_working" },
        { 12, PROP_KIND_RANGE, "3", 1, 10, "prop_group_transmit" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const PropItem item = Item(row.id);
        EXPECT_EQ(item.kind, row.kind);
        EXPECT_EQ(item.value.toStdString(), row.value);
        EXPECT_EQ(item.min, row.min);
        EXPECT_EQ(item.max, row.max);
        EXPECT_EQ(item.group.toStdString(), row.group);
    }
    // Name and description are keys, with _desc appended for the description, because the document
    // is empty.
    EXPECT_EQ(Item(0).name, QStringLiteral("DevType"));
    EXPECT_EQ(Item(0).description, QStringLiteral("DevType_desc"));
    ASSERT_EQ(Item(0).options.size(), 4u);
    // raw keeps the library's own caption of the option.
    EXPECT_EQ(Item(0).options[3].raw, QStringLiteral("QorMesh"));
    EXPECT_TRUE(Item(1).readOnly);
}

// ---- Saving ----------------------------------------------------------------------------

TEST_F(DeviceControllerTest, SaveWritesEditableRowsSkipsUnchangedPasswordAndReloads)
{
    QTemporaryDir dir;
    // WriteLanguage sets up a language with a different DozeBee caption, so the grid shows the
    // translation.
    ASSERT_TRUE(WriteLanguage(dir, { { QStringLiteral("DozeBee"), QStringLiteral("Doze (translated)") } }));
    texts.Load(dir.filePath(QStringLiteral("config.xml")).toStdString());
    ConnectModule();
    // The user picks the translated caption and sets PowerLevel to 5.
    Save([](std::vector<PropItem>& rows) {
        In(rows, 0).value = QStringLiteral("Doze (translated)");
        In(rows, 12).value = QStringLiteral("5");
    });
    EXPECT_EQ(api.CountOf("SetProperty"), 5); // not the read-only version nor the password
    EXPECT_EQ(WrittenValue(0), "DozeBee"); // the caption goes back to RadioCore's text
    EXPECT_EQ(WrittenValue(12), "5");
    EXPECT_EQ(WrittenValue(3), "<not written>");
    // A successful submit shows one information box and then reads the module again.
    EXPECT_TRUE(api.Called("SubmitInfo(1)"));
    EXPECT_EQ(BoxTexts(), (std::vector<QString> { QStringLiteral("tip_prop_save_success") }));
    EXPECT_EQ(sink.Boxes()[0].icon, MessageIcon::Information);
    EXPECT_TRUE(api.Called("LoadInfo(1)")); // reloaded
}

struct PasswordCase {
    const char* name;
    DeviceKind deviceKind;
    const char* typed;
    int protection;
    const char* written; // "<not written>" or the value; nullptr: save refused
};

class SavePassword : public DeviceControllerTest, public ::testing::WithParamInterface<PasswordCase> { };

TEST_P(SavePassword, FollowsThePasswordRules)
{
    const PasswordCase& c = GetParam();
    // For the TRM57X case, the fake's entry 3 gets the same records as entry 1, so the connection
    // finds a password row.
    if (c.deviceKind == DEV_KIND_TRM57X)
        api.props[3] = api.props[1];
    ConnectModule(c.deviceKind);
    // Set after connecting, so the flag affects only the save.
    api.passwordEnabled = c.protection;
    Save([&](std::vector<PropItem>& rows) { In(rows, 3).value = QString::fromUtf8(c.typed); });
    // A refused password shows one error box, whose text ends in CR-LF, and stops before any
    // write.
    if (c.written == nullptr) {
        EXPECT_EQ(BoxTexts(), (std::vector<QString> { QStringLiteral("tip_password_input_error\r\n") }));
        EXPECT_EQ(sink.Boxes()[0].icon, MessageIcon::Error);
        EXPECT_FALSE(api.Called("SetProperty"));
        EXPECT_FALSE(api.Called("SubmitInfo"));
        return;
    }
    EXPECT_EQ(WrittenValue(3), c.written);
    EXPECT_TRUE(api.Called("SubmitInfo"));
}

// Stars alone mean unchanged, and other input is trimmed. Input mixing stars with digits, or blank
// after trimming, is refused. For TRM57X an empty password is skipped without protection and
// written as empty with it.
INSTANTIATE_TEST_SUITE_P(Cases, SavePassword,
    ::testing::Values(PasswordCase { "StarsAreUnchanged", DEV_KIND_ZIGBEE, "****", 0, "<not written>" },
        PasswordCase { "NewValueIsTrimmed", DEV_KIND_ZIGBEE, " 5678 ", 0, "5678" },
        PasswordCase { "MixedStarsRefused", DEV_KIND_ZIGBEE, "12*4", 0, nullptr },
        PasswordCase { "EmptyRefused", DEV_KIND_ZIGBEE, "  ", 0, nullptr },
        PasswordCase { "Trm57xEmptySkippedWithoutProtection", DEV_KIND_TRM57X, "", 0, "<not written>" },
        PasswordCase { "Trm57xEmptyWrittenWithProtection", DEV_KIND_TRM57X, "", 1, "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceControllerTest, SaveNamesThePropertiesThatWereNotWritten)
{
    ConnectModule();
    api.setPropertyResults[12] = 0;
    api.setPropertyResults[7] = 0;
    Save();
    ASSERT_EQ(sink.Boxes().size(), 1u);
    EXPECT_EQ(sink.Boxes()[0].text, QStringLiteral("tip_prop_save_partial\r\nPanId, PowerLevel"));
    EXPECT_EQ(sink.Boxes()[0].icon, MessageIcon::Warning);
}

TEST_F(DeviceControllerTest, SaveFailureShowsTheTipAndTheLibraryError)
{
    ConnectModule();
    api.results["SubmitInfo"] = 0;
    api.lastError = QVWL_ERR_XML_PARSE;
    Save();
    EXPECT_EQ(BoxTexts(), (std::vector<QString> { QStringLiteral("tip_prop_save_fail\r\nerr_xml_parse_fail") }));
    EXPECT_FALSE(api.Called("LoadInfo"));
}

TEST_F(DeviceControllerTest, RowsOfAnotherModuleAreNotSaved)
{
    ConnectModule();
    Save([](std::vector<PropItem>& rows) { rows.erase(rows.begin()); });
    Save([](std::vector<PropItem>& rows) { std::swap(rows[0].id, rows[1].id); });
    EXPECT_FALSE(api.Called("SetProperty"));
    EXPECT_FALSE(api.Called("SubmitInfo"));
    EXPECT_TRUE(sink.Boxes().empty());
}

TEST_F(DeviceControllerTest, LongValuesAreCutOnACharacterBoundary)
{
    ConnectModule();
    Save([](std::vector<PropItem>& rows) {
        // 100 characters of two bytes each make 200 bytes. The value is cut to 63 whole
        // characters, 126 bytes, so no character is split.
        In(rows, 12).value = QString(100, QChar(0x00E9)); // 200 bytes of two-byte characters
    });
    const std::string written = WrittenValue(12);
    EXPECT_EQ(written.size(), 126u);
    EXPECT_EQ(QString::fromStdString(written), QString(63, QChar(0x00E9)));
}

TEST_F(DeviceControllerTest, SetNetworkWritesNetworkIdAndTheMatchingChannelOption)
{
    ConnectModule();
    QString network = QStringLiteral("0x2222");
    QString channel = QStringLiteral("11");
    hub.Broadcast<MSG_SET_NETWORK>(network, channel);
    EXPECT_EQ(api.CountOf("SetProperty"), 2);
    EXPECT_EQ(WrittenValue(7), "0x2222");
    EXPECT_EQ(WrittenValue(6), "Channel-11(2405MHz)");
    EXPECT_EQ(sink.Boxes().at(0).icon, MessageIcon::Warning);
    api.ClearCalls();
    channel = QStringLiteral("20"); // no such option: the channel is left alone
    hub.Broadcast<MSG_SET_NETWORK>(network, channel);
    EXPECT_EQ(api.CountOf("SetProperty"), 1);
}

// ---- Login -----------------------------------------------------------------------------

// Raises one event the way its window does.
using Raiser = std::function<void(DeviceControllerTest&)>;

// For events that carry no arguments.
template <int Id> Raiser Raise()
{
    return [](DeviceControllerTest& test) { test.hub.Broadcast<Id>(); };
}

// With a copy of `request` and, when the event has one, a fresh out value.
template <int Id, class Request> Raiser RaiseWith(Request request)
{
    // mutable lets the captured copy be passed where the event wants a modifiable request.
    return [request](DeviceControllerTest& test) mutable {
        // kCarriesArg2 tells whether the event has a second, output argument. Its type loses const
        // so a local can hold it.
        if constexpr (kCarriesArg2<Id>) {
            std::remove_cv_t<EventArg2<Id>> out {};
            test.hub.Broadcast<Id>(request, out);
        } else {
            test.hub.Broadcast<Id>(request);
        }
    };
}

// Saves the rows exactly as loaded.
const Raiser kSave = [](DeviceControllerTest& test) { test.hub.Broadcast<MSG_SAVE_CONFIG>(test.Rows()); };

// guardedCall is the library call behind the login check; asks says whether the operation requests
// a login.
struct LoginCase {
    const char* name;
    Raiser raise;
    const char* guardedCall;
    bool asks;
};

class LoginRequired : public DeviceControllerTest, public ::testing::WithParamInterface<LoginCase> { };

TEST_P(LoginRequired, AsksForLoginAndStopsSilentlyWhenCancelled)
{
    const LoginCase& c = GetParam();
    ConnectModule();
    // Protection is on and nobody is logged in. loginAnswer is still 0, so the first login request
    // is cancelled.
    api.passwordEnabled = 1;
    api.logined = 0;
    c.raise(*this);
    // A cancelled login stops the operation without a box; operations that need no login call the
    // library at once.
    EXPECT_EQ(configWnd.EventsOf(MSG_LOGIN_REQUIRED).size(), c.asks ? 1u : 0u);
    EXPECT_EQ(api.Called(c.guardedCall), !c.asks);
    if (c.asks) {
        EXPECT_TRUE(sink.Boxes().empty());
    }
    // Logged in through the dialog: the operation goes ahead.
    loginAnswer = 1;
    c.raise(*this);
    EXPECT_TRUE(api.Called(c.guardedCall));
}

// A route to 1234 through hops 1 and 2, valid input for the SetRoute case.
RouteTableRequest RouteSet()
{
    RouteTableRequest r;
    r.destination = QStringLiteral("1234");
    r.hops = QStringLiteral("1,2");
    return r;
}

// A blacklist read (last field 0), group changes and backups need no login. Writes, reset,
// restore, upgrade and the whitelist read all ask for one.
INSTANTIATE_TEST_SUITE_P(Cases, LoginRequired,
    ::testing::Values(LoginCase { "Save", kSave, "SubmitInfo", true },
        LoginCase { "Reset", Raise<MSG_RESET_DEVICE>(), "ResetDev", true },
        LoginCase { "Restore", Raise<MSG_RESTORE_DEFAULT>(), "ResetToDefault", true },
        LoginCase {
            "Upgrade", RaiseWith<MSG_UPGRADE>(FileRequest { nullptr, QStringLiteral("fw.bin") }), "UpgradeDev", true },
        LoginCase { "RestoreBackup", RaiseWith<MSG_RESTORE_BACKUP>(FileRequest { nullptr, QStringLiteral("b.bin") }),
            "RestoreDev", true },
        LoginCase { "SetRoute", RaiseWith<MSG_SET_ROUTE>(RouteSet()), "SetRouteTable", true },
        LoginCase {
            "BlacklistAdd", RaiseWith<MSG_ALTER_BLACKLIST>(BlacklistRequest { 0, 0, 1 }), "AlterBlacklist", true },
        LoginCase { "WhitelistGet", RaiseWith<MSG_ALTER_WHITELIST>(WhitelistRequest {}), "AlterWhitelist", true },
        LoginCase {
            "WhitelistSwitch", RaiseWith<MSG_WHITELIST_ENABLE>(WhitelistRequest {}), "SetWhitelistEnable", true },
        LoginCase { "KeyWrite", RaiseWith<MSG_SECRET_KEY>(SecretKeyRequest { true }), "SetDeviceSecretKey", true },
        LoginCase { "AdHocWrite", RaiseWith<MSG_ADHOC_NETWORK>(AdHocRequest { true }), "SetAdHocNetwork", true },
        LoginCase {
            "SendHeadWrite", RaiseWith<MSG_SEND_WITH_DEST>(FlagRequest { true, 1 }), "SetSendWithDestAddr", true },
        LoginCase { "BlacklistGetNeverAsks", RaiseWith<MSG_ALTER_BLACKLIST>(BlacklistRequest { 0, 0, 0 }),
            "AlterBlacklist", false },
        LoginCase { "GroupsNeverAsk", RaiseWith<MSG_ALTER_GROUP>(GroupRequest { 1, 5 }), "AlterDeviceGroup", false },
        LoginCase { "BackupNeverAsks", RaiseWith<MSG_BACKUP>(FileRequest { nullptr, QStringLiteral("b") }), "BackupDev",
            false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceControllerTest, CancelledLoginSetsOkToZeroExceptForThePasswordSetting)
{
    ConnectModule();
    api.passwordEnabled = 1;
    api.logined = 0;
    FlagRequest request { true, 1 };
    int ok = -1;
    hub.Broadcast<MSG_RECV_WITH_SRC>(request, ok);
    EXPECT_EQ(ok, 0);
    ok = -1;
    hub.Broadcast<MSG_PASSWORD_ENABLE>(request, ok);
    EXPECT_EQ(ok, -1);
}

TEST_F(DeviceControllerTest, LoginPassesThePasswordText)
{
    ConnectModule();
    QString password = QStringLiteral("secret");
    int ok = 0;
    hub.Broadcast<MSG_LOGIN>(password, ok);
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(api.Called("Login(secret)"));
}

// ---- Flag settings -----------------------------------------------------------------------

template <int Id> void SendFlag(CMessageHub& hub, FlagRequest& request, int& ok)
{
    hub.Broadcast<Id>(request, ok);
}

// send picks the event and write chooses set or get. call is the fake's logged call, and the two
// texts are the boxes for success and failure.
struct FlagCase {
    const char* name;
    void (*send)(CMessageHub&, FlagRequest&, int&);
    bool write;
    const char* call;
    const char* okText;
    const char* failText;
};

class FlagSettings : public DeviceControllerTest, public ::testing::WithParamInterface<FlagCase> { };

TEST_P(FlagSettings, ReadOrWriteAndReport)
{
    const FlagCase& c = GetParam();
    ConnectModule();
    api.flagValue = 1;
    // A read starts at 5, so the test sees it replaced by the fake's flag 1; a write sends 0.
    FlagRequest request { c.write, c.write ? 0 : 5 };
    int ok = -1;
    c.send(hub, request, ok);
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(api.Called(c.call));
    if (!c.write) {
        EXPECT_EQ(request.value, 1);
    }
    // Success shows exactly one information box.
    EXPECT_EQ(BoxTexts(), (std::vector<QString> { QString::fromLatin1(c.okText) }));
    EXPECT_EQ(sink.Boxes()[0].icon, MessageIcon::Information);

    sink.Clear();
    std::string name = c.call;
    // The results key is the call name without its arguments, e.g. GetSendWithDestAddr.
    api.results[name.substr(0, name.find('('))] = 0;
    api.lastError = QVWL_ERR_NOT_SUPPORTED;
    c.send(hub, request, ok);
    // Failure sets ok 0 and shows the tip, CR-LF and the library error key.
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(BoxTexts(),
        (std::vector<QString> { QString::fromLatin1(c.failText) + QStringLiteral("\r\nerr_operate_not_support") }));
    EXPECT_EQ(sink.Boxes()[0].icon, MessageIcon::Error);
}

INSTANTIATE_TEST_SUITE_P(Cases, FlagSettings,
    ::testing::Values(FlagCase { "SendHeadRead", SendFlag<MSG_SEND_WITH_DEST>, false, "GetSendWithDestAddr()",
                          "tip_send_head_get_ok", "tip_send_head_get_fail" },
        FlagCase { "SendHeadWrite", SendFlag<MSG_SEND_WITH_DEST>, true, "SetSendWithDestAddr(0)",
            "tip_send_head_set_ok", "tip_send_head_set_fail" },
        FlagCase { "RecvHeadRead", SendFlag<MSG_RECV_WITH_SRC>, false, "GetRecvWithSrcAddr()", "tip_recv_head_get_ok",
            "tip_recv_head_get_fail" },
        FlagCase { "RecvHeadWrite", SendFlag<MSG_RECV_WITH_SRC>, true, "SetRecvWithSrcAddr(0)", "tip_recv_head_set_ok",
            "tip_recv_head_set_fail" },
        FlagCase { "PasswordWrite", SendFlag<MSG_PASSWORD_ENABLE>, true, "SetPasswordEnable(0)",
            "tip_password_enable_set_ok", "tip_password_enable_set_fail" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceControllerTest, PasswordProtectionReadUsesTheCachedFlag)
{
    ConnectModule();
    api.passwordEnabled = 1;
    api.logined = 1;
    FlagRequest request { false, 0 };
    int ok = 0;
    hub.Broadcast<MSG_PASSWORD_ENABLE>(request, ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(request.value, 1);
    EXPECT_EQ(BoxTexts(), (std::vector<QString> { QStringLiteral("tip_password_enable_get_ok") }));
}

// ---- Simple pass-through operations ------------------------------------------------------

struct PassCase {
    // raise sends the event and call is the last library call expected. reportsOk says whether the
    // event has an ok output to check.
    const char* name;
    std::function<void(CMessageHub&, int& ok)> raise;
    const char* call;
    bool reportsOk;
};

// Three bytes shared by the write, loopback and send tests; the requests below point to them.
const uint8_t kBytes[3] = { 1, 2, 3 };
WriteRequest g_write { kBytes, 3 };
// 500 is the loopback timeout, seen in LoopbackTest(3,500).
LoopbackRequest g_loopback { kBytes, 3, 500 };
// 700 is the RSSI timeout, seen in GetDeviceRssi(700).
RssiRequest g_rssi { 0, 0, 700 };

class PassThrough : public DeviceControllerTest, public ::testing::WithParamInterface<PassCase> { };

TEST_P(PassThrough, CallsTheLibraryAndReturnsItsResult)
{
    const PassCase& c = GetParam();
    ConnectModule();
    int ok = -1;
    c.raise(hub, ok);
    // Each pass-through event logs its library call last, with the local handle where the call
    // takes one, and shows no box.
    EXPECT_EQ(api.Calls().back(), c.call);
    if (c.reportsOk) {
        EXPECT_EQ(ok, 1);
    }
    EXPECT_TRUE(sink.Boxes().empty());
}

// 0x12345 is cut to its low 16 bits, 0x2345 or 9029, in TmpSetDestAddr(1,9029).
INSTANTIATE_TEST_SUITE_P(Cases, PassThrough,
    ::testing::Values(
        PassCase { "WriteData", [](CMessageHub& hub, int& ok) { hub.Broadcast<MSG_WRITE_DATA>(g_write, ok); },
            "Write(3,1500)", true },
        PassCase { "TmpSetDest", [](CMessageHub& hub, int& ok) { hub.Broadcast<MSG_TMP_SET_DEST>(0x12345, ok); },
            "TmpSetDestAddr(1,9029)", true },
        PassCase { "TmpRestoreDest", [](CMessageHub& hub, int&) { hub.Broadcast<MSG_TMP_RESTORE_DEST>(); },
            "TmpRestoreDestAddr(1)", false },
        PassCase { "Loopback", [](CMessageHub& hub, int& ok) { hub.Broadcast<MSG_LOOPBACK_TEST>(g_loopback, ok); },
            "LoopbackTest(3,500)", true },
        PassCase { "Rssi", [](CMessageHub& hub, int& ok) { hub.Broadcast<MSG_GET_RSSI>(g_rssi, ok); },
            "GetDeviceRssi(700)", true },
        PassCase { "TopologyStop", [](CMessageHub& hub, int&) { hub.Broadcast<MSG_TOPOLOGY_STOP>(); },
            "StopGetTopology()", false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceControllerTest, WriteDataNeedsAnOpenLinkAndRssiFillsTheRequest)
{
    ConnectModule();
    api.results["IsConnected"] = 0;
    int ok = -1;
    hub.Broadcast<MSG_WRITE_DATA>(g_write, ok);
    EXPECT_EQ(ok, 0);
    EXPECT_FALSE(api.Called("Write("));
    RssiRequest rssi { 0, 0, 100 };
    hub.Broadcast<MSG_GET_RSSI>(rssi, ok);
    EXPECT_EQ(rssi.first, -40);
    EXPECT_EQ(rssi.second, -55);
}

// ---- Remote modules ---------------------------------------------------------------------

TEST_F(DeviceControllerTest, AddRemoteReadsHexAddressWithOrWithoutPrefix)
{
    ConnectModule();
    // Both spellings are hex: 0x1F2e and 1f2E both read as 7982, while channel 15 and extra 3 pass
    // through.
    for (const char* address : { "0x1F2e", "1f2E" }) {
        DeviceInfo info;
        info.address = QString::fromLatin1(address);
        info.channel = QStringLiteral("15");
        info.extra = QStringLiteral("3");
        hub.Broadcast<MSG_ADD_REMOTE>(info);
        EXPECT_EQ(api.Calls().back(), "ManualAddRemoteDev(1,7982,15,3)");
        // The handle the fake assigns is written back into the request. The module is announced as
        // remote with an unknown work type.
        EXPECT_EQ(info.handle, 100);
        EXPECT_EQ(deviceWnd.EventsOf(MSG_DEVICE_ADDED).back().info.role, DeviceRole::Remote);
        EXPECT_EQ(deviceWnd.EventsOf(MSG_DEVICE_ADDED).back().info.workType, QStringLiteral("unknown"));
    }
    // A failing add shows the tip and error key, with the request's owner as the box owner.
    api.results["ManualAddRemoteDev"] = 0;
    api.lastError = QVWL_ERR_DEV_ALREADY_EXIST;
    DeviceInfo info;
    info.owner = &owner;
    hub.Broadcast<MSG_ADD_REMOTE>(info);
    EXPECT_EQ(
        BoxTexts(), (std::vector<QString> { QStringLiteral("tip_manual_add_dev_fail\r\nerr_dev_already_exist") }));
    EXPECT_EQ(sink.Boxes()[0].owner, &owner);
}

TEST_F(DeviceControllerTest, SearchRemoteTellsTheChannelAndAddsEveryModuleFound)
{
    ConnectModule();
    // Only the low byte of 0x10F and 0x103 reaches the library, 15 and 3, while the owner is told
    // the full 0x10F.
    SearchRemoteRequest request { 0x10F, 0x103, 2000, &owner };
    int count = -1;
    hub.Broadcast<MSG_SEARCH_REMOTE>(request, count);
    EXPECT_EQ(owner.EventsOf(MSG_SEARCH_CHANNEL).at(0).channel, 0x10F);
    EXPECT_TRUE(api.Called("SearchRemoteDev(1,15,3,2000)"));
    // Each module found is announced; the second gets handle 101.
    EXPECT_EQ(count, 2);
    const auto added = deviceWnd.EventsOf(MSG_DEVICE_ADDED);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[1].info.handle, 101);
    EXPECT_EQ(added[1].info.role, DeviceRole::Remote);
    // A negative result is reported as a count of 0.
    api.results["SearchRemoteDev"] = -1;
    hub.Broadcast<MSG_SEARCH_REMOTE>(request, count);
    EXPECT_EQ(count, 0);
}

TEST_F(DeviceControllerTest, DeletingTheShownRemoteModuleClearsTheView)
{
    ConnectModule();
    hub.Broadcast<MSG_DELETE_REMOTE>(105);
    EXPECT_TRUE(configWnd.EventsOf(MSG_DEVICE_CLEARED).empty());
    api.props[105] = api.props[1];
    DeviceInfo info;
    info.handle = 105;
    hub.Broadcast<MSG_LOAD_DEVICE>(info);
    hub.Broadcast<MSG_DELETE_REMOTE>(105);
    EXPECT_EQ(configWnd.EventsOf(MSG_DEVICE_CLEARED).size(), 1u);
    hub.Broadcast<MSG_CLEAR_REMOTE>();
    EXPECT_EQ(configWnd.EventsOf(MSG_DEVICE_CLEARED).size(), 2u);
}

struct NearCase {
    int channel;
    int mask;
};

class NearNetwork : public DeviceControllerTest, public ::testing::WithParamInterface<NearCase> { };

// The channel becomes a one-bit mask, bit channel minus 11. 11 gives 0x0001, 26 gives 0x8000, and
// 5, outside that range, gives 0.
TEST_P(NearNetwork, MapsTheChannelToItsMaskAndDeliversEachNetwork)
{
    ConnectModule();
    api.networks = { { 0x1234, 0xABCD, 15, -60, 1 } };
    NearNetRequest request { GetParam().channel, 300, &owner };
    int ok = -1;
    hub.Broadcast<MSG_SEARCH_NEAR_NET>(request, ok);
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(api.Called("SearchNearNetwork(1," + std::to_string(GetParam().mask) + ",300)"));
    const auto found = owner.EventsOf(MSG_NEAR_NET_FOUND);
    ASSERT_EQ(found.size(), 1u);
    // Found networks are formatted for display: ids as 0x and four hex digits, the channel in
    // decimal, and the RSSI with dBm.
    EXPECT_EQ(found[0].network.networkId, QStringLiteral("0x1234"));
    EXPECT_EQ(found[0].network.channel, QStringLiteral("15"));
    EXPECT_EQ(found[0].network.secondId, QStringLiteral("0xABCD"));
    EXPECT_EQ(found[0].network.rssi, QStringLiteral("-60 dBm"));
    EXPECT_EQ(found[0].network.allowJoin, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, NearNetwork, ::testing::Values(NearCase { 11, 0x0001 }, NearCase { 26, 0x8000 }, NearCase { 5, 0 }));

TEST_F(DeviceControllerTest, NearNetworkSearchFailureIsShownToTheOwner)
{
    ConnectModule();
    api.results["SearchNearNetwork"] = -1;
    api.lastError = QVWL_ERR_COMMUNICATION;
    NearNetRequest request { 12, 300, &owner };
    int ok = -1;
    hub.Broadcast<MSG_SEARCH_NEAR_NET>(request, ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(
        BoxTexts(), (std::vector<QString> { QStringLiteral("tip_search_network_fail\r\nerr_communication_error") }));
    EXPECT_EQ(sink.Boxes()[0].owner, &owner);
}

// ---- Keys, ad-hoc network, data -----------------------------------------------------------

TEST_F(DeviceControllerTest, SecretKeyReadCopiesBackAndResponseFailureAdvisesLeavingTheNetwork)
{
    // A read copies the key from the library into the request and shows the get tip.
    ConnectModule();
    api.key.key[0] = 0x5A;
    SecretKeyRequest read { false, 2, {}, &owner };
    int ok = 0;
    hub.Broadcast<MSG_SECRET_KEY>(read, ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(read.key[0], 0x5A);
    EXPECT_TRUE(api.Called("GetDeviceSecretKey(2)"));
    EXPECT_EQ(BoxTexts().back(), QStringLiteral("tip_getting_ok"));

    // On a write, a response failure advises leaving the network instead of naming the error;
    // other errors show their key.
    struct {
        int error;
        const char* reason;
    } failures[] = { { QVWL_ERR_RESPONSE_FAILED, "tip_leave_net_then_set_key" },
        { QVWL_ERR_COMMUNICATION, "err_communication_error" } };
    for (auto f : failures) {
        api.results["SetDeviceSecretKey"] = 0;
        api.lastError = f.error;
        SecretKeyRequest write { true, 1, {}, &owner };
        hub.Broadcast<MSG_SECRET_KEY>(write, ok);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(BoxTexts().back(), QStringLiteral("tip_setting_fail\r\n") + QString::fromLatin1(f.reason));
        EXPECT_EQ(sink.Boxes().back().icon, MessageIcon::Error);
    }
}

TEST_F(DeviceControllerTest, AdHocNetworkMapsMasterToOption)
{
    ConnectModule();
    AdHocRequest write { true, 1, true };
    hub.Broadcast<MSG_ADHOC_NETWORK>(write);
    EXPECT_TRUE(api.Called("SetAdHocNetwork(1,0)"));
    EXPECT_TRUE(write.ok);
    EXPECT_EQ(write.resultText, QStringLiteral("tip_self_net_ok"));
    AdHocRequest read { false };
    hub.Broadcast<MSG_ADHOC_NETWORK>(read);
    EXPECT_EQ(read.enabled, 2);
    EXPECT_TRUE(read.master);
    EXPECT_EQ(read.resultText, QStringLiteral("tip_self_net_get_ok"));
    api.results["SetAdHocNetwork"] = 0;
    api.lastError = QVWL_ERR_RESPONSE_FAILED;
    hub.Broadcast<MSG_ADHOC_NETWORK>(write);
    EXPECT_FALSE(write.ok);
    EXPECT_EQ(write.resultText, QStringLiteral("tip_self_net_fail err_dev_response_failed"));
}

TEST_F(DeviceControllerTest, SendTestUsesUnicastOrBroadcast)
{
    ConnectModule();
    SendTestRequest unicast { &owner, true, QStringLiteral("0x00A1"), kBytes, 3 };
    hub.Broadcast<MSG_SEND_TEST>(unicast);
    EXPECT_EQ(api.Calls().back(), "SendUnicast(1,161,3)");
    SendTestRequest broadcast { &owner, false, {}, kBytes, 2 };
    api.results["SendBroadcast"] = 0;
    api.lastError = QVWL_ERR_DATA_LENGTH_OVERFLOW;
    hub.Broadcast<MSG_SEND_TEST>(broadcast);
    EXPECT_EQ(api.Calls().back(), "SendBroadcast(1,2)");
    EXPECT_EQ(BoxTexts(),
        (std::vector<QString> { QStringLiteral("tip_router_send_data_ok"),
            QStringLiteral("tip_router_send_data_fail\r\nerr_data_length_overflow") }));
}

// ---- Routes and topology -------------------------------------------------------------------

TEST_F(DeviceControllerTest, DetectRouteJoinsTheHopsAndDeliversToTheOwner)
{
    ConnectModule();
    // The destination text is hex, so 2002 becomes 8194. The hops are joined with arrows, each as
    // 0x and four upper-case digits.
    api.route.count = 3;
    api.route.hops[0] = 0x0001;
    api.route.hops[1] = 0x00AB;
    api.route.hops[2] = 0x2002;
    RouteRequest request { &owner, QStringLiteral("2002"), true };
    hub.Broadcast<MSG_DETECT_ROUTE>(request);
    EXPECT_TRUE(api.Called("DetectRouteTableLocal(1,8194)"));
    ASSERT_EQ(owner.EventsOf(MSG_ROUTE_DETECTED).size(), 1u);
    EXPECT_EQ(owner.EventsOf(MSG_ROUTE_DETECTED)[0].text, QStringLiteral("0x0001 -> 0x00AB -> 0x2002"));
}

struct HopCase {
    const char* text;
    std::vector<uint16_t> hops; // empty: rejected
};

class SetRoute : public DeviceControllerTest, public ::testing::WithParamInterface<HopCase> { };

TEST_P(SetRoute, ParsesTheHopList)
{
    ConnectModule();
    RouteTableRequest request { &owner, QStringLiteral("1234"), QString::fromUtf8(GetParam().text) };
    hub.Broadcast<MSG_SET_ROUTE>(request);
    const auto& expected = GetParam().hops;
    if (expected.empty()) {
        EXPECT_FALSE(api.Called("SetRouteTable"));
        EXPECT_EQ(BoxTexts(), (std::vector<QString> { QStringLiteral("tip_router_input_err") }));
        return;
    }
    // 1234 read as hex is 4660.
    EXPECT_TRUE(api.Called("SetRouteTable(1,4660)"));
    std::vector<uint16_t> hops(api.lastRouteSet.hops, api.lastRouteSet.hops + api.lastRouteSet.count);
    EXPECT_EQ(hops, expected);
    EXPECT_EQ(BoxTexts(), (std::vector<QString> { QStringLiteral("tip_router_set_ok") }));
}

// Hops are hex and may be split by ASCII or full-width commas with spaces around them. A value
// over four hex digits, a non-hex digit, an empty list, an empty item or 21 hops is refused with
// one box.
INSTANTIATE_TEST_SUITE_P(Lists, SetRoute,
    ::testing::Values(HopCase { "12，34,ABCD", { 0x12, 0x34, 0xABCD } }, HopCase { " 1 ", { 1 } },
        HopCase { "12345", {} }, HopCase { "12,G1", {} }, HopCase { "", {} }, HopCase { "1,,2", {} },
        HopCase { "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21", {} }));

TEST_F(DeviceControllerTest, TopologyResultsMarkTheCoordinatorNeighbour)
{
    ConnectModule();
    TopologyNode node {};
    node.address = 0x0005;
    node.nodeInfo = 1;
    node.neighbourCount = 2;
    node.neighbours[0] = { 0x0000, 200 };
    node.neighbours[1] = { 0x0007, 90 };
    api.topology = { node, node };
    hub.Broadcast<MSG_TOPOLOGY_BROADCAST>(4000);
    EXPECT_TRUE(api.Called("SearchTopologyByBroadcast(255,4000)"));
    const auto broadcast = topologyWnd.EventsOf(MSG_TOPOLOGY_RESULT);
    ASSERT_EQ(broadcast.size(), 1u);
    ASSERT_EQ(broadcast[0].nodes.size(), 2u);
    const auto& n = broadcast[0].nodes[0];
    EXPECT_EQ(n.addr, 5);
    EXPECT_EQ(n.type, 1);
    ASSERT_EQ(n.neighbours.size(), 2u);
    EXPECT_EQ(n.neighbours[0].type, 2);
    EXPECT_EQ(n.neighbours[0].lqi, 200);
    EXPECT_EQ(n.neighbours[1].type, 1);

    hub.Broadcast<MSG_TOPOLOGY_BY_ADDR>(5, 1000);
    EXPECT_EQ(topologyWnd.EventsOf(MSG_TOPOLOGY_RESULT).back().nodes.size(), 1u);
    // An empty answer and a failed search both deliver an empty result; only the failure shows a
    // box.
    api.topology.clear(); // not found
    hub.Broadcast<MSG_TOPOLOGY_BY_ADDR>(6, 1000);
    EXPECT_TRUE(topologyWnd.EventsOf(MSG_TOPOLOGY_RESULT).back().nodes.empty());
    api.results["SearchTopologyByAddr"] = 0;
    api.lastError = QVWL_ERR_COMMUNICATION;
    hub.Broadcast<MSG_TOPOLOGY_BY_ADDR>(6, 1000);
    EXPECT_TRUE(topologyWnd.EventsOf(MSG_TOPOLOGY_RESULT).back().nodes.empty());
    EXPECT_EQ(
        BoxTexts(), (std::vector<QString> { QStringLiteral("tip_topology_search_fail\r\nerr_communication_error") }));
}

// ---- Lists ---------------------------------------------------------------------------------

TEST_F(DeviceControllerTest, GroupsBlacklistAndWhitelistFillTheirResultLists)
{
    // Each read fills its request's result list from the fake; the blacklist call logs 0x1111 and
    // 0x0800 as 4369 and 2048.
    ConnectModule();
    api.groups = { 3, 9 };
    GroupRequest group { 0, 0, &owner };
    int ok = 0;
    hub.Broadcast<MSG_ALTER_GROUP>(group, ok);
    EXPECT_EQ(group.result, (std::vector<uint16_t> { 3, 9 }));
    BlacklistRequest black { 0, 0, 0, 0x1111, 0x0800 };
    hub.Broadcast<MSG_ALTER_BLACKLIST>(black, ok);
    EXPECT_TRUE(api.Called("AlterBlacklist(0,4369,2048)"));
    ASSERT_EQ(black.result.size(), 1u);
    EXPECT_EQ(black.result[0].first, 0x1234);
    WhitelistRequest white { 0, 0, 0 };
    hub.Broadcast<MSG_ALTER_WHITELIST>(white, ok);
    ASSERT_EQ(white.result.size(), 1u);
    // A whitelist entry is an 8-byte address; this checks its last byte.
    EXPECT_EQ(white.result[0][7], 8);
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(sink.Boxes().empty());
}

TEST_F(DeviceControllerTest, ListFailuresNameTheOperationAndWhitelistChangesTheMac)
{
    ConnectModule();
    api.results["AlterDeviceGroup"] = 0;
    api.results["AlterWhitelist"] = 0;
    int ok = 1;
    GroupRequest group { 1, 5, &owner };
    hub.Broadcast<MSG_ALTER_GROUP>(group, ok);
    EXPECT_EQ(ok, 0);
    WhitelistRequest white { 0, 0, 3, { 0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB, 0xCC, 0xDD }, {}, &owner };
    hub.Broadcast<MSG_ALTER_WHITELIST>(white, ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(BoxTexts(),
        (std::vector<QString> {
            QStringLiteral("tip_alter_group"), QStringLiteral("MAC = 01:02:03:04:AA:BB:CC:DD\ntip_alter_whitelist") }));
    EXPECT_EQ(sink.Boxes()[1].icon, MessageIcon::Warning);
}

TEST_F(DeviceControllerTest, ListSwitchesReadAndWrite)
{
    ConnectModule();
    api.flagValue = 1;
    BlacklistRequest read { 1, 0 };
    int ok = 0;
    hub.Broadcast<MSG_BLACKLIST_ENABLE>(read, ok);
    EXPECT_EQ(read.enableValue, 1);
    WhitelistRequest write { 0, 1 };
    hub.Broadcast<MSG_WHITELIST_ENABLE>(write, ok);
    EXPECT_TRUE(api.Called("SetWhitelistEnable(1)"));
    api.results["GetBlacklistEnable"] = 0;
    api.lastError = QVWL_ERR_NOT_SUPPORTED;
    hub.Broadcast<MSG_BLACKLIST_ENABLE>(read, ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(BoxTexts(),
        (std::vector<QString> { QStringLiteral("tip_getting_ok"), QStringLiteral("tip_setting_ok"),
            QStringLiteral("tip_getting_fail err_operate_not_support") }));
}

// ---- Files -----------------------------------------------------------------------------------

template <int Id> void SendFile(CMessageHub& hub, const FileRequest& request)
{
    hub.Broadcast<Id>(request);
}

struct FileCase {
    const char* name;
    void (*send)(CMessageHub&, const FileRequest&);
    int doneEvent;
    const char* call;
    const char* okText;
    const char* failText;
};

class FileTransfers : public DeviceControllerTest, public ::testing::WithParamInterface<FileCase> { };

TEST_P(FileTransfers, ReportToTheOwner)
{
    const FileCase& c = GetParam();
    ConnectModule();
    // The path holds é, so the logged call shows it passed on as the UTF-8 bytes C3 A9.
    FileRequest request { &owner, QStringLiteral("/tmp/f\u00e9.bin") };
    c.send(hub, request);
    EXPECT_EQ(api.Calls().back(), std::string(c.call) + "(/tmp/f\xC3\xA9.bin)");
    // The same call then fails. The owner gets one done event per attempt, arg2 1 then 0, and the
    // second has the error key after a space.
    api.results[c.call] = 0;
    api.lastError = QVWL_ERR_OPEN_FILE;
    c.send(hub, request);
    const auto done = owner.EventsOf(c.doneEvent);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].text.toStdString(), c.okText);
    EXPECT_EQ(done[0].arg2, 1);
    EXPECT_EQ(done[1].text.toStdString(), std::string(c.failText) + " err_open_file");
    EXPECT_EQ(done[1].arg2, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileTransfers,
    ::testing::Values(FileCase { "Upgrade", SendFile<MSG_UPGRADE>, MSG_UPGRADE_DONE, "UpgradeDev", "tip_ugrade_ok",
                          "tip_ugrade_fail" },
        FileCase { "Backup", SendFile<MSG_BACKUP>, MSG_BACKUP_DONE, "BackupDev", "tip_backup_ok", "tip_backup_fail" },
        FileCase { "Restore", SendFile<MSG_RESTORE_BACKUP>, MSG_RESTORE_BACKUP_DONE, "RestoreDev",
            "tip_restore_backup_ok", "tip_restore_backup_fail" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceControllerTest, RestoreWithCancelledLoginReportsAnEmptyFailure)
{
    ConnectModule();
    api.passwordEnabled = 1;
    api.logined = 0;
    FileRequest request { &owner, QStringLiteral("b.bin") };
    hub.Broadcast<MSG_RESTORE_BACKUP>(request);
    const auto done = owner.EventsOf(MSG_RESTORE_BACKUP_DONE);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].text.isEmpty());
    EXPECT_EQ(done[0].arg2, 0);
}

TEST_F(DeviceControllerTest, GatewayEventsAreLeftToTheGatewayController)
{
    NetSearchRequest search;
    QString error;
    const EventRef<MSG_NET_SEARCH> searchRefs { search, error };
    EXPECT_FALSE(controller->OnEvent(HubEvent::Make<MSG_NET_SEARCH>(searchRefs)));
    NoArg none1, none2;
    const EventRef<MSG_TOPOLOGY_STOP> stopRefs { none1, none2 };
    EXPECT_TRUE(controller->OnEvent(HubEvent::Make<MSG_TOPOLOGY_STOP>(stopRefs)));
}

// ---- Threads -----------------------------------------------------------------------------------

TEST_F(DeviceControllerTest, WorkerRaisedOperationsShowBoxesAndDeliverOnTheUiThread)
{
    ConnectModule();
    api.networks = { { 1, 2, 3, -4, 0 } };
    std::atomic<bool> done { false };
    // The worker raises a search and a reset while the UI thread waits in WaitUntil, which serves
    // deliveries meanwhile.
    std::thread worker([&] {
        NearNetRequest request { 11, 10, &owner };
        int ok = 0;
        hub.Broadcast<MSG_SEARCH_NEAR_NET>(request, ok);
        hub.Broadcast<MSG_RESET_DEVICE>();
        done = true;
    });
    ASSERT_TRUE(hub.Dispatcher().WaitUntil([&] { return done.load(); }, 10000));
    worker.join();
    // Every delivery and the single box, the reset success, ran on this thread; the search itself
    // shows no box.
    for (const auto& e : owner.Events())
        EXPECT_EQ(e.thread, std::this_thread::get_id());
    ASSERT_EQ(sink.Boxes().size(), 1u);
    EXPECT_EQ(sink.Boxes()[0].text, QStringLiteral("tip_dev_reset_success"));
    EXPECT_EQ(sink.Boxes()[0].thread, std::this_thread::get_id());
}

// A worker (auto send, range test) uses the link while the user closes or replaces it.
struct LinkRaceCase {
    const char* name;
    void (*useLink)(CMessageHub& hub);
    void (*changeLink)(CMessageHub& hub);
};

// Shared requests for the race cases; the net link points at a local address.
SerialRequest g_serial { QStringLiteral("/dev/ttyX") };
NetConnectParams g_net { 0, QStringLiteral("127.0.0.1"), 5000, {}, 0, 1000 };

void closeCom(CMessageHub& hub)
{
    hub.Broadcast<MSG_CLOSE_COM>(g_serial);
}

void writeData(CMessageHub& hub)
{
    int ok = 0;
    hub.Broadcast<MSG_WRITE_DATA>(g_write, ok);
}

class LinkRace : public DeviceControllerTest, public ::testing::WithParamInterface<LinkRaceCase> { };

TEST_P(LinkRace, TheLinkIsNeitherClosedNorReplacedWhileAWorkerUsesIt)
{
    const LinkRaceCase& c = GetParam();
    ConnectModule();
    // Arming lets the fake report when a link call is entered and whether a change of link ran
    // during it.
    api.linkProbe.Arm();
    std::atomic<bool> done { false };
    std::thread worker([&] {
        c.useLink(hub);
        done = true;
    });
    // Change the link only once the worker is inside the link call.
    EXPECT_TRUE(api.linkProbe.WaitEntered(5000));
    c.changeLink(hub);
    // WaitUntil serves the worker's deliveries, so it can finish.
    EXPECT_TRUE(hub.Dispatcher().WaitUntil([&] { return done.load(); }, 5000));
    worker.join();
    // No overlap shows the change waited for the worker's call to end.
    EXPECT_FALSE(api.linkProbe.Overlapped());
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkRace,
    ::testing::Values(LinkRaceCase { "WriteThenCloseCom", writeData, closeCom },
        LinkRaceCase { "WriteThenOpenCom", writeData, [](CMessageHub& hub) { hub.Broadcast<MSG_OPEN_COM>(g_serial); } },
        LinkRaceCase {
            "WriteThenNetDisconnect", writeData, [](CMessageHub& hub) { hub.Broadcast<MSG_NET_DISCONNECT>(); } },
        LinkRaceCase { "WriteThenConnectNet", writeData,
            [](CMessageHub& hub) {
                QString error;
                hub.Broadcast<MSG_CONNECT_NET>(g_net, error);
            } },
        LinkRaceCase { "LoopbackThenCloseCom",
            [](CMessageHub& hub) {
                int ok = 0;
                hub.Broadcast<MSG_LOOPBACK_TEST>(g_loopback, ok);
            },
            closeCom },
        LinkRaceCase { "RssiThenCloseCom",
            [](CMessageHub& hub) {
                int ok = 0;
                hub.Broadcast<MSG_GET_RSSI>(g_rssi, ok);
            },
            closeCom }),
    [](const auto& info) { return std::string(info.param.name); });

// The UI thread and two workers raise events that call RadioCore, all at once;
// the fake counts calls that run at the same time. Deliveries to windows and boxes
// are served by the UI thread meanwhile, also while it waits for the session.
TEST_F(DeviceControllerTest, EveryLibraryCallIsSerialisedAcrossTheUiThreadAndWorkers)
{
    ConnectModule();
    api.overlapProbe.Arm();
    constexpr int kRounds = 40;
    // Counts the workers still running; each decrements it when its rounds are done.
    std::atomic<int> running { 2 };
    std::thread tester([&] {
        for (int i = 0; i < kRounds; ++i) {
            writeData(hub);
            RssiRequest rssi { 0, 0, 10 };
            int ok = 0;
            hub.Broadcast<MSG_GET_RSSI>(rssi, ok);
            hub.Broadcast<MSG_LOOPBACK_TEST>(g_loopback, ok);
        }
        --running;
    });
    std::thread searcher([&] {
        for (int i = 0; i < kRounds; ++i) {
            SearchRemoteRequest search { 15, 2, 10, &owner };
            int count = 0;
            hub.Broadcast<MSG_SEARCH_REMOTE>(search, count);
            hub.Broadcast<MSG_TOPOLOGY_BY_ADDR>(5, 10);
            GroupRequest group { 0, 0, &owner };
            int ok = 0;
            hub.Broadcast<MSG_ALTER_GROUP>(group, ok);
        }
        --running;
    });
    // The UI thread loads, saves and reads the flag each round, then ProcessPending serves
    // deliveries the workers queued.
    for (int i = 0; i < kRounds; ++i) {
        DeviceInfo info;
        info.handle = 1;
        hub.Broadcast<MSG_LOAD_DEVICE>(info);
        Save();
        FlagRequest flag { false };
        int ok = 0;
        hub.Broadcast<MSG_PASSWORD_ENABLE>(flag, ok);
        hub.Dispatcher().ProcessPending();
    }
    EXPECT_TRUE(hub.Dispatcher().WaitUntil([&] { return running.load() == 0; }, 30000));
    tester.join();
    searcher.join();
    // The lower bound shows the rounds made their library calls, and the probe counted none
    // running at the same time.
    EXPECT_GT(api.overlapProbe.Calls(), 12 * kRounds);
    EXPECT_EQ(api.overlapProbe.Overlaps(), 0);
}

// The stop of a topology search comes while the search holds the session.
TEST_F(DeviceControllerTest, TopologyStopReachesARunningSearchWithoutWaitingForIt)
{
    ConnectModule();
    // The fake's search blocks until StopGetTopology is called. The test ends only if the stop
    // gets through while the search holds the session.
    api.searchWaitsForStop = true;
    std::atomic<bool> done { false };
    std::thread worker([&] {
        hub.Broadcast<MSG_TOPOLOGY_BROADCAST>(60000);
        done = true;
    });
    ASSERT_TRUE(api.WaitSearchStarted(5000));
    hub.Broadcast<MSG_TOPOLOGY_STOP>();
    EXPECT_TRUE(hub.Dispatcher().WaitUntil([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_TRUE(api.Called("StopGetTopology()"));
}

TEST_F(DeviceControllerTest, ModuleTrafficReachesTheTerminalAndClosingStopsTheThread)
{
    ConnectModule();
    ASSERT_TRUE(api.callback != nullptr);
    // Calls the traffic callback from another thread. It first passes two bytes with last argument
    // 0, which arrive as received, then an empty call that yields no record, then one byte with 1,
    // which arrives as not received.
    std::thread reader([cb = api.callback] {
        const uint8_t bytes[] = { 0xAB, 0xBC };
        cb(bytes, 2, 0);
        cb(bytes, 0, 0);
        cb(bytes, 1, 1);
    });
    reader.join();
    std::vector<RwRecord> records;
    // Records may arrive over several MSG_RW_DATA events, so they are gathered afresh on each poll
    // until both are in.
    ASSERT_TRUE(hub.Dispatcher().WaitUntil(
        [&] {
            records.clear();
            for (const auto& e : outputWnd.EventsOf(MSG_RW_DATA))
                records.insert(records.end(), e.traffic.records.begin(), e.traffic.records.end());
            return records.size() == 2;
        },
        5000));
    EXPECT_TRUE(records[0].received);
    EXPECT_FALSE(records[1].received);
    // The traffic thread runs while the hub is open; after Close, a Send to the device controller
    // reports false.
    EXPECT_TRUE(controller->TrafficThread().IsRunning());
    EXPECT_TRUE(hub.Close());
    EXPECT_FALSE(hub.Send<MSG_TOPOLOGY_STOP>(CTRL_DEVICE));
}

} // namespace
