/*
 * Builds the application's start-up sequence. The constructor chooses a settings store and a
 * restart action. InitInstance then installs the crash handler, reads the texts, adds the output
 * and device controllers and, when UseLanSetup ran earlier, the gateway controller. It reads the
 * stored theme and finally creates the main frame. The frame calls back through the IAppShell
 * overrides: a theme choice is stored and its style sheet returned, and a language change is saved
 * and then followed by m_restart.
 */
#include "app/radio_desk_app.h"

#include <QCoreApplication>
#include <QSettings>

#include "app/crash_handler.h"
#include "controllers/device_controller.h"
#include "controllers/gateway/net_device_controller.h"
#include "controllers/output/output_controller.h"
#include "foundation/app_paths.h"
#include "foundation/config_document.h"
#include "foundation/log.h"
#include "foundation/messenger.h"
#include "foundation/theme_store.h"
#include "hub/message_hub.h"
#include "models/shell/frame_commands.h"
#include "services/lan_setup/gateway_session.h"

CRadioDeskApp::CRadioDeskApp(CMessageHub& hub, CConfigDocument& texts, CMessenger& messenger, QSettings* settings)
    : m_hub(hub)
    , m_texts(texts)
    , m_messenger(messenger)
    , m_settings(settings)
    , m_appId(QString::fromLatin1(kAppId))
{
    // Without a given store the object owns one named RadioDesk/RadioDesk, and m_settings points
    // into it for this object's lifetime.
    if (m_settings == nullptr) {
        m_ownSettings = std::make_unique<QSettings>(QStringLiteral("RadioDesk"), QStringLiteral("RadioDesk"));
        m_settings = m_ownSettings.get();
    }
    m_themes = std::make_unique<CThemeStore>(*m_settings);
    // The default restart runs the current executable, falling back to GetProgramDir() +
    // "RadioDesk" when no QCoreApplication exists. SetRestarter replaces it.
    m_restart = [] {
        const QString self = QCoreApplication::instance() != nullptr ? QCoreApplication::applicationFilePath()
                                                                     : GetProgramDir() + QStringLiteral("RadioDesk");
        return RunProgram(self);
    };
}

CRadioDeskApp::~CRadioDeskApp() = default;

bool CRadioDeskApp::InitInstance(IMainFrame& frame, IRadioCoreApi& api, const std::string& dumpDir)
{
    // The result is ignored, so a handler that fails to install does not stop start-up.
    InstallCrashHandler(dumpDir.empty() ? DefaultDumpDir() : dumpDir, kVersionText);
    // Texts are read before any window exists: static tables translate early.
    m_texts.GetText("app_name");
    InstallControllers(m_hub, api, m_texts, m_messenger);
    InstallGatewayController();
    // The theme is known before frame.Create runs, so CurrentTheme already answers during
    // creation.
    m_theme = m_themes->ReadTheme();
    return frame.Create(*this);
}

void CRadioDeskApp::InstallControllers(
    CMessageHub& hub, IRadioCoreApi& api, const CConfigDocument& texts, CMessenger& messenger)
{
    hub.AddController(CTRL_OUTPUT, std::make_unique<COutputController>(hub, CLog::Instance()));
    hub.AddController(CTRL_DEVICE, std::make_unique<CDeviceController>(hub, api, texts, messenger));
}

void CRadioDeskApp::UseLanSetup(ILanSetupApi& library)
{
    m_gateway = std::make_unique<CGatewaySession>(library, &m_hub.Dispatcher());
}

void CRadioDeskApp::InstallGatewayController()
{
    if (!m_gateway)
        return;
    // The controller is given the settings store and the NetDevice.xml path in the program folder.
    auto controller = std::make_unique<CNetDeviceController>(
        *m_gateway, m_hub, m_texts, m_messenger, m_settings, GetProgramDir() + QStringLiteral("NetDevice.xml"));
    // A gateway left in its temporary working mode by an earlier run goes back first.
    controller->RestorePending();
    m_hub.AddController(CTRL_NET_DEVICE, std::move(controller));
}

std::optional<QString> CRadioDeskApp::ChooseTheme(int command)
{
    // An unknown command returns nullopt and leaves both m_theme and the stored setting unchanged.
    if (CThemeStore::Find(command) == nullptr)
        return std::nullopt;
    m_theme = command;
    m_themes->StoreTheme(command);
    // The style sheet is looked up in the "Styles" folder of the program folder.
    return CThemeStore::LoadStyleSheet(command, GetProgramDir() + QStringLiteral("Styles"));
}

LanguageSwitch CRadioDeskApp::OnLanguageCommand(int command)
{
    // For example, CMD_FIRST_LANGUAGE + 1 gives index 1. An index outside [0,
    // kLanguageCommandCount) or equal to the current language returns Unchanged without asking the
    // user.
    const int index = command - CMD_FIRST_LANGUAGE;
    if (index < 0 || index >= kLanguageCommandCount || index == m_texts.GetLanguageIndex())
        return LanguageSwitch::Unchanged;
    const int answer = m_messenger.ShowMessage(
        m_texts.GetText("tip_lang_change"), {}, MessageIcon::Question, nullptr, MB_YES | MB_NO);
    if (answer != MB_YES)
        return LanguageSwitch::Declined;
    // When SetLanguage fails, no restart is tried. When only the restart fails, the new language
    // has already been set.
    if (!m_texts.SetLanguage(index) || !m_restart()) {
        m_messenger.ShowMessage(m_texts.GetText("tip_lang_change_fail"), {}, MessageIcon::Error);
        return LanguageSwitch::Failed;
    }
    return LanguageSwitch::Restarting;
}
