// The catalogue file: its attribute rules, files it refuses, the shipped
// "DataFrames.xml" (loads, every frame generates and decodes back, every text
// translated), and hostile catalogues and inputs.
#include "frames/frame_decoder.h"
#include "frames/frame_editor.h"
#include "frames/frame_stream.h"
#include "frames/frame_texts.h"
#include "frames_fixture.h"

#include <QDir>
#include <QFile>

#include <pugixml.hpp>

#include <map>
#include <regex>
#include <set>

using namespace frames;
using framestest::bytes;
using framestest::catalogOf;
using framestest::hex;

// catalogOf builds a catalogue from frame text plus restraint items given as its second argument.
// The expectations fix how attributes are read: keyword values ignore case and surrounding spaces,
// numbers are read from their leading digits, unknown or empty protocol entries add nothing, and a
// missing protocol or type gives 0 and FT_NONE.
TEST(CatalogFile, AttributesFollowTheFileRules)
{
    const FrameCatalog c = catalogOf(R"(
      <Frame name="a" protocol="zigbee_all, lora" type="Forever " addrMode=" LONG" response="True">
        <Item name="s" valueType=" String" valueLen="4" value="ABCDEF"/>
        <Item name="t" valueType="hex" valueLen=" 3abc" value="01 2 zz 04" fixed="TRUE" template="yes" minLen="-7" maxLen="9x"/>
        <Item name="u" valueType="calc-len" valueLen="1" reference=" 3~5"/>
        <Item name="v" valueType="hex" valueLen="2" value="0102 03"/>
      </Frame>
      <Frame name="b" protocol="ALL" type="temporary" addrMode="short"/>
      <Frame name="c" protocol="zigbee, ,qornet" type="special"/>
      <Frame name="d"/>)",
        R"(<Item name="r" min="-5" max="300"><options><option value="16" desc="x"/></options><options><option value="1"/></options></Item>)");
    ASSERT_EQ(c.frames().size(), 4u);
    const FrameDef& a = c.frames()[0];
    EXPECT_EQ(a.protocols, 0x1Fu);
    EXPECT_EQ(a.type, FT_FOREVER);
    EXPECT_EQ(a.addrMode, ADDR_LONG);
    EXPECT_TRUE(a.response);
    EXPECT_EQ(a.items[0].valueType, VT_STRING);
    EXPECT_EQ(a.items[0].value.size(), 7u); // the text and its NUL, longer than valueLen
    EXPECT_EQ(a.items[0].valueLen, 4);
    // " 3abc" reads as 3: the leading space is skipped and reading stops at the first non-digit,
    // as "9x" gives 9 below.
    EXPECT_EQ(a.items[1].valueLen, 3);
    // With valueLen 3 only three bytes are kept: "01", then "2" read as 02, then a zero where "zz"
    // stopped the reading, so "04" is never reached.
    EXPECT_EQ(hex(a.items[1].value), "01 02 00"); // reading stops at the bad token
    EXPECT_TRUE(a.items[1].fixed);
    // template="yes" gives false, while fixed accepts "TRUE" in any case.
    EXPECT_FALSE(a.items[1].isTemplate);
    EXPECT_EQ(a.items[1].minLen, -7);
    EXPECT_EQ(a.items[1].maxLen, 9);
    // "calc-len" with a hyphen is not a known type name.
    EXPECT_EQ(a.items[2].valueType, VT_UNKNOWN);
    EXPECT_EQ(a.items[2].ref.single, 2); // "3~5" read as one position
    // Positions in the file count from 1 and are stored from 0, so "3~5" becomes first 2 and last
    // 4, and single takes the first position.
    EXPECT_EQ(a.items[2].ref.first, 2);
    EXPECT_EQ(a.items[2].ref.last, 4);
    EXPECT_EQ(hex(a.items[3].value), "00 00"); // "0102" is one bad token
    EXPECT_EQ(c.frames()[1].protocols, 0xFFu);
    EXPECT_EQ(c.frames()[1].addrMode, ADDR_SHORT);
    // The empty entry and "zigbee" add no bit, so only the qornet bit remains.
    EXPECT_EQ(c.frames()[2].protocols, PROTO_QORNET);
    // A frame with no protocol or type attribute gets no protocol bits and FT_NONE.
    EXPECT_EQ(c.frames()[3].protocols, 0u);
    EXPECT_EQ(c.frames()[3].type, FT_NONE);
    ASSERT_EQ(c.restraints().size(), 1u);
    EXPECT_EQ(c.restraints()[0].min, -5);
    ASSERT_EQ(c.restraints()[0].options.size(), 1u); // only the first <options> counts
    EXPECT_EQ(c.restraints()[0].options[0].value, 16);
    // An item whose name has no matching restraint gets nullptr.
    EXPECT_EQ(c.restraintFor(a.items[0]), nullptr);
}

