// The rules behind RadioDesk's widgets that the review found faults in.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/config_document.h"
#include "viewmodel/property_grid_model.h"

namespace {

// Builds a row in group "g" with no description or options; min and max default to 0, which the
// grid treats as no limit for ranges and text.
PropItem Row(int id, const char* name, int kind, const QString& value, double min = 0, double max = 0)
{
    PropItem item;
    item.id = id;
    item.name = QString::fromLatin1(name);
    item.group = QStringLiteral("g");
    item.kind = kind;
    item.value = value;
    item.min = min;
    item.max = max;
    return item;
}

// Each test gets a fresh grid, and the helpers below address rows by name through FindByName.
class GridLimits : public ::testing::Test {
protected:
    CConfigDocument texts; // without language files every text is its key
    CPropertyGridModel grid { texts };

    // EditRole gives the value as an editor sees it, which for hex rows has no 0x prefix.
    QString value(const char* name) const
    {
        return grid.FindByName(QString::fromLatin1(name)).data(Qt::EditRole).toString();
    }
    // False means the grid refused the text; accepted text may still be clamped or cut before it
    // is stored.
    bool set(const char* name, const QString& text)
    {
        return grid.SetValueText(grid.FindByName(QString::fromLatin1(name)), text);
    }
};

// A uint32 setting (the LoRa sleep time) has the maximum 4294967295: beyond int.
TEST_F(GridLimits, RangesBeyondIntKeepTheirValues)
{
    grid.Load({ Row(29, "sleep", PROP_KIND_RANGE, QStringLiteral("1000"), 0, 4294967295.0),
        Row(30, "wide", PROP_KIND_RANGE, QStringLiteral("-5"), -1e30, 1e30) });
    EXPECT_EQ(value("sleep"), QStringLiteral("1000")) << "the loaded value stays";
    // Each pair is the typed text and the stored result: values above 4294967295 or below 0
    // saturate at the row's limits, and a number followed by letters keeps its leading digits, so
    // "12ms" stores 12.
    const std::pair<const char*, const char*> cases[] = {
        { "250", "250" },
        { "3000000000", "3000000000" },
        { "4294967296", "4294967295" },
        { "99999999999999999999999", "4294967295" },
        { "-7", "0" },
        { "-99999999999999999999999", "0" },
        { "12ms", "12" },
    };
    for (auto [typed, stored] : cases) {
        EXPECT_TRUE(set("sleep", QString::fromLatin1(typed)));
        EXPECT_EQ(value("sleep"), QString::fromLatin1(stored)) << typed;
    }
    // The ±1e30 limits leave a 12-digit value untouched, so nothing is narrowed to 32 bits.
    EXPECT_EQ(value("wide"), QStringLiteral("-5"));
    EXPECT_TRUE(set("wide", QStringLiteral("123456789012")));
    EXPECT_EQ(value("wide"), QStringLiteral("123456789012"));
}

TEST_F(GridLimits, LimitsSaturateInsteadOfOverflowing)
{
    // Limit truncates toward zero (100.9 to 100, -3.7 to -3), saturates huge doubles near the
    // 64-bit extremes and maps NaN to 0.
    EXPECT_EQ(CPropertyGridModel::Limit(4294967295.0), 4294967295LL);
    EXPECT_EQ(CPropertyGridModel::Limit(100.9), 100);
    EXPECT_EQ(CPropertyGridModel::Limit(-3.7), -3);
    EXPECT_GT(CPropertyGridModel::Limit(1e300), 9'000'000'000'000'000'000LL);
    EXPECT_LT(CPropertyGridModel::Limit(-1e300), -9'000'000'000'000'000'000LL);
    EXPECT_EQ(CPropertyGridModel::Limit(std::numeric_limits<double>::quiet_NaN()), 0);

    // Huge text and hex limits mean "long", not "nothing" or a crash.
    grid.Load({ Row(1, "text", PROP_KIND_TEXT, QStringLiteral("abc"), 0, 1e20),
        Row(2, "hex", PROP_KIND_HEX, QStringLiteral("0x12AB"), 0, 1e20) });
    // A max of 1e20 keeps "abc" whole and the hex value as its four digits.
    EXPECT_EQ(value("text"), QStringLiteral("abc"));
    EXPECT_EQ(value("hex"), QStringLiteral("12AB"));
}

TEST_F(GridLimits, TextLimitNeverSplitsACharacter)
{
    // U+1F600 takes two UTF-16 units; a limit falling between them drops it whole.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The limit of 3 units falls inside the two-unit character, so the loaded value keeps only
    // "ab".
    grid.Load({ Row(2, "name", PROP_KIND_TEXT, QStringLiteral("ab") + smile, 0, 3) });
    EXPECT_EQ(value("name"), QStringLiteral("ab"));
    // "a" plus the character fills exactly three units, so only the "z" is cut.
    EXPECT_TRUE(set("name", QStringLiteral("a") + smile + QStringLiteral("z")));
    EXPECT_EQ(value("name"), QStringLiteral("a") + smile);
    // No "?" appears, so no lone half of a surrogate pair was kept.
    EXPECT_FALSE(value("name").toUtf8().contains("?"));
}

} // namespace
