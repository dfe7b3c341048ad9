/*
 * Converts between byte vectors and blank-separated hex text. Parsing checks each token and stores
 * bytes only up to a capacity. Formatting writes two uppercase digits per byte into a string sized
 * in advance.
 */
#include "foundation/hex_bytes.h"

#include <QStringList>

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

HexParseResult ParseHexBytes(const QString& text, size_t capacity)
{
    HexParseResult result;
    const QStringList tokens = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& token : tokens) {
        if (token.size() > 2)
            return { false, {} };
        int value = 0;
        for (QChar c : token) {
            const int digit = hexDigit(c);
            if (digit < 0)
                return { false, {} };
            value = value * 16 + digit;
        }
        // Each token is checked before this test, but the loop ends once the capacity is full, so
        // later tokens are never read: "1 2 3 zz" with capacity 2 gives ok with bytes 01 02.
        if (result.bytes.size() >= capacity)
            break;
        result.bytes.push_back(static_cast<uint8_t>(value));
    }
    result.ok = true;
    return result;
}

QString FormatHexBytes(const uint8_t* data, size_t length)
{
    // Written straight into the text: the terminal formats megabytes of traffic.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (length == 0)
        return {};
    // n bytes need 3n-1 characters, filled with blanks first so that only the digit pairs are
    // written; 3 bytes give 8 characters.
    QString out(static_cast<qsizetype>(length * 3 - 1), QLatin1Char(' '));
    QChar* to = out.data();
    for (size_t i = 0; i < length; ++i, to += 3) {
        to[0] = QLatin1Char(kDigits[data[i] >> 4]);
        to[1] = QLatin1Char(kDigits[data[i] & 0x0F]);
    }
    return out;
}
