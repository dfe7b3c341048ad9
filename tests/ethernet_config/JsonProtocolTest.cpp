// The JSON configuration protocol's pieces: checksum, frames, package splitting,
// password digests and the masking of secrets in the log.
#include "transport/Crc16Modbus.h"
#include "transport/HexText.h"
#include "json/JsonFrame.h"
#include "json/Md5.h"
#include "json/SecretMask.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace lansetup;

namespace {

// Checks the CRC against the check input "123456789", then pins the encoded layout: lead byte, six
// MAC bytes, five one-byte fields, then total, index and data length as big-endian 16-bit values,
// the data, and a two-byte checksum.
TEST(JsonFrame, ChecksumKnownAnswerAndWireOrder)
{
    const char text[] = "123456789";
    EXPECT_EQ(crc16Modbus(reinterpret_cast<const uint8_t*>(text), 9), 0x4B37);

    JsonPackage package;
    package.mac = { 0x02, 0x47, 0x53, 0x00, 0x00, 0x60 };
    package.command = 2;
    package.subCommand = 1;
    package.session = 7;
    package.endFlag = 1;
    package.status = 0xFF;
    package.total = 0x0102;
    package.index = 0x0304;
    package.data = { 'A', 'B' };
    // 0xAA is written as the first byte, and decoding must be given the same lead byte or it
    // refuses the frame.
    auto frame = encodeJsonFrame(package, 0xAA);
    const std::vector<uint8_t> header
        = { 0xAA, 0x02, 0x47, 0x53, 0x00, 0x00, 0x60, 2, 1, 7, 1, 0xFF, 0x01, 0x02, 0x03, 0x04, 0x00, 0x02, 'A', 'B' };
    // 18 header bytes plus 2 data bytes make the 20 bytes the checksum covers, and the checksum
    // adds 2 more.
    ASSERT_EQ(frame.size(), header.size() + 2);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), frame.begin()));
    // The checksum covers everything from the lead byte to the end of the data.
    uint16_t crc = crc16Modbus(frame.data(), header.size());
    EXPECT_EQ(frame[20], crc >> 8) << "high byte first";
    EXPECT_EQ(frame[21], crc & 0xFF);

    // Decoding must restore every field, including the big-endian total and index.
    JsonPackage back;
    ASSERT_EQ(decodeJsonFrame(frame.data(), frame.size(), 0xAA, back), FrameCheck::Ok);
    EXPECT_EQ(back.mac, package.mac);
    EXPECT_EQ(back.total, 0x0102);
    EXPECT_EQ(back.index, 0x0304);
    EXPECT_EQ(back.status, 0xFF);
    EXPECT_EQ(back.data, package.data);
}

TEST(JsonFrame, DamagedDatagramsAreRefusedWithoutReadingPastThem)
{
    // Ten data bytes make a 30-byte frame: bytes 16 and 17 hold the length, 18 to 27 the data, and
    // 28 and 29 the checksum.
    JsonPackage package;
    package.data.assign(10, 'x');
    const auto good = encodeJsonFrame(package, 0x55);
    // Only the length field is rewritten, and the checksum is left as it was, so the decoder must
    // judge the length before it checks the checksum.
    auto withLength = [&](uint16_t length) {
        auto bytes = good;
        bytes[16] = static_cast<uint8_t>(length >> 8);
        bytes[17] = static_cast<uint8_t>(length);
        return bytes;
    };
    auto flipped = good;
    // Byte 19 is the second data byte, so only the checksum can reveal the change.
    flipped[19] ^= 0x01;
    auto swapped = good;
    std::swap(swapped[swapped.size() - 1], swapped[swapped.size() - 2]);
    auto trailing = good;
    trailing.insert(trailing.end(), { 1, 2, 3 });
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint8_t lead;
        FrameCheck expected;
    } cases[] = {
        { "intact", good, 0x55, FrameCheck::Ok },
        { "bytes after the checksum are ignored", trailing, 0x55, FrameCheck::Ok },
        { "other lead byte", good, 0xAA, FrameCheck::WrongLead },
        { "19 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 19), 0x55, FrameCheck::TooShort },
        { "one byte missing", std::vector<uint8_t>(good.begin(), good.end() - 1), 0x55, FrameCheck::Truncated },
        { "length beyond the bytes received", withLength(900), 0x55, FrameCheck::Truncated },
        { "length above 1024", withLength(1025), 0x55, FrameCheck::DataTooLong },
        { "length 0xFFFF", withLength(0xFFFF), 0x55, FrameCheck::DataTooLong },
        { "damaged data", flipped, 0x55, FrameCheck::BadChecksum },
        { "checksum bytes swapped", swapped, 0x55, FrameCheck::BadChecksum },
    };
    // The 19-byte case is one short of the 20-byte minimum (18 header bytes and the checksum, with
    // no data). A length of 1025 is reported as too long even though it also exceeds the bytes
    // received.
    for (const auto& c : cases) {
        JsonPackage out;
        EXPECT_EQ(decodeJsonFrame(c.bytes.data(), c.bytes.size(), c.lead, out), c.expected) << c.what;
    }
}

