#include "topology/hex_address.h"

#include <algorithm>

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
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
    qsizetype at = trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? 2 : 0;
    uint64_t value = 0;
    for (; at < trimmed.size() && hexDigit(trimmed[at]) >= 0; ++at)
        value = (value << 4) | static_cast<uint64_t>(hexDigit(trimmed[at]));
    return m_bytes == 8 ? value : value & ((uint64_t(1) << (8 * m_bytes)) - 1);
}

std::vector<uint8_t> HexField::bytes(const QString& text) const
{
    const uint64_t v = value(text);
    std::vector<uint8_t> out;
    for (int i = m_bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

QString HexField::normalised(const QString& text) const
{
    return QStringLiteral("0x%1").arg(value(text), 2 * m_bytes, 16, QLatin1Char('0'));
}

bool HexField::acceptsCharacter(QChar c, int textLength, bool hasSelection) const
{
    return hexDigit(c) >= 0 && (hasSelection || textLength < maxLength());
}

HexField::PrefixGuard HexField::guardPrefix(int start, int end)
{
    if (start > end)
        std::swap(start, end);
    if (start == end)
        return start <= kPrefixLength ? PrefixGuard { kPrefixLength, kPrefixLength, true }
                                      : PrefixGuard { start, end, false };
    start = std::max(start, kPrefixLength);
    if (end <= start)
        return { kPrefixLength, kPrefixLength, true };
    return { start, end, false };
}

int HexField::caretOutsidePrefix(int position)
{
    return std::max(position, kPrefixLength);
}
