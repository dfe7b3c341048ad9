// The connected module as the windows show it, without a display: the
// configuration grid, the device tree and the serial settings.
#include <gtest/gtest.h>

#include <limits>

#include "models/module/device_list_model.h"
#include "models/module/module_rules.h"
#include "models/module/property_grid_model.h"
#include "models/module/serial_form.h"
#include "ui_test_support.h"

namespace {

// ---- Configuration grid ---------------------------------------------------------------

PropItem Item(int id, const char* name, const char* group, int kind, const char* value, double min = 0, double max = 0,
    std::vector<PropOption> options = {})
{
    // Key and name start out equal, so FindByName and the captions can use the plain name. The
    // description is the name plus "_desc", e.g. "sleep" gives "sleep_desc".
    PropItem item;
    item.id = id;
    item.key = QString::fromLatin1(name);
    item.name = item.key;
    item.description = item.name + QStringLiteral("_desc");
    item.group = QString::fromLatin1(group);
    item.kind = kind;
    item.value = QString::fromLatin1(value);
    item.min = min;
    item.max = max;
    item.options = std::move(options);
    return item;
}

std::vector<PropOption> Options(std::initializer_list<const char*> raws)
{
    // Each text serves as both the raw option and its caption, so a test can set an option by
    // either.
    std::vector<PropOption> out;
    for (const char* raw : raws)
        out.push_back({ QString::fromLatin1(raw), QString::fromLatin1(raw) });
    return out;
}

// texts must be declared before grid because grid is built from it, and members are initialized in
// declaration order.
class GridTest : public ::testing::Test {
protected:
    CConfigDocument texts; // without language files every text is its key
    CPropertyGridModel grid { texts };

    // EditRole gives the value as edited: for a hex row that is the digits without 0x.
    QString value(const char* name) const
    {
        return grid.FindByName(QString::fromLatin1(name)).data(Qt::EditRole).toString();
    }
    // Column 0 holds the caption, where the send-mode rule appends its [in_use] or [not_used]
    // mark.
    QString caption(const char* name) const
    {
        return grid.FindByName(QString::fromLatin1(name)).siblingAtColumn(0).data().toString();
    }
    bool readOnly(const char* name) const
    {
        return grid.FindByName(QString::fromLatin1(name)).data(CPropertyGridModel::ReadOnlyRole).toBool();
    }
    bool set(const char* name, const char* text) { return set(name, QString::fromLatin1(text)); }
    // Returns false when the grid refuses the edit. A value that is only clamped or trimmed still
    // returns true.
    bool set(const char* name, const QString& text)
    {
        return grid.SetValueText(grid.FindByName(QString::fromLatin1(name)), text);
    }
};

// A uint32 setting (the LoRa sleep time) has the maximum 4294967295: beyond int.
TEST_F(GridTest, RangesBeyondIntKeepTheirValues)
{
    // "wide" reaches ±1e30, so its limits fit neither int nor int64 and must still clamp without
    // overflow.
    grid.Load({ Item(29, "sleep", "g", PROP_KIND_RANGE, "1000", 0, 4294967295.0),
        Item(30, "wide", "g", PROP_KIND_RANGE, "-5", -1e30, 1e30) });
    EXPECT_EQ(value("sleep"), QStringLiteral("1000")) << "the loaded value stays";
    // Each typed text maps to what the grid stores. Values above the maximum clamp to 4294967295
    // and values below the minimum clamp to 0. From "12ms" only the leading number 12 is kept.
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
        EXPECT_TRUE(set("sleep", typed));
        EXPECT_EQ(value("sleep"), QString::fromLatin1(stored)) << typed;
    }
    EXPECT_EQ(value("wide"), QStringLiteral("-5"));
    // 123456789012 is past 32 bits yet inside the limits, so it is stored unchanged.
    EXPECT_TRUE(set("wide", QStringLiteral("123456789012")));
    EXPECT_EQ(value("wide"), QStringLiteral("123456789012"));
}

