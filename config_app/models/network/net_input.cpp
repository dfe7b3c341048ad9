/*
 * Checks typed hex fields and test payloads before they go to the module.
 */
#include "models/network/net_input.h"

#include <QRegularExpression>
#include <QStringList>

std::optional<uint16_t> ParseHex16(const QString& text)
{
    static const QRegularExpression kHex(QStringLiteral("^(?:0[xX])?([0-9A-Fa-f]{1,4})$"));
    const QRegularExpressionMatch match = kHex.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern allows at most four digits, so the value always fits 16 bits and toUInt cannot
    // fail here.
    return static_cast<uint16_t>(match.captured(1).toUInt(nullptr, 16));
}

TestData ParseTestData(const QString& text, bool unicast)
{
    static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
    static const QRegularExpression kByte(QStringLiteral("^[0-9A-Fa-f]{1,2}$"));
    TestData data;
    const QStringList tokens = text.trimmed().split(kBlanks, Qt::SkipEmptyParts);
    if (tokens.isEmpty()) {
        data.error = TestData::Error::Empty;
        return data;
    }
    const int limit = unicast ? kMaxUnicastBytes : kMaxBroadcastBytes;
    // The count is checked before the tokens, so an over-long input reports TooLong even when it
    // also holds bad tokens.
    if (tokens.size() > limit) {
        data.error = TestData::Error::TooLong;
        data.limit = limit;
        return data;
    }
    for (const QString& token : tokens) {
        if (!kByte.match(token).hasMatch()) {
            data.error = TestData::Error::BadToken;
            // Bytes already read are cleared, so a BadToken result carries none.
            data.bytes.clear();
            return data;
        }
        data.bytes.push_back(static_cast<uint8_t>(token.toUInt(nullptr, 16)));
    }
    return data;
}
