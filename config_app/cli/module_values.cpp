/*
 * Checks text typed for a module property against its row's kind and limits, and either turns it
 * into the text the property grid shows or gives a reason for refusing it. checkValue first
 * refuses read-only rows, then hands the text to one checker per row kind. Each checker returns a
 * ValueCheck that holds either gridText or refusal. The rest finds rows by key and shows and
 * compares values by kind. It also builds and reads JSON profiles: a "device" object plus a
 * "properties" object of string values. File and format errors go through fail, never a return
 * value.
 */
#include "cli/module_values.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>

#include "cli/cli_failure.h"
#include "foundation/property_ids.h"
#include "models/module/property_grid_model.h"

namespace {

// Counted in UTF-8 bytes, and checkText applies it even when the row sets its own maximum.
constexpr int kMaxValueBytes = 127; // RadioCore's value field

// Builds the list of quoted captions for a refusal, e.g. captions A and B give "A", "B" with the
// quotes kept.
QString optionList(const PropItem& item)
{
    QStringList captions;
    for (const PropOption& option : item.options)
        captions << QLatin1Char('"') + option.caption + QLatin1Char('"');
    return captions.join(QStringLiteral(", "));
}

// The gridText optional stays empty, which is how callers tell a refusal from an accepted value.
ValueCheck refuse(const QString& why)
{
    return { std::nullopt, why };
}

// The case-sensitive pass runs over every option before the case-insensitive one, so an exact
// match beats an earlier option that differs only in case.
ValueCheck checkOption(const PropItem& item, const QString& text)
{
    // The caption the grid shows, or RadioCore's own option text; then either in any case.
    for (Qt::CaseSensitivity cs : { Qt::CaseSensitive, Qt::CaseInsensitive })
        for (const PropOption& option : item.options)
            if (option.caption.compare(text, cs) == 0 || option.raw.compare(text, cs) == 0)
                return { option.caption, {} };
    // A bare number picks the one option that carries it ("15" for "Channel-15(2425MHz)").
    bool isNumber = false;
    // When the text is not a whole number, isNumber stays false and the digit scan below finds
    // nothing, so only the refusal is left.
    const int number = text.trimmed().toInt(&isNumber);
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const PropOption* carrier = nullptr;
    int carriers = 0;
    for (const PropOption& option : item.options) {
        // Every digit run in the raw text is compared as a number, and break counts an option at
        // most once. With raws "Channel-2" and "Channel-12", text "2" matches only the first,
        // because "12" reads as 12.
        for (auto it = digits.globalMatch(option.raw); isNumber && it.hasNext();) {
            if (it.next().captured().toInt() == number) {
                carrier = &option;
                ++carriers;
                break;
            }
        }
    }
    // The text is accepted only when exactly one option carries the number; none or several lead
    // to the refusal.
    if (carriers == 1)
        return { carrier->caption, {} };
    return refuse(QStringLiteral("must be one of %1").arg(optionList(item)));
}

ValueCheck checkRange(const PropItem& item, const QString& text)
{
    bool ok = false;
    // Base 10 is forced, so "0x10" is refused here rather than read as hex.
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return refuse(QStringLiteral("must be a whole number"));
    const qint64 low = CPropertyGridModel::Limit(item.min);
    const qint64 high = CPropertyGridModel::Limit(item.max);
    // When both limits are 0, no range applies. Ordering the limits with min and max makes swapped
    // limits still work: min 10 and max 1 accept 1 to 10.
    if ((low != 0 || high != 0) && (value < std::min(low, high) || value > std::max(low, high)))
        return refuse(QStringLiteral("must be from %1 to %2").arg(std::min(low, high)).arg(std::max(low, high)));
    // Re-rendering the parsed number normalises the text, e.g. " 007" is stored as "7".
    return { QString::number(value), {} };
}

ValueCheck checkHex(const PropItem& item, const QString& text)
{
    QString digits = text.trimmed();
    // The 0x prefix is optional and may be in either case; only the digits after it are checked
    // and kept.
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
    // The row's max counts bytes, so it allows two hex digits per byte: a max of 4 allows 8
    // digits. A max of 0 or less leaves the length unchecked.
    const qint64 maxDigits = CPropertyGridModel::Limit(item.max) * 2;
    if (!hex.match(digits).hasMatch())
        return refuse(QStringLiteral("must be a hex number such as 0x1A2B"));
    if (maxDigits > 0 && digits.size() > maxDigits)
        return refuse(QStringLiteral("must have at most %1 hex digits").arg(maxDigits));
    // The digits are lowercased and have no prefix; shownValue puts "0x" back when the value is
    // displayed.
    return { CPropertyGridModel::NormalizeValue(item, digits.toLower()), {} };
}

ValueCheck checkMac(const PropItem& item, const QString& text)
{
    // Both ":" and "-" separate bytes, so "AA-BB" and "AA:BB" read the same.
    const QStringList parts = text.trimmed().split(QRegularExpression(QStringLiteral("[:-]")));
    const qint64 bytes = CPropertyGridModel::Limit(item.max);
    static const QRegularExpression byte(QStringLiteral("^[0-9A-Fa-f]{2}$"));
    // Limit(max) is the required byte count; 0 or less accepts any count. Every part must still be
    // exactly two hex digits.
    bool ok = bytes <= 0 || parts.size() == bytes;
    for (const QString& part : parts)
        ok = ok && byte.match(part).hasMatch();
    if (!ok)
        return refuse(QStringLiteral("must be %1 hex bytes separated by \":\"").arg(bytes));
    // The bytes are rejoined with ":" and lowercased, e.g. "AA-BB-CC" becomes "aa:bb:cc".
    return { parts.join(QLatin1Char(':')).toLower(), {} };
}

ValueCheck checkText(const PropItem& item, const QString& text)
{
    const qint64 max = CPropertyGridModel::Limit(item.max);
    const qsizetype bytes = text.toUtf8().size();
    // Two limits apply: the row max counts UTF-16 characters, and kMaxValueBytes counts UTF-8
    // bytes. So 50 characters of a three-byte script (150 bytes) are refused even under a row max
    // of 64.
    if ((max > 0 && text.size() > max) || bytes > kMaxValueBytes)
        return refuse(QStringLiteral("must have at most %1 characters").arg(max > 0 ? max : kMaxValueBytes));
    // This applies only to the password row; other text rows may contain "*".
    if (item.id == PROP_PASSWORD && text.contains(QLatin1Char('*')))
        return refuse(QStringLiteral("may not contain \"*\" (it stands for a hidden password)"));
    return { text, {} };
}

} // namespace