TEST_F(GridTest, LimitsSaturateInsteadOfOverflowing)
{
    // Limit truncates toward zero (100.9 gives 100, -3.7 gives -3). Huge values saturate near the
    // int64 bounds instead of wrapping, and NaN gives 0.
    EXPECT_EQ(CPropertyGridModel::Limit(4294967295.0), 4294967295LL);
    EXPECT_EQ(CPropertyGridModel::Limit(100.9), 100);
    EXPECT_EQ(CPropertyGridModel::Limit(-3.7), -3);
    EXPECT_GT(CPropertyGridModel::Limit(1e300), 9'000'000'000'000'000'000LL);
    EXPECT_LT(CPropertyGridModel::Limit(-1e300), -9'000'000'000'000'000'000LL);
    EXPECT_EQ(CPropertyGridModel::Limit(std::numeric_limits<double>::quiet_NaN()), 0);

    // Huge text and hex limits mean "long", not "nothing" or a crash.
    grid.Load({ Item(1, "text", "g", PROP_KIND_TEXT, "abc", 0, 1e20),
        Item(2, "hex", "g", PROP_KIND_HEX, "0x12AB", 0, 1e20) });
    // A maximum of 1e20 is read as a very large length, so "abc" is neither cut to nothing nor a
    // crash.
    EXPECT_EQ(value("text"), QStringLiteral("abc"));
    EXPECT_EQ(value("hex"), QStringLiteral("12AB"));
}

TEST_F(GridTest, TextLimitNeverSplitsACharacter)
{
    // U+1F600 takes two UTF-16 units; a limit falling between them drops it whole.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The loaded text "ab" plus the emoji is four UTF-16 units. The limit of 3 falls inside the
    // surrogate pair, so the whole character is dropped.
    PropItem name = Item(2, "name", "g", PROP_KIND_TEXT, "", 0, 3);
    name.value = QStringLiteral("ab") + smile;
    grid.Load({ name });
    EXPECT_EQ(value("name"), QStringLiteral("ab"));
    // "a", the pair and "z" are four units. Three units fit "a" and the full pair, so only "z" is
    // cut.
    EXPECT_TRUE(set("name", QStringLiteral("a") + smile + QStringLiteral("z")));
    EXPECT_EQ(value("name"), QStringLiteral("a") + smile);
    // A half surrogate would come out of toUtf8 as '?', so no '?' means no pair was split.
    EXPECT_FALSE(value("name").toUtf8().contains("?"));
}

TEST_F(GridTest, GroupsFromPathsWithInnerCategoriesShared)
{
    // "##" separates the levels of a group path. Both "outer##inner" rows share one inner category
    // under outer.
    grid.Load({ Item(1, "a", "outer", PROP_KIND_TEXT, "1"), Item(2, "b", "outer##inner", PROP_KIND_TEXT, "2"),
        Item(3, "c", "other", PROP_KIND_TEXT, "3"), Item(4, "d", "outer##inner", PROP_KIND_TEXT, "4") });
    // Only outer and other are top-level rows, and they keep the order in which they first appear.
    ASSERT_EQ(grid.rowCount(), 2);
    const QModelIndex outer = grid.index(0, 0);
    EXPECT_EQ(outer.data().toString(), QStringLiteral("outer"));
    // Category rows report kind -1, which tells them apart from settings.
    EXPECT_EQ(outer.data(CPropertyGridModel::KindRole).toInt(), -1);
    // Rows and sub-categories under one parent keep their load order: a first, then inner.
    ASSERT_EQ(grid.rowCount(outer), 2); // row a, then category inner
    const QModelIndex inner = grid.index(1, 0, outer);
    EXPECT_EQ(inner.data().toString(), QStringLiteral("inner"));
    ASSERT_EQ(grid.rowCount(inner), 2);
    EXPECT_EQ(grid.index(1, 0, inner).data().toString(), QStringLiteral("d"));
    // A column-1 cell has the same parent as its column-0 cell.
    EXPECT_EQ(grid.parent(grid.index(1, 1, inner)), inner);
    EXPECT_EQ(grid.index(0, 0).data().toString(), QStringLiteral("outer"));
}

