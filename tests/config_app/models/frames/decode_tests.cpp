// Decoding received bytes against the catalogue: the interpreter's reading of
// hex text, several frames in one input, unknown bytes, and live decoding of
// traffic that arrives in pieces.
#include "frames/frame_decoder.h"
#include "frames/frame_stream.h"
#include "frames_fixture.h"

#include <random>

using namespace frames;
using framestest::bytes;
using framestest::catalogOf;
using framestest::hex;

namespace {

// Two frames starting AB: a short command and a reply with a length field and a
// repeat group; a third definition differs from the first only in its last field.
const char* kFrames = R"(
<Frame name="ping">
  <Item name="Head" valueType="hex" valueLen="1" fixed="true" value="AB"/>
  <Item name="FrameCode" valueType="hex" valueLen="1" fixed="true" value="01"/>
  <Item name="Arg" valueType="hex" valueLen="1"/>
</Frame>
<Frame name="ping_any">
  <Item name="Head" valueType="hex" valueLen="1" fixed="true" value="AB"/>
  <Item name="FrameCode" valueType="hex" valueLen="1" fixed="true" value="01"/>
  <Item name="Arg" valueType="options" valueLen="1"/>
  <Item name="Tail" valueType="hex" valueLen="1"/>
</Frame>
<Frame name="data" response="true">
  <Item name="Head" valueType="hex" valueLen="1" fixed="true" value="AB"/>
  <Item name="FrameCode" valueType="hex" valueLen="1" fixed="true" value="02"/>
  <Item name="Len" valueType="calc_len" valueLen="1" reference="4"/>
  <Item name="Data" valueType="input_data" valueLen="0"/>
  <Item name="Count" valueType="repeat_cnt" valueLen="1" reference="6~7"/>
  <Item name="Addr" valueType="hex" valueLen="2" template="true"/>
  <Item name="Lqi" valueType="hex" valueLen="1" template="true"/>
  <Item name="Sum" valueType="calc_crc" valueLen="1" reference="1~5"/>
  <Item name="End" valueType="hex" valueLen="1" fixed="true" value="17"/>
</Frame>)";

// Writes each segment as its offset and a colon, then "?" and the length when unknown, then
// "name/consumed," for each match, and a space; for example "0:?1 1:data/11, ".
std::string describe(const DecodeReport& report, const FrameCatalog& catalog)
{
    std::string out;
    for (const DecodeSegment& s : report.segments) {
        out += std::to_string(s.offset) + ":";
        if (s.unknown())
            out += "?" + std::to_string(s.length);
        for (const FrameMatch& m : s.matches)
            out += catalog.frames()[m.frameIndex].name.toStdString() + "/" + std::to_string(m.consumed) + ",";
        out += " ";
    }
    return out;
}

class Decoding : public ::testing::Test {
protected:
    FrameCatalog catalog = catalogOf(kFrames);
    std::string decode(const char* hexText) { return describe(decodeBytes(catalog, bytes(hexText)), catalog); }
};

} // namespace

// In the third case, 00 is unknown. Then data reads Head, FrameCode, Len 02, two Data bytes, Count
// 01, one Addr and Lqi, Sum and End, giving 1+1+1+2+1+2+1+1+1 = 11 bytes, and ping follows at 12.
// In the last two cases the unknown bytes form one run over the whole input.
TEST_F(Decoding, SeveralFramesUnknownBytesAndAlternatives)
{
    struct Case {
        const char* input;
        std::string expected;
    } cases[] = {
        { "AB 01 05", "0:ping/3, " },
        // Both definitions fit; the scan moves on by the shorter one.
        { "AB 01 05 06", "0:ping/3,ping_any/4, 3:?1 " },
        { "00 AB 02 02 11 22 01 00 01 C8 FF 17 AB 01 07", "0:?1 1:data/11, 12:ping/3, " },
        // A wrong sum does not stop a match.
        { "AB 02 00 00 00 17", "0:data/6, " },
        // A length past the input: that frame does not fit, others are still tried.
        { "AB 02 09 01 02", "0:?5 " },
        // A count whose group runs past the input.
        { "AB 02 00 03 00 01 C8 00 17", "0:?9 " },
        { "AB 02 FF", "0:?3 " },
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.input), c.expected) << c.input;
}

