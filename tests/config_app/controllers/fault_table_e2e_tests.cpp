// Faults through RadioDesk's controllers against the real RadioCore and radiosim:
// a module that goes silent, replies cut short, noise between replies, a peer
// that goes away in the middle of an exchange or a transfer (pty closed, TCP
// reset, radiosim killed). Each gives its error text within its time-out, the
// program reconnects and loads the module afterwards, and the earlier backup
// file is still there.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <thread>

#include "child_process.h"
#include "controllers/device_controller.h"
#include "foundation/config_document.h"
#include "hub/events/gateway.h"
#include "hub/message_hub.h"
#include "services/radio_core/radio_core_library.h"
#include "test_windows.h"

namespace {

enum class Link { kSerial, kTcp };
enum class Action { kLoad, kSave, kBackup, kUpgrade };
// What the row does to radiosim besides its fault, once it logs `at`.
enum class Then { kNothing, kKill };

struct FaultRow {
    const char* name;
    Link link;
    const char* fault; // radiosim fault, or null
    Then then;
    const char* at; // the radiosim line that sets `then` off
    Action action;
    const char* result; // the text the user sees first (a box or the done text); null: none
    int boundSeconds = 20; // a few reply time-outs (two tries of a load), never a hang
};

const FaultRow kRows[] = {
    { "module silent", Link::kSerial, "silence:D1", Then::kNothing, nullptr, Action::kLoad, "tip_dev_get_prop_fail" },
    { "reply cut short", Link::kSerial, "cut:D1", Then::kNothing, nullptr, Action::kLoad, "tip_dev_get_prop_fail" },
    { "noise after each reply", Link::kSerial, "noise=16", Then::kNothing, nullptr, Action::kLoad, nullptr },
    { "module silent on save", Link::kSerial, "silence:D6", Then::kNothing, nullptr, Action::kSave,
        "tip_prop_save_fail" },
    { "pty closed mid-exchange", Link::kSerial, "hangup=500:D1", Then::kNothing, nullptr, Action::kLoad,
        "tip_dev_get_prop_fail" },
    { "radiosim killed mid-exchange", Link::kSerial, "delay=1500:D1", Then::kKill, "rx AB BC CD D1", Action::kLoad,
        "tip_dev_get_prop_fail" },
    { "TCP reset mid-exchange", Link::kTcp, "hangup=500:D1", Then::kNothing, nullptr, Action::kLoad,
        "tip_dev_get_prop_fail" },
    { "pty closed mid-backup", Link::kSerial, "xhangup=3", Then::kNothing, nullptr, Action::kBackup,
        "tip_backup_fail" },
    { "radiosim killed mid-backup", Link::kSerial, nullptr, Then::kKill, "tx 01 02 FD", Action::kBackup,
        "tip_backup_fail" },
    { "pty closed mid-upgrade", Link::kSerial, "xhangup=3", Then::kNothing, nullptr, Action::kUpgrade,
        "tip_ugrade_fail", 40 }, // a block is sent up to 25 times, a second apart, before the upgrade gives up
};

constexpr int kReplyTimeoutMs = 1000;

class ProgramFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(QString::fromStdString(testsupport::binDir() + "/radiosim")))
            GTEST_SKIP() << "radiosim is not built";
        messenger.SetSink(&sink);
        hub.AddController(CTRL_DEVICE, std::make_unique<CDeviceController>(hub, api, texts, messenger));
        for (auto [id, window] : { std::pair { WND_MAIN, &mainWnd }, { WND_CONFIG, &configWnd },
                 { WND_OUTPUT, &outputWnd }, { WND_DEVICE, &deviceWnd } })
            hub.RegisterWindow(id, window);
        hub.SetDeviceKind(DEV_KIND_ZIGBEE);
    }
    void TearDown() override
    {
        disconnect();
        sim.stop();
        EXPECT_TRUE(hub.Close());
    }

    void startSimulator(Link link)
    {
        sim.stop();
        m_link = link;
        std::vector<std::string> args { testsupport::binDir() + "/radiosim" };
        if (link == Link::kSerial)
            args.insert(args.end(), { "--pty", dir.filePath(QStringLiteral("tty")).toStdString() });
        else
            args.insert(args.end(), { "--tcp", "0" });
        ASSERT_TRUE(sim.start(args));
        std::string line;
        ASSERT_TRUE(sim.waitForLine("radiosim ready", 10000, &line));
        if (link == Link::kTcp)
            m_tcpPort = std::stoi(line.substr(line.rfind(':') + 1));
    }

    // Opens the link and loads the local module, as "Connect device" does.
    bool connect()
    {
        int ok = 0;
        QString result;
        if (m_link == Link::kSerial) {
            hub.Broadcast<MSG_OPEN_COM>(
                SerialRequest { dir.filePath(QStringLiteral("tty")), 115200, 8, 0, 0, kReplyTimeoutMs, 10 });
            hub.Broadcast<MSG_CONNECT_LOCAL>(ok, result);
            return ok == 1;
        }
        NetConnectParams net;
        net.tcp = 1;
        net.remoteAddress = QStringLiteral("127.0.0.1");
        net.remotePort = m_tcpPort;
        net.timeoutMs = kReplyTimeoutMs;
        hub.Broadcast<MSG_CONNECT_NET>(net, result);
        return result.isEmpty();
    }
    void disconnect()
    {
        if (m_link == Link::kSerial)
            hub.Broadcast<MSG_CLOSE_COM>(SerialRequest { dir.filePath(QStringLiteral("tty")) });
        else
            hub.Broadcast<MSG_NET_DISCONNECT>();
    }

    void act(Action action, const QString& backup)
    {
        FileRequest request;
        request.owner = &owner;
        switch (action) {
        case Action::kLoad: hub.Broadcast<MSG_LOAD_DEVICE>(configWnd.EventsOf(MSG_DEVICE_LOADED).back().info); break;
        case Action::kSave: hub.Broadcast<MSG_SAVE_CONFIG>(configWnd.EventsOf(MSG_DEVICE_LOADED).back().items); break;
        case Action::kBackup:
            request.path = backup;
            hub.Broadcast<MSG_BACKUP>(request);
            break;
        case Action::kUpgrade: {
            request.path = dir.filePath(QStringLiteral("firmware.bin"));
            QFile firmware(request.path);
            EXPECT_TRUE(firmware.open(QIODevice::WriteOnly) && firmware.write(QByteArray(4000, 'f')) == 4000);
            firmware.close();
            hub.Broadcast<MSG_UPGRADE>(request);
            break;
        }
        }
    }

    // The first text the user was shown: a message box, else a transfer's result.
    QString firstResult() const
    {
        if (!sink.Boxes().empty())
            return sink.Boxes().front().text;
        for (int id : { MSG_BACKUP_DONE, MSG_UPGRADE_DONE })
            for (const auto& done : owner.EventsOf(id))
                return done.arg2 == 1 ? QString() : done.text;
        return {};
    }

    QTemporaryDir dir;
    CConfigDocument texts; // no language files: texts are their keys
    CRadioCoreLibrary api;
    CapturingSink sink;
    RecordingWindow mainWnd, configWnd, outputWnd, deviceWnd, owner;
    CMessageHub hub;
    CMessenger messenger { hub.Dispatcher(), texts };
    testsupport::ChildProcess sim;