TEST_F(GridTest, EachKindKeepsItsValueRule)
{
    // With a hex maximum of 2 the value keeps four digits, so "0xABCDEF" is cut to "ABCD".
    grid.Load({ Item(1, "hex", "g", PROP_KIND_HEX, "0x1234", 0, 2), Item(2, "range", "g", PROP_KIND_RANGE, "5", 1, 100),
        Item(3, "free", "g", PROP_KIND_RANGE, "5"), Item(4, "short", "g", PROP_KIND_TEXT, "abcdef", 0, 4),
        Item(5, "open", "g", PROP_KIND_TEXT, "x"),
        Item(6, "choice", "g", PROP_KIND_OPTION, "on", 0, 0, Options({ "on", "off" })),
        Item(7, "button", "g", PROP_KIND_BUTTON, ""), Item(8, "fixed", "g", PROP_KIND_TEXT, "f") });
    const QModelIndex hex = grid.FindByName(QStringLiteral("hex"));
    EXPECT_EQ(hex.data(Qt::EditRole).toString(), QStringLiteral("1234"));
    // The display adds the 0x that the edit value leaves out.
    EXPECT_EQ(hex.data(Qt::DisplayRole).toString(), QStringLiteral("0x1234"));
    EXPECT_TRUE(set("hex", "0xABCDEF"));
    EXPECT_EQ(value("hex"), QStringLiteral("ABCD"));

    // The range is 1 to 100: 250 clamps to 100, 0 clamps to 1, and "42x" keeps its leading 42.
    const std::pair<const char*, const char*> ranges[] = { { "250", "100" }, { "0", "1" }, { "42x", "42" } };
    for (auto [typed, stored] : ranges) {
        EXPECT_TRUE(set("range", typed));
        EXPECT_EQ(value("range"), QString::fromLatin1(stored)) << typed;
    }
    EXPECT_TRUE(set("free", "123456"));
    EXPECT_EQ(value("free"), QStringLiteral("123456")) << "both limits 0: unclamped";

    // The text maximum of 4 is applied on load too, so "abcdef" is shown as "abcd".
    EXPECT_EQ(value("short"), QStringLiteral("abcd"));
    const QString longText(300, QLatin1Char('n'));
    EXPECT_TRUE(grid.SetValueText(grid.FindByName(QStringLiteral("open")), longText));
    EXPECT_EQ(value("open"), longText) << "no maximum: no limit, and not an empty value";

    // A value that is not one of the options is refused and leaves the row unchanged.
    EXPECT_FALSE(set("choice", "maybe"));
    EXPECT_TRUE(set("choice", "off"));
    // ChangedRole marks a row whose value differs from the loaded one.
    EXPECT_TRUE(grid.FindByName(QStringLiteral("choice")).data(CPropertyGridModel::ChangedRole).toBool());

    const QModelIndex button = grid.FindByName(QStringLiteral("button"));
    // A button is never edited as text. ToggleButton switches it, and ButtonOnRole reports its
    // state.
    EXPECT_FALSE(grid.flags(button) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.ToggleButton(button));
    EXPECT_TRUE(button.data(CPropertyGridModel::ButtonOnRole).toBool());
    // index(0, 1) is the value cell of category g, which takes no text.
    EXPECT_FALSE(grid.SetValueText(grid.index(0, 1), QStringLiteral("x"))) << "a category has no value";
}

TEST_F(GridTest, ReadOnlyRowsRefuseEdits)
{
    PropItem fixed = Item(1, "fixed", "g", PROP_KIND_TEXT, "f");
    fixed.readOnly = true;
    grid.Load({ fixed });
    EXPECT_FALSE(set("fixed", "g"));
    EXPECT_FALSE(grid.flags(grid.FindByName(QStringLiteral("fixed"))) & Qt::ItemIsEditable);
}