ValueCheck checkValue(const PropItem& item, const QString& text)
{
    // Read-only rows are refused before their kind is looked at, whatever the text.
    if (item.readOnly)
        return refuse(QStringLiteral("is read-only"));
    switch (item.kind) {
    case PROP_KIND_OPTION: return checkOption(item, text);
    case PROP_KIND_RANGE: return checkRange(item, text);
    case PROP_KIND_HEX: return checkHex(item, text);
    case PROP_KIND_MAC: return checkMac(item, text);
    case PROP_KIND_TEXT: return checkText(item, text);
    // Any other kind is accepted trimmed, without a check.
    default: return { text.trimmed(), {} };
    }
}

// Does a linear scan for an exact, case-sensitive key match; the first match wins. The pointer
// points into rows, so it is valid only while that vector is unchanged. Returns nullptr when no
// row matches.
const PropItem* findRow(const std::vector<PropItem>& rows, const QString& name)
{
    for (const PropItem& item : rows)
        if (item.key == name)
            return &item;
    return nullptr;
}

QString shownValue(const PropItem& item)
{
    // Hex rows get the same "0x" form that checkHex accepts, so a shown value can be typed back.
    return item.kind == PROP_KIND_HEX ? QStringLiteral("0x") + item.value : item.value;
}

bool sameValue(const PropItem& item, const QString& a, const QString& b)
{
    // Hex values are compared after NormalizeValue and ignoring case. MAC values are compared
    // ignoring case, and every other kind exactly.
    if (item.kind == PROP_KIND_HEX)
        return CPropertyGridModel::NormalizeValue(item, a).compare(
                   CPropertyGridModel::NormalizeValue(item, b), Qt::CaseInsensitive)
            == 0;
    const bool anyCase = item.kind == PROP_KIND_MAC;
    return a.compare(b, anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

bool isMasked(const PropItem& item)
{
    return item.id == PROP_PASSWORD;
}

// Every row is written under its key as shownValue gives it, so a value read back from the profile
// can go through checkValue again.
QJsonObject profileJson(const QJsonObject& device, const std::vector<PropItem>& rows)
{
    QJsonObject values;
    for (const PropItem& item : rows)
        values.insert(item.key, shownValue(item));
    return QJsonObject { { QStringLiteral("device"), device }, { QStringLiteral("properties"), values } };
}

Profile readProfile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // isNull covers a parse failure; error.offset says where the parse stopped.
    if (document.isNull())
        fail(QStringLiteral("%1 is not a profile: %2 at byte %3").arg(path, error.errorString()).arg(error.offset));
    const QJsonValue properties = document.object().value(QStringLiteral("properties"));
    // Valid JSON that is not an object, or that has no "properties" object, is refused.
    if (!document.isObject() || !properties.isObject())
        fail(QStringLiteral("%1 is not a profile: it has no \"properties\" object").arg(path));
    Profile profile;
    // A missing or non-object "device" becomes an empty object instead of failing.
    profile.device = document.object().value(QStringLiteral("device")).toObject();
    const QJsonObject values = properties.toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        // One non-string value fails the whole read; no partial profile is returned. The std::map
        // keeps keys unique and sorted.
        if (!it.value().isString())
            fail(QStringLiteral("%1 is not a profile: the value of %2 is not a text").arg(path, it.key()));
        profile.values[it.key()] = it.value().toString();
    }
    return profile;
}

void saveProfile(const QString& path, const QJsonObject& profile)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    file.write(QJsonDocument(profile).toJson(QJsonDocument::Indented));
    // commit reports any error from the write as well as from the rename.
    if (!file.commit())
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}