// A failed load keeps no frames. A file with Root but no Frames still keeps its restraints, and
// the Restraint section itself is optional.
TEST(CatalogFile, BrokenOrIncompleteFilesGiveAnEmptyListAndSayWhy)
{
    // sizeof counts the literal's closing NUL, which the -1 below drops, so the data keeps the
    // embedded zero and the text after it.
    static const char kZeroInside[] = "<Root><Frames><Frame/></Frames></Root>\0garbage<";
    struct Case {
        const char* what;
        QByteArray xml;
        bool ok;
        size_t frames;
        size_t restraints;
        const char* error; // part of the message
    } cases[] = {
        { "not XML", "<Root><Frames>", false, 0, 0, "not well-formed" },
        { "no Root", "<Other><Frames><Frame/></Frames></Other>", false, 0, 0, "Root" },
        { "no Frames", "<Root><Restraint><Item name=\"r\"/></Restraint></Root>", false, 0, 1, "Frames" },
        { "no Restraint", "<Root><Frames><Frame/></Frames></Root>", true, 1, 0, "" },
        { "text after a zero byte is ignored", QByteArray(kZeroInside, sizeof kZeroInside - 1), true, 1, 0, "" },
    };
    for (const Case& c : cases) {
        FrameCatalog catalog;
        const auto result = catalog.loadText(c.xml);
        EXPECT_EQ(result.ok, c.ok) << c.what;
        EXPECT_EQ(catalog.frames().size(), c.frames) << c.what;
        EXPECT_EQ(catalog.restraints().size(), c.restraints) << c.what;
        // An empty expected part matches any message, including an empty one, so the cases that
        // load need no error text.
        EXPECT_TRUE(result.error.contains(QString::fromLatin1(c.error)))
            << c.what << ": " << result.error.toStdString();
    }
    FrameCatalog missing;
    // A file that cannot be opened fails with its path in the message.
    const auto result = missing.loadFile(QStringLiteral("/nonexistent/DataFrames.xml"));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("/nonexistent/DataFrames.xml")));
}

// Bytes that are not valid UTF-8 read as question marks; only the ends of the name are checked,
// leaving the number of replacements between them open.
TEST(CatalogFile, InvalidUtf8ReadsAsQuestionMarks)
{
    FrameCatalog c;
    ASSERT_TRUE(c.loadText("<Root><Frames><Frame name=\"a\xff\xfe"
                           "b\"/></Frames></Root>")
                    .ok);
    EXPECT_TRUE(c.frames()[0].name.startsWith(QLatin1Char('a')));
    EXPECT_TRUE(c.frames()[0].name.endsWith(QStringLiteral("?b")));
}

TEST(CatalogTexts, NameRuleTitlesAndEntries)
{
    const FrameCatalog c = catalogOf(R"(
      <Frame name="frm_x" protocol="qormesh,lora" type="special" response="true">
        <Item name="FrameCode" valueType="hex" valueLen="1" value="0a"/></Frame>
      <Frame name="读取" protocol="qornet"/>)");
    // The lookup brackets every key it is given, so the expected strings show which parts were
    // looked up and which passed through as written.
    const TextLookup tr = [](const QString& key) { return QStringLiteral("<") + key + QStringLiteral(">"); };
    // The title is the translated name, then the response suffix, the protocol names in brackets,
    // and the translated type in brackets.
    EXPECT_EQ(frameTitle(c.frames()[0], tr).toStdString(), "<frm_x><frm_response> [QorMesh,LoRa] [<frm_special>]");
    // The generator entry ends with the FrameCode value as 0x-prefixed, upper-case hex.
    EXPECT_EQ(generatorEntry(c.frames()[0], tr).toStdString(), "<frm_x><frm_response> - 0x0A");
    // The Chinese name is not passed to the lookup, and a frame with no type shows the "unknown"
    // text.
    EXPECT_EQ(frameTitle(c.frames()[1], tr).toStdString(), "读取 [QorNet] [<unknown>]");
    // For such a name itemDescription appends "_desc" without a lookup, while "Channel" is looked
    // up as "Channel_desc".
    EXPECT_EQ(itemDescription(QStringLiteral("读取"), tr).toStdString(), "读取_desc");
    EXPECT_EQ(itemDescription(QStringLiteral("Channel"), tr).toStdString(), "<Channel_desc>");
    // With an empty lookup the name comes back unchanged.
    EXPECT_EQ(displayName(QStringLiteral("Channel"), {}).toStdString(), "Channel");
    // A frame with no FrameCode item gives 0.
    EXPECT_EQ(frameCode(c.frames()[1]), 0);
}

