/*
 * Renders bytes as upper-case hex pairs separated by single blanks, shows bytes flagged in the
 * optional secret vector as "**", and stops at kMaxDumpBytes.
 */
#include "transport/HexText.h"

#include <algorithm>

namespace lansetup {

std::string hexText(const uint8_t* data, size_t length, const std::vector<bool>* secret)
{
    static const char kDigits[] = "0123456789ABCDEF";
    size_t count = std::min(length, kMaxDumpBytes);
    std::string text;
    text.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        // Flags past the end of the vector count as not secret.
        if (secret && i < secret->size() && (*secret)[i]) {
            text += "**";
            continue;
        }
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
    }
    return text;
}

} // namespace lansetup
