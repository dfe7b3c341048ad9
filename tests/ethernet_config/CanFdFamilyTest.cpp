// The CAN FD families' property maps, the bit-timing properties derived after a
// load and resolved before a submit, and the documents read and written.
#include "canfd/BitTiming.h"
#include "canfd/FamilyMaps.h"
#include "json/JsonDocument.h"
#include "json/Md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace lansetup;

namespace {

// Linear scan returning the first row whose name matches, or nullptr when no row does.
const PropertyMapEntry* entry(const PropertyMap& map, const std::string& name)
{
    for (const auto& e : map)
        if (e.name == name)
            return &e;
    return nullptr;
}

// Each family table is checked for its row count, its first and last names, and repeated names;
// the count comments add up row groups, e.g. BRIXAWIFI gives 2 + 13 + 24 + 4 + 23 + 24 = 90 and
// BRIXABLUE 7 + 164 + 10 + 30 + 1 + 20 + 5 + 4 + 10 = 251.
TEST(FamilyMaps, SizesOrderAndPaths)
{
    struct Case {
        const char* family;
        const PropertyMap& map;
        size_t size;
        const char* first;
        const char* last;
    } cases[] = {
        { "BRIXAFDN", brixafdnMap(), 836, "NAME", "CLOUD_COMPRESS_TMO" },
        // 2 + 4 x (13 + 1 + 192 + 5) + 2 + 32 x 12 + 13 + 18 x 12 + 8 + 10
        { "BRIXAFDN_400V", brixafdn400vMap(), 1479, "NAME", "FPGA_VER" },
        // 2 + 13 + 6 x 4 + 4 + 23 + 6 x 4
        { "BRIXAWIFI", brixawifiMap(), 90, "NAME", "CONVERT_DEST6_END_IP" },
        // 7 + 2 x (15 + 64 + 3) + 10 + 30 + 1 + 20 + 5 + 4 + 2 x 5
        { "BRIXABLUE", brixablueMap(), 251, "DEV_TYPE", "CONVERT2_RETRY_NUM" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.map.size(), c.size) << c.family;
        EXPECT_EQ(c.map.front().name, c.first) << c.family;
        EXPECT_EQ(c.map.back().name, c.last) << c.family;
        std::set<std::string> names;
        for (const auto& e : c.map)
            EXPECT_TRUE(names.insert(e.name).second) << c.family << " repeats " << e.name;
    }
    // Names count channels, tables and entries from 1 while paths count from 0: CAN2_FILTER16_END
    // maps under CAN1 and Filter15, RULE32 to Rule31 and NIC_DNS2 to DNS1; only RULE32_END_TIME
    // expects a non-empty default, -1.
    const struct {
        const PropertyMap& map;
        const char* name;
        const char* path;
        PropertyMapEntry::Kind kind;
        const char* defaultValue;
    } entries[] = {
        { brixafdnMap(), "CAN1_CAN_ENABLE", "CAN.CAN0.Enable", PropertyMapEntry::Integer, "" },
        { brixafdnMap(), "CAN2_FILTER16_END", "CAN.CAN1.Filter.Table.Filter15.End", PropertyMapEntry::Integer, "" },
        { brixafdnMap(), "CAN1_PSEND32_MSGDATA", "CAN.CAN0.PSend.Table.Msg31.MsgData", PropertyMapEntry::IntegerArray,
            "" },
        { brixafdnMap(), "CONVERT18_MULTICAST_ADDR", "Convert.Convert17.MutiAddr", PropertyMapEntry::Text, "" },
        { brixafdnMap(), "CARNET1_GENETH_RMT_IP", "CarNet.CarNet0.GenEth.RemoteIP", PropertyMapEntry::Text, "" },
        { brixafdnMap(), "NIC_DNS2", "NIC.DNS.DNS1", PropertyMapEntry::Text, "" },
        { brixafdn400vMap(), "CAN4_BUSRATIO_PERIOD", "CAN.CAN3.BusRatio.Period", PropertyMapEntry::Integer, "" },
        { brixafdn400vMap(), "RULE32_END_TIME", "Filter.Rules.Rule31.EndTime", PropertyMapEntry::Integer, "-1" },
        { brixafdn400vMap(), "RULE1_MASK_DATA", "Filter.Rules.Rule0.MaskData", PropertyMapEntry::IntegerArray, "" },
        { brixafdn400vMap(), "CONVERT3_MULTICAST_ADDR", "Forwarder.Forwarder2.MutiAddr", PropertyMapEntry::Text, "" },
        { brixawifiMap(), "CAN1_NBAUD_BRP", "CAN.NominalBaud.BRP", PropertyMapEntry::Integer, "" },
        { brixawifiMap(), "CAN1_FILTER6_START", "CAN.Filter.FilterTable.Filter5.Start", PropertyMapEntry::Integer, "" },
        { brixawifiMap(), "WIFI_WPA_PWD", "WIFI.WpaPw", PropertyMapEntry::Text, "" },
        { brixawifiMap(), "CONVERT_DEST2_MASK", "Convert.DesAddr.DesAddr1.Mask", PropertyMapEntry::Text, "" },
        { brixablueMap(), "CAN2_DBAUD_BRP", "CAN.CAN1.DataBaud.BRP", PropertyMapEntry::Integer, "" },
        { brixablueMap(), "BLUE_SCAN_DEVS_DEV10_STATUS", "Blue.Scan_devs.Device_infos_Table.Device_info9.Status",
            PropertyMapEntry::Integer, "" },
        { brixablueMap(), "BLUE_WHITE_LIST_MAC5", "Blue.Mac_list.Mac4", PropertyMapEntry::Text, "" },
    };
    for (const auto& e : entries) {
        const auto* found = entry(e.map, e.name);
        ASSERT_NE(found, nullptr) << e.name;
        EXPECT_EQ(found->path, e.path) << e.name;
        EXPECT_EQ(found->kind, e.kind) << e.name;
        EXPECT_EQ(found->defaultValue, e.defaultValue) << e.name;
    }
    // The 400V table has none of these three names, so each lookup must come back null.
    EXPECT_EQ(entry(brixafdn400vMap(), "CARNET1_ENABLE"), nullptr);
    EXPECT_EQ(entry(brixafdn400vMap(), "CONVERT1_PACKET_CNT"), nullptr);
    EXPECT_EQ(entry(brixafdn400vMap(), "CAN1_FILTER_MODE"), nullptr);
    // A channel's rows stay together: all of channel 1 before channel 2 starts.
    const auto& fdn = brixafdnMap();
    // Two rows, NAME first, precede channel 1, so it starts at index 2; a channel spans 276 rows,
    // putting CAN2_CAN_ENABLE at 278, and filter rows begin 14 rows into the channel with 4 rows
    // per filter.
    EXPECT_EQ(fdn[2].name, "CAN1_CAN_ENABLE");
    EXPECT_EQ(fdn[2 + 276].name, "CAN2_CAN_ENABLE");
    EXPECT_EQ(fdn[2 + 14].name, "CAN1_FILTER1_ENABLE");
    EXPECT_EQ(fdn[2 + 14 + 4].name, "CAN1_FILTER2_ENABLE");
}

// Values fill the eight channel-1 timing names in order, so a shorter vector leaves the trailing
// names unset; a null clock leaves CAN1_CLOCK out of the list.
PropertyList timing(const std::vector<std::string>& values, const char* clock = "40")
{
    const char* names[] = { "CAN1_NBAUD_TSEG1", "CAN1_NBAUD_TSEG2", "CAN1_NBAUD_SJW", "CAN1_NBAUD_BRP",
        "CAN1_DBAUD_TSEG1", "CAN1_DBAUD_TSEG2", "CAN1_DBAUD_SJW", "CAN1_DBAUD_BRP" };
    PropertyList list;
    if (clock)
        list.set("CAN1_CLOCK", clock);
    for (size_t i = 0; i < values.size(); ++i)
        list.set(names[i], values[i]);
    return list;
}

// <absent> marks a missing name so expectations can compare missing and present values as plain
// strings.
std::string valueOf(const PropertyList& list, const char* name)
{
    const auto* pair = list.find(name);
    return pair ? pair->second : "<absent>";
}

// Expected rates match clock / (BRP × (1 + TSEG1 + TSEG2)) and the percentage matches (1 + TSEG1)
// / (1 + TSEG1 + TSEG2): for 500k, 40 MHz / (2 × 40) = 500000 at 32/40 = 80%, and the data phase
// gives 40 MHz / (4 × 20) = 500000 at 16/20 = 80%.
TEST(BitTiming, DerivedRatesAndCustomText)
{
    const struct {
        const char* what;
        std::vector<std::string> values;
        const char* clock;
        const char* nominal;
        const char* data;
        const char* custom;
    } cases[] = {
        { "500k/500k", { "31", "8", "8", "2", "15", "4", "4", "4" }, "40", "500000", "500000",
            "500Kbps(80%),500Kbps(80%),(31,8,8,2,15,4,4,4)" },
        { "no clock: 40 MHz", { "31", "8", "8", "1", "5", "2", "2", "1" }, nullptr, "1000000", "5000000",
            "1Mbps(80%),5Mbps(75%),(31,8,8,1,5,2,2,1)" },
        { "60 MHz", { "11", "3", "3", "200", "11", "3", "3", "4" }, "60", "20000", "1000000",
            "20Kbps(80%),1Mbps(80%),(11,3,3,200,11,3,3,4)" },
        { "an unconfigured channel", { "", "", "", "", "", "", "", "" }, "40", "<absent>", "<absent>", "<absent>" },
        { "a value missing", { "31", "8", "8", "2", "15", "4", "4" }, "40", "<absent>", "<absent>", "<absent>" },
        { "divisor 0 in the data phase", { "31", "8", "8", "2", "15", "4", "4", "0" }, "40", "500000", "<absent>",
            "<absent>" },
        { "divisor 0 in both", { "0", "0", "0", "0", "0", "0", "0", "0" }, "40", "<absent>", "<absent>", "<absent>" },
        { "an absurd clock", { "1", "0", "0", "1", "1", "0", "0", "1" }, "1e30", "<absent>", "<absent>", "<absent>" },
    };
    // A missing clock acts as 40 MHz, e.g. 40 MHz / (1 × 40) = 1 Mbps and 40 MHz / (1 × 8) = 5
    // Mbps at 6/8 = 75%; one missing value drops all three outputs, while a zero data divisor
    // keeps the nominal rate and drops only the data rate and custom text.
    for (const auto& c : cases) {
        PropertyList list = timing(c.values, c.clock);
        deriveBaudProperties(list);
        EXPECT_EQ(valueOf(list, "CAN1_NBAUD"), c.nominal) << c.what;
        EXPECT_EQ(valueOf(list, "CAN1_DBAUD"), c.data) << c.what;
        EXPECT_EQ(valueOf(list, "CAN1_BAUD_CUSTOM"), c.custom) << c.what;
        // Only channel 1 has inputs, so nothing is derived for channel 2.
        EXPECT_EQ(list.find("CAN2_NBAUD"), nullptr) << c.what;
    }
}

// In every case the rate and custom-text names are removed from the changes, and timing values are
// added only when the input resolves.
TEST(BitTiming, RatesAndCustomTextsResolveToTimingValues)
{
    const struct {
        const char* what;
        CanClock clock;
        std::vector<std::pair<std::string, std::string>> changes;
        std::vector<std::string> expected; // eight timing values, "" for not set
    } cases[] = {
        { "table rate", CanClock::Mhz40, { { "CAN1_NBAUD", "800000" } }, { "19", "5", "5", "2", "", "", "", "" } },
        { "rate missing from the table", CanClock::Mhz40, { { "CAN1_NBAUD", "300000" } },
            { "", "", "", "", "", "", "", "" } },
        { "data rate", CanClock::Mhz40, { { "CAN1_DBAUD", "2000000" } }, { "", "", "", "", "15", "4", "4", "1" } },
        { "20 kbit/s at 60 MHz", CanClock::Mhz60, { { "CAN1_NBAUD", "20000" } },
            { "11", "3", "3", "200", "", "", "", "" } },
        { "20 kbit/s at 40 MHz", CanClock::Mhz40, { { "CAN1_NBAUD", "20000" } }, { "", "", "", "", "", "", "", "" } },
        { "custom text wins over a rate", CanClock::Mhz40,
            { { "CAN1_NBAUD", "800000" }, { "CAN1_BAUD_CUSTOM", "x(1%),y(2%),(1,2,3,4,5,6,7,8)" } },
            { "1", "2", "3", "4", "5", "6", "7", "8" } },
        { "custom text of 9 pieces", CanClock::Mhz40, { { "CAN1_BAUD_CUSTOM", "x,y,(1,2,3,4,5,6,7)" } },
            { "", "", "", "", "", "", "", "" } },
        { "custom text of 11 pieces", CanClock::Mhz40, { { "CAN1_BAUD_CUSTOM", "x,y,(1,2,3,4,5,6,7,8,9)" } },
            { "", "", "", "", "", "", "", "" } },
        { "custom text with a word", CanClock::Mhz40, { { "CAN1_BAUD_CUSTOM", "x,y,(1,2,%s,4,5,6,7,8)" } },
            { "", "", "", "", "", "", "", "" } },
    };
    const char* names[] = { "CAN1_NBAUD_TSEG1", "CAN1_NBAUD_TSEG2", "CAN1_NBAUD_SJW", "CAN1_NBAUD_BRP",
        "CAN1_DBAUD_TSEG1", "CAN1_DBAUD_TSEG2", "CAN1_DBAUD_SJW", "CAN1_DBAUD_BRP" };
    // 800000 at 40 MHz resolves to 19,5,5,2 since 40 MHz / (2 × 25) = 800000, and 2000000 to
    // 15,4,4,1; 20 kbit/s resolves only at 60 MHz (200 × 15 quanta), and 300000 has no row, so
    // nothing is set.
    for (const auto& c : cases) {
        PropertyList changes;
        changes.set("NAME", "kept");
        // Custom text splits on commas into ten pieces, two labels and eight numbers; nine or
        // eleven pieces or a non-number leave every timing value unset, and a valid custom text
        // overrides any rate in the same changes.
        for (const auto& [name, value] : c.changes)
            changes.set(name, value);
        resolveBaudProperties(changes, c.clock, "Test::ResolveExtraProperty");
        EXPECT_EQ(changes.find("CAN1_NBAUD"), nullptr) << c.what;
        EXPECT_EQ(changes.find("CAN1_DBAUD"), nullptr) << c.what;
        EXPECT_EQ(changes.find("CAN1_BAUD_CUSTOM"), nullptr) << c.what;
        // Names outside the channel's timing set pass through unchanged.
        EXPECT_EQ(valueOf(changes, "NAME"), "kept");
        for (size_t i = 0; i < 8; ++i) {
            std::string expected = c.expected[i].empty() ? "<absent>" : c.expected[i];
            EXPECT_EQ(valueOf(changes, names[i]), expected) << c.what << " " << names[i];
        }
    }
}

// Each map row takes its value from its JSON path, else from a value already in the list, else
// from its default: CLK and MISSING fall back to their defaults, and KEEP, null in the JSON, keeps
// earlier.
TEST(JsonDocument, ValuesComeFromPathsElseCurrentElseDefault)
{
    PropertyMap map = {
        { "NAME", "DevName", PropertyMapEntry::Text, "" },
        { "EN", "CAN.CAN0.Enable", PropertyMapEntry::Integer, "" },
        { "CLK", "CAN.CAN0.Clk", PropertyMapEntry::Integer, "40" },
        { "DATA", "CAN.CAN0.Msg", PropertyMapEntry::IntegerArray, "" },
        { "FLAG", "Flag", PropertyMapEntry::Integer, "" },
        { "RATE", "Rate", PropertyMapEntry::Text, "" },
        { "MISSING", "No.Such.Path", PropertyMapEntry::Text, "-1" },
        { "KEEP", "Keep", PropertyMapEntry::Text, "" },
    };
    Json::Value root;
    std::string error;
    const char text[] = R"({"DevName":"gw","CAN":{"CAN0":{"Enable":1,"Msg":[1,2,255]}},"Flag":true,"Rate":2.5,
        "Keep":null})";
    // The length excludes the terminating NUL that sizeof counts.
    ASSERT_TRUE(parseJsonObject(text, sizeof(text) - 1, root, error)) << error;
    PropertyList properties;
    properties.set("KEEP", "earlier");
    ASSERT_TRUE(readMappedValues(root, map, properties, error)) << error;
    // Arrays become comma-joined text, true stays the word true and 2.5 keeps its decimal form;
    // the list ends with exactly one entry per map row.
    const std::pair<const char*, const char*> expected[] = { { "NAME", "gw" }, { "EN", "1" }, { "CLK", "40" },
        { "DATA", "1,2,255" }, { "FLAG", "true" }, { "RATE", "2.5" }, { "MISSING", "-1" }, { "KEEP", "earlier" } };
    ASSERT_EQ(properties.size(), std::size(expected));
    for (const auto& [name, value] : expected)
        EXPECT_EQ(valueOf(properties, name), value) << name;
    // A value that is an object where a number belongs is a parse error, not a throw.
    const char odd[] = R"({"CAN":{"CAN0":{"Enable":{"x":1}}}})";
    ASSERT_TRUE(parseJsonObject(odd, sizeof(odd) - 1, root, error));
    // readMappedValues reports the object in an Integer slot by returning false.
    EXPECT_FALSE(readMappedValues(root, map, properties, error));
    // Arrays, scalars, null, truncated text and empty input are all refused as documents.
    for (const char* notObject : { "[1,2]", "7", "\"text\"", "null", "{\"a\":", "" })
        EXPECT_FALSE(parseJsonObject(notObject, std::strlen(notObject), root, error)) << notObject;
    std::string deep(100000, '[');
    EXPECT_FALSE(parseJsonObject(deep.data(), deep.size(), root, error)) << "deep nesting is refused, not a crash";
}