// A payload is cut into 1024-byte packages followed by one empty closing package with the end flag
// set. So 1024 bytes give one full package plus the closing one, 4096 give four plus one, and an
// empty payload gives no packages at all.
TEST(JsonFrame, PayloadsSplitIntoFullPackagesAndAClosingOne)
{
    JsonPackage header;
    header.command = 2;
    header.subCommand = 2;
    header.session = 9;
    struct Case {
        size_t length;
        size_t frames;
    } cases[] = { { 0, 0 }, { 1, 2 }, { 1023, 2 }, { 1024, 2 }, { 1025, 3 }, { 4096, 5 } };
    for (const auto& c : cases) {
        std::vector<uint8_t> payload(c.length);
        // Varying bytes make a reordered or duplicated chunk show up when the chunks are joined
        // and compared.
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<uint8_t>(i * 7);
        auto frames = splitPayload(header, payload.data(), payload.size());
        ASSERT_EQ(frames.size(), c.frames) << c.length;
        std::vector<uint8_t> joined;
        for (size_t i = 0; i < frames.size(); ++i) {
            const auto& frame = frames[i];
            bool closing = i + 1 == frames.size();
            EXPECT_EQ(frame.index, i);
            // total holds the highest index, not the count: three frames carry total 2.
            EXPECT_EQ(frame.total, frames.size() - 1);
            EXPECT_EQ(frame.endFlag, closing ? 1 : 0);
            EXPECT_EQ(frame.session, 9);
            EXPECT_EQ(frame.command, 2);
            EXPECT_LE(frame.data.size(), 1024u);
            if (closing) {
                EXPECT_TRUE(frame.data.empty());
            }
            joined.insert(joined.end(), frame.data.begin(), frame.data.end());
        }
        EXPECT_EQ(joined, payload) << c.length;
    }
}

// setText appends a zero terminator only when the text plus terminator fits in 1024 bytes. So 1023
// characters fill the package exactly, and 2000 are cut to 1024 with no terminator.
TEST(JsonFrame, TextDataCarriesItsTerminatorUnlessItFillsThePackage)
{
    JsonPackage package;
    package.setText("ab");
    EXPECT_EQ(package.data, (std::vector<uint8_t> { 'a', 'b', 0 }));
    package.setText(std::string(1023, 'x'));
    EXPECT_EQ(package.data.size(), 1024u);
    EXPECT_EQ(package.data.back(), 0);
    package.setText(std::string(2000, 'x'));
    EXPECT_EQ(package.data.size(), 1024u);
    EXPECT_EQ(package.data.back(), 'x');
}