TEST_F(Decoding, RepeatGroupsComeBackAsRepetitions)
{
    const DecodeReport report = decodeBytes(catalog, bytes("AB 02 01 EE 02 00 01 C8 00 02 64 5A 17"));
    ASSERT_EQ(report.found, 1);
    const FrameMatch& m = report.segments[0].matches[0];
    EXPECT_EQ(m.consumed, 13u);
    // With Count 02 the group spans both repetitions, 2 × (2 Addr + 1 Lqi) = 6 bytes, and the
    // frame consumes 5 + 6 + 2 = 13.
    EXPECT_EQ(m.fields[4].item.repeatLen, 6);
    const auto views = fieldViews(m.fields, catalog, {});
    std::string shown;
    for (const FieldView& v : views)
        shown += std::string(v.depth, '>') + v.key.toStdString() + "=" + v.value.toStdString() + " ";
    EXPECT_EQ(
        shown, "Head=AB FrameCode=02 Len=01 Data=EE Count=02 >Addr=00 01 >Lqi=C8 >Addr=00 02 >Lqi=64 Sum=5A End=17 ");
    EXPECT_EQ(frameSummary(m, catalog, {}).toStdString(),
        "data: Head = AB, FrameCode = 02, Len = 01, Data = EE, Count = 02 [Addr = 00 01, Lqi = C8, Addr = 00 02, Lqi = "
        "64], "
        "Sum = 5A, End = 17");
}

// Both frames match with zero bytes at every offset, yet the scan still moves on one byte at a
// time, so three bytes give three segments.
TEST(Decoding2, AFrameOfNoBytesNeverStallsTheScan)
{
    const FrameCatalog catalog
        = catalogOf("<Frame name=\"nothing\"/><Frame name=\"t\"><Item valueType=\"hex\" valueLen=\"0\"/></Frame>");
    const DecodeReport report = decodeBytes(catalog, bytes("01 02 03"));
    EXPECT_EQ(report.found, 3);
    EXPECT_EQ(describe(report, catalog), "0:nothing/0,t/0, 1:nothing/0,t/0, 2:nothing/0,t/0, ");
}

TEST_F(Decoding, InterpretsTypedText)
{
    // The two counting keys become printf-style texts, and every other key comes back as it is.
    const TextLookup tr = [](const QString& key) {
        if (key == QLatin1String("tip_interpret_cnt"))
            return QStringLiteral("%d found");
        if (key == QLatin1String("tip_various_interpretations"))
            return QStringLiteral("at %d: %d kinds");
        return key;
    };
    struct Case {
        const char* input;
        InterpretStatus status;
        const char* bytesRead;
        const char* statusText;
    } cases[] = {
        { "", InterpretStatus::EmptyInput, "", "tip_input_data" },
        { "0102", InterpretStatus::FormatError, "", "tip_data_format_error" },
        { "01 0g", InterpretStatus::FormatError, "", "tip_data_format_error" },
        { "AB 01\r\n05", InterpretStatus::Found, "AB 01 05", "1 found" },
        { "AB 1 5", InterpretStatus::Found, "AB 01 05", "1 found" }, // every token counts, short ones too
        { "  01   02 ", InterpretStatus::NoMatch, "01 02", "tip_interpret_failed" },
        { "AB 01 05 AB 01 05", InterpretStatus::Found, "AB 01 05 AB 01 05", "2 found" },
    };
    // A format error gives no bytes whichever token is at fault, while a NoMatch keeps the bytes
    // it read.
    for (const Case& c : cases) {
        const Interpretation r = interpretText(catalog, QString::fromLatin1(c.input));
        EXPECT_EQ(r.status, c.status) << c.input;
        EXPECT_EQ(hex(r.bytes), c.bytesRead) << c.input;
        EXPECT_EQ(statusText(r, tr).toStdString(), c.statusText) << c.input;
    }
    // The segments are ?1 at 0, ping and ping_any at 1, and ?1 at 4. The heading for offset 1 says
    // "at 2", so the offset it shows counts from 1.
    const Interpretation two = interpretText(catalog, QStringLiteral("00 AB 01 05 06"));
    ASSERT_EQ(two.report.segments.size(), 3u);
    EXPECT_EQ(headingText(two.report.segments[1], tr).toStdString(), "at 2: 2 kinds");
}

TEST(DecodingCatalogues, AnEmptyCatalogueFindsNothing)
{
    const FrameCatalog empty;
    // With no frames in the catalogue, well-formed bytes give NoMatch rather than an error.
    EXPECT_EQ(interpretText(empty, QStringLiteral("7E 00 17")).status, InterpretStatus::NoMatch);
}

