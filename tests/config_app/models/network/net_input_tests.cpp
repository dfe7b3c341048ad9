/*
 * Tests the two input parsers of the network pages. ParseHex16 reads a 16-bit hex field and gives
 * nullopt for anything it refuses. ParseTestData turns blank-separated hex bytes into a TestData
 * holding the bytes, an error kind and, on overflow, the byte limit. That limit depends on whether
 * the frame is unicast.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "models/network/net_input.h"

namespace {

TEST(NetInput, Hex16FieldsTakeOneToFourDigitsWithOrWithoutPrefix)
{
    // One to four hex digits, in either case, with an optional 0x or 0X and surrounding blanks
    // trimmed. "0x12345" fails on its fifth digit even though the prefix is valid. A bare "0x" and
    // a sign both fail.
    const struct {
        const char* text;
        std::optional<uint16_t> value;
    } cases[] = {
        { "0x1A2B", 0x1A2B },
        { "1a2b", 0x1A2B },
        { " 0X0003 ", 0x0003 },
        { "F", 0x000F },
        { "", std::nullopt },
        { "0x", std::nullopt },
        { "0x12345", std::nullopt },
        { "12G4", std::nullopt },
        { "-1", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseHex16(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(NetInput, TestDataIsBlankSeparatedHexBytesWithinTheFrame)
{
    using E = TestData::Error;
    // Each token is one or two hex digits separated by spaces or tabs, so "AA2C" and "0xAA" are
    // bad tokens. Any error leaves bytes empty. Text of blanks only counts as Empty, the same as a
    // null string.
    const struct {
        QString text;
        bool unicast;
        E error;
        std::vector<uint8_t> bytes;
    } cases[] = {
        { QStringLiteral("AA 2C BB"), true, E::None, { 0xAA, 0x2C, 0xBB } },
        { QStringLiteral("  a\t0f  7 "), false, E::None, { 0x0A, 0x0F, 0x07 } },
        { QStringLiteral("AA2C"), true, E::BadToken, {} },
        { QStringLiteral("AA ZZ"), true, E::BadToken, {} },
        { QStringLiteral("0xAA"), true, E::BadToken, {} },
        { QStringLiteral("   "), true, E::Empty, {} },
        { QString(), false, E::Empty, {} },
    };
    for (const auto& c : cases) {
        const TestData data = ParseTestData(c.text, c.unicast);
        EXPECT_EQ(data.error, c.error) << c.text.toStdString();
        EXPECT_EQ(data.bytes, c.bytes) << c.text.toStdString();
    }
}

TEST(NetInput, DataBeyondTheFrameIsRefusedWithTheLimit)
{
    // Builds n tokens of two lower-case hex digits. i & 0xFF wraps, so token 256 is "00" again and
    // every token stays valid.
    const auto bytes = [](int n) {
        QStringList tokens;
        for (int i = 0; i < n; ++i)
            tokens << QStringLiteral("%1").arg(i & 0xFF, 2, 16, QLatin1Char('0'));
        return tokens.join(QLatin1Char(' '));
    };
    // Exactly the limit is accepted. One byte more gives TooLong, reports the limit that applied
    // and returns no bytes.
    EXPECT_EQ(ParseTestData(bytes(kMaxUnicastBytes), true).bytes.size(), size_t(kMaxUnicastBytes));
    EXPECT_EQ(ParseTestData(bytes(kMaxBroadcastBytes), false).bytes.size(), size_t(kMaxBroadcastBytes));
    const TestData unicast = ParseTestData(bytes(kMaxUnicastBytes + 1), true);
    EXPECT_EQ(unicast.error, TestData::Error::TooLong);
    EXPECT_EQ(unicast.limit, kMaxUnicastBytes);
    EXPECT_TRUE(unicast.bytes.empty());
    const TestData broadcast = ParseTestData(bytes(kMaxBroadcastBytes + 1), false);
    EXPECT_EQ(broadcast.error, TestData::Error::TooLong);
    EXPECT_EQ(broadcast.limit, kMaxBroadcastBytes);
    // Far beyond what the request could ever hold.
    EXPECT_EQ(ParseTestData(bytes(600), true).error, TestData::Error::TooLong);
}

} // namespace