// ---- Hostile catalogues and inputs ---------------------------------------------------

namespace {

// Wraps items in a frame named "bad", which every load error below must name.
std::string frameOf(const std::string& items)
{
    return "<Frame name=\"bad\">" + items + "</Frame>";
}
// Builds one self-closing Item; more is appended as extra attributes, exactly as given.
std::string itemOf(const char* name, const char* type, const char* len, const char* more = "")
{
    return std::string("<Item name=\"") + name + "\" valueType=\"" + type + "\" valueLen=\"" + len + "\" " + more
        + "/>";
}

} // namespace

// Load-time cases are a negative or huge valueLen, a count inside its own group, two counts
// covering each other, and nesting past four levels; each error names the frame and the item with
// its position counted from 1. Decode-time cases are a 4-byte length or count that exceeds the
// input or the limits, and references outside the frame. These catalogues load, and their input
// either decodes as "bad" or stays one unknown segment.
TEST(Hostile, CataloguesAndInputsNeverCrashHangOrGrowWithoutBound)
{
    struct Case {
        const char* what;
        std::string frames;
        const char* input; // decoded when the catalogue loads
        const char* error; // expected load error (part), or null when it must load
        const char* decoded; // what the input decodes to: frame names per segment, ? for unknown
    } cases[] = {
        { "negative length", frameOf(itemOf("n", "hex", "-1")), "", "item \"n\" (position 1): valueLen -1", nullptr },
        { "huge length", frameOf(itemOf("a", "hex", "1") + itemOf("huge", "string", "4000000000")), "",
            "item \"huge\" (position 2)", nullptr },
        { "repeat group holding its own count",
            frameOf(itemOf("c", "repeat_cnt", "1", "reference=\"1~2\"") + itemOf("x", "hex", "1")), "",
            "item \"c\" (position 1): the repeat group holds its own count", nullptr },
        { "repeat groups holding each other",
            frameOf(
                itemOf("a", "repeat_cnt", "1", "reference=\"2\"") + itemOf("b", "repeat_cnt", "1", "reference=\"1\"")),
            "", "repeat groups contain each other", nullptr },
        { "groups nested five deep",
            frameOf(itemOf("c1", "repeat_cnt", "1", "reference=\"2~6\"")
                + itemOf("c2", "repeat_cnt", "1", "reference=\"3~6\"")
                + itemOf("c3", "repeat_cnt", "1", "reference=\"4~6\"")
                + itemOf("c4", "repeat_cnt", "1", "reference=\"5~6\"")
                + itemOf("c5", "repeat_cnt", "1", "reference=\"6\"") + itemOf("x", "hex", "1")),
            "", "nested deeper than 4", nullptr },
        { "a 32-bit length beyond the input",
            frameOf(itemOf("h", "hex", "1", "fixed=\"true\" value=\"AA\"")
                + itemOf("len", "calc_len", "4", "reference=\"3\"") + itemOf("data", "input_data", "0")),
            "AA FF FF FF FF 01 02", nullptr, "? " },
        { "a 32-bit length within the input",
            frameOf(itemOf("h", "hex", "1", "fixed=\"true\" value=\"AA\"")
                + itemOf("len", "calc_len", "4", "reference=\"3\"") + itemOf("data", "input_data", "0")),
            "AA 00 00 00 02 01 02", nullptr, "bad " },
        { "a count of 2^32-1 over a group of no bytes",
            frameOf(itemOf("c", "repeat_cnt", "4", "reference=\"2\"") + itemOf("e", "hex", "0", "template=\"true\"")),
            "FF FF FF FF", nullptr, "? " },
        // The frame fits, but showing 131070 items would pass the item limit: not shown.
        { "a count of 65535 over a group of no bytes",
            frameOf(itemOf("c", "repeat_cnt", "2", "reference=\"2~3\"") + itemOf("d", "hex", "0", "template=\"true\"")
                + itemOf("e", "hex", "0", "template=\"true\"")),
            "FF FF", nullptr, "? " },
        { "a count over a group longer than the input",
            frameOf(
                itemOf("c", "repeat_cnt", "2", "reference=\"2\"") + itemOf("g", "hex", "60000", "template=\"true\"")),
            "FF FF 01", nullptr, "? " },
        { "references far outside and below the frame",
            frameOf(itemOf("s", "calc_crc", "1", "reference=\"-5~99999999999\"")
                + itemOf("l", "calc_len", "1", "reference=\"-3\"")
                + itemOf("c", "repeat_cnt", "1", "reference=\"-9~-2\"")),
            "01 02 03", nullptr, "bad " },
    };
    for (const Case& c : cases) {
        FrameCatalog catalog;
        // The frames are wrapped into a complete catalogue with no Restraint section.
        const auto result
            = catalog.loadText(QByteArray::fromStdString("<Root><Frames>" + c.frames + "</Frames></Root>"));
        // A failed load must leave no frames and must name the frame, so the decoding steps are
        // skipped for it.
        if (c.error) {
            EXPECT_FALSE(result.ok) << c.what;
            EXPECT_TRUE(result.error.contains(QString::fromLatin1(c.error)))
                << c.what << ": " << result.error.toStdString();
            EXPECT_TRUE(result.error.contains(QStringLiteral("frame \"bad\""))) << c.what;
            EXPECT_TRUE(catalog.frames().empty()) << c.what;
            continue;
        }
        ASSERT_TRUE(result.ok) << c.what << ": " << result.error.toStdString();
        std::string decoded;
        // Each segment adds its first match's frame name, or "?" when unknown, then a space. For
        // the length 00 00 00 02, the AA byte, four length bytes and two data bytes make one
        // 7-byte "bad" frame.
        for (const DecodeSegment& s : decodeBytes(catalog, bytes(c.input)).segments) {
            decoded += s.unknown() ? "?" : catalog.frames()[s.matches[0].frameIndex].name.toStdString();
            decoded += " ";
        }
        EXPECT_EQ(decoded, c.decoded) << c.what;
        FrameEditor editor(catalog, catalog.frames()[0]); // the generator copes as well
        // The first frame's default bytes stay within kMaxFrameBytes even when a length or count
        // would call for more.
        EXPECT_LE(editor.bytes().size(), kMaxFrameBytes) << c.what;
    }
}

