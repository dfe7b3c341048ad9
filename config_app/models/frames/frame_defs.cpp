/*
 * Reads the catalogue's numeric texts and converts item values to and from big-endian numbers.
 * leadingNumber saturates instead of overflowing, and parseReference turns the file's 1-based
 * positions into 0-based ones.
 */
#include "frame_defs.h"

#include <algorithm>
#include <climits>

namespace frames {

int32_t leadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    int64_t n = 0;
    // Clamping at INT32_MAX + 1 at each digit keeps long digit strings from overflowing int64_t
    // and still lets "-2147483648" come out exact. "12abc" gives 12.
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        n = std::min<int64_t>(n * 10 + (text[i].unicode() - '0'), int64_t(INT32_MAX) + 1);
    if (negative)
        return static_cast<int32_t>(-n);
    return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
}

ItemReference parseReference(const QString& text)
{
    ItemReference ref;
    // single is always set. "3~5" gives single 2, first 2 and last 4; text without digits gives
    // -1.
    ref.single = leadingNumber(text) - 1;
    const qsizetype tilde = text.indexOf(QLatin1Char('~'));
    if (tilde >= 0) {
        ref.hasRange = true;
        ref.first = leadingNumber(text.left(tilde)) - 1;
        ref.last = leadingNumber(text.mid(tilde + 1)) - 1;
    }
    return ref;
}

std::vector<uint8_t> FrameItemDef::frameBytes() const
{
    std::vector<uint8_t> out(static_cast<size_t>(std::max(valueLen, 0)));
    std::copy_n(value.begin(), std::min(out.size(), value.size()), out.begin());
    return out;
}

uint32_t FrameItemDef::number() const
{
    uint32_t n = 0;
    // Only the low 32 bits survive: when valueLen is over 4, the leading bytes are shifted out.
    for (int32_t i = 0; i < valueLen; ++i)
        n = (n << 8) | byteAt(static_cast<size_t>(i));
    return n;
}

void FrameItemDef::setNumber(uint64_t n)
{
    const size_t len = static_cast<size_t>(std::max(valueLen, 0));
    if (value.size() < len)
        value.resize(len, 0);
    for (size_t k = 0; k < len; ++k) {
        // With valueLen 2 and n = 0x1234, value[0] = 0x12 and value[1] = 0x34. Bytes of value past
        // valueLen are left untouched.
        const size_t fromLow = len - 1 - k; // byte position counted from the least significant
        value[k] = fromLow < 4 ? static_cast<uint8_t>(n >> (8 * fromLow)) : 0;
    }
}

} // namespace frames
