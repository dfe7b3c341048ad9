// Frame bytes from the catalogue: lengths, sums, texts, options and repeat
// groups, and the generator's model that edits a frame item by item.
#include "frames/frame_builder.h"
#include "frames/frame_editor.h"
#include "frames/frame_list.h"
#include "frames_fixture.h"

#include <optional>

using namespace frames;
using framestest::catalogOf;
using framestest::hex;

namespace {

// Wraps the item elements in one frame named "f", builds that frame and returns its bytes as hex
// text. catalogOf already checks the load. The "(not loaded)" text makes a failed load show up as
// a mismatch in the caller's comparison instead of indexing an empty frame list.
std::string built(const std::string& itemsXml)
{
    const FrameCatalog catalog = catalogOf("<Frame name=\"f\">" + itemsXml + "</Frame>");
    if (catalog.frames().empty())
        return "(not loaded)";
    // The bytes are formatted even when the build reports an error, so a failing case still shows
    // what was produced.
    const BuiltFrame frame = buildFrame(catalog.frames()[0]);
    EXPECT_TRUE(frame.ok) << frame.error.toStdString();
    return hex(frame.bytes);
}

// Builds one self-closing Item element; `more` is pasted in verbatim as extra attributes. For
// example, item("hex", 1, "01") gives <Item valueType="hex" valueLen="1" value="01" />.
std::string item(const char* type, int len, const char* value, const char* more = "")
{
    return std::string("<Item valueType=\"") + type + "\" valueLen=\"" + std::to_string(len) + "\" value=\"" + value
        + "\" " + more + "/>";
}

} // namespace

TEST(FrameBytes, KnownAnswers)
{
    // Builds "11 " 300 times, so it has a trailing space; the length case below strips that last
    // character from its expected text.
    const std::string payload300 = [] {
        std::string v;
        for (int i = 0; i < 300; ++i)
            v += "11 ";
        return v;
    }();
    // Each case has a description, which is printed when it fails, the item elements and the
    // expected hex of the built frame.
    struct Case {
        const char* what;
        std::string items;
        std::string expected;
    } cases[] = {
        { "hex item of no length ignores its value", item("hex", 0, "AA") + item("hex", 1, "01"), "01" },
        { "text longer than its field is cut", item("string", 4, "ABCDEF"), "41 42 43 44" },
        { "short text is NUL-padded", item("string", 4, "AB"), "41 42 00 00" },
        { "text of no length emits nothing", item("string", 0, "AB") + item("hex", 1, "01"), "01" },
        { "bad hex keeps the bytes before it", item("hex", 3, "01 XY 03"), "01 00 00" },
        { "unknown value type is raw bytes", item("bytes", 2, "0A 0B"), "0A 0B" },
        { "one-byte sum over items 2 to 4",
            item("hex", 1, "FF") + item("hex", 1, "01") + item("hex", 2, "02 03") + item("hex", 1, "04")
                + item("calc_crc", 1, "00", "reference=\"2~4\""),
            "FF 01 02 03 04 0A" },
        { "two-byte sum keeps the high byte",
            item("hex", 1, "FF") + item("hex", 1, "01") + item("hex", 2, "02 03") + item("hex", 1, "04")
                + item("calc_crc", 2, "00 00", "reference=\"2~4\""),
            "FF 01 02 03 04 00 0A" },
        { "sum without a range keeps its bytes", item("hex", 1, "05") + item("calc_crc", 1, "77", "reference=\"1\""),
            "05 77" },
        { "sum over a range past the frame keeps its bytes",
            item("hex", 1, "05") + item("calc_crc", 1, "77", "reference=\"1~9\""), "05 77" },
        { "sum wraps modulo 256 in one byte", item("hex", 2, "FF 02") + item("calc_crc", 1, "00", "reference=\"1~1\""),
            "FF 02 01" },
        { "two-byte length of a 300-byte payload",
            item("calc_len", 2, "00 00", "reference=\"2\"") + item("input_data", 300, payload300.c_str()),
            "01 2C " + std::string(payload300.substr(0, payload300.size() - 1)) },
        { "length field referring outside keeps its bytes", item("calc_len", 1, "09", "reference=\"5\""), "09" },
        { "six-byte length: high positions are zero",
            item("calc_len", 6, "FF FF FF FF FF FF", "reference=\"2\"") + item("hex", 3, "01 02 03"),
            "00 00 00 00 00 03 01 02 03" },
        { "repeat count 2 emits its group twice",
            item("hex", 1, "A0") + item("repeat_cnt", 1, "02", "reference=\"4~5\"") + item("hex", 1, "B0")
                + item("hex", 1, "C1", "template=\"true\"") + item("hex", 2, "C2 C3", "template=\"true\"")
                + item("hex", 1, "EE"),
            "A0 02 C1 C2 C3 C1 C2 C3 EE" },
        { "repeat count 0 emits only itself",
            item("repeat_cnt", 1, "00", "reference=\"2~2\"") + item("hex", 1, "C1") + item("hex", 1, "EE"), "00 EE" },
        // The walk goes on after the group's last position, here past the end.
        { "repeat group outside the frame adds nothing",
            item("repeat_cnt", 1, "03", "reference=\"7~9\"") + item("hex", 1, "EE"), "03" },
        { "repeat group before its count does not loop",
            item("hex", 1, "C1") + item("repeat_cnt", 1, "02", "reference=\"1~1\"") + item("hex", 1, "EE"),
            "C1 02 C1 C1 EE" },
        { "sum sees the expanded positions",
            item("repeat_cnt", 1, "02", "reference=\"2\"") + item("hex", 1, "10")
                + item("calc_crc", 1, "00", "reference=\"1~3\""),
            "02 10 10 22" },
    };
    // Each case builds its own catalogue, so no case can affect another.
    for (const Case& c : cases)
        EXPECT_EQ(built(c.items), c.expected) << c.what;
}

