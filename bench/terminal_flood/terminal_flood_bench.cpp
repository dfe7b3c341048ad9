// The data terminal under a flood: RadioDesk's window (offscreen, or on a display)
// with its serial link open on a pseudo-terminal, and a peer process writing into
// the other end at 1x, 10x and flat-out the rate of a 921600 baud line for 20 s.
// Prints, per rate: the bytes written and counted, how many the terminal could not
// show, the peak memory, the CPU used, and how long the window takes after the
// peer stops until it shows the final count and has repainted.
//
//   terminal_flood_bench                 all three rates, each in its own process
//   terminal_flood_bench --rate 10x [--seconds 20]
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/radio_desk_app.h"
#include "app/ui_parts.h"
#include "foundation/app_paths.h"
#include "foundation/config_document.h"
#include "foundation/messenger.h"
#include "hub/message_hub.h"
#include "services/radio_core/radio_core_library.h"
#include "ui/pages/connect/connect_dlg.h"
#include "ui/pages/connect/connect_view.h"
#include "ui/panes/terminal/output_dlg.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/ui_context.h"
#include "ui/shell/ui_registries.h"

// Passed to posix_spawn so each per-rate child inherits this environment, including
// QT_QPA_PLATFORM or DISPLAY.
extern char** environ;

namespace {

// Example: 921600 / 10 = 92160 bytes per second at 1x, and 921600 bytes per second at 10x.
constexpr double kLineBytesPerSecond = 921600.0 / 10.0; // 8N1: ten bits per byte
// Every write of the peer is one chunk of this size, so 1x is about 92160 / 4096 = 22.5 chunks per
// second.
constexpr size_t kChunk = 4096;

struct Options {
    // Left empty when no --rate is given, which makes main drive all three rates in child
    // processes.
    std::string rate; // "1x", "10x", "max"
    int seconds = 20;
};

// Any rate but "1x" and "10x", "max" included, gives 0, which StartPeer takes as no pacing at all.
double BytesPerSecond(const std::string& rate)
{
    if (rate == "1x")
        return kLineBytesPerSecond;
    if (rate == "10x")
        return 10 * kLineBytesPerSecond;
    return 0; // flat out
}

// Returns the number after the field name in /proc/self/status (kB for VmRSS and VmHWM); 0 when
// the field is absent, so the running maximum in RunOne ignores it.
long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

double CpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The peer: a child process writing into the pty's master at the rate, then exiting.
pid_t StartPeer(int master, double bytesPerSecond, int seconds)
{
    // The parent gets the child's pid back at once; only the child goes on to write.
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    std::vector<uint8_t> chunk(kChunk);
    // The chunk is printable ASCII, 64 consecutive characters from '0' repeating.
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<uint8_t>('0' + i % 64);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    uint64_t written = 0;
    while (Clock::now() < end) {
        // Pacing: due is the byte count owed by now; when written has reached it the child sleeps
        // 2 ms and checks again. Example at 1x after 0.5 s: due is 46080, 11 chunks (45056) fall
        // short, so a 12th is written (49152) and the next passes sleep.
        if (bytesPerSecond > 0) {
            const double due = std::chrono::duration<double>(Clock::now() - start).count() * bytesPerSecond;
            if (written >= due) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
        }
        // The master is blocking, so when the pty buffer is full this write waits, and flat out
        // runs at whatever rate the terminal drains; failed writes are not counted.
        const ssize_t n = ::write(master, chunk.data(), chunk.size());
        if (n > 0)
            written += static_cast<uint64_t>(n);
    }
    std::printf("  peer wrote        %llu bytes\n", static_cast<unsigned long long>(written));
    std::fflush(stdout);
    // _exit runs no exit handlers and flushes no stdio buffers copied from the parent, which is
    // why the line above is flushed first.
    _exit(0);
}

// Notes when the terminal view repaints.
class PaintWatch : public QObject {
public:
    // Keeps a reference to the clock, which must outlive the filter; in RunOne the clock is
    // declared first.
    explicit PaintWatch(const QElapsedTimer& clock)
        : m_clock(clock)
    {
    }
    std::vector<qint64> times;
    // Stamps each Paint event with the clock's elapsed time; returning false lets the event
    // through, so the paint still happens.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            times.push_back(m_clock.elapsed());
        return false;
    }

private:
    const QElapsedTimer& m_clock;
};

