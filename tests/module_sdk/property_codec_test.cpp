// Converting setting bytes to property records and back, by descriptor.
#include "property/CPropertyFactory.h"
#include "property/PropertyIds.h"
#include "xml_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace radiocore;
using Bytes = std::vector<uint8_t>;

namespace {

// Descriptors the factory is loaded with: each element under basic is one property, and its meta
// gives the type, format, readonly flag, unit, range and option list. DataBit has a value but no
// meta, and ParityBit has meta but no value; PropertiesWithoutADescriptorFail expects both to be
// refused.
const char* kDescriptors = R"(<?xml version="1.0" encoding="UTF-8"?>
<config>
  <basic>
    <MyMAC><value/><meta><type>string</type><format>mac</format><desc>mac</desc></meta></MyMAC>
    <FirwVer><value/><meta><type>string</type><format>ver</format><readonly>true</readonly></meta></FirwVer>
    <DevID><value/><meta><type>string</type><format>id</format></meta></DevID>
    <DevName><value/><meta><type>string</type><desc>name</desc><unit>chars</unit><min>0</min><max>16</max></meta></DevName>
    <PanId><value/><meta><type>uint8</type><format>hex</format></meta></PanId>
    <MyAddr><value/><meta><type>uint16</type><format>hex</format></meta></MyAddr>
    <Channel><value/><meta><type>uint8</type><min>11</min><max>26</max><unit>ch</unit></meta></Channel>
    <DestGroup><value/><meta><type>uint16</type></meta></DestGroup>
    <SleepTime><value/><meta><type>uint32</type></meta></SleepTime>
    <BaudRate><value/><meta><type>options.uint8</type>
      <options editable="true"><o value="3" desc="9600"/><o value="7" desc="115200"/></options></meta></BaudRate>
    <DevType><value/><meta><type>options.uint16</type>
      <options><o value="256" desc="LoRa"/><o value="258" desc="TRM57x"/></options></meta></DevType>
    <StopBit><value/><meta><type>float</type></meta></StopBit>
    <DataBit><value/></DataBit>
    <ParityBit><meta><type>uint8</type></meta></ParityBit>
  </basic>
</config>
)";

class PropertyCodec : public ::testing::Test {
protected:
    // The assertion stops any test in this fixture whose descriptors failed to load, so every test
    // below runs against kDescriptors.
    void SetUp() override { ASSERT_TRUE(m_factory.LoadDescriptors(m_dir.write("desc.xml", kDescriptors))); }

    XmlFixtureDir m_dir;
    CPropertyFactory m_factory;
};

// The value is copied in the machine's own byte order, so expectations built with u16 require
// 16-bit fields in that order; on a little-endian machine u16(0x000F) is { 0x0F, 0x00 }.
Bytes u16(uint16_t v)
{
    Bytes b(2);
    std::memcpy(b.data(), &v, 2);
    return b;
}

} // namespace

TEST_F(PropertyCodec, DecodesEveryTypeAndFormat)
{
    struct Case {
        int id;
        Bytes raw;
        const char* value;
        int kind;
    };
    // Decoding checks neither range nor option membership. Channel 200 decodes although max is 26,
    // and BaudRate 9 matches no option and gives empty text. The float StopBit gives empty text.
    // FirwVer puts the second byte before the first: { 0x05, 0x01 } becomes "V1.05". DevName ends
    // at the first zero byte. A uint8 hex value is unpadded ("0xf"), but a uint16 one is padded to
    // four digits ("0x000f").
    const Case cases[] = {
        { kPropMyMac, { 0x00, 0x12, 0x4b, 0x00, 0x01, 0x02, 0xa0, 0xff }, "00:12:4b:00:01:02:a0:ff", QVWL_KIND_MAC },
        { kPropFirwVer, { 0x05, 0x01 }, "V1.05", QVWL_KIND_TEXT },
        { kPropDevId, { 1, 2, 3, 4, 5, 6, 7, 0xab }, "01-02-03-04-05-06-07-ab", QVWL_KIND_TEXT },
        { kPropDevName, { 'n', 'o', 'd', 'e', 0, 'x' }, "node", QVWL_KIND_TEXT },
        { kPropPanId, { 0x0F }, "0xf", QVWL_KIND_HEX },
        { kPropMyAddr, u16(0x000F), "0x000f", QVWL_KIND_HEX },
        { kPropChannel, { 200 }, "200", QVWL_KIND_DECIMAL },
        { kPropDestGroup, u16(65535), "65535", QVWL_KIND_DECIMAL },
        { kPropSleepTime, { 0xFF, 0xFF, 0xFF, 0xFF }, "4294967295", QVWL_KIND_DECIMAL },
        { kPropBaudRate, { 7 }, "115200", QVWL_KIND_OPTION },
        { kPropBaudRate, { 9 }, "", QVWL_KIND_OPTION },
        { kPropDevType, u16(258), "TRM57x", QVWL_KIND_OPTION },
        { kPropStopBit, { 1 }, "", QVWL_KIND_TEXT },
    };
    for (const Case& c : cases) {
        // BaudRate appears twice, so a failure names the property but not which of its two cases
        // failed.
        SCOPED_TRACE(propertyName(c.id));
        PropertyItem item;
        ASSERT_TRUE(m_factory.DecodeValue(item, c.id, c.raw));
        EXPECT_EQ(item.id, c.id);
        // The record's name must be the text propertyName gives for the id.
        EXPECT_STREQ(item.name, std::string(propertyName(c.id)).c_str());
        EXPECT_STREQ(item.value, c.value);
        EXPECT_EQ(item.kind, c.kind);
    }
}

