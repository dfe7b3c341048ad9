/*
 * Holds the fixed rules that turn device data into display data: error codes into text keys,
 * property ids into group paths, and raw property records into display items. Other rules read the
 * work type from a record's current option and write text into fixed-size fields. The lenient
 * parsers read hex, decimal, route-hop lists and channel numbers from user text. The
 * text-producing functions take their strings from the configuration document's text table by key.
 */
#include "core/device_rules.h"

#include <QRegularExpression>

#include <cstring>

#include "app/config_document.h"

namespace {

// Indexed by error code, from 0 up to the last entry.
constexpr const char* kErrorKeys[] = {
    "err_success",
    "unknown",
    "err_dev_not_connect",
    "err_dev_not_exist",
    "err_dev_already_exist",
    "err_communication_error",
    "err_not_load_dev_prop",
    "err_index_not_exist",
    "err_prop_item_not_exist",
    "err_operate_not_support",
    "err_forbid_change_readonly",
    "err_panid_not_match",
    "err_xml_parse_fail",
    "err_open_file",
    "err_dev_type_not_match",
    "err_data_length_overflow",
    "err_dev_response_failed",
    "err_login_password_wrong",
};

// Property ids that share a group; `inner`, when set, names a subgroup below `outer`.
struct GroupRule {
    std::vector<int> ids;
    const char* outer;
    const char* inner;
};

// Searched in order and the first rule holding the id wins.
const GroupRule kGroupRules[] = {
    { { 0, 1, 2, 3, 42, 45, 50, 52 }, "prop_group_basic", nullptr },
    { { 12, 13, 14, 15, 21, 49 }, "prop_group_transmit", nullptr },
    { { 16, 17, 18, 19, 20, 27, 44, 53 }, "prop_goup_com", nullptr },
    { { 22 }, "prop_group_transmit", "prop_group_recvmode" },
    { { 23, 24, 25, 26 }, "prop_group_transmit", "prop_group_sendmode" },
    { { 29, 30, 31 }, "prop_group_dozebee", nullptr },
};

// Ids 0 to this value that no rule lists fall into the working group.
constexpr int kLastKnownPropertyId = 53;

// The length is bounded by the capacity, so a field with no terminating zero is never read past
// its end.
QString fieldText(const char* field, size_t capacity)
{
    return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, capacity)));
}

} // namespace

const char* ErrorKey(int code)
{
    // Negative codes and codes beyond the table give "unknown".
    if (code < 0 || code >= static_cast<int>(std::size(kErrorKeys)))
        return "unknown";
    return kErrorKeys[code];
}

QString GroupPath(int id, const CConfigDocument& texts)
{
    for (const GroupRule& rule : kGroupRules) {
        if (std::find(rule.ids.begin(), rule.ids.end(), id) == rule.ids.end())
            continue;
        QString path = texts.GetText(rule.outer);
        // A subgroup is joined with "##", giving "outer##inner".
        if (rule.inner != nullptr)
            path += QStringLiteral("##") + texts.GetText(rule.inner);
        return path;
    }
    // Ids above 53 or below 0 that no rule lists get the "unknown" text.
    return texts.GetText(id >= 0 && id <= kLastKnownPropertyId ? "prop_group_working" : "unknown");
}

PropItem BuildPropItem(const PropertyItem& record, const CConfigDocument& texts)
{
    PropItem item;
    // The name is bounded by its field size; it is the text key for both the display name and,
    // with "_desc" added, the description.
    const QByteArray nameKey
        = QByteArray(record.name, static_cast<qsizetype>(strnlen(record.name, sizeof record.name)));
    item.id = record.id;
    item.name = texts.GetText(nameKey.constData());
    item.description = texts.GetText((nameKey + "_desc").constData());
    item.group = GroupPath(record.id, texts);
    item.value = fieldText(record.value, sizeof record.value);
    item.readOnly = record.readonly != 0;
    item.min = record.min;
    item.max = record.max;
    switch (record.kind) {
    case QVWL_KIND_OPTION: {
        item.kind = PROP_KIND_OPTION;
        // For option kinds the stored value is itself a text key, so it is translated too.
        item.value = texts.GetText(item.value.toUtf8().constData());
        const int count = std::clamp(record.optionCount, 0, QVWL_MAX_OPTIONS);
        for (int i = 0; i < count; ++i) {
            const QString raw = fieldText(record.options[i].text, sizeof record.options[i].text);
            // Each option keeps its translated text and its raw text.
            item.options.push_back({ texts.GetText(raw.toUtf8().constData()), raw });
        }
        break;
    }
    case QVWL_KIND_DECIMAL: item.kind = PROP_KIND_RANGE; break;
    case QVWL_KIND_HEX:
        item.kind = PROP_KIND_HEX;
        item.min = 0;
        item.max = 2;
        break;
    case QVWL_KIND_MAC:
        item.kind = PROP_KIND_MAC;
        item.min = 0;
        item.max = 8;
        break;
    default: item.kind = PROP_KIND_TEXT; break;
    }
    // The value of property id 3 is shown as asterisks, one per character.
    if (record.id == 3)
        item.value = QString(item.value.size(), QLatin1Char('*'));
    return item;
}

