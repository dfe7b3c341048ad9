/*
 * Checks the grid's password row and writes the editable rows into RadioCore's property records
 * for one module handle. PasswordRowsAcceptable decides whether a save may start at all. WriteRows
 * then pairs each edited row with the loaded record at the same index, turns option captions back
 * into raw texts, applies the password rules, and calls SetProperty once per row, collecting the
 * names of the rows RadioCore refused. Nothing here submits; the caller does that afterwards.
 */
#include "controllers/configuration/module_writer.h"

#include "foundation/log.h"
#include "foundation/property_ids.h"
#include "foundation/text_numbers.h"
#include "services/radio_core/device_session.h"

namespace {

// The password row as typed: trimmed; "*" only means unchanged.
struct PasswordEntry {
    QString value;
    bool onlyStars;
    bool mixedStars;
};

PasswordEntry passwordEntry(const QString& typed)
{
    PasswordEntry entry { typed.trimmed(), false, false };
    // onlyStars needs at least one character. "" is not onlyStars, while "***" is, and " ** "
    // trims to "**" and is too.
    entry.onlyStars = !entry.value.isEmpty() && entry.value.count(QLatin1Char('*')) == entry.value.size();
    // For example, "ab*c" is mixedStars, but "***" and "abc" are not.
    entry.mixedStars = entry.value.contains(QLatin1Char('*')) && !entry.onlyStars;
    return entry;
}

// The text RadioCore takes for a row's value: an option's raw text for its caption.
QString rawValue(const PropItem& loaded, const QString& value)
{
    // The first option whose caption equals the typed text wins. A text that matches no caption,
    // such as a typed number, passes through unchanged.
    for (const PropOption& option : loaded.options)
        if (option.caption == value)
            return option.raw;
    return value;
}

} // namespace

bool PasswordRowsAcceptable(const std::vector<PropItem>& edited, int deviceType)
{
    for (const PropItem& item : edited) {
        if (item.id != PROP_PASSWORD || item.readOnly)
            continue;
        const PasswordEntry entry = passwordEntry(item.value);
        // On a TRM57x module an empty password passes, but on other kinds it fails. "a*" fails on
        // every kind.
        if ((deviceType != QVWL_DEV_TRM57X && entry.value.isEmpty()) || entry.mixedStars)
            return false;
    }
    return true;
}

QStringList WriteRows(IRadioCoreApi& api, int handle, const CModuleLists& lists, const std::vector<PropItem>& edited)
{
    QStringList notWritten;
    // The loop is bounded by all three sizes, so a shorter list on either side ends the loop
    // instead of indexing past it.
    for (size_t i = 0; i < edited.size() && i < lists.raw.size() && i < lists.items.size(); ++i) {
        // readOnly, options and id come from the loaded item; only the value comes from the edited
        // row.
        const PropItem& item = lists.items[i];
        if (item.readOnly)
            continue;
        QString value = rawValue(item, edited[i].value);
        if (item.id == PROP_PASSWORD) {
            const PasswordEntry entry = passwordEntry(edited[i].value);
            int enabled = 0;
            // An empty password is written only when GetPasswordEnable succeeds and reports
            // protection on. If that query fails, the row is skipped.
            if (entry.value.isEmpty() && !(api.GetPasswordEnable(handle, &enabled) && enabled != 0))
                continue;
            if (entry.onlyStars)
                continue; // unchanged
            value = entry.value;
        }
        // Starting from a copy of the loaded record keeps its id and other fields as read; only
        // the value text is replaced, limited to the field's size.
        PropertyItem record = lists.raw[i];
        CopyTextField(record.value, sizeof record.value, value);
        if (!api.SetProperty(handle, &record)) {
            CLog::Instance().Write(QStringLiteral("property %1 not written").arg(item.id), LOG_DEBUG);
            notWritten << item.name;
        }
    }
    return notWritten;
}