private:
    Link m_link = Link::kSerial;
    int m_tcpPort = 0;
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST_F(ProgramFaults, EachFaultGivesItsErrorInTimeAndTheProgramCarriesOn)
{
    const QString backup = dir.filePath(QStringLiteral("backup.bin"));
    const QByteArray earlier("an earlier backup");
    for (const FaultRow& row : kRows) {
        SCOPED_TRACE(row.name);
        startSimulator(row.link);
        ASSERT_TRUE(connect());
        QFile file(backup);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(earlier) == earlier.size());
        file.close();
        sink.Clear();
        owner.Clear();
        if (row.fault) {
            ASSERT_EQ(sim.ask(std::string("fault ") + row.fault, "ok"), "ok");
        }
        std::thread disruption;
        if (row.then == Then::kKill)
            disruption = std::thread([this, row, from = sim.lineCount()] {
                if (sim.waitForLine(row.at, 30000, nullptr, from))
                    ::kill(sim.pid(), SIGKILL);
            });
        const auto start = std::chrono::steady_clock::now();
        act(row.action, backup);
        const auto took = std::chrono::steady_clock::now() - start;
        if (disruption.joinable())
            disruption.join();

        if (row.result == nullptr) {
            EXPECT_TRUE(sink.Boxes().empty()) << sink.Boxes().front().text.toStdString();
        } else {
            EXPECT_TRUE(firstResult().startsWith(QLatin1String(row.result))) << firstResult().toStdString();
        }
        EXPECT_LT(took, std::chrono::seconds(row.boundSeconds));
        EXPECT_EQ(ReadAll(backup), earlier);

        // The program carries on: the link reopened, the module loads and is editable.
        disconnect();
        if (row.then == Then::kKill || !sim.running())
            startSimulator(row.link);
        else {
            ASSERT_EQ(sim.ask("fault none", "ok"), "ok");
        }
        sink.Clear();
        configWnd.Clear();
        ASSERT_TRUE(connect()) << "reconnect after the fault";
        ASSERT_FALSE(configWnd.EventsOf(MSG_DEVICE_LOADED).empty());
        EXPECT_FALSE(configWnd.EventsOf(MSG_DEVICE_LOADED).back().info.notLoaded);
        disconnect();
    }
}

} // namespace