// One bad frame discards the whole catalogue: the valid frame before it and the Restraint section
// after it are not kept, and the error calls it number 2, counting from 1.
TEST(Hostile, AGoodFrameBeforeABadOneIsNotLoadedEither)
{
    FrameCatalog catalog;
    const auto result = catalog.loadText(QByteArray::fromStdString("<Root><Frames><Frame name=\"good\"/>"
        + frameOf(itemOf("n", "hex", "-2")) + "</Frames><Restraint><Item name=\"r\"/></Restraint></Root>"));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("frame \"bad\" (number 2), item \"n\"")));
    EXPECT_TRUE(catalog.frames().empty());
    EXPECT_TRUE(catalog.restraints().empty());
}

// ---- The shipped catalogue -----------------------------------------------------------

namespace {

const FrameCatalog& shipped()
{
    return framestest::shippedCatalog();
}

// Builds the named frame with default field values and returns its hex text; an unknown name fails
// the test and gives an empty string.
std::string frameHex(const char* name)
{
    const int index = shipped().findFrame(QString::fromLatin1(name));
    EXPECT_GE(index, 0) << name;
    if (index < 0)
        return {};
    return FrameEditor(shipped(), shipped().frames()[index]).hexText().toStdString();
}

// Every byte of every field, in order.
std::vector<std::vector<uint8_t>> fieldBytes(const std::vector<FieldNode>& fields)
{
    std::vector<std::vector<uint8_t>> out;
    // Comparing these per-item lists checks the items' order and each item's bytes, not only the
    // frame's total bytes.
    for (const FrameItemDef* item : flatten(fields))
        out.push_back(item->frameBytes());
    return out;
}

// Sets every repeat count of the top level to two repetitions.
void twoOfEachRepetition(FrameEditor& editor)
{
    // Only top-level fields are visited. Each count is written as valueLen bytes with 2 in the
    // last one, so a 2-byte count becomes 00 02.
    for (size_t i = 0; i < editor.fields().size(); ++i) {
        const FrameItemDef& item = editor.fields()[i].item;
        if (item.valueType != VT_REPEAT_CNT)
            continue;
        std::vector<uint8_t> two(static_cast<size_t>(item.valueLen), 0);
        two.back() = 2;
        // setText takes a path of field indexes, here a single top-level index, and must accept
        // the text.
        ASSERT_TRUE(editor.setText({ static_cast<int>(i) }, FormatHexBytes(two)).ok());
    }
}

} // namespace

