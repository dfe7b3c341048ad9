#pragma once

#include <QString>

#include <optional>
#include <span>

class QSettings;

// One choice of the theme menu: a Qt style with a style sheet from "Styles/".
struct ThemeInfo {
    int command;
    const char* menuText;
    const char* qtStyle;
    const char* styleSheet; // file name in the "Styles" folder
};

// The stored theme choice ("WirelessThemeStyle" in section "Setting").
class CThemeStore {
public:
    static constexpr int kDefaultTheme = 32777;

    explicit CThemeStore(QSettings& settings)
        : m_settings(settings)
    {
    }

    static std::span<const ThemeInfo> Themes();
    static const ThemeInfo* Find(int command);

    // The stored command; the default when absent, empty or not a theme.
    int ReadTheme() const;
    void StoreTheme(int command);

    // The theme's style sheet text from stylesDir; nothing when it cannot be read
    // (the caller keeps the previous look, the choice is still stored).
    static std::optional<QString> LoadStyleSheet(int command, const QString& stylesDir);

private:
    QSettings& m_settings;
};