// Rows of a module that was never read are RadioCore's zeros: shown, never edited
// or saved, until a load succeeds.
TEST_F(GridTest, RowsNeverReadFromTheModuleAreShownReadOnlyAndCannotBeSaved)
{
    PropItem button = Item(9, "apply", "g", PROP_KIND_BUTTON, "");
    const std::vector<PropItem> rows { Item(2, "name", "g", PROP_KIND_TEXT, "", 0, 16),
        Item(6, "channel", "g", PROP_KIND_RANGE, "0", 11, 26), button };
    // The second argument marks the rows as never read from the module.
    grid.Load(rows, true);
    EXPECT_TRUE(grid.NotLoaded());
    EXPECT_FALSE(grid.CanSave());
    // Every kind is locked, including the button: text edits and toggles are both refused.
    for (const char* name : { "name", "channel", "apply" }) {
        SCOPED_TRACE(name);
        const QModelIndex index = grid.FindByName(QString::fromLatin1(name));
        EXPECT_TRUE(readOnly(name));
        EXPECT_FALSE(grid.flags(index) & Qt::ItemIsEditable);
        EXPECT_FALSE(grid.SetValueText(index, QStringLiteral("12")));
        EXPECT_FALSE(grid.ToggleButton(index));
    }
    // Refused edits leave nothing to save.
    EXPECT_FALSE(grid.HasChanges());

    // A plain Load clears the not-read state and makes the same rows editable again.
    grid.Load(rows); // read again, successfully
    EXPECT_FALSE(grid.NotLoaded());
    EXPECT_TRUE(grid.CanSave());
    EXPECT_TRUE(set("channel", "12"));
    EXPECT_TRUE(grid.ToggleButton(grid.FindByName(QStringLiteral("apply"))));

    // Clear also drops the not-read mark that the previous Load set.
    grid.Load(rows, true);
    grid.Clear();
    EXPECT_FALSE(grid.NotLoaded()) << "an empty grid keeps no load state";
}

TEST_F(GridTest, SendModeRuleLocksOnlyWhenNotUnicast)
{
    const auto transmitOptions = Options({ "unicast_mode", "broadcast_mode", "group_mode" });
    // The captions show the marks as keys because no language file is loaded. The marks follow the
    // transmit mode and the destination mode together.
    grid.Load({ Item(23, "SendModeTransmit", "t##s", PROP_KIND_OPTION, "unicast_mode", 0, 0, transmitOptions),
        Item(25, "SendModeDest", "t##s", PROP_KIND_OPTION, "dest_node_id", 0, 0,
            Options({ "dest_node_id", "dest_mac" })),
        Item(26, "SendModeUnicastDataFmt", "t##s", PROP_KIND_OPTION, "a", 0, 0, Options({ "a", "b" })),
        Item(10, "DstAddr", "w", PROP_KIND_HEX, "0x0001", 0, 2), Item(11, "DstMAC", "w", PROP_KIND_MAC, "00:01"),
        Item(28, "DestGroup", "w", PROP_KIND_RANGE, "1", 0, 100) });
    EXPECT_FALSE(readOnly("SendModeDest"));
    EXPECT_EQ(caption("DstAddr"), QStringLiteral("DstAddr [in_use]"));
    EXPECT_EQ(caption("DstMAC"), QStringLiteral("DstMAC [not_used]"));
    EXPECT_EQ(caption("DestGroup"), QStringLiteral("DestGroup [not_used]"));

    // Switching the destination to dest_mac moves the [in_use] mark from DstAddr to DstMAC.
    ASSERT_TRUE(set("SendModeDest", "dest_mac"));
    ASSERT_TRUE(set("SendModeUnicastDataFmt", "b"));
    EXPECT_EQ(caption("DstAddr"), QStringLiteral("DstAddr [not_used]"));
    EXPECT_EQ(caption("DstMAC"), QStringLiteral("DstMAC [in_use]"));

    // A non-unicast mode locks both unicast options and resets them to their loaded values,
    // discarding dest_mac and b. Only DestGroup is then in use.
    ASSERT_TRUE(set("SendModeTransmit", "group_mode"));
    EXPECT_TRUE(readOnly("SendModeDest"));
    EXPECT_TRUE(readOnly("SendModeUnicastDataFmt"));
    EXPECT_EQ(value("SendModeDest"), QStringLiteral("dest_node_id")) << "reset to the loaded value";
    EXPECT_EQ(value("SendModeUnicastDataFmt"), QStringLiteral("a"));
    EXPECT_FALSE(set("SendModeDest", "dest_mac"));
    EXPECT_EQ(caption("DestGroup"), QStringLiteral("DestGroup [in_use]"));
    EXPECT_EQ(caption("DstAddr"), QStringLiteral("DstAddr [not_used]"));

    // Unicast unlocks the options again. Setting unicast_mode a second time does not reset choices
    // made since.
    ASSERT_TRUE(set("SendModeTransmit", "unicast_mode"));
    EXPECT_FALSE(readOnly("SendModeDest"));
    ASSERT_TRUE(set("SendModeDest", "dest_mac"));
    ASSERT_TRUE(set("SendModeTransmit", "unicast_mode") && set("SendModeUnicastDataFmt", "b"));
    EXPECT_EQ(value("SendModeDest"), QStringLiteral("dest_mac")) << "unicast keeps the user's choice";
}