// Every frame needs a type, since a frame without one is never listed, and every options or
// hex-range item needs a restraint.
TEST(ShippedCatalogue, LoadsTheFramesOfEveryFamily)
{
    const FrameCatalog& c = shipped();
    EXPECT_GT(c.frames().size(), 200u);
    std::map<uint32_t, int> perProtocol;
    // A frame with several protocol bits counts once for each of them.
    for (const FrameDef& f : c.frames())
        for (uint32_t bit : { PROTO_QORMESH, PROTO_SWIFTBEE, PROTO_DOZEBEE, PROTO_QORNET, PROTO_LORA })
            perProtocol[bit] += (f.protocols & bit) ? 1 : 0;
    for (auto [bit, count] : perProtocol)
        EXPECT_GT(count, 10) << "protocol " << bit;
    for (const FrameDef& f : c.frames()) {
        EXPECT_NE(f.type, FT_NONE) << f.name.toStdString() << " would never be listed";
        for (const FrameItemDef& item : f.items) {
            if (item.valueType == VT_OPTIONS || item.valueType == VT_HEX_RANGE) {
                EXPECT_NE(c.restraintFor(item), nullptr) << f.name.toStdString() << " " << item.name.toStdString();
            }
        }
    }
}

TEST(ShippedCatalogue, KnownFramesComeOutByteForByte)
{
    // Requests whose bytes the module protocol fixes; sums of common frames included.
    EXPECT_EQ(frameHex("frm_zb_read_local_cfg"), "AB BC CD D1 AA");
    EXPECT_EQ(frameHex("frm_zb_reset"), "AB BC CD D9 00 01 00 04 AA");
    EXPECT_EQ(frameHex("frm_trm_read_channel"), "7E 00 00 00 00 07 00 00 85 00 17");
    EXPECT_EQ(frameHex("frm_trm_read_channel_remote"), "7E 00 00 22 02 00 00 07 00 00 A9 00 17");
    EXPECT_EQ(frameHex("frm_trm_search"), "7E 08 00 00 00 8A 05 00 15 22 F4 01 00 00 17 17");
    EXPECT_EQ(frameHex("frm_trm_temp_dest"), "7E 00 00 00 01 42 03 00 C4 22 FF FF 20 17");
    EXPECT_EQ(frameHex("frm_net_route_table"), "A5 03 D2 00 01 5A");
    EXPECT_EQ(frameHex("frm_net_data"), "A5 05 D1 00 01 48 49 5A");
    EXPECT_EQ(frameHex("frm_zb_topology"), "DE DF EF F5 FF FF 01");
    const int name = shipped().findFrame(QStringLiteral("frm_trm_write_name"));
    ASSERT_GE(name, 0);
    FrameEditor editor(shipped(), shipped().frames()[name]);
    // The bytes 41 42 43 of the text lead the name field, and its remaining bytes stay 00.
    ASSERT_TRUE(editor.setText(*editor.findField(QStringLiteral("DevName")), QStringLiteral("ABC")).ok());
    EXPECT_EQ(editor.hexText().toStdString(),
        "7E 00 00 00 03 04 10 00 95 41 42 43 00 00 00 00 00 00 00 00 00 00 00 00 00 C6 17");
    // The configuration block of each work type has the length the modules expect.
    for (auto [frame, length] : std::map<std::string, size_t> { { "frm_zb_write_cfg_swiftbee", 72 },
             { "frm_zb_write_cfg_qormesh", 75 }, { "frm_zb_write_cfg_dozebee", 78 }, { "frm_zb_write_cfg_qornet", 86 },
             { "frm_zb_local_cfg_rsp_qormesh", 77 }, { "frm_zb_local_cfg_rsp_swiftbee", 74 },
             { "frm_zb_remote_cfg_rsp_dozebee", 80 }, { "frm_zb_local_cfg_rsp_qornet", 88 },
             { "frm_lora_local_cfg_rsp", 76 }, { "frm_lora_remote_cfg_rsp", 77 }, { "frm_lora_write_cfg", 74 } })
        EXPECT_EQ((frameHex(frame.c_str()).size() + 1) / 3, length) << frame;
}