// Keys come out sorted and with no spaces, nested by each row's dotted path: CAN1 rows land under
// CAN.CAN0 and CONVERT1 under Convert.Convert0.
TEST(JsonDocument, SubmitDocumentIsCompactSortedAndTyped)
{
    PropertyList changes;
    // Text values are JSON-escaped, so the inner quotes come out as \".
    changes.set("NAME", "Lab \"7\"");
    changes.set("PASS", "new");
    // Integer rows turn 1x into 1 here and, below, abc into 0.
    changes.set("CAN1_CAN_ENABLE", "1x");
    changes.set("CAN1_PSEND1_MSGDATA", "1,2,3");
    changes.set("CAN1_CLOCK", "abc");
    changes.set("NO_SUCH_NAME", "v");
    // An empty array value is written as [].
    changes.set("CAN1_PSEND2_MSGDATA", "");
    changes.set("CONVERT1_REMOTE_IP", "10.0.0.9");
    std::vector<std::string> unknown;
    // Password is filled from the third argument and the PASS change becomes NewPassword through
    // passwordDigest; names the map lacks go to unknown and are left out of the document.
    std::string document = buildSubmitDocument(brixafdnMap(), changes, "123456", unknown);
    std::string expected = R"({"CAN":{"CAN0":{"Clk":0,"Enable":1,"PSend":{"Table":{"Msg0":{"MsgData":[1,2,3]},)"
                           R"("Msg1":{"MsgData":[]}}}}},"Convert":{"Convert0":{"RemoteIP":"10.0.0.9"}},)"
                           R"("DevName":"Lab \"7\"","NewPassword":")"
        + passwordDigest("new") + R"(","Password":"E1DB6F0379E148A24BE84916D1457BD0"})";
    EXPECT_EQ(document, expected);
    EXPECT_EQ(unknown, std::vector<std::string> { "NO_SUCH_NAME" });
    unknown.clear();
    // With no changes and a null password the document holds only an empty Password.
    EXPECT_EQ(buildSubmitDocument(brixafdnMap(), PropertyList(), nullptr, unknown), R"({"Password":""})");
}

} // namespace
