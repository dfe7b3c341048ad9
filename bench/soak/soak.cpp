// RadioDesk's core without a window, connected to radiosim over a pseudo-terminal
// for a set time: the module is loaded and saved in a loop while the terminal's
// auto-send writes every 100 ms. Prints resident memory, open descriptors and
// threads at the start, every minute and at the end; none of them may grow.
//   bench_soak [--minutes M | --seconds S]   (default 1 minute)
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "child_process.h"
#include "controllers/device_controller.h"
#include "foundation/config_document.h"
#include "foundation/property_ids.h"
#include "hub/events/connection.h"
#include "hub/message_hub.h"
#include "models/terminal/auto_send_thread.h"
#include "models/terminal/terminal_sender.h"
#include "services/radio_core/radio_core_library.h"

namespace {

using Clock = std::chrono::steady_clock;

// A window that keeps nothing: the rows of the last load, and counts.
class CountingWindow : public IHubWindow {
public:
    void OnHubEvent(const HubEvent& event) override
    {
        ++events;
        if (const auto* loaded = event.As<MSG_DEVICE_LOADED>()) {
            info = loaded->arg1;
            rows = loaded->arg2;
        }
    }
    std::atomic<long> events { 0 };
    DeviceInfo info; // of the last load (the UI thread's)
    std::vector<PropItem> rows;
};

class CountingSink : public IMessageSink {
public:
    int Show(const QString& text, const QString&, MessageIcon icon, int, IWindow*, int) override
    {
        if (icon == MessageIcon::Error || icon == MessageIcon::Warning) {
            ++failures;
            lastFailure = text.toStdString();
        }
        return MB_OK;
    }
    std::atomic<long> failures { 0 };
    std::string lastFailure;
};

long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

long descriptors()
{
    return static_cast<long>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

void printFigures(const char* when, double minutes, long cycles, long failures)
{
    // The heap in use tells a growing program from a fragmented heap (RSS alone).
    const long heapKb = static_cast<long>(mallinfo2().uordblks / 1024);
    std::printf("%-6s %6.1f min  rss %6ld kB  heap %6ld kB  fds %3ld  threads %3ld  cycles %6ld  failures %ld\n", when,
        minutes, statusKb("VmRSS:"), heapKb, descriptors(), statusKb("Threads:"), cycles, failures);
    std::fflush(stdout);
}

double runSeconds(int argc, char** argv)
{
    double seconds = 60;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--minutes") == 0)
            seconds = std::atof(argv[i + 1]) * 60;
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atof(argv[i + 1]);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = runSeconds(argc, argv);
    QTemporaryDir dir;
    const QString tty = dir.filePath(QStringLiteral("tty"));
    testsupport::ChildProcess sim;
    if (!sim.start({ testsupport::binDir() + "/radiosim", "--quiet", "--pty", tty.toStdString() })
        || !sim.waitForLine("radiosim ready", 10000)) {
        std::fprintf(stderr, "radiosim did not start\n");
        return 1;
    }

    CConfigDocument texts; // no language files: texts are their keys
    CRadioCoreLibrary api;
    CountingSink sink;
    CountingWindow mainWnd, configWnd, outputWnd, deviceWnd, rangeWnd;
    CMessageHub hub;
    CMessenger messenger(hub.Dispatcher(), texts);
    messenger.SetSink(&sink);
    hub.AddController(CTRL_DEVICE, std::make_unique<CDeviceController>(hub, api, texts, messenger));
    for (auto [id, window] : { std::pair { WND_MAIN, &mainWnd }, { WND_CONFIG, &configWnd }, { WND_OUTPUT, &outputWnd },
             { WND_DEVICE, &deviceWnd }, { WND_RANGE_TEST, &rangeWnd } })
        hub.RegisterWindow(id, window);
    hub.SetDeviceKind(DEV_KIND_ZIGBEE);
    hub.Broadcast<MSG_OPEN_COM>(SerialRequest { tty });
    int ok = 0;
    QString result;
    hub.Broadcast<MSG_CONNECT_LOCAL>(ok, result);
    if (ok != 1) {
        std::fprintf(stderr, "cannot connect the module: %s\n", result.toStdString().c_str());
        return 1;
    }

    CTerminalSender sender(hub, texts, messenger);
    sender.SetInput({ QStringLiteral("AB CD 01 02"), true, false });
    CAutoSendThread autoSend(
        hub.Workers(), [&] { return sender.SendOnce(); }, [] {});
    if (std::getenv("SOAK_NO_SEND") == nullptr)
        autoSend.StartSending(100);

    // Load, then save a changed name (which reloads), serving the terminal's
    // deliveries in between as the UI thread does.
    long cycles = 0;
    auto cycle = [&] {
        hub.Broadcast<MSG_LOAD_DEVICE>(configWnd.info);
        std::vector<PropItem> rows = configWnd.rows;
        for (PropItem& item : rows)
            if (item.id == PROP_DEV_NAME)
                item.value = QStringLiteral("soak-%1").arg(cycles % 10);
        hub.Broadcast<MSG_SAVE_CONFIG>(rows);
        hub.Dispatcher().ProcessPending();
        QCoreApplication::processEvents(); // what the program's event loop would run
        ++cycles;
    };
    cycle(); // the figures at the start include what a cycle sets up
    const auto start = Clock::now();
    auto minutes = [&] { return std::chrono::duration<double>(Clock::now() - start).count() / 60; };
    printFigures("start", 0, cycles, sink.failures);
    for (double next = 1; minutes() * 60 < seconds;) {
        cycle();
        if (minutes() >= next) {
            printFigures("", minutes(), cycles, sink.failures);
            next += 1;
        }
    }
    printFigures("end", minutes(), cycles, sink.failures);
    if (sink.failures > 0)
        std::printf("last failure: %s\n", sink.lastFailure.c_str());
    std::printf("terminal: %ld deliveries; radiosim printed %zu lines\n", outputWnd.events.load(), sim.lineCount());

    autoSend.StopSending();
    hub.Broadcast<MSG_CLOSE_COM>(SerialRequest { tty });
    hub.Close();
    sim.stop();
    return 0;
}