// A's group is positions 2 to 4 (count B, 0B, 0C), and B repeats position 3. Each of A's two
// repetitions gives 03 0B 0B 0B 0C, and EE follows once after the group.
TEST(FrameBytes, NestedRepeatGroupsExpandInEachRepetition)
{
    // count A (2) of [count B (3) of [x]] then y
    EXPECT_EQ(built(item("repeat_cnt", 1, "02", "reference=\"2~4\"") + item("repeat_cnt", 1, "03", "reference=\"3\"")
                  + item("hex", 1, "0B") + item("hex", 1, "0C") + item("hex", 1, "EE")),
        "02 03 0B 0B 0B 0C 03 0B 0B 0B 0C EE");
}

// The generator's model.

namespace {

// Len refers to Payload (position 4), so it starts at 02. Count repeats positions 9 and 10 (Hop,
// Lqi). With Count at 02 the expanded positions are Head … Count, Hop, Lqi, Hop, Lqi, Raw, Sum, so
// Sum's range 1~13 covers every byte before Sum. The sumBeforeLast checks rely on this.
const char* kEditorFrames = R"(
<Frame name="frm_test" protocol="qormesh" type="forever">
  <Item name="Head" valueType="hex" valueLen="2" fixed="true" value="AB CD"/>
  <Item name="Len" valueType="calc_len" valueLen="1" reference="4"/>
  <Item name="FrameCode" valueType="hex" valueLen="1" fixed="true" value="0A"/>
  <Item name="Payload" valueType="input_data" valueLen="2" value="01 02"/>
  <Item name="Name" valueType="string" valueLen="4" value="AB"/>
  <Item name="Level" valueType="hex_range" valueLen="1" value="05"/>
  <Item name="Baud" valueType="options" valueLen="1" value="03"/>
  <Item name="Count" valueType="repeat_cnt" valueLen="1" value="02" reference="9~10"/>
  <Item name="Hop" valueType="hex" valueLen="2" value="00 01" template="true"/>
  <Item name="Lqi" valueType="hex" valueLen="1" value="C8" template="true"/>
  <Item name="Raw" valueType="hex" valueLen="2" value="00 00"/>
  <Item name="Sum" valueType="calc_crc" valueLen="1" reference="1~13"/>
</Frame>)";
// Level may hold 1 to 100 (0x64). Baud's options are 3 "9600" and 16 "Sixteen"; 16 is shown as hex
// 10.
const char* kEditorRestraints = R"(
<Item name="Level" min="1" max="100"/>
<Item name="Baud" min="0" max="7"><options><option value="3" desc="9600"/><option value="16" desc="Sixteen"/></options></Item>)";