TEST_F(GridTest, BaudRateSetsTheFrameIntervalAndBackAgain)
{
    // The interval follows every baud rate chosen, and returning to 115200 restores the loaded 7.
    grid.Load(
        { Item(17, "BaudRate", "com", PROP_KIND_OPTION, "115200", 0, 0, Options({ "2400", "9600", "115200", "1200" })),
            Item(27, "SerialInterval_QorMesh", "com", PROP_KIND_RANGE, "7", 0, 255) });
    const std::pair<const char*, const char*> cases[]
        = { { "9600", "15" }, { "2400", "60" }, { "1200", "2" }, { "115200", "7" } };
    for (auto [baud, interval] : cases) {
        ASSERT_TRUE(set("BaudRate", baud));
        EXPECT_EQ(value("SerialInterval_QorMesh"), QString::fromLatin1(interval)) << baud;
    }
    // Works for a rate that is not among the options: 230400 gives 3.
    EXPECT_EQ(CPropertyGridModel::IntervalForBaudRate(230400), 3);
}

TEST(GridDescriptions, OptionDescriptionOnlyWithATranslation)
{
    QTemporaryDir dir;
    // Writes a language file into the temporary directory, which texts then loads as config.xml.
    ASSERT_TRUE(WriteLanguage(
        dir, { { "fast_desc", "Quick sending" }, { "NodeKind", "Node type" }, { "WorkType_QorMesh", "Node type" } }));
    CConfigDocument texts;
    ASSERT_TRUE(texts.Load(dir.filePath(QStringLiteral("config.xml")).toStdString()));
    CPropertyGridModel grid(texts);
    // A "<option>_desc" translation exists for fast but not for slow.
    PropItem item = Item(21, "Mode", "g", PROP_KIND_OPTION, "fast", 0, 0, Options({ "fast", "slow" }));
    item.description = QStringLiteral("How to send");
    // The row's caption "Node type" is also the translation of another key, NodeKind. NodeType
    // must still find the row by its key and return router.
    PropItem nodeType = Item(5, "WorkType_QorMesh", "g", PROP_KIND_OPTION, "router", 0, 0, Options({ "router" }));
    nodeType.name = QStringLiteral("Node type");
    grid.Load({ item, nodeType });
    const QModelIndex mode = grid.FindByName(QStringLiteral("Mode"));
    // The description gains "[value] translation" only while the current option has a "_desc"
    // translation. After switching to slow, only the row's own description remains.
    EXPECT_EQ(
        mode.data(CPropertyGridModel::DescriptionRole).toString(), QStringLiteral("How to send\n[fast] Quick sending"));
    ASSERT_TRUE(grid.SetValueText(mode, QStringLiteral("slow")));
    EXPECT_EQ(mode.data(CPropertyGridModel::DescriptionRole).toString(), QStringLiteral("How to send"));
    EXPECT_EQ(grid.NodeType(), QStringLiteral("router"));
}

