/*
 * Checks the range-test text rules: how a payload parses into bytes and what its length label
 * says, and the chart window entry clamped to at least one minute. It also covers the hex remote
 * address kept to 16 bits and which modes and strength columns each module offers.
 */
#include "models/rangetest/range_test_rules.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(RangeRules, PayloadLengthTextCountsBytesOrSaysError)
{
    // Tokens are one or two hex digits separated by any spaces. A bad token, or no token at all,
    // gives "error".
    const std::pair<QString, QString> cases[] = {
        { QLatin1String(kDefaultPayloadText), "8 bytes" },
        { "  a  0B   ff ", "3 bytes" },
        { "", "error" },
        { "   ", "error" },
        { "11 223", "error" }, // a token of three digits
        { "11 2G", "error" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(payloadLengthText(text), expected) << text.toStdString();
    EXPECT_EQ(*parsePayload(" a 0B ff"), (std::vector<uint8_t> { 0x0A, 0x0B, 0xFF }));
}

TEST(RangeRules, WindowMinutesAreAtLeastOne)
{
    // Leading spaces are skipped and leading digits read. No digits or a value below one gives 1,
    // and a value too big for int stops at INT_MAX. normalizedWindowText writes back the value
    // used.
    const std::pair<QString, int> cases[] = {
        { "10", 10 },
        { "0", 1 },
        { "", 1 },
        { "abc", 1 },
        { "-5", 1 },
        { "12abc", 12 },
        { " 7", 7 },
        { "99999999999999", INT_MAX },
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(windowMinutesOf(text), expected) << text.toStdString();
        EXPECT_EQ(normalizedWindowText(text), QString::number(expected));
    }
}

TEST(RangeRules, RemoteAddressIsReadAsHexKeptIn16Bits)
{
    // Hex is read after optional spaces and 0x, up to the first non-hex character. Only the low 16
    // bits are kept, so 12345 becomes 0x2345, and no digit at all gives nullopt.
    const std::pair<QString, std::optional<uint16_t>> cases[] = {
        { "0x1A2B", 0x1A2B },
        { "1a2b", 0x1A2B },
        { " FFFE ", 0xFFFE },
        { "12345", 0x2345 },
        { "00C8 (router)", 0x00C8 },
        { "", std::nullopt },
        { "0x", std::nullopt },
        { "zz", std::nullopt },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseRemoteAddress(text), expected) << text.toStdString();
}

TEST(RangeRules, ModesAndStrengthsFollowTheModule)
{
    using Modes = std::vector<RangeTestMode>;
    const Modes both { RangeTestMode::Rssi, RangeTestMode::Loopback };
    // The DozeBee work type or the TRM57x kind offers loopback only; the other cases checked offer
    // both, RSSI first.
    EXPECT_EQ(rangeTestModes(kWorkTypeDozeBee, 1), Modes { RangeTestMode::Loopback });
    EXPECT_EQ(rangeTestModes(5, kDeviceKindTrm57x), Modes { RangeTestMode::Loopback });
    EXPECT_EQ(rangeTestModes(kWorkTypeQorMesh, 1), both);
    EXPECT_EQ(rangeTestModes(1, 1), both);

    EXPECT_TRUE(showsLocalRssi(RangeTestMode::Rssi));
    EXPECT_FALSE(showsLocalRssi(RangeTestMode::Loopback));
    // Remote strength shows for RSSI on QorMesh, not on work type 1 and not in loopback.
    EXPECT_TRUE(showsRemoteRssi(RangeTestMode::Rssi, kWorkTypeQorMesh));
    EXPECT_FALSE(showsRemoteRssi(RangeTestMode::Rssi, 1));
    EXPECT_FALSE(showsRemoteRssi(RangeTestMode::Loopback, kWorkTypeQorMesh));
}

} // namespace