// passwordDigest returns the MD5 digest as 32 upper-case hex digits; the 80-character input spans
// more than one 64-byte block.
TEST(PasswordDigest, KnownAnswers)
{
    EXPECT_EQ(passwordDigest(""), "D495655882F9D46F63A4F23FEACB0C09");
    EXPECT_EQ(passwordDigest("abc"), "90DAD17FCFF9DC007EECF3757E79146E");
    EXPECT_EQ(passwordDigest("123456"), "E1DB6F0379E148A24BE84916D1457BD0");
    EXPECT_EQ(passwordDigest("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
        "57EDF4A22BE3C955AC49DA2E2107B67A");
}

// Values of keys such as Password, NewPassword, WpaPw and Ble_pws are replaced byte for byte, so
// lengths and spacing stay. An escaped quote counts as two characters of the value, numbers are
// masked too, and a string left open is masked to the end of the text.
TEST(SecretMask, PasswordValuesOfDocumentsAreMasked)
{
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        { R"({"Password":"ABC","NewPassword":"12"})", R"({"Password":"***","NewPassword":"**"})" },
        { R"({"WIFI":{"Ssid":"lab","WpaPw":"k\"e y"}})", R"({"WIFI":{"Ssid":"lab","WpaPw":"******"}})" },
        { R"({ "Blue" : { "Ble_pws" : 1234 , "Tx_pwr":3}})", R"({ "Blue" : { "Ble_pws" : **** , "Tx_pwr":3}})" },
        // Names that are values, not keys, do not make the next value secret.
        { R"({"DevName":"Password","SN":"x"})", R"({"DevName":"Password","SN":"x"})" },
        { "not json \"Password\":\"open", "not json \"Password\":\"****" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskJsonSecrets(c.text), c.masked) << c.text;
}

// The dump of each frame, as the link logs it.
std::string dump(JsonFrameMasker& masker, const JsonPackage& package)
{
    auto frame = encodeJsonFrame(package, 0x55);
    // The masker keeps state between calls and flags secret bytes across the whole frame, header
    // included; hexText then prints those bytes as asterisks.
    std::vector<bool> secret(frame.size(), false);
    masker(frame.data(), frame.size(), secret);
    return hexText(frame.data(), frame.size(), &secret);
}

// All packages go through the same masker, so it must remember that the second package starts
// inside the Password value.
TEST(SecretMask, AKeySplitAcrossTwoPackagesIsMaskedInBoth)
{
    std::string document = R"({"Password":"0123456789ABCDEF0123456789ABCDEF","SN":"77"})";
    JsonPackage header;
    header.command = 2;
    header.subCommand = 2;
    header.session = 3;
    JsonFrameMasker masker;
    size_t cut = document.find("4567"); // inside the digest
    JsonPackage first = header, second = header;
    first.data.assign(document.begin(), document.begin() + static_cast<std::ptrdiff_t>(cut));
    second.index = 1;
    second.data.assign(document.begin() + static_cast<std::ptrdiff_t>(cut), document.end());
    std::string dumps = dump(masker, first);
    dumps += dump(masker, second);
    // A repeated package must be masked again rather than treated as plain text after the value
    // has closed.
    dumps += dump(masker, second); // a repeated package
    EXPECT_EQ(dumps.find("30 31 32 33"), std::string::npos) << dumps;
    EXPECT_EQ(dumps.find("34 35 36 37"), std::string::npos) << "second half of the key" << dumps;
    // "37 37" is the hex of the SN value "77", which must stay visible.
    EXPECT_NE(dumps.find("37 37"), std::string::npos) << "other values stay readable";

    // This package's data is a bare digest rather than a JSON document, yet its whole text must
    // still be masked.
    JsonPackage reset = header;
    reset.command = 5;
    reset.subCommand = 0;
    reset.setText("E1DB6F0379E148A24BE84916D1457BD0");
    std::string resetDump = dump(masker, reset);
    EXPECT_EQ(resetDump.find("45 31 30"), std::string::npos) << resetDump;
}

} // namespace
