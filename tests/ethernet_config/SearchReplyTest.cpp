/*
 * Checks the two search-reply parsers against frames built by the test helpers.
 * parseStreamSearchReply reads a fixed binary frame that is checked at its magic byte and its two
 * trailer bytes. parseJsonSearchReply reads a framed JSON object: the lead byte, command, result,
 * length and checksum must all match before any member is copied into SearchInfo. Each parser
 * fills only the fields its frame carries and rejects a frame by returning false.
 */
#include "transport/SearchReply.h"
#include "FakeUdpPeer.h"

#include <gtest/gtest.h>

using namespace lansetup;
using lansetuptest::jsonSearchReply;
using lansetuptest::streamSearchReply;

namespace {

const uint8_t kMac[6] = { 0x02, 0x47, 0x53, 0x00, 0x00, 0x0A };
const uint8_t kIp[4] = { 127, 0, 3, 2 };

TEST(StreamSearchReply, FillsIdentity)
{
    auto reply = streamSearchReply(kMac, 37, 119, kIp, 4196);
    SearchInfo info;
    // Preset so the test can show that the parser leaves the broadcast flag as the caller set it.
    info.broadcast = true;
    ASSERT_TRUE(parseStreamSearchReply(reply.data(), reply.size(), info));
    EXPECT_EQ(info.mac, "02:47:53:00:00:0A");
    EXPECT_EQ(info.deviceType, 37);
    // Firmware byte 119 comes out as "V2.19".
    EXPECT_EQ(info.firmware, "V2.19");
    EXPECT_EQ(info.ip, "127.0.3.2");
    EXPECT_EQ(info.tcpConfigPort, 4196);
    EXPECT_TRUE(info.broadcast);
    // A stream frame carries none of these, so they stay empty.
    EXPECT_TRUE(info.hardware.empty() && info.serialNumber.empty() && info.name.empty());
}

TEST(StreamSearchReply, FirmwareText)
{
    // All three cases fit "V" followed by 1 + n/100, a dot, and n%100 in two digits.
    EXPECT_EQ(streamFirmwareText(5), "V1.05");
    EXPECT_EQ(streamFirmwareText(10), "V1.10");
    EXPECT_EQ(streamFirmwareText(119), "V2.19");
}

TEST(StreamSearchReply, RejectsWrongForms)
{
    auto good = streamSearchReply(kMac, 160, 10, kIp, 0);
    struct Case {
        const char* what;
        size_t index;
        uint8_t value;
    } cases[] = { { "magic", 1, 0x03 }, { "trailer start", 23, 0x01 }, { "trailer end", 24, 0xFE } };
    for (const auto& c : cases) {
        auto bad = good;
        bad[c.index] = c.value;
        SearchInfo info;
        EXPECT_FALSE(parseStreamSearchReply(bad.data(), bad.size(), info)) << c.what;
    }
    SearchInfo info;
    // 25 bytes is the shortest accepted prefix. One byte fewer cuts off the trailer.
    EXPECT_FALSE(parseStreamSearchReply(good.data(), 24, info)) << "24 bytes";
    EXPECT_TRUE(parseStreamSearchReply(good.data(), 25, info)) << "25 bytes";
}

TEST(JsonSearchReply, FillsIdentity)
{
    auto reply = jsonSearchReply(R"({"DevType":96,"IP":"127.0.3.5","MAC":"02:47:53:00:00:0B","Firmware":"V2.3.1",)"
                                 R"("Hardware":"V1.2","SN":"FD-17","CloudSN":"C-9","DevName":"bench"})");
    SearchInfo info;
    // 0x55 is the lead byte the caller expects, and it must match the frame's lead byte.
    ASSERT_TRUE(parseJsonSearchReply(reply.data(), reply.size(), 0x55, info));
    EXPECT_EQ(info.deviceType, 96);
    EXPECT_EQ(info.ip, "127.0.3.5");
    EXPECT_EQ(info.mac, "02:47:53:00:00:0B");
    EXPECT_EQ(info.firmware, "V2.3.1");
    EXPECT_EQ(info.hardware, "V1.2");
    EXPECT_EQ(info.serialNumber, "FD-17");
    EXPECT_EQ(info.cloudSerialNumber, "C-9");
    EXPECT_EQ(info.name, "bench");
    // The JSON form carries no configuration port, so it stays 0.
    EXPECT_EQ(info.tcpConfigPort, 0);
}

TEST(JsonSearchReply, MissingMembersAreEmpty)
{
    // A DevType that is not a number gives 0, and a missing MAC stays empty.
    auto reply = jsonSearchReply(R"({"IP":"1.2.3.4","DevType":"x"})");
    SearchInfo info;
    ASSERT_TRUE(parseJsonSearchReply(reply.data(), reply.size(), 0x55, info));
    EXPECT_EQ(info.deviceType, 0);
    EXPECT_EQ(info.ip, "1.2.3.4");
    EXPECT_TRUE(info.mac.empty() && info.name.empty());
}

TEST(JsonSearchReply, RejectsBadFrames)
{
    const std::string json = R"({"DevType":96})";
    auto checksum = jsonSearchReply(json);
    // Flips one bit in the last byte so that the checksum no longer matches.
    checksum.back() ^= 0x01;
    auto shortLength = jsonSearchReply(json);
    shortLength.resize(shortLength.size() - 1);
    auto longField = jsonSearchReply(json);
    // Raises byte 17 by 5.
    longField[17] = static_cast<uint8_t>(longField[17] + 5); // claims more data than arrived
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint8_t lead;
    } cases[] = {
        { "bad checksum", checksum, 0x55 },
        { "result not 0", jsonSearchReply(json, 0x55, 1, 1), 0x55 },
        { "command not 1", jsonSearchReply(json, 0x55, 2, 0), 0x55 },
        { "other lead byte", jsonSearchReply(json, 0xAA), 0x55 },
        { "empty payload", jsonSearchReply(""), 0x55 },
        { "not json", jsonSearchReply("{nope"), 0x55 },
        { "not an object", jsonSearchReply("[1,2]"), 0x55 },
        { "truncated", shortLength, 0x55 },
        { "length beyond datagram", longField, 0x55 },
        { "stream reply", streamSearchReply(kMac, 160, 10, kIp, 0), 0x00 },
    };
    // In the last case the stream frame is offered with lead byte 0x00.
    for (const auto& c : cases) {
        SearchInfo info;
        EXPECT_FALSE(parseJsonSearchReply(c.bytes.data(), c.bytes.size(), c.lead, info)) << c.what;
    }
    SearchInfo info;
    // The same JSON framed with lead 0xAA is accepted when 0xAA is the lead byte expected.
    auto blue = jsonSearchReply(json, 0xAA);
    EXPECT_TRUE(parseJsonSearchReply(blue.data(), blue.size(), 0xAA, info));
}

TEST(JsonSearchReply, DeepNestingIsAParseErrorNotACrash)
{
    // Opens 1015 arrays that are never closed.
    std::string deep = "{\"a\":" + std::string(1015, '[');
    auto reply = jsonSearchReply(deep);
    SearchInfo info;
    std::string error;
    // The optional error output is passed in. Only the false return is checked.
    EXPECT_FALSE(parseJsonSearchReply(reply.data(), reply.size(), 0x55, info, &error));
}

} // namespace
