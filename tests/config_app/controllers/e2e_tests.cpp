// The road of a typical request against the real RadioCore and radiosim on a
// pseudo-terminal: open the port, connect the module, edit two settings, save,
// and find the change in the module and in the reloaded grid.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <regex>
#include <sys/stat.h>

#include "child_process.h"
#include "controllers/device_controller.h"
#include "foundation/config_document.h"
#include "foundation/property_ids.h"
#include "hub/message_hub.h"
#include "services/radio_core/radio_core_library.h"
#include "test_windows.h"

namespace {

bool FileExists(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0;
}

// Asks radiosim for its state and waits up to 5000 ms for the reply line; on a time-out it returns
// an empty string, so the checks that follow fail and print nothing.
std::string StateLine(testsupport::ChildProcess& sim)
{
    std::string line;
    sim.writeLine("state");
    return sim.waitForLine("state {", 5000, &line) ? line : std::string();
}

// Returns a pointer into `items`, which stays valid only while that vector is not changed.
const PropItem* FindItem(const std::vector<PropItem>& items, int id)
{
    for (const auto& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

TEST(EndToEnd, LoadEditSaveReloadAgainstRadiosim)
{
    // The radiosim binary is looked up next to the test binaries, and the test is skipped rather
    // than failed when it has not been built.
    const std::string simPath = testsupport::binDir() + "/radiosim";
    if (!FileExists(simPath))
        GTEST_SKIP() << "radiosim is not built";
    QTemporaryDir dir;
    // radiosim creates its pseudo-terminal at this path inside the temporary directory, and the
    // same path is then opened as the serial port.
    const std::string tty = dir.filePath("tty").toStdString();
    testsupport::ChildProcess sim;
    ASSERT_TRUE(sim.start({ simPath, "--pty", tty }));
    // The test must not open the port before radiosim reports it is ready, or the pseudo-terminal
    // may not exist yet.
    ASSERT_TRUE(sim.waitForLine("radiosim ready", 5000));

    CConfigDocument texts; // no language files: texts are their keys
    CRadioCoreLibrary api;
    CapturingSink sink;
    RecordingWindow mainWnd, configWnd, outputWnd, deviceWnd;
    CMessageHub hub;
    CMessenger messenger(hub.Dispatcher(), texts);
    messenger.SetSink(&sink);
    hub.AddController(CTRL_DEVICE, std::make_unique<CDeviceController>(hub, api, texts, messenger));
    hub.RegisterWindow(WND_MAIN, &mainWnd);
    hub.RegisterWindow(WND_CONFIG, &configWnd);
    hub.RegisterWindow(WND_OUTPUT, &outputWnd);
    hub.RegisterWindow(WND_DEVICE, &deviceWnd);

    hub.SetDeviceKind(DEV_KIND_ZIGBEE);
    SerialRequest serial { QString::fromStdString(tty), 115200, 8, 0, 0, 1000, 10 };
    hub.Broadcast<MSG_OPEN_COM>(serial);
    ASSERT_EQ(mainWnd.EventsOf(MSG_STATUS_TEXT).at(0).arg2, 1);

    int ok = 0;
    QString result;
    // `ok` and `result` are filled in by the broadcast, and `result` is printed if the connect
    // fails.
    hub.Broadcast<MSG_CONNECT_LOCAL>(ok, result);
    ASSERT_EQ(ok, 1) << result.toStdString();
    EXPECT_EQ(hub.GetWorkType(), WORK_TYPE_QORMESH);
    const auto loaded = configWnd.EventsOf(MSG_DEVICE_LOADED);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].info.networkId.toLower(), QStringLiteral("0x1a2b"));
    EXPECT_EQ(loaded[0].info.channel, QStringLiteral("20"));

    // The configuration view sends its rows as edited.
    std::vector<PropItem> items = loaded[0].items;
    ASSERT_NE(FindItem(items, PROP_PAN_ID), nullptr);
    ASSERT_NE(FindItem(items, PROP_DEV_NAME), nullptr);
    for (auto& item : items) {
        if (item.id == PROP_PAN_ID)
            item.value = QStringLiteral("0x2B3C");
        if (item.id == PROP_DEV_NAME)
            item.value = QStringLiteral("bench-e2e");
    }
    hub.Broadcast<MSG_SAVE_CONFIG>(items);
    ASSERT_EQ(sink.Boxes().size(), 1u);
    // Because no language files are loaded, the text shown in the box is the message key itself.
    EXPECT_EQ(sink.Boxes()[0].text, QStringLiteral("tip_prop_save_success"));

    // The module holds the new values...
    const std::string state = StateLine(sim);
    // 0x2B3C is 11068 in decimal, and the module's state reports panId as a decimal number.
    EXPECT_TRUE(std::regex_search(state, std::regex("\"panId\":\\s*11068"))) << state;
    EXPECT_NE(state.find("bench-e2e"), std::string::npos) << state;
    // ...and the grid was reloaded from it.
    const auto reloaded = configWnd.EventsOf(MSG_DEVICE_LOADED);
    // The first load event comes from the connect; a second one shows that the save caused the
    // grid to be reloaded.
    ASSERT_EQ(reloaded.size(), 2u);
    // The hex value is compared in lower case, so a change in letter case does not fail the check.
    EXPECT_EQ(FindItem(reloaded[1].items, PROP_PAN_ID)->value.toLower(), QStringLiteral("0x2b3c"));
    EXPECT_EQ(FindItem(reloaded[1].items, PROP_DEV_NAME)->value, QStringLiteral("bench-e2e"));

    // Every byte written and read went to the terminal.
    ASSERT_TRUE(hub.Dispatcher().WaitUntil(
        [&] {
            bool sent = false, received = false;
            for (const auto& e : outputWnd.EventsOf(MSG_RW_DATA)) {
                sent = sent || e.traffic.sentBytes > 0;
                received = received || e.traffic.receivedBytes > 0;
            }
            return sent && received;
        },
        5000));

    SerialRequest close { QString::fromStdString(tty) };
    hub.Broadcast<MSG_CLOSE_COM>(close);
    EXPECT_EQ(mainWnd.EventsOf(MSG_STATUS_TEXT).back().arg2, 0);
    EXPECT_TRUE(hub.Close());
}

} // namespace
