/*
 * Holds a fixed-width hex field's rules apart from any widget. value() parses the text into a
 * number cut to n bytes, and bytes() and normalised() render that value. The static guards keep
 * edits and the caret off the "0x" prefix.
 */
#include "topology/hex_address.h"

#include <algorithm>

namespace {

bool isHexDigit(QChar c)
{
    return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
}

} // namespace

HexField::HexField(int byteCount)
    : m_bytes(byteCount >= 1 && byteCount <= 8 ? byteCount : 2)
{
}

QString HexField::initialText() const
{
    return QStringLiteral("0x") + QString(2 * m_bytes, QLatin1Char('0'));
}

uint64_t HexField::value(const QString& text) const
{
    const QString trimmed = text.trimmed();
    const qsizetype start = trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? 2 : 0;
    qsizetype end = start;
    // The ASCII check keeps non-Latin digits, which QChar::isDigit accepts, out of the number.
    while (end < trimmed.size() && trimmed[end].unicode() < 128 && isHexDigit(trimmed[end]))
        ++end;
    // Past 16 digits only the low 64 bits can matter.
    const uint64_t value
        = trimmed.mid(std::max(start, end - 16), std::min<qsizetype>(end - start, 16)).toULongLong(nullptr, 16);
    // Masks to n bytes, with 8 handled apart because shifting a 64-bit 1 by 64 is undefined; for 2
    // bytes, "0x12345" gives 0x2345.
    return m_bytes == 8 ? value : value & ((uint64_t(1) << (8 * m_bytes)) - 1);
}

std::vector<uint8_t> HexField::bytes(const QString& text) const
{
    const uint64_t v = value(text);
    std::vector<uint8_t> out;
    // Most significant byte first: 0x1234 in 2 bytes gives 0x12, then 0x34.
    for (int i = m_bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

QString HexField::normalised(const QString& text) const
{
    // Zero-padded to 2n lower-case digits: 0xAB in 2 bytes becomes "0x00ab".
    return QStringLiteral("0x%1").arg(value(text), 2 * m_bytes, 16, QLatin1Char('0'));
}

bool HexField::acceptsCharacter(QChar c, int textLength, bool hasSelection) const
{
    return c.unicode() < 128 && isHexDigit(c) && (hasSelection || textLength < maxLength());
}

HexField::PrefixGuard HexField::guardPrefix(int start, int end)
{
    if (start > end)
        std::swap(start, end);
    if (start == end)
        return start <= kPrefixLength ? PrefixGuard { kPrefixLength, kPrefixLength, true }
                                      : PrefixGuard { start, end, false };
    // A selection is trimmed to start after the prefix, so [1, 5) becomes [2, 5), while [0, 2)
    // leaves nothing and the key is dropped.
    start = std::max(start, kPrefixLength);
    if (end <= start)
        return { kPrefixLength, kPrefixLength, true };
    return { start, end, false };
}

int HexField::caretOutsidePrefix(int position)
{
    return std::max(position, kPrefixLength);
}
