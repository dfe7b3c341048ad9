/*
 * Turns the text of the settings fields into values and picks the modes and strengths offered for
 * a module. The window and address readers parse characters by hand; the payload reader uses the
 * shared hex parser.
 */
#include "models/rangetest/range_test_rules.h"

#include "foundation/hex_bytes.h"

#include <algorithm>
#include <climits>

std::optional<std::vector<uint8_t>> parsePayload(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Hex text that parses to zero bytes counts as no payload, just like text that fails to parse.
    HexParseResult parsed = ParseHexBytes(trimmed, static_cast<size_t>(trimmed.size()));
    if (!parsed.ok || parsed.bytes.empty())
        return std::nullopt;
    return std::move(parsed.bytes);
}

QString payloadLengthText(const QString& text)
{
    const auto payload = parsePayload(text);
    if (!payload)
        return QStringLiteral("error");
    return QString::asprintf("%d bytes", static_cast<int>(payload->size()));
}

int windowMinutesOf(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    // Only a leading '-' marks a negative value. A '+' is skipped, so "+5" reads as 5 and "-3"
    // reads as 1.
    const bool negative = i < t.size() && t[i] == QLatin1Char('-');
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    long long value = 0;
    // Reading stops at the first character that is not an ASCII digit, so "15min" gives 15. The
    // running value is capped at INT_MAX so that long digit strings cannot overflow it.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i)
        value = std::min<long long>(value * 10 + (t[i].unicode() - '0'), INT_MAX);
    if (negative || value < 1)
        return 1;
    return static_cast<int>(value);
}

QString normalizedWindowText(const QString& text)
{
    return QString::number(windowMinutesOf(text));
}

std::optional<uint16_t> parseRemoteAddress(const QString& text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    uint32_t value = 0;
    qsizetype digits = 0;
    for (; digits < t.size(); ++digits) {
        const auto digit = QStringLiteral("0123456789abcdef").indexOf(t[digits].toLower());
        if (digit < 0)
            break;
        // The mask keeps only the last four hex digits, so "12345" gives 0x2345. A bare "0x" has
        // no digits and gives nothing.
        value = (value << 4 | static_cast<uint32_t>(digit)) & 0xFFFF;
    }
    if (digits == 0)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

std::vector<RangeTestMode> rangeTestModes(int workType, int deviceKind)
{
    // One mode is returned for DozeBee or TRM57x. Otherwise RSSI is listed first, which makes it
    // the default.
    if (workType == kWorkTypeDozeBee || deviceKind == kDeviceKindTrm57x)
        return { RangeTestMode::Loopback };
    return { RangeTestMode::Rssi, RangeTestMode::Loopback };
}

bool showsLocalRssi(RangeTestMode mode)
{
    return mode == RangeTestMode::Rssi;
}

bool showsRemoteRssi(RangeTestMode mode, int workType)
{
    return mode == RangeTestMode::Rssi && workType == kWorkTypeQorMesh;
}
