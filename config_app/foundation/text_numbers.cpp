/*
 * Text-to-number helpers, plus copying text into fixed-size C fields, route hop lists and channel
 * option texts. The parsers take the leading valid part of the text. On bad input they return 0, a
 * limit, or an empty result rather than an error.
 */
#include "foundation/text_numbers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

void CopyTextField(char* field, size_t capacity, const QString& text)
{
    if (capacity == 0)
        return;
    const QByteArray utf8 = text.toUtf8();
    // Example: capacity 4 and "abé" (61 62 C3 A9); n starts at 3, byte 3 is a continuation byte,
    // so n becomes 2 and only "ab" is copied. The field always ends zero-terminated.
    size_t n = std::min(capacity - 1, static_cast<size_t>(utf8.size()));
    // Step back over continuation bytes so no character is cut in half.
    if (n < static_cast<size_t>(utf8.size())) {
        while (n > 0 && (static_cast<uint8_t>(utf8[static_cast<qsizetype>(n)]) & 0xC0) == 0x80)
            --n;
    }
    std::memset(field, 0, capacity);
    std::memcpy(field, utf8.constData(), n);
}

uint32_t ParseHexLenient(const QString& text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    uint32_t value = 0;
    // Reading stops at the first character that is not a hex digit: "0x1G" gives 1 and "zz" gives
    // 0.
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
    // Values out of range are clamped to the int limits, so "3000000000" gives INT32_MAX.
    return static_cast<int>(std::clamp<int64_t>(ParseDecimalLenient64(text), INT32_MIN, INT32_MAX));
}

std::optional<std::vector<uint16_t>> ParseRouteHops(const QString& text, size_t maxHops)
{
    static const QRegularExpression hexToken(QStringLiteral("^[0-9A-Fa-f]{1,4}$"));
    QString list = text.trimmed();
    list.replace(QChar(0xFF0C), QLatin1Char(','));
    if (list.isEmpty())
        return std::nullopt;
    std::vector<uint16_t> hops;
    for (const QString& token : list.split(QLatin1Char(','))) {
        const QString t = token.trimmed();
        // Every token must be 1 to 4 hex digits, so the empty token in "1,,2" fails the whole
        // list, and so does one hop beyond maxHops.
        if (!hexToken.match(t).hasMatch() || hops.size() >= maxHops)
            return std::nullopt;
        hops.push_back(static_cast<uint16_t>(t.toUInt(nullptr, 16)));
    }
    return hops;
}

std::optional<int> ChannelNumberFromText(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^Channel-(\\d+)"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Only the digits right after "Channel-" count, so "Channel-5(…)" gives 5.
    return match.captured(1).toInt();
}