// Each frame is built twice, once with defaults and once with every top-level count set to two.
// Decoding those bytes must list the frame itself among the first segment's matches, consume every
// byte, and give the same per-item bytes.
TEST(ShippedCatalogue, EveryFrameGeneratesAndDecodesBackToTheSameFields)
{
    const FrameCatalog& c = shipped();
    for (size_t f = 0; f < c.frames().size(); ++f) {
        for (bool repeated : { false, true }) {
            FrameEditor editor(c, c.frames()[f]);
            ASSERT_TRUE(editor.buildError().isEmpty()) << c.frames()[f].name.toStdString();
            if (repeated)
                twoOfEachRepetition(editor);
            const std::string name = c.frames()[f].name.toStdString() + (repeated ? " (two repetitions)" : "");
            const DecodeReport report = decodeBytes(c, editor.bytes());
            ASSERT_FALSE(report.segments.empty()) << name;
            const DecodeSegment& first = report.segments[0];
            // Other frames may match the same bytes, so the frame is looked up among all the
            // alternatives rather than taken as the first.
            const auto self = std::find_if(first.matches.begin(), first.matches.end(),
                [&](const FrameMatch& m) { return m.frameIndex == static_cast<int>(f); });
            ASSERT_NE(self, first.matches.end())
                << name << " does not decode as itself: " << editor.hexText().toStdString();
            EXPECT_EQ(self->consumed, editor.bytes().size()) << name;
            EXPECT_EQ(fieldBytes(self->fields), fieldBytes(editor.fields())) << name;
        }
    }
}

// Reads every lang_*.xml beside the binary into a map from each item's "from" text to its English
// and Chinese texts. It then requires a non-empty pair for each frame name, each item name and its
// "_desc" key, each option description shaped like a key, and the display keys.
TEST(ShippedCatalogue, EveryNameAndOptionIsTranslatedInEnglishAndChinese)
{
    std::map<std::string, std::pair<std::string, std::string>> texts;
    const QDir bin(QString::fromStdString(testsupport::binDir()));
    for (const QString& file : bin.entryList({ QStringLiteral("lang_*.xml") })) {
        pugi::xml_document xml;
        ASSERT_TRUE(xml.load_file(bin.filePath(file).toStdString().c_str())) << file.toStdString();
        for (auto entry : xml.document_element().children("item"))
            texts.emplace(entry.child("from").text().get(),
                std::make_pair(entry.child("to").child("en").text().get(), entry.child("to").child("zh").text().get()));
    }
    const auto expectText = [&](const std::string& key, const std::string& where) {
        const auto it = texts.find(key);
        ASSERT_NE(it, texts.end()) << "no text for " << key << " (" << where << ")";
        EXPECT_FALSE(it->second.first.empty()) << key;
        EXPECT_FALSE(it->second.second.empty()) << key;
    };
    // Lower-case words joined by underscores; only option descriptions of this shape are required
    // to have texts.
    static const std::regex keyShape("[a-z][a-z0-9]*(_[a-z0-9]+)*");
    std::set<std::string> seen;
    for (const FrameDef& f : shipped().frames()) {
        expectText(f.name.toStdString(), "frame");
        for (const FrameItemDef& item : f.items)
            if (seen.insert(item.name.toStdString()).second) {
                expectText(item.name.toStdString(), f.name.toStdString());
                expectText(item.name.toStdString() + "_desc", f.name.toStdString());
            }
    }
    for (const RestraintDef& r : shipped().restraints())
        for (const RestraintOption& o : r.options)
            if (std::regex_match(o.desc.toStdString(), keyShape))
                expectText(o.desc.toStdString(), r.name.toStdString());
    for (const char* key : { "frm_response", "frm_forever", "frm_temporary", "frm_special", "unknown", "tip_input_data",
             "tip_data_format_error", "tip_interpret_failed", "tip_interpret_cnt", "tip_various_interpretations" })
        expectText(key, "display texts");
}
