#pragma once

#include <QString>

#include <optional>

class CMessageHub;
class CConfigDocument;
class CMessenger;
class QSettings;

// What the language menu did with a choice.
enum class LanguageSwitch { Unchanged, Declined, Restarting, Failed };

// The application as its main window sees it: the hub, texts and boxes every
// window uses, the per-user settings, and the theme and language choices.
class IAppShell {
public:
    virtual ~IAppShell() = default;

    virtual CMessageHub& Hub() = 0;
    virtual CConfigDocument& Texts() = 0;
    virtual CMessenger& Messenger() = 0;
    virtual QSettings& Settings() = 0;

    virtual int CurrentTheme() const = 0;
    // Remembers and stores the choice; returns the style sheet to apply, nothing
    // when its file cannot be read (the look stays, the choice is still stored).
    virtual std::optional<QString> ChooseTheme(int command) = 0;
    // The language menu: command 230 + index.
    virtual LanguageSwitch OnLanguageCommand(int command) = 0;
};

// The program's main window as the application object sees it.
class IMainFrame {
public:
    virtual ~IMainFrame() = default;
    // Creates and shows the frame, registers its windows with the hub and applies
    // the theme. False ends the program.
    virtual bool Create(IAppShell& app) = 0;
};
