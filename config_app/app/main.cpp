// RadioDesk: configure and exercise wireless serial modules.
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTimer>

#include <cstdio>

#include "app/app_messenger.h"
#include "app/radio_desk_app.h"
#include "app/start_options.h"
#include "app/ui_parts.h"
#include "foundation/config_document.h"
#include "foundation/messenger.h"
#include "hub/message_hub.h"
#include "services/lan_setup/lan_setup_library.h"
#include "services/radio_core/radio_core_library.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/qt_message_sink.h"
#include "ui/shell/ui_registries.h"

namespace {

// Qt aborts when it cannot reach a display; say what is missing instead.
bool DisplayAvailable()
{
    // Any non-empty QT_QPA_PLATFORM also counts, so a run with a platform such as "offscreen"
    // starts without DISPLAY or WAYLAND_DISPLAY.
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char* argv[])
{
    // This is checked before the QApplication is constructed, because that constructor is the step
    // that aborts, and it exits with 2 like the option errors below.
    if (!DisplayAvailable()) {
        std::fprintf(stderr,
            "RadioDesk needs a graphical display, but neither DISPLAY nor WAYLAND_DISPLAY is set.\n"
            "Start it from a desktop session, or inside a virtual display: xvfb-run %s\n",
            argc > 0 ? argv[0] : "RadioDesk");
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RadioDesk"));
    QApplication::setApplicationVersion(QString::fromLatin1(CRadioDeskApp::kVersionText));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/radiodesk.svg")));
    // The version is set first so that --version, which the parser handles and then exits on, can
    // print it.
    const CStartOptions options = ParseStartOptions(application.arguments());
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(options.error));
        return 2;
    }

    CQtMessageSink boxes;
    // The sink is cleared after the event loop and before `boxes` goes out of scope.
    AppMessenger().SetSink(&boxes);
    CRadioCoreLibrary radioCore;
    CLanSetupLibrary lanSetup;
    CRadioDeskApp app(CMessageHub::Instance(), CConfigDocument::Instance(), AppMessenger());
    // This must come before InitInstance, because InstallGatewayController adds nothing without
    // the session created here.
    app.UseLanSetup(lanSetup);
    CMainFrame frame;
    CUiRegistries parts { frame.Tools(), frame.Pages() };
    // The parts are registered before InitInstance creates the frame.
    RegisterUiParts(parts);
    if (!app.InitInstance(frame, radioCore))
        return 1;
    // The start options need the created connect page, so they run only after InitInstance
    // succeeded.
    ApplyStartOptions(frame, options);
    const int code = application.exec();
    AppMessenger().SetSink(nullptr);
    return code;
}