// Live decoding.

namespace {

// Unknown items show "?" followed by their bytes in hex, then each matching frame name.
std::string describe(const std::vector<StreamItem>& items, const FrameCatalog& catalog)
{
    std::string out;
    for (const StreamItem& item : items) {
        out += std::to_string(item.offset) + ":";
        if (item.unknown())
            out += "?" + hex(item.bytes);
        for (const FrameMatch& m : item.matches)
            out += catalog.frames()[m.frameIndex].name.toStdString() + ",";
        out += " ";
    }
    return out;
}

} // namespace

// Offsets count from the first byte ever fed. data starts at 1 and spans 10 bytes, so FF sits at
// 11 and the trailing AB at 12, which stays pending because it could still begin data.
TEST_F(Decoding, LiveFramesAreDecidedWhenCompleteAndKeepTheirOffsets)
{
    FrameStreamDecoder live(catalog, { MatchFilter::Responses, 0 });
    EXPECT_EQ(describe(live.feed(bytes("00 AB 02")), catalog), "0:?00 ");
    EXPECT_EQ(live.pending(), 2u); // could still be a reply
    EXPECT_EQ(describe(live.feed(bytes("01 EE 01 00 01 C8")), catalog), "");
    EXPECT_EQ(describe(live.feed(bytes("5A 17 FF AB")), catalog), "1:data, 11:?FF ");
    // flush decides whatever is still pending, here the lone AB, as unknown.
    EXPECT_EQ(describe(live.flush(), catalog), "12:?AB ");
    EXPECT_EQ(live.pending(), 0u);
}

// Feeds the same traffic in random chunks of 1 to 6 bytes, fifty times with a fixed seed. Each
// time, the collected items turned back into a report must describe the same as decoding the whole
// traffic at once.
TEST_F(Decoding, LiveDecodingOfAnyChunkingAgreesWithDecodingTheWhole)
{
    const std::vector<uint8_t> traffic
        = bytes("AB 01 05 00 AB 02 02 11 22 01 00 01 C8 FF 17 AB 01 07 AB 02 00 00 5A 17 33 44");
    const std::string whole = describe(decodeBytes(catalog, traffic), catalog);
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        FrameStreamDecoder live(catalog);
        std::vector<StreamItem> items;
        for (size_t at = 0; at < traffic.size();) {
            // The min keeps the last chunk inside the traffic.
            const size_t n = std::min<size_t>(1 + random() % 6, traffic.size() - at);
            for (StreamItem& item : live.feed(traffic.data() + at, n))
                items.push_back(std::move(item));
            at += n;
        }
        for (StreamItem& item : live.flush())
            items.push_back(std::move(item));
        DecodeReport asReport;
        // Each stream item becomes a segment of offset, byte count and matches, so the report form
        // of describe can be reused.
        for (StreamItem& item : items)
            asReport.segments.push_back(
                { static_cast<size_t>(item.offset), item.bytes.size(), std::move(item.matches) });
        // Unknown runs may be split at chunk ends; join them before comparing.
        DecodeReport joined;
        for (DecodeSegment& s : asReport.segments) {
            if (s.unknown() && !joined.segments.empty() && joined.segments.back().unknown())
                joined.segments.back().length += s.length;
            else
                joined.segments.push_back(std::move(s));
        }
        ASSERT_EQ(describe(joined, catalog), whole) << "round " << round;
    }
}

TEST_F(Decoding, LiveBufferStaysBoundedWhenAFrameNeverCompletes)
{
    // A length of 255 keeps the reply open; past its bound the decoder stops waiting for it.
    FrameStreamDecoder live(catalog, {}, 64);
    size_t decided = 0;
    const auto feed = [&](const std::vector<uint8_t>& chunk) {
        for (const StreamItem& item : live.feed(chunk))
            decided += item.bytes.size();
    };
    feed(bytes("AB 02 FF"));
    EXPECT_EQ(live.pending(), 3u);
    for (int i = 0; i < 30; ++i) {
        feed(std::vector<uint8_t>(10, 0));
        EXPECT_LE(live.pending(), 64u);
    }
    for (const StreamItem& item : live.flush())
        decided += item.bytes.size();
    // 3 opening bytes plus 30 chunks of 10 zeros make 303, all decided either while feeding or at
    // flush.
    EXPECT_EQ(decided, 3u + 300u); // every byte is reported once, none lost
}