// The rules go by RadioCore's names and option texts, never by what a language shows.
TEST_F(GridTest, RulesGoByKeysAndRawOptionsWhateverTheLanguage)
{
    // Simulates a translation: a new caption, upper-case option captions, and the loaded value
    // given in its caption form.
    auto translated = [](PropItem item, const char* caption) {
        item.name = QString::fromUtf8(caption);
        for (PropOption& option : item.options)
            option.caption = option.raw.toUpper();
        item.value = item.value.toUpper();
        return item;
    };
    grid.Load({ translated(Item(23, "SendModeTransmit", "t", PROP_KIND_OPTION, "unicast_mode", 0, 0,
                               Options({ "unicast_mode", "group_mode" })),
                    "Sendeart"),
        translated(Item(25, "SendModeDest", "t", PROP_KIND_OPTION, "dest_node_id", 0, 0,
                       Options({ "dest_node_id", "dest_mac" })),
            "Ziel"),
        translated(Item(17, "BaudRate_QorMesh", "t", PROP_KIND_OPTION, "115200", 0, 0, Options({ "115200", "9600" })),
            "Baudrate"),
        Item(40, "SerialInterval_QorMesh", "t", PROP_KIND_RANGE, "4", 2, 60),
        translated(Item(5, "WorkType_QorMesh", "t", PROP_KIND_OPTION, "coordinator_dev", 0, 0,
                       Options({ "coordinator_dev", "route_dev" })),
            "Knotentyp") });
    // The loaded value is the upper-case caption, yet NodeType gives the raw option text.
    EXPECT_EQ(grid.NodeType(), QStringLiteral("coordinator_dev"));
    // FindByName matches the shown caption, so the translated rows are looked up as "Ziel",
    // "Sendeart" and "Baudrate".
    EXPECT_FALSE(readOnly("Ziel"));
    ASSERT_TRUE(set("Sendeart", "GROUP_MODE"));
    EXPECT_TRUE(readOnly("Ziel")) << "not unicast: the destination mode is locked";
    ASSERT_TRUE(set("Baudrate", "9600"));
    // The rule fires for the key BaudRate_QorMesh too, and 9600 gives 15 as with BaudRate.
    EXPECT_EQ(value("SerialInterval_QorMesh"), QStringLiteral("15")) << "the QorMesh baud rate counts too";
}

// One expected row of ConfigToolsFor. tools lists its flags in the order given in the test below.
struct ToolCase {
    DeviceRole role;
    DeviceKind kind;
    WorkType workType;
    bool coordinator;
    ConfigTools tools;
};

TEST(ConfigTools, FollowTheModulesRoleKindAndWorkType)
{
    const auto L = DeviceRole::Local;
    const auto R = DeviceRole::Remote;
    // router, makeNet, group, whitelist, blacklist, upgrade
    const ToolCase cases[] = {
        { L, DEV_KIND_ZIGBEE, WORK_TYPE_QORMESH, true, { false, true, true, true, false, true } },
        { L, DEV_KIND_ZIGBEE, WORK_TYPE_QORMESH, false, { false, true, true, false, true, true } },
        { R, DEV_KIND_ZIGBEE, WORK_TYPE_QORMESH, false, { false, false, true, false, true, true } },
        { L, DEV_KIND_ZIGBEE, WORK_TYPE_QORNET, false, { true, true, false, false, false, false } },
        { R, DEV_KIND_ZIGBEE, WORK_TYPE_QORNET, false, { false, false, false, false, false, false } },
        { L, DEV_KIND_ZIGBEE, WORK_TYPE_DOZEBEE, false, { false, true, false, false, false, false } },
        { L, DEV_KIND_ZIGBEE, WORK_TYPE_SWIFTBEE, true, { false, true, false, false, false, true } },
        { L, DEV_KIND_LORA, WORK_TYPE_LORA_257, false, { false, false, false, false, false, true } },
        { L, DEV_KIND_NONE, WORK_TYPE_NONE, false, { false, false, false, false, false, true } },
    };
    for (const ToolCase& c : cases) {
        // The role is printed as its int value so a failing row can be identified.
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.role) << "/" << c.kind << "/" << c.workType);
        EXPECT_EQ(ConfigToolsFor(c.role, c.kind, c.workType, c.coordinator), c.tools);
    }
}

TEST(DeviceTreeTools, RemoteSearchNeedsTheLocalAddressAndNearbyNetworksQorMesh)
{
    // A device with no address refuses remote search. Adding an address allows it. The Remote role
    // refuses it again even with an address.
    DeviceInfo local;
    EXPECT_FALSE(RemoteSearchAllowed(local));
    local.address = QStringLiteral("0x0000");
    EXPECT_TRUE(RemoteSearchAllowed(local));
    local.role = DeviceRole::Remote;
    EXPECT_FALSE(RemoteSearchAllowed(local));
    // Of the two work types checked, nearby networks are allowed only for QorMesh.
    EXPECT_TRUE(NearNetworkAllowed(WORK_TYPE_QORMESH));
    EXPECT_FALSE(NearNetworkAllowed(WORK_TYPE_QORNET));
}