// catalog is declared before editor, so it is constructed first. The editor is built from it and
// from its first frame, so that order must stay. The optional lets restart() replace the editor in
// place.
class Editor : public ::testing::Test {
protected:
    FrameCatalog catalog = catalogOf(kEditorFrames, kEditorRestraints);
    std::optional<FrameEditor> editor { std::in_place, catalog, catalog.frames().at(0) };
    // Discards every edit by constructing a fresh editor from the same frame definition.
    void restart() { editor.emplace(catalog, catalog.frames().at(0)); }

    // When the field is not found, this records a failed expectation and returns an empty Path, so
    // the test goes on instead of crashing.
    FrameEditor::Path path(const char* spec)
    {
        auto p = editor->findField(QString::fromLatin1(spec));
        EXPECT_TRUE(p.has_value()) << spec;
        return p.value_or(FrameEditor::Path {});
    }
    FrameEditor::SetResult set(const char* spec, const char* text)
    {
        return editor->setText(path(spec), QString::fromUtf8(text));
    }
    std::string text(const char* spec) { return editor->text(path(spec)).toStdString(); }
    // Sum of every byte before the last, modulo 256.
    static uint8_t sumBeforeLast(const std::vector<uint8_t>& b)
    {
        // The 32-bit accumulator cannot overflow for these frame sizes; the final cast keeps the
        // sum modulo 256. `i + 1 < size` also runs zero times on an empty vector without size_t
        // underflow.
        uint32_t s = 0;
        for (size_t i = 0; i + 1 < b.size(); ++i)
            s += b[i];
        return static_cast<uint8_t>(s);
    }
};

} // namespace

TEST_F(Editor, StartsFromTheDefinitionWithCalculatedFields)
{
    EXPECT_TRUE(editor->buildError().isEmpty());
    // 2+1+1+2+4+1+1+1+6+2+1 = 22 bytes. The name "AB" is NUL-padded to four bytes, and the Hop/Lqi
    // group appears twice because Count is 02.
    EXPECT_EQ(editor->hexText().toStdString(),
        "AB CD 02 0A 01 02 41 42 00 00 05 03 02 00 01 C8 00 01 C8 00 00 " + hex({ sumBeforeLast(editor->bytes()) }));
    EXPECT_EQ(editor->byteCountText().toStdString(), "22 bytes");
    // An option field shows its value in hex, then " : ", then the option's description.
    EXPECT_EQ(text("Baud"), "03 : 9600");
    EXPECT_EQ(text("Name"), "AB");
}

// Five payload bytes instead of two make the frame 22 + 3 = 25 bytes. They also set Len to 05, and
// the sum is recalculated over the new bytes.
TEST_F(Editor, PayloadUpdatesLengthSumAndCount)
{
    ASSERT_TRUE(set("Payload", "11 22 33 44 55").ok());
    const auto& b = editor->bytes();
    EXPECT_EQ(hex({ b.begin(), b.begin() + 9 }), "AB CD 05 0A 11 22 33 44 55");
    EXPECT_EQ(text("Len"), "05");
    EXPECT_EQ(b.back(), sumBeforeLast(b));
    EXPECT_EQ(editor->byteCountText().toStdString(), "25 bytes");
}