TEST_F(PropertyCodec, DecodeCarriesTheDescriptorFields)
{
    PropertyItem item;
    // Channel's unit, min and max come from its meta. Readonly is 0 when the descriptor has no
    // readonly element.
    ASSERT_TRUE(m_factory.DecodeValue(item, kPropChannel, Bytes { 15 }));
    EXPECT_STREQ(item.unit, "ch");
    EXPECT_EQ(item.min, 11);
    EXPECT_EQ(item.max, 26);
    EXPECT_EQ(item.readonly, 0);
    // The same item is reused, so this shows the readonly flag is rewritten on each decode rather
    // than kept from the previous one.
    ASSERT_TRUE(m_factory.DecodeValue(item, kPropFirwVer, Bytes { 0, 2 }));
    EXPECT_EQ(item.readonly, 1);
    // An option list comes whole, also when the value matches none.
    ASSERT_TRUE(m_factory.DecodeValue(item, kPropBaudRate, Bytes { 0 }));
    ASSERT_EQ(item.optionCount, 2);
    EXPECT_STREQ(item.options[0].text, "9600");
    EXPECT_EQ(item.options[0].value, 3);
    EXPECT_STREQ(item.options[1].text, "115200");
    EXPECT_EQ(item.options[1].value, 7);
}

TEST_F(PropertyCodec, DecodeNeverReadsPastTheField)
{
    PropertyItem item;
    // A 16-byte name with no zero byte stops at the field's end.
    Bytes name(16, 'a');
    // Sixteen 'a' bytes with no terminator fill the whole field, so item.value must have room for
    // 16 characters plus its own terminator.
    ASSERT_TRUE(m_factory.DecodeValue(item, kPropDevName, name));
    EXPECT_STREQ(item.value, std::string(16, 'a').c_str());
    // Too few bytes for the type is a failure, not an over-read.
    EXPECT_FALSE(m_factory.DecodeValue(item, kPropMyMac, Bytes(7)));
    EXPECT_FALSE(m_factory.DecodeValue(item, kPropMyAddr, Bytes(1)));
    EXPECT_FALSE(m_factory.DecodeValue(item, kPropSleepTime, Bytes(3)));
    EXPECT_FALSE(m_factory.DecodeValue(item, kPropChannel, Bytes {}));
}

TEST_F(PropertyCodec, PropertiesWithoutADescriptorFail)
{
    PropertyItem item;
    // None of these ids has a usable descriptor entry, so decode and encode both fail.
    for (int id : { int(kPropDataBit), int(kPropParityBit), int(kPropPassword), 54, -1 }) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(m_factory.DecodeValue(item, id, Bytes(16)));
        // EncodeValue takes the property id from the record, so the id must be set before
        // encoding.
        item.id = id;
        Bytes raw(16);
        EXPECT_FALSE(m_factory.EncodeValue(item, raw));
    }
}

