/*
 * Turns RadioDesk's command line into CStartOptions and plays them on the created main frame.
 * ParseStartOptions checks --kind and requires --port for --connect and --screenshot, and it
 * reports problems as text instead of exiting. ApplyStartOptions selects the kind and port at
 * once. When connecting, it defers the connect to the event loop. With --screenshot, a single-shot
 * timer then waits for the traffic counters before grabbing the window and ending the event loop.
 */
#include "app/start_options.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCommandLineParser>
#include <QTimer>

#include "foundation/device_types.h"
#include "hub/hub_ids.h"
#include "ui/pages/connect/connect_dlg.h"
#include "ui/pages/connect/connect_view.h"
#include "ui/panes/terminal/output_dlg.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/ui_context.h"

namespace {

// After the first counters change, the picture is taken 400 ms later.
constexpr int kSettleMs = 400; // lets the last traffic lines of the connect arrive
// If no counters change arrives, the picture is still taken 8 s after connecting.
constexpr int kScreenshotTimeoutMs = 8000;

const std::pair<const char*, int> kKinds[]
    = { { "zigbee", DEV_KIND_ZIGBEE }, { "lora", DEV_KIND_LORA }, { "trm57x", DEV_KIND_TRM57X } };

void takeScreenshot(CMainFrame& frame, const QString& path)
{
    // QPixmap::save picks the image format from the file's suffix.
    const bool saved = frame.grab().save(path);
    std::fprintf(saved ? stdout : stderr, saved ? "screenshot %s\n" : "cannot write %s\n", qPrintable(path));
    frame.close();
    // Also leaves a message box nobody is there to answer.
    QCoreApplication::exit(saved ? 0 : 1);
}

void connectModule(CMainFrame& frame)
{
    // The port is opened or closed first. The module is connected only when the port really is
    // open, and the config page is shown in either case.
    CConnectDlg* serial = frame.WindowAs<CConnectView>(WND_CONNECT)->SerialPage();
    serial->OpenOrClose();
    if (serial->IsPortOpen())
        serial->ConnectDevice();
    frame.OnCommand(CMD_PAGE_CONFIG);
}

} // namespace

CStartOptions ParseStartOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Configures and exercises wireless serial modules."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(
        QStringLiteral("port"), QStringLiteral("Serial port to fill in."), QStringLiteral("PATH"));
    const QCommandLineOption kind(
        QStringLiteral("kind"), QStringLiteral("Device kind: zigbee, lora or trm57x."), QStringLiteral("KIND"));
    const QCommandLineOption connect(
        QStringLiteral("connect"), QStringLiteral("Open the port and connect the module at start."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of the window after connecting, then quit."), QStringLiteral("FILE"));
    parser.addOptions({ port, kind, connect, screenshot });
    parser.process(arguments);

    CStartOptions options;
    options.port = parser.value(port);
    // --screenshot implies --connect, so it also needs --port.
    options.connect = parser.isSet(connect) || parser.isSet(screenshot);
    options.screenshot = parser.value(screenshot);
    // The match ignores case, so "LoRa" selects lora. A name that matches nothing leaves
    // deviceKind at 0, and that sets the error.
    if (parser.isSet(kind)) {
        for (auto [name, value] : kKinds)
            if (parser.value(kind).compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0)
                options.deviceKind = value;
        if (options.deviceKind == 0)
            options.error = QStringLiteral("--kind takes zigbee, lora or trm57x");
    }
    // This check runs last, so its message replaces a --kind error when both apply.
    if (options.connect && options.port.isEmpty())
        options.error = QStringLiteral("--connect and --screenshot need --port PATH");
    return options;
}

void ApplyStartOptions(CMainFrame& frame, const CStartOptions& options)
{
    CConnectDlg* serial = frame.WindowAs<CConnectView>(WND_CONNECT)->SerialPage();
    // The button group's ids are the DEV_KIND values. Clicking the button makes the page run its
    // own handling of the choice.
    if (options.deviceKind != 0)
        serial->KindButtons()->button(options.deviceKind)->click();
    if (!options.port.isEmpty())
        serial->SetPort(options.port);
    if (!options.connect)
        return;
    // The zero-delay shot runs once exec() has started the event loop. options is captured by
    // value, while frame lives until main returns.
    QTimer::singleShot(0, &frame, [&frame, options] {
        connectModule(frame);
        if (options.screenshot.isEmpty())
            return;
        // The picture waits for the terminal to show the connect's traffic.
        auto* timeout = new QTimer(&frame);
        timeout->setSingleShot(true);
        const QString path = options.screenshot;
        QObject::connect(timeout, &QTimer::timeout, &frame, [&frame, path] { takeScreenshot(frame, path); });
        // Because the connection is single-shot, only the first countersChanged cuts the wait from
        // 8000 to 400 ms. Later traffic does not postpone the picture.
        QObject::connect(
            &frame.Shell(), &CShellSignals::countersChanged, timeout, [timeout] { timeout->start(kSettleMs); },
            Qt::SingleShotConnection);
        timeout->start(kScreenshotTimeoutMs);
    });
}