// Repetitions are numbered from 1. Lowering the count keeps the earliest repetitions; raising it
// again adds repetitions with the definition's values, so the second Hop does not come back as 00
// 08.
TEST_F(Editor, RepeatCountKeepsEarlierRepetitionsAndDropsFromTheEnd)
{
    ASSERT_TRUE(set("Count[1].Hop", "00 07").ok());
    ASSERT_TRUE(set("Count[2].Hop", "00 08").ok());
    ASSERT_TRUE(set("Count", "01").ok());
    // Count's children are the group items of all repetitions in one list: one repetition of Hop
    // and Lqi gives two children.
    EXPECT_EQ(editor->node(path("Count"))->children.size(), 2u);
    ASSERT_TRUE(set("Count", "03").ok());
    EXPECT_EQ(text("Count[1].Hop"), "00 07");
    EXPECT_EQ(text("Count[2].Hop"), "00 01"); // a new repetition starts from the definition
    EXPECT_EQ(text("Count[3].Lqi"), "C8");
    ASSERT_TRUE(set("Count", "00").ok());
    EXPECT_TRUE(editor->node(path("Count"))->children.empty());
    // Offset 13 is right after Count (2+1+1+2+4+1+1+1). With no repetitions, only Raw's two bytes
    // lie between Count and the final Sum byte.
    EXPECT_EQ(hex({ editor->bytes().begin() + 13, editor->bytes().end() - 1 }), "00 00");
}

// FF is 255 and is clamped to 100 (0x64). A 10-byte hex value is also clamped rather than refused.
// Baud accepts a value, a description or "value : desc", with the description matched
// case-insensitively. 04 is within Baud's 0..7 but is not an option. Raw needs exactly two bytes,
// and unspaced "1234" is refused as bad text. Head is fixed and Len is calculated, so both are
// read-only.
TEST_F(Editor, ValuesAreReadTheWayTheirKindWants)
{
    struct Case {
        const char* field;
        const char* input;
        FrameEditor::Error error;
        const char* shown; // afterwards
    } cases[] = {
        { "Level", "00", FrameEditor::Error::None, "01" }, // clamped to the range
        { "Level", "FF", FrameEditor::Error::None, "64" },
        { "Level", "1_", FrameEditor::Error::None, "10" }, // an unfilled mask position reads as 0
        { "Level", "FFFFFFFFFFFFFFFFFFFF", FrameEditor::Error::None, "64" },
        { "Level", "G1", FrameEditor::Error::BadText, "05" },
        { "Baud", "10 : Sixteen", FrameEditor::Error::None, "10 : Sixteen" }, // value 16 in the file
        { "Baud", "9600", FrameEditor::Error::None, "03 : 9600" },
        { "Baud", "sixteen", FrameEditor::Error::None, "10 : Sixteen" },
        { "Baud", "04", FrameEditor::Error::NotAnOption, "03 : 9600" },
        { "Baud", "zz", FrameEditor::Error::BadText, "03 : 9600" },
        { "Name", "WXYZ", FrameEditor::Error::None, "WXYZ" },
        { "Name", "WXYZ1", FrameEditor::Error::TooLong, "AB" },
        { "Name", "", FrameEditor::Error::None, "" },
        { "Raw", "12 34", FrameEditor::Error::None, "12 34" },
        { "Raw", "12", FrameEditor::Error::WrongLength, "00 00" },
        { "Raw", "1234", FrameEditor::Error::BadText, "00 00" },
        { "Payload", "1 2 3", FrameEditor::Error::None, "01 02 03" },
        { "Payload", "", FrameEditor::Error::None, "" },
        { "Payload", "0x", FrameEditor::Error::BadText, "01 02" },
        { "Head", "00 00", FrameEditor::Error::ReadOnly, "AB CD" },
        { "Len", "09", FrameEditor::Error::ReadOnly, "02" },
        { "Count", "FF", FrameEditor::Error::None, "FF" },
        { "Count", "1", FrameEditor::Error::None, "01" },
    };
    // Each case starts from a fresh editor, so the expected shown text never depends on an earlier
    // case.
    for (const Case& c : cases) {
        restart();
        const auto before = editor->bytes();
        const FrameEditor::SetResult r = set(c.field, c.input);
        EXPECT_EQ(r.error, c.error) << c.field << " = " << c.input << ": " << r.message.toStdString();
        EXPECT_EQ(text(c.field), c.shown) << c.field << " = " << c.input;
        // A refused value must leave every byte unchanged, and its message must name the field.
        if (!r.ok()) {
            EXPECT_EQ(editor->bytes(), before) << "a refused value changes nothing";
            EXPECT_TRUE(r.message.contains(QString::fromLatin1(c.field))) << r.message.toStdString();
        }
    }
}

