/*
 * Keeps the theme choice in the settings as decimal text and maps each command to a menu text, a
 * Qt style and a style sheet file through one fixed table. ReadTheme accepts a stored value only
 * if Find locates it in that table, so a stale or hand-edited setting falls back to kDefaultTheme.
 * LoadStyleSheet looks up the same table and reads the whole sheet from the given folder.
 */
#include "foundation/theme_store.h"

#include <QFile>
#include <QSettings>

namespace {

constexpr const char* kThemeKey = "Setting/WirelessThemeStyle";

// Themes() yields this order. Find returns the first match, so each command must appear only once.
constexpr ThemeInfo kThemes[] = {
    { 32773, "Office 2007 Blue", "Fusion", "office2007_blue.qss" },
    { 32774, "Office 2007 Black", "Fusion", "office2007_black.qss" },
    { 32775, "Office 2007 Silver", "Fusion", "office2007_silver.qss" },
    { 32776, "Office 2007 Aqua", "Fusion", "office2007_aqua.qss" },
    { 32777, "Office 2010 Blue", "Fusion", "office2010_blue.qss" },
    { 32778, "Office 2010 Silver", "Fusion", "office2010_silver.qss" },
    { 32779, "Office 2010 Black", "Fusion", "office2010_black.qss" },
    { 32780, "Windows 7 Scenic", "Fusion", "windows7_scenic.qss" },
};

} // namespace

std::span<const ThemeInfo> CThemeStore::Themes()
{
    return kThemes;
}

const ThemeInfo* CThemeStore::Find(int command)
{
    for (const ThemeInfo& theme : kThemes) {
        if (theme.command == command)
            return &theme;
    }
    return nullptr;
}

int CThemeStore::ReadTheme() const
{
    bool ok = false;
    // For example, " 32775 " trims and parses to 32775 and is kept. "abc", or a number missing
    // from the table, gives kDefaultTheme.
    const int command = m_settings.value(kThemeKey).toString().trimmed().toInt(&ok);
    return ok && Find(command) != nullptr ? command : kDefaultTheme;
}

void CThemeStore::StoreTheme(int command)
{
    m_settings.setValue(kThemeKey, QString::number(command));
    // sync() writes the choice out at once instead of waiting for QSettings to flush.
    m_settings.sync();
}

std::optional<QString> CThemeStore::LoadStyleSheet(int command, const QString& stylesDir)
{
    const ThemeInfo* theme = Find(command);
    if (theme == nullptr)
        return std::nullopt;
    QFile file(stylesDir + QLatin1Char('/') + QLatin1String(theme->styleSheet));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty but readable file gives an empty sheet, not nullopt.
    return QString::fromUtf8(file.readAll());
}
