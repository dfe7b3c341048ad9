/*
 * Table-driven tests of the field codec. decodeField turns a field's raw bytes of a given
 * FieldKind into text, and encodeField writes text back into a field of fixed length. A
 * known-answer test checks crc16Modbus. Each encode case starts from a field filled with 0xEE, so
 * the expected bytes show which positions encodeField left untouched.
 */
#include "stream/FieldDescriptor.h"
#include "transport/Crc16Modbus.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace lansetup;

namespace {

// One decode case: the kind, the raw field bytes and the exact text decodeField must return.
struct DecodeCase {
    FieldKind kind;
    std::vector<uint8_t> bytes;
    std::string text;
};

class DecodeField : public testing::TestWithParam<DecodeCase> { };

TEST_P(DecodeField, RendersBytesAsText)
{
    const auto& c = GetParam();
    EXPECT_EQ(decodeField(c.kind, c.bytes.data(), c.bytes.size()), c.text);
}

// The cases fix byte order. Integers are big-endian: 12 34 is 0x1234 = 4660, and FF FF FF FE as
// Int32 is -2. The float is little-endian IEEE 754: 1.5 is 0x3FC00000, stored as 00 00 C0 3F. Text
// stops at the first NUL and otherwise takes the whole field.
INSTANTIATE_TEST_SUITE_P(Kinds, DecodeField,
    testing::Values(DecodeCase { FieldKind::UInt8, { 0xFE }, "254" },
        DecodeCase { FieldKind::UInt16, { 0x12, 0x34 }, "4660" },
        DecodeCase { FieldKind::Int32, { 0xFF, 0xFF, 0xFF, 0xFE }, "-2" },
        DecodeCase { FieldKind::Int32, { 0x00, 0x07, 0xA1, 0x20 }, "500000" },
        DecodeCase { FieldKind::Float, { 0x00, 0x00, 0xC0, 0x3F }, "1.5" },
        DecodeCase { FieldKind::Text, { 'a', 'b', 0, 'c' }, "ab" },
        DecodeCase { FieldKind::Text, { 'a', 'b', 'c', 'd' }, "abcd" },
        DecodeCase { FieldKind::HexBytes, { 0x01, 0xAB, 0x00 }, "01 AB 00" },
        DecodeCase { FieldKind::Ipv4, { 192, 168, 0, 178 }, "192.168.0.178" },
        DecodeCase { FieldKind::Mac, { 0x02, 0x47, 0x53, 0x0a, 0x00, 0xFF }, "02:47:53:0A:00:FF" }));

struct EncodeCase {
    FieldKind kind;
    size_t length;
    std::string text;
    std::vector<uint8_t> bytes; // field after encoding over 0xEE filler
};

class EncodeField : public testing::TestWithParam<EncodeCase> { };

TEST_P(EncodeField, WritesTextIntoTheField)
{
    const auto& c = GetParam();
    // The 0xEE filler makes any byte that encodeField does not write show up as 0xEE in the
    // comparison.
    std::vector<uint8_t> field(c.length, 0xEE);
    encodeField(c.kind, c.text, field.data(), field.size());
    EXPECT_EQ(field, c.bytes);
}

// Text is zero-padded or cut to the field. Hex tokens of one or two digits are accepted even with
// double spaces, and the first bad token ("123", "zz") stops writing and leaves filler. A short
// address or MAC leaves zeros. 3232235777 is 0xC0A80101, so it fits four bytes only as an unsigned
// value.
INSTANTIATE_TEST_SUITE_P(Kinds, EncodeField,
    testing::Values(EncodeCase { FieldKind::UInt8, 1, "7", { 7 } },
        EncodeCase { FieldKind::UInt16, 2, "8801", { 0x22, 0x61 } },
        EncodeCase { FieldKind::Int32, 4, "-1", { 0xFF, 0xFF, 0xFF, 0xFF } },
        // destination ranges are unsigned addresses written as decimals
        EncodeCase { FieldKind::Int32, 4, "3232235777", { 0xC0, 0xA8, 0x01, 0x01 } },
        EncodeCase { FieldKind::Float, 4, "1.5", { 0x00, 0x00, 0xC0, 0x3F } },
        EncodeCase { FieldKind::Text, 4, "ab", { 'a', 'b', 0, 0 } },
        EncodeCase { FieldKind::Text, 4, "abcdef", { 'a', 'b', 'c', 'd' } },
        EncodeCase { FieldKind::HexBytes, 4, "1 2A  ff", { 0x01, 0x2A, 0xFF, 0xEE } },
        EncodeCase { FieldKind::HexBytes, 4, "01 123 05", { 0x01, 0xEE, 0xEE, 0xEE } },
        EncodeCase { FieldKind::HexBytes, 2, "01 02 03", { 0x01, 0x02 } },
        EncodeCase { FieldKind::HexBytes, 3, "01 zz 03", { 0x01, 0xEE, 0xEE } },
        EncodeCase { FieldKind::Ipv4, 4, "10.0.1.200", { 10, 0, 1, 200 } },
        EncodeCase { FieldKind::Ipv4, 4, "10.x", { 10, 0, 0, 0 } },
        EncodeCase { FieldKind::Mac, 6, "02:47:53:aa:0B:FF", { 0x02, 0x47, 0x53, 0xAA, 0x0B, 0xFF } },
        EncodeCase { FieldKind::Mac, 6, "02:47", { 0x02, 0x47, 0, 0, 0, 0 } }));

// "123456789" is the usual check input for CRC-16/MODBUS, whose check value is 0x4B37.
TEST(Crc16Modbus, KnownAnswer)
{
    const char* text = "123456789";
    EXPECT_EQ(crc16Modbus(reinterpret_cast<const uint8_t*>(text), std::strlen(text)), 0x4B37);
}

} // namespace