TEST_F(GridTest, FilterKeepsTheMatchingRowsAndTheirCategories)
{
    // Channel sits in the sub-category Air under Radio, so Radio has a sub-category and a row.
    grid.Load({ Item(6, "Channel", "Radio##Air", PROP_KIND_RANGE, "11", 11, 26),
        Item(7, "PanId", "Radio", PROP_KIND_HEX, "0x1234", 0, 2),
        Item(17, "BaudRate", "Serial", PROP_KIND_RANGE, "9600", 1200, 115200) });
    const QModelIndex radio = grid.index(0, 0);
    const QModelIndex serial = grid.index(1, 0);
    ASSERT_EQ(radio.data().toString(), QStringLiteral("Radio"));
    // The filter is trimmed and matched without case, and an empty filter matches everything.
    // "chan" shows Radio because a row inside matches. "SERIAL" matches the category name and so
    // shows BaudRate as well.
    const struct {
        const char* filter;
        bool channel, panId, baud, radioShown, serialShown;
    } cases[] = {
        { "", true, true, true, true, true },
        { "  chan ", true, false, false, true, false },
        { "SERIAL", false, false, true, false, true }, // a category's name shows it with its rows
        { "nothing", false, false, false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        const QString filter = QString::fromLatin1(c.filter);
        // FindById finds a row by its id rather than by caption.
        EXPECT_EQ(grid.Matches(grid.FindById(6), filter), c.channel);
        EXPECT_EQ(grid.Matches(grid.FindById(7), filter), c.panId);
        EXPECT_EQ(grid.Matches(grid.FindById(17), filter), c.baud);
        EXPECT_EQ(grid.Matches(radio, filter), c.radioShown);
        EXPECT_EQ(grid.Matches(serial, filter), c.serialShown);
    }
}

TEST_F(GridTest, KeepsItsOwnCopyAndGivesTheRowsAsEdited)
{
    // Load copies the rows, so the later change to source does not reach the grid.
    std::vector<PropItem> source { Item(2, "name", "g", PROP_KIND_TEXT, "old", 0, 16),
        Item(6, "channel", "g", PROP_KIND_RANGE, "11", 11, 26) };
    grid.Load(source);
    source[0].value = QStringLiteral("changed elsewhere");
    EXPECT_EQ(value("name"), QStringLiteral("old"));
    EXPECT_FALSE(grid.HasChanges());
    // HasChanges compares each row with the value it was loaded with.
    ASSERT_TRUE(set("name", "new") && set("channel", "20"));
    EXPECT_TRUE(grid.HasChanges());
    // Rows returns the rows in load order, with their ids and the edited values.
    const std::vector<PropItem> rows = grid.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 2);
    EXPECT_EQ(rows[0].value, QStringLiteral("new"));
    EXPECT_EQ(rows[1].value, QStringLiteral("20"));
    // Setting the loaded values back clears HasChanges; no record of past edits remains.
    ASSERT_TRUE(set("name", "old") && set("channel", "11"));
    EXPECT_FALSE(grid.HasChanges()) << "back to the loaded values";
}

// ---- Device tree ----------------------------------------------------------------------

DeviceInfo Device(int handle, DeviceRole role, const char* address = "")
{
    // The work type is derived from the handle, e.g. handle 100 gives "wt100".
    DeviceInfo info;
    info.handle = handle;
    info.role = role;
    info.workType = QStringLiteral("wt%1").arg(handle);
    info.address = QString::fromLatin1(address);
    return info;
}

// Each top-level group as "caption:children", e.g. "dev_remote (3):3".
QStringList GroupCaptions(const CDeviceListModel& model)
{
    QStringList out;
    for (int g = 0; g < model.rowCount(); ++g)
        out << model.index(g, 0).data().toString() + QStringLiteral(":%1").arg(model.rowCount(model.index(g, 0)));
    return out;
}