TEST_F(Editor, FindsFieldsByNameDisplayNameAndPosition)
{
    // The lookup turns "Level" into "Power level". The test shows findField matches display names
    // without regard to case.
    const TextLookup tr
        = [](const QString& key) { return key == QLatin1String("Level") ? QStringLiteral("Power level") : key; };
    EXPECT_EQ(editor->findField(QStringLiteral("power LEVEL"), tr), (FrameEditor::Path { 5 }));
    // "#3" is a 1-based position in the frame, while Path indices are 0-based.
    EXPECT_EQ(editor->findField(QStringLiteral("#3")), (FrameEditor::Path { 2 }));
    // Inside Count the children are Hop, Lqi, Hop, Lqi, so the second repetition's Lqi is child 3.
    // With Count at 02 there is no third repetition.
    EXPECT_EQ(editor->findField(QStringLiteral("Count[2].Lqi")), (FrameEditor::Path { 7, 3 }));
    EXPECT_EQ(editor->findField(QStringLiteral("Count[3].Lqi")), std::nullopt);
    EXPECT_EQ(editor->findField(QStringLiteral("Nothing")), std::nullopt);
    EXPECT_EQ(editor->findField(QStringLiteral("#99")), std::nullopt);
}

// In "big", Count repeats Inner and Blob, and Inner repeats the 65535-byte Blob. Raising either
// count is refused. The frame stays at one Count, one Inner and one Blob, that is 2 + 2 + 65535
// bytes. In "wide", 0x00010000 = 65536 repetitions is refused, while 0xFFFF = 65535 repetitions of
// a one-byte group is accepted.
TEST(EditorLimits, RepetitionsPastTheLimitsAreRefused)
{
    // 65535 repetitions of a 65535-byte group would be 4 GB; nested groups multiply.
    const FrameCatalog catalog = catalogOf(R"(<Frame name="big">
      <Item name="Count" valueType="repeat_cnt" valueLen="2" value="00 01" reference="2~3"/>
      <Item name="Inner" valueType="repeat_cnt" valueLen="2" value="00 01" reference="3" template="true"/>
      <Item name="Blob" valueType="hex" valueLen="65535" template="true"/></Frame>
      <Frame name="wide"><Item name="Count" valueType="repeat_cnt" valueLen="4" value="00 00 00 01" reference="2"/>
      <Item name="X" valueType="hex" valueLen="1" template="true"/></Frame>)");
    FrameEditor big(catalog, catalog.frames()[0]);
    EXPECT_EQ(big.setText({ 0 }, QStringLiteral("FF FF")).error, FrameEditor::Error::TooLarge);
    EXPECT_EQ(big.setText({ 0, 0 }, QStringLiteral("00 20")).error, FrameEditor::Error::TooLarge);
    EXPECT_EQ(big.bytes().size(), 2u + 2u + 65535u);

    FrameEditor wide(catalog, catalog.frames()[1]);
    EXPECT_EQ(wide.setText({ 0 }, QStringLiteral("00 01 00 00")).error, FrameEditor::Error::TooLarge);
    EXPECT_TRUE(wide.setText({ 0 }, QStringLiteral("00 00 FF FF")).ok());
    EXPECT_EQ(wide.bytes().size(), 4u + 65535u);
}