int RunOne(int argc, char** argv, const Options& options)
{
    // grantpt and unlockpt must succeed before the slave named by ptsname can be opened by the
    // serial page.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("pty");
        return 1;
    }
    const QString port = QString::fromLocal8Bit(ptsname(master));
    // The peer starts before Qt does: the child only writes.
    const pid_t peer = StartPeer(master, BytesPerSecond(options.rate), options.seconds);

    // Offscreen only when neither a platform nor an X display was chosen; otherwise the window
    // appears on the display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir dir;
    CConfigDocument texts;
    texts.Load((GetProgramDir() + QStringLiteral("config.xml")).toStdString());
    CMessageHub hub;
    CMessenger messenger(hub.Dispatcher(), texts);
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    CRadioDeskApp app(hub, texts, messenger, &settings);
    CRadioCoreLibrary radioCore;
    CRadioDeskApp::InstallControllers(hub, radioCore, texts, messenger);
    CMainFrame frame;
    CUiRegistries parts { frame.Tools(), frame.Pages() };
    RegisterUiParts(parts);
    if (!frame.Create(app))
        return 1;
    frame.OnCommand(CMD_PAGE_CONFIG);
    auto* terminal = frame.WindowAs<COutputDlg>(WND_OUTPUT);
    QElapsedTimer clock;
    clock.start();
    PaintWatch paints(clock);
    // Paint events of a scroll area's content arrive at its viewport, so the filter sits there.
    terminal->View()->viewport()->installEventFilter(&paints);
    CConnectDlg* serial = frame.WindowAs<CConnectView>(WND_CONNECT)->SerialPage();
    serial->SetPort(port);
    serial->OpenOrClose();
    if (!serial->IsPortOpen()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(port));
        // The peer is killed here, since without it the child would keep writing until its time is
        // up.
        kill(peer, SIGKILL);
        return 1;
    }

    // The peer has been writing since the fork; floodSeconds counts only from here until it exits.
    const double cpuBefore = CpuSeconds();
    const qint64 peerStarted = clock.elapsed();
    long peakKb = 0;
    int status = 0;
    // waitpid with WNOHANG returns 0 while the peer runs; each pass handles events for up to 50 ms
    // and samples RSS for the peak.
    while (waitpid(peer, &status, WNOHANG) == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        peakKb = std::max(peakKb, StatusKb("VmRSS:"));
    }
    const qint64 peerStopped = clock.elapsed();
    const double cpuWhileFlooding = CpuSeconds() - cpuBefore;
    // Example: started at 250 ms, stopped at 20300 ms gives 20.05 s, the divisor for the CPU
    // share.
    const double floodSeconds = (peerStopped - peerStarted) / 1000.0;

    // After the peer: the count stops moving, then the window shows it and repaints.
    uint64_t lastCount = terminal->ReceivedCount();
    qint64 countSettled = clock.elapsed();
    // Waits until the received count has held still for 1000 ms, or gives up 30 s after the peer
    // stopped; countSettled moves with each change, so it ends as the time of the last one.
    while (clock.elapsed() - countSettled < 1000 && clock.elapsed() - peerStopped < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        peakKb = std::max(peakKb, StatusKb("VmRSS:"));
        if (terminal->ReceivedCount() != lastCount) {
            lastCount = terminal->ReceivedCount();
            countSettled = clock.elapsed();
        }
    }
    // The first repaint that shows the final count.
    qint64 repainted = -1;
    // times are appended in order, so the first at or after countSettled is the first repaint
    // after the count stopped; repainted stays -1 when none came.
    for (qint64 time : paints.times) {
        if (time >= countSettled) {
            repainted = time;
            break;
        }
    }
    const qint64 settledAfterStop = std::max<qint64>(0, countSettled - peerStopped);
    const qint64 repaintAfterStop = repainted < 0 ? -1 : std::max<qint64>(0, repainted - peerStopped);

    std::printf("  counted received  %llu bytes\n", static_cast<unsigned long long>(terminal->ReceivedCount()));
    std::printf("  not shown         %llu bytes\n", static_cast<unsigned long long>(terminal->NotShownCount()));
    std::printf(
        "  peak memory       %.1f MB (high-water mark %.1f MB)\n", peakKb / 1024.0, StatusKb("VmHWM:") / 1024.0);
    // Can exceed 100 % when several threads were busy at once.
    std::printf("  CPU while flooded %.0f %% of one core (%.1f s over %.1f s)\n",
        100.0 * cpuWhileFlooding / floodSeconds, cpuWhileFlooding, floodSeconds);
    std::printf("  after the peer stopped: final count shown after %lld ms, window repainted after %lld ms\n",
        static_cast<long long>(settledAfterStop), static_cast<long long>(repaintAfterStop));
    std::fflush(stdout);
    // The second OpenOrClose closes the port the first one opened.
    serial->OpenOrClose();
    frame.close();
    ::close(master);
    return 0;
}

// Each rate runs in a fresh process of this program, so the memory peak and CPU of one rate do not
// carry into the next.
int RunAll(const char* self, int seconds)
{
    for (const char* rate : { "1x", "10x", "max" }) {
        std::printf("rate %s of 921600 baud (%s), %d s:\n", rate,
            std::string(rate) == "max" ? "as fast as the pty takes it"
                                       : (std::to_string(static_cast<int>(BytesPerSecond(rate))) + " bytes/s").c_str(),
            seconds);
        std::fflush(stdout);
        const std::string secondsText = std::to_string(seconds);
        // Child argv, ended by nullptr as posix_spawn needs; secondsText outlives the spawn call.
        const char* args[] = { self, "--rate", rate, "--seconds", secondsText.c_str(), nullptr };
        pid_t child = 0;
        if (posix_spawn(&child, self, nullptr, nullptr, const_cast<char**>(args), environ) != 0) {
            std::perror("spawn");
            return 1;
        }
        int status = 0;
        // Waiting before the next spawn keeps the rates sequential and their output in order.
        waitpid(child, &status, 0);
        // A failed child is only reported; the loop still runs the remaining rates.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("  run failed (status %d)\n", status);
    }
    std::printf(
        "targets: keeps up at 10x (nothing left unshown); flat out under 300 MB and repainted within 1000 ms\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    // Flags are read in pairs, so a trailing flag without a value is ignored; seconds is held to
    // at least 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rate") == 0)
            options.rate = argv[i + 1];
        else if (std::strcmp(argv[i], "--seconds") == 0)
            options.seconds = std::max(1, std::atoi(argv[i + 1]));
    }
    // Without --rate this process only drives the children; each child, given --rate, does one
    // run.
    if (options.rate.empty())
        return RunAll(argv[0], options.seconds);
    return RunOne(argc, argv, options);
}