TEST(DeviceList, GroupsByRoleWithTheRemoteCount)
{
    CConfigDocument texts;
    CDeviceListModel model(texts);
    // A second device with the same handle replaces the first rather than adding a row. The
    // returned index shows the new work type.
    model.AddOrReplace(Device(1, DeviceRole::Local));
    DeviceInfo second = Device(1, DeviceRole::Local, "0x0000");
    second.workType = QStringLiteral("QorMesh");
    const QModelIndex local = model.AddOrReplace(second);
    EXPECT_EQ(model.DeviceCount(), 1);
    EXPECT_EQ(local.siblingAtColumn(CDeviceListModel::ColWorkType).data().toString(), QStringLiteral("QorMesh"));
    // Local points at the stored local device, with its new address, or is null when there is
    // none.
    ASSERT_NE(model.Local(), nullptr);
    EXPECT_EQ(model.Local()->address, QStringLiteral("0x0000"));

    for (int handle : { 100, 101, 102 })
        model.AddOrReplace(Device(handle, DeviceRole::Remote));
    // The remote group caption carries the remote count, and it shows in the role column too.
    EXPECT_EQ(GroupCaptions(model), (QStringList { "dev_local:1", "dev_remote (3):3" }));
    EXPECT_EQ(model.index(0, CDeviceListModel::ColRole, model.index(1, 0)).data().toString(),
        QStringLiteral("dev_remote (3)"));
    // MarkLoaded flags only the device with that handle.
    model.MarkLoaded(1);
    EXPECT_TRUE(model.IndexOf(1).data(CDeviceListModel::LoadedRole).toBool());
    EXPECT_FALSE(model.IndexOf(100).data(CDeviceListModel::LoadedRole).toBool());

    // Remove reports whether the handle was found, so the second call returns false.
    EXPECT_TRUE(model.Remove(101));
    EXPECT_FALSE(model.Remove(101));
    EXPECT_EQ(GroupCaptions(model), (QStringList { "dev_local:1", "dev_remote (2):2" }));
    EXPECT_EQ(model.DeviceAt(model.IndexOf(102))->handle, 102);

    // RemoveRemotes drops the whole remote group but keeps the local row and its loaded mark.
    model.RemoveRemotes();
    EXPECT_EQ(GroupCaptions(model), QStringList { "dev_local:1" });
    EXPECT_TRUE(model.IndexOf(1).data(CDeviceListModel::LoadedRole).toBool()) << "the local mark stays";
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.Local(), nullptr);
}

// ---- Serial page rules ------------------------------------------------------

TEST(SerialFormCheck, TimeoutLimits)
{
    // A null errorKey means the form was accepted. timeoutText is the timeout as the form writes
    // it back.
    struct Case {
        const char* timeout;
        const char* charTimeout;
        const char* error;
        const char* timeoutText;
    };
    // The timeout must lie in 100 to 100000 and the character timeout in 1 to 1000. "0200" is
    // written back as "200" and "abc" as "0". Only the first failing field is reported.
    const Case cases[] = {
        { "2000", "20", nullptr, "2000" },
        { "99", "20", "tip_com_time_out_input_err", "99" },
        { "100", "1", nullptr, "100" },
        { "100000", "1000", nullptr, "100000" },
        { "100001", "20", "tip_com_time_out_input_err", "100001" },
        { "0200", "20", nullptr, "200" },
        { "abc", "20", "tip_com_time_out_input_err", "0" },
        { "2000", "0", "tip_com_char_time_out_input_err", "2000" },
        { "2000", "1001", "tip_com_char_time_out_input_err", "2000" },
        { "2000", "-5", "tip_com_char_time_out_input_err", "2000" },
    };
    for (const Case& c : cases) {
        SerialForm form { QStringLiteral(" /tmp/radio0 "), QStringLiteral("9600"), QStringLiteral("8"), 1, 2,
            QString::fromLatin1(c.timeout), QString::fromLatin1(c.charTimeout) };
        const SerialFormCheck check = CheckSerialForm(form);
        // EXPECT_STREQ counts two null pointers as equal, so accepted cases compare cleanly.
        EXPECT_STREQ(check.errorKey, c.error) << c.timeout << "/" << c.charTimeout;
        EXPECT_EQ(check.timeoutText, QString::fromLatin1(c.timeoutText));
        // Whatever the timeouts, the request keeps the trimmed port name, baud 9600, and stop bits
        // and parity of 2.
        EXPECT_EQ(check.request.portName, QStringLiteral("/tmp/radio0"));
        EXPECT_EQ(check.request.baudRate, 9600);
        EXPECT_EQ(check.request.stopBits, 2);
        EXPECT_EQ(check.request.parity, 2);
    }
}

} // namespace