TEST(FrameListing, FiltersLikeTheGenerator)
{
    // Frame a has no addrMode, b serves two protocols and is a response, c is lora and temporary,
    // d has no protocol and e is short. The results below show that a frame with no addrMode
    // matches either mode. A frame with no FrameCode item lists its code as 0x00.
    const FrameCatalog catalog = catalogOf(R"(
      <Frame name="a" protocol="qormesh" type="forever"><Item name="FrameCode" valueType="hex" valueLen="1" value="0A"/></Frame>
      <Frame name="b" protocol="qormesh,lora" type="forever" addrMode="long" response="TRUE"/>
      <Frame name="c" protocol="lora" type="temporary" addrMode="short"/>
      <Frame name="d" protocol="" type="forever"/>
      <Frame name="e" protocol="qormesh" type="forever" addrMode="short"><Item name="FrameCode" valueType="hex" valueLen="1" value="1B"/></Frame>)");
    const TextLookup tr
        = [](const QString& key) { return key == QLatin1String("frm_response") ? QStringLiteral("-rsp") : key; };
    const auto names = [&](FrameListFilter filter) {
        std::string out;
        for (const ListedFrame& f : listFrames(catalog, filter, tr))
            out += f.entry.toStdString() + "|";
        return out;
    };
    FrameListFilter f { PROTO_QORMESH, FT_FOREVER, ADDR_SHORT, FrameListFilter::All, {} };
    // b is left out because it is long, c is left out by protocol and type, and d is left out by
    // its empty protocol. Numbering starts at 1 in each listing.
    EXPECT_EQ(names(f), "1. a - 0x0A|2. e - 0x1B|");
    f.addrMode = ADDR_LONG;
    EXPECT_EQ(names(f), "1. a - 0x0A|2. b-rsp - 0x00|");
    f.direction = FrameListFilter::Response;
    EXPECT_EQ(names(f), "1. b-rsp - 0x00|");
    // The code filter is trimmed and compared without regard to case, so "  0X0A " picks only a.
    f = { PROTO_QORMESH, FT_FOREVER, ADDR_SHORT, FrameListFilter::Send, QStringLiteral("  0X0A ") };
    EXPECT_EQ(names(f), "1. a - 0x0A|");
    // A default-constructed filter lists all five frames in catalogue order.
    EXPECT_EQ(names({}), "1. a - 0x0A|2. b-rsp - 0x00|3. c - 0x00|4. d - 0x00|5. e - 0x1B|");
    EXPECT_EQ(names({ PROTO_LORA, FT_TEMPORARY, ADDR_SHORT, FrameListFilter::All, {} }), "1. c - 0x00|");
    // The connected module picks the protocol: kind and work type as the hub keeps them.
    const std::pair<std::pair<int, int>, uint32_t> modules[] = { { { 1, 1 }, PROTO_SWIFTBEE },
        { { 1, 2 }, PROTO_DOZEBEE }, { { 1, 3 }, PROTO_QORNET }, { { 1, 4 }, PROTO_QORMESH }, { { 2, 5 }, PROTO_LORA },
        { { 3, 7 }, PROTO_LORA }, { { 1, 0 }, 0 }, { { 1, 9 }, 0 }, { { 0, 0 }, 0 } };
    // Kind 1 with work types 1 to 4 gives the four ZigBee-family protocols; kinds 2 and 3 give
    // LoRa. Any other pair gives 0.
    for (auto [module, bit] : modules)
        EXPECT_EQ(protocolBitFor(module.first, module.second), bit) << module.first << "/" << module.second;
}
