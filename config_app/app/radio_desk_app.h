#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/app_identity.h"
#include "models/shell/app_shell.h"

class CGatewaySession;
class CThemeStore;
class ILanSetupApi;
class IRadioCoreApi;

// The application object: start-up order, the theme choice and the language switch.
class CRadioDeskApp final : public IAppShell {
public:
    static constexpr const char* kAppId = kRadioDeskAppId;
    static constexpr const char* kVersionText = kRadioDeskVersionText;

    // settings: the per-user store of the theme (null: the program's own store).
    CRadioDeskApp(CMessageHub& hub, CConfigDocument& texts, CMessenger& messenger, QSettings* settings = nullptr);
    ~CRadioDeskApp();

    // Start-up: crash handler, configuration and languages, controllers, theme,
    // then the main frame. dumpDir empty: the default dump folder.
    bool InitInstance(IMainFrame& frame, IRadioCoreApi& api, const std::string& dumpDir = {});

    // Output and device controllers (ids 3 and 1) join the hub; the output
    // controller is attached to the program's log.
    static void InstallControllers(
        CMessageHub& hub, IRadioCoreApi& api, const CConfigDocument& texts, CMessenger& messenger);

    // LanSetup for the gateway controller: its session, every call under one lock.
    void UseLanSetup(ILanSetupApi& library);
    // The gateway controller (id 4) on that session, once a pending restore is done.
    void InstallGatewayController();
    CGatewaySession* Gateway() const { return m_gateway.get(); }

    int CurrentTheme() const override { return m_theme; }
    std::optional<QString> ChooseTheme(int command) override;
    // Asks the user, saves the choice and starts a new instance (restart), which
    // the caller follows by closing.
    LanguageSwitch OnLanguageCommand(int command) override;
    void SetRestarter(std::function<bool()> restart) { m_restart = std::move(restart); }

    const QString& AppId() const { return m_appId; }
    CMessageHub& Hub() override { return m_hub; }
    CConfigDocument& Texts() override { return m_texts; }
    CMessenger& Messenger() override { return m_messenger; }
    QSettings& Settings() override { return *m_settings; }

private:
    CMessageHub& m_hub;
    CConfigDocument& m_texts;
    CMessenger& m_messenger;
    std::unique_ptr<QSettings> m_ownSettings;
    QSettings* m_settings;
    std::unique_ptr<CThemeStore> m_themes;
    std::unique_ptr<CGatewaySession> m_gateway;
    QString m_appId;
    int m_theme = 0;
    std::function<bool()> m_restart;
};
