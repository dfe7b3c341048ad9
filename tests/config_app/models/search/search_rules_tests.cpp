/*
 * Checks the search rules: the channels a remote search offers per module kind and protocol type,
 * and how a manual add turns an index into a channel. It also covers which settings apply to which
 * kind, the near-network scan times and the status texts.
 */
#include "models/search/search_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(SearchRules, ChannelRangeFollowsTheModuleKindAndProtocolType)
{
    struct Case {
        DeviceKind kind;
        WorkType workType;
        int first;
        int last;
    };
    // Each range is contiguous, shown by its size equalling last - first + 1.
    const Case cases[] = {
        { DEV_KIND_ZIGBEE, WORK_TYPE_QORMESH, 11, 26 },
        { DEV_KIND_ZIGBEE, WORK_TYPE_SWIFTBEE, 11, 26 },
        { DEV_KIND_LORA, WORK_TYPE_LORA_256, 1, 123 },
        { DEV_KIND_LORA, WORK_TYPE_LORA_258, 1, 80 },
        { DEV_KIND_TRM57X, WORK_TYPE_NONE, 1, 123 },
    };
    for (const Case& c : cases) {
        const std::map<int, QString> channels = remoteSearchChannels(c.kind, c.workType);
        ASSERT_FALSE(channels.empty());
        EXPECT_EQ(channels.begin()->first, c.first) << c.kind << "/" << c.workType;
        EXPECT_EQ(channels.rbegin()->first, c.last) << c.kind << "/" << c.workType;
        EXPECT_EQ(channels.size(), static_cast<size_t>(c.last - c.first + 1));
    }
    // Labels pad to two digits but keep all three of 123.
    EXPECT_EQ(remoteSearchChannels(DEV_KIND_LORA, WORK_TYPE_LORA_256).at(7), QStringLiteral("Channel-07"));
    EXPECT_EQ(remoteSearchChannels(DEV_KIND_LORA, WORK_TYPE_LORA_256).at(123), QStringLiteral("Channel-123"));
}

TEST(SearchRules, ManualAddCountsChannelsFromTheFirstOfTheRange)
{
    // The index counts from the range's first channel: 11 + 2 = 13 for Zigbee, 1 + 2 = 3 for LoRa,
    // 1 + 0 = 1 for TRM57x.
    EXPECT_EQ(manualAddChannel(DEV_KIND_ZIGBEE, 2), 13);
    EXPECT_EQ(manualAddChannel(DEV_KIND_LORA, 2), 3);
    EXPECT_EQ(manualAddChannel(DEV_KIND_TRM57X, 0), 1);
    EXPECT_FALSE(rateLevelApplies(DEV_KIND_ZIGBEE));
    EXPECT_TRUE(rateLevelApplies(DEV_KIND_LORA));
    EXPECT_TRUE(searchLimitedToOwnChannel(WORK_TYPE_QORMESH));
    EXPECT_FALSE(searchLimitedToOwnChannel(WORK_TYPE_SWIFTBEE));
}

TEST(SearchRules, ScanTimesAreTheIeeeScanDurations)
{
    const std::vector<int> expected { 30, 46, 76, 138, 261, 506, 998, 1981, 3947, 7879, 15744, 31472, 62929 };
    EXPECT_EQ(nearNetScanTimesMs(), expected);
    // kDefaultScanTimeIndex selects the 506 ms entry, shown with its unit.
    EXPECT_EQ(scanTimeText(nearNetScanTimesMs()[kDefaultScanTimeIndex]), QStringLiteral("506 ms"));
}

TEST(SearchRules, StatusTexts)
{
    EXPECT_EQ(
        channelSearchingText(QStringLiteral("Searching channel"), 15), QStringLiteral("Searching channel 15 ..."));
    // The count replaces %d, and the two texts are joined with a comma and a space.
    EXPECT_EQ(searchEndText(QStringLiteral("Search finished"), QStringLiteral("%d devices found"), 3),
        QStringLiteral("Search finished, 3 devices found"));
    // A translation without the number, or with a second one, is shown as it is.
    EXPECT_EQ(searchEndText(QStringLiteral("End"), QStringLiteral("found"), 3), QStringLiteral("End, found"));
    // Only the first %d is filled.
    EXPECT_EQ(searchEndText(QStringLiteral("End"), QStringLiteral("%d of %d"), 3), QStringLiteral("End, 3 of %d"));
}

} // namespace