// Takes the number of the option whose text equals the record's value, or 0 when none matches. It
// then keeps it only in the range valid for the device kind.
int WorkTypeFrom(const PropertyItem& record, int deviceKind)
{
    int v = 0;
    const int count = std::clamp(record.optionCount, 0, QVWL_MAX_OPTIONS);
    for (int i = 0; i < count; ++i) {
        if (std::strncmp(record.options[i].text, record.value, sizeof record.value) == 0) {
            v = record.options[i].value;
            break;
        }
    }
    if (deviceKind == 1)
        return v >= 1 && v <= 4 ? v : 0;
    // For kinds 2 and 3, 256 to 258 become 5 to 7; for example 257 gives 6.
    if (deviceKind == 2 || deviceKind == 3)
        return v >= 256 && v <= 258 ? v - 256 + 5 : 0;
    return 0;
}

// Writes the text as UTF-8 with at most capacity-1 bytes and zero-fills the rest, so the field
// always ends in a zero. A capacity of 0 writes nothing.
void CopyTextField(char* field, size_t capacity, const QString& text)
{
    if (capacity == 0)
        return;
    const QByteArray utf8 = text.toUtf8();
    size_t n = std::min(capacity - 1, static_cast<size_t>(utf8.size()));
    // Step back over continuation bytes so no character is cut in half.
    if (n < static_cast<size_t>(utf8.size())) {
        // For example "abcé" is five bytes; with capacity 5, n starts at 4, which points at a
        // continuation byte, so only "abc" is copied.
        while (n > 0 && (static_cast<uint8_t>(utf8[static_cast<qsizetype>(n)]) & 0xC0) == 0x80)
            --n;
    }
    std::memset(field, 0, capacity);
    std::memcpy(field, utf8.constData(), n);
}

// Reads hex digits after an optional "0x" until the first other character; "0x1A2g" gives 0x1A2
// and empty or bad text gives 0. With more than eight digits only the low 32 bits remain.
uint32_t ParseHexLenient(const QString& text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    uint32_t value = 0;
    for (QChar c : t) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            break;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

int64_t ParseDecimalLenient64(const QString& text)
{
    // Leading spaces, an optional sign and the first run of digits; anything after them is
    // ignored, so "  -12abc" gives -12.
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?)(\\d+)"));
    const auto match = leading.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const int64_t value = (match.captured(1) + match.captured(2)).toLongLong(&ok);
    if (ok)
        return value;
    // Too many digits: the number is as large as it can be, not 0.
    return match.captured(1) == QStringLiteral("-") ? INT64_MIN : INT64_MAX;
}

int ParseDecimalLenient(const QString& text)
{
    // The 64-bit result is clamped to the int range, so "9999999999" gives INT32_MAX.
    return static_cast<int>(std::clamp<int64_t>(ParseDecimalLenient64(text), INT32_MIN, INT32_MAX));
}

// Reads a comma-separated list of 1 to 4 hex digits per hop, so "1A, 2B" gives {0x1A, 0x2B}. Empty
// text, an empty or bad token, or more than `maxHops` hops give nullopt.
std::optional<std::vector<uint16_t>> ParseRouteHops(const QString& text, size_t maxHops)
{
    static const QRegularExpression hexToken(QStringLiteral("^[0-9A-Fa-f]{1,4}$"));
    QString list = text.trimmed();
    // The character 0xFF0C is accepted as a comma.
    list.replace(QChar(0xFF0C), QLatin1Char(','));
    if (list.isEmpty())
        return std::nullopt;
    std::vector<uint16_t> hops;
    for (const QString& token : list.split(QLatin1Char(','))) {
        const QString t = token.trimmed();
        if (!hexToken.match(t).hasMatch() || hops.size() >= maxHops)
            return std::nullopt;
        hops.push_back(static_cast<uint16_t>(t.toUInt(nullptr, 16)));
    }
    return hops;
}

std::optional<int> ChannelNumberFromText(const QString& text)
{
    // Only the digits right after a leading "Channel-" count, so "Channel-15 x" gives 15.
    static const QRegularExpression form(QStringLiteral("^Channel-(\\d+)"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}
