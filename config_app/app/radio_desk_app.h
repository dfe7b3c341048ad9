#pragma once

#include "radiodesk_version.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CMessageHub;
class CConfigDocument;
class CMessenger;
class CThemeStore;
class IRadioCoreApi;
class QSettings;
class CRadioDeskApp;

// The program's main window as the application object sees it.
class IMainFrame {
public:
    virtual ~IMainFrame() = default;
    // Creates and shows the frame, registers its windows with the hub and applies
    // the theme. False ends the program.
    virtual bool Create(CRadioDeskApp& app) = 0;
};

// What the language menu did with a choice.
enum class LanguageSwitch { Unchanged, Declined, Restarting, Failed };

// The application object: start-up order, the theme choice and the language switch.
class CRadioDeskApp {
public:
    static constexpr const char* kAppId = "RadioDesk.AppID.NoVersion";
    static constexpr const char* kVersionText = "V" RADIODESK_VERSION_TEXT;
    static constexpr int kFirstLanguageCommand = 230;
    static constexpr int kLanguageCommandCount = 10;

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

    int CurrentTheme() const { return m_theme; }
    // Remembers and stores the choice; returns the style sheet to apply, nothing
    // when its file cannot be read (the look stays, the choice is still stored).
    std::optional<QString> ChooseTheme(int command);

    // The language menu: command 230 + index. Asks the user, saves the choice and
    // starts a new instance (restart), which the caller follows by closing.
    LanguageSwitch OnLanguageCommand(int command);
    void SetRestarter(std::function<bool()> restart) { m_restart = std::move(restart); }

    const QString& AppId() const { return m_appId; }
    CMessageHub& Hub() { return m_hub; }
    CConfigDocument& Texts() { return m_texts; }
    CMessenger& Messenger() { return m_messenger; }

private:
    CMessageHub& m_hub;
    CConfigDocument& m_texts;
    CMessenger& m_messenger;
    std::unique_ptr<QSettings> m_ownSettings;
    QSettings* m_settings;
    std::unique_ptr<CThemeStore> m_themes;
    QString m_appId;
    int m_theme = 0;
    std::function<bool()> m_restart;
};