TEST_F(PropertyCodec, EncodesEveryTypeAndFormat)
{
    struct Case {
        int id;
        const char* value;
        size_t fieldSize;
        bool ok;
        Bytes expected; // the whole field afterwards (starts as 0xEE bytes)
    };
    // Each failing case leaves the field all 0xEE, so nothing is written on failure. A MAC with
    // too few groups, or with a three-digit group, fails. A short name is zero-padded, and a long
    // one is cut to the field and still succeeds. Hex accepts "0x", "0X" or no prefix, and "zz"
    // writes 0 and succeeds. "100000 ms" is read up to the space: 100000 = 0x0186A0, written as A0
    // 86 01 00. "-1" wraps to 0xFFFFFFFF, and 4294967296 fails. An unknown option text succeeds
    // without writing. A two-byte value fails in a one-byte field.
    const Case cases[] = {
        { kPropMyMac, "00:12:4b:00:01:02:a0:ff", 8, true, { 0x00, 0x12, 0x4b, 0x00, 0x01, 0x02, 0xa0, 0xff } },
        { kPropMyMac, "00:12:4b", 8, false, Bytes(8, 0xEE) },
        { kPropMyMac, "00:12:4b:00:01:02:a0:1ff", 8, false, Bytes(8, 0xEE) },
        { kPropDevId, "01-02-03-04-05-06-07-ab", 8, true, { 1, 2, 3, 4, 5, 6, 7, 0xab } },
        { kPropFirwVer, "V1.05", 2, true, { 0x05, 0x01 } },
        { kPropDevName, "node", 6, true, { 'n', 'o', 'd', 'e', 0, 0 } },
        { kPropDevName, "much-too-long", 4, true, { 'm', 'u', 'c', 'h' } },
        { kPropPanId, "0x1A", 1, true, { 0x1A } },
        { kPropPanId, "1A", 1, true, { 0x1A } },
        { kPropPanId, "0X1a", 1, true, { 0x1A } },
        { kPropPanId, "zz", 1, true, { 0x00 } },
        { kPropChannel, "26", 1, true, { 0x1A } },
        { kPropChannel, "300", 1, false, { 0xEE } },
        { kPropMyAddr, "0x1234", 2, true, u16(0x1234) },
        { kPropMyAddr, "0x12345", 2, false, Bytes(2, 0xEE) },
        { kPropDestGroup, "513", 2, true, u16(513) },
        { kPropSleepTime, "100000 ms", 4, true, { 0xA0, 0x86, 0x01, 0x00 } },
        { kPropSleepTime, "4294967295", 4, true, { 0xFF, 0xFF, 0xFF, 0xFF } },
        { kPropSleepTime, "-1", 4, true, { 0xFF, 0xFF, 0xFF, 0xFF } },
        { kPropSleepTime, "4294967296", 4, false, { 0xEE, 0xEE, 0xEE, 0xEE } },
        { kPropBaudRate, "115200", 1, true, { 7 } },
        { kPropBaudRate, "300", 1, true, { 0xEE } },
        { kPropDevType, "LoRa", 2, true, u16(256) },
        { kPropStopBit, "1", 1, false, { 0xEE } },
        { kPropMyAddr, "0x1234", 1, false, { 0xEE } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(propertyName(c.id)) + " = " + c.value);
        PropertyItem item {};
        item.id = c.id;
        // snprintf cuts the text to the record's buffer and always terminates it.
        std::snprintf(item.value, sizeof(item.value), "%s", c.value);
        Bytes field(c.fieldSize, 0xEE);
        EXPECT_EQ(m_factory.EncodeValue(item, field), c.ok);
        EXPECT_EQ(field, c.expected);
    }
}

TEST_F(PropertyCodec, DecodeThenEncodeGivesTheSameBytes)
{
    const std::pair<int, Bytes> cases[] = {
        { kPropMyMac, { 9, 8, 7, 6, 5, 4, 3, 2 } },
        { kPropDevName, { 'a', 'b', 0, 0 } },
        { kPropMyAddr, u16(0xBEEF) },
        { kPropChannel, { 20 } },
        { kPropBaudRate, { 3 } },
        { kPropSleepTime, { 1, 2, 3, 4 } },
    };
    for (const auto& [id, raw] : cases) {
        SCOPED_TRACE(propertyName(id));
        PropertyItem item;
        ASSERT_TRUE(m_factory.DecodeValue(item, id, raw));
        // The 0xEE fill shows any byte the encoder leaves unwritten, because the result would then
        // differ from raw.
        Bytes back(raw.size(), 0xEE);
        ASSERT_TRUE(m_factory.EncodeValue(item, back));
        EXPECT_EQ(back, raw);
    }
}

// Only the first 200 options are copied into the record. The value text still comes from option
// 240, past the kept list.
TEST(PropertyCodecOptions, AtMostTwoHundredOptionsAreKept)
{
    std::string xml = "<config><basic><BaudRate><value/><meta><type>options.uint8</type><options>";
    for (int i = 0; i < 250; ++i)
        xml += "<o value=\"" + std::to_string(i) + "\" desc=\"opt" + std::to_string(i) + "\"/>";
    xml += "</options></meta></BaudRate></basic></config>";
    XmlFixtureDir dir;
    CPropertyFactory factory;
    ASSERT_TRUE(factory.LoadDescriptors(dir.write("many.xml", xml)));
    PropertyItem item;
    ASSERT_TRUE(factory.DecodeValue(item, kPropBaudRate, Bytes { 240 }));
    EXPECT_EQ(item.optionCount, 200);
    EXPECT_STREQ(item.options[199].text, "opt199");
    EXPECT_STREQ(item.value, "opt240");
}

TEST(PropertyTable, KeepsRecordsInIdOrder)
{
    CPropertyFactory factory;
    for (int id : { 30, 2, 17, 2 }) {
        PropertyItem item {};
        item.id = id;
        // The second record with id 2 adds no entry, so the count is 3.
        factory.StoreProperty(item);
    }
    ASSERT_EQ(factory.PropertyCount(), 3);
    // Records come back sorted by id whatever the insertion order. Out-of-range indexes, negative
    // ones included, and unknown ids give nullptr.
    EXPECT_EQ(factory.PropertyAt(0)->id, 2);
    EXPECT_EQ(factory.PropertyAt(1)->id, 17);
    EXPECT_EQ(factory.PropertyAt(2)->id, 30);
    EXPECT_EQ(factory.PropertyAt(3), nullptr);
    EXPECT_EQ(factory.PropertyAt(-1), nullptr);
    EXPECT_EQ(factory.PropertyById(17)->id, 17);
    EXPECT_EQ(factory.PropertyById(18), nullptr);
    factory.ClearProperties();
    EXPECT_EQ(factory.PropertyCount(), 0);
}
