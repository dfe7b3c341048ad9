/*
 * Known-answer tests for rule helpers. ErrorKey turns device error codes into text keys, with
 * unlisted codes giving "unknown". GroupPath turns a property id into its group key path, joining
 * nested groups with "##". WorkTypeFrom derives a work type from a property record's option value
 * and the device kind.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/config_document.h"
#include "services/radio_core/radio_core_rules.h"

namespace {

// ---- RadioCore records and codes ----------------------------------------------------

TEST(TextRules, ErrorCodesMapToTheirKeys)
{
    // Codes 1, 18 and -1 all map to "unknown", which covers both a gap and both ends of the range.
    const std::pair<int, const char*> cases[] = { { 0, "err_success" }, { 1, "unknown" }, { 2, "err_dev_not_connect" },
        { 10, "err_forbid_change_readonly" }, { 16, "err_dev_response_failed" }, { 17, "err_login_password_wrong" },
        { 18, "unknown" }, { -1, "unknown" } };
    for (auto [code, key] : cases)
        EXPECT_STREQ(ErrorKey(code), key) << code;
}

TEST(TextRules, GroupPathsByPropertyId)
{
    CConfigDocument keysOnly;
    const std::pair<int, const char*> cases[] = { { 0, "prop_group_basic" }, { 52, "prop_group_basic" },
        { 13, "prop_group_transmit" }, { 44, "prop_goup_com" }, { 22, "prop_group_transmit##prop_group_recvmode" },
        { 25, "prop_group_transmit##prop_group_sendmode" }, { 30, "prop_group_dozebee" }, { 8, "prop_group_working" },
        { 53, "prop_goup_com" }, { 54, "unknown" } };
    for (auto [id, path] : cases)
        EXPECT_EQ(GroupPath(id, keysOnly).toStdString(), path) << id;
}

TEST(TextRules, WorkTypeFollowsTheDeviceKind)
{
    PropertyItem record {};
    // The record's value text "B" matches option 1, so each case changes only that option's
    // number.
    std::strcpy(record.value, "B");
    record.optionCount = 2;
    std::strcpy(record.options[0].text, "A");
    std::strcpy(record.options[1].text, "B");
    const std::tuple<int, int, int> cases[]
        = { { 4, 1, 4 }, { 5, 1, 0 }, { 257, 2, 6 }, { 258, 3, 7 }, { 259, 3, 0 }, { 4, 0, 0 } };
    for (auto [value, kind, expected] : cases) {
        record.options[1].value = value;
        EXPECT_EQ(WorkTypeFrom(record, kind), expected) << value << " " << kind;
    }
}

} // namespace
