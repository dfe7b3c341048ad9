// Module frames: builders and parsers against bytes worked out by hand.
#include "protocol/Frames.h"
#include "protocol/Trm57xCommands.h"
#include "protocol/ZigbeeReplies.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace radiocore;

namespace {

// A configuration reply of `length` bytes to `command` with marker and type code.
Bytes configReply(uint8_t command, size_t length, uint8_t marker, uint16_t typeCode)
{
    // Every byte not set below stays 0x11, so only the header, the marker at length-5 and the
    // big-endian type code at length-4 and length-3 can make the scanner accept or refuse a reply.
    // For length 77 the marker sits at 72 and the type code at 73 and 74.
    Bytes r(length, 0x11);
    r[0] = 0xAB;
    r[1] = 0xBC;
    r[2] = 0xCD;
    r[3] = command;
    r[length - 5] = marker;
    r[length - 4] = static_cast<uint8_t>(typeCode >> 8);
    r[length - 3] = static_cast<uint8_t>(typeCode);
    return r;
}

// Takes the first part by value, so the caller's bytes are untouched and the joined copy is what
// comes back.
Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(Frames, EightBitSumDropsCarries)
{
    // Sums modulo 256. 0x7E + 0x08 = 0x86, 0xFF + 0x01 = 0x100 keeps only 0x00, three 0x80s make
    // 0x180 kept as 0x80, and empty input sums to zero.
    EXPECT_EQ(sum8(Bytes {}), 0x00);
    EXPECT_EQ(sum8(Bytes { 0x7E, 0x08, 0x00, 0x00 }), 0x86);
    EXPECT_EQ(sum8(Bytes { 0xFF, 0x01 }), 0x00);
    EXPECT_EQ(sum8(Bytes { 0x80, 0x80, 0x80 }), 0x80);
}

TEST(Frames, BuildersOfTheHeaderedFamilies)
{
    const Bytes address = { 0x12, 0x34 };
    // Configuration frames are the three-byte header, the command, any address bytes and a closing
    // 0xAA. Extension frames carry their data straight after the header with no closing byte.
    EXPECT_EQ(buildConfigFrame(0xD1), (Bytes { 0xAB, 0xBC, 0xCD, 0xD1, 0xAA }));
    EXPECT_EQ(buildConfigFrame(0xD5, address), (Bytes { 0xAB, 0xBC, 0xCD, 0xD5, 0x12, 0x34, 0xAA }));
    EXPECT_EQ(
        buildExtensionFrame(0xF5, Bytes { 0xFF, 0xFF, 0x01 }), (Bytes { 0xDE, 0xDF, 0xEF, 0xF5, 0xFF, 0xFF, 0x01 }));
    // The network frame's second byte counts the command and the data, 3 here for D3 plus two
    // address bytes. Twenty data bytes give 1 + 1 + 1 + 20 + 1 = 24 bytes in all, while 255 would
    // need a count of 256, so the builder returns nothing.
    EXPECT_EQ(buildNetworkFrame(0xD3, address), (Bytes { 0xA5, 0x03, 0xD3, 0x12, 0x34, 0x5A }));
    EXPECT_EQ(buildNetworkFrame(0xD6, Bytes(20, 0x41)).size(), 24u);
    EXPECT_TRUE(buildNetworkFrame(0xD1, Bytes(255, 0)).empty());
}

TEST(CommonFrame, KnownAnswers)
{
    struct Case {
        const char* name;
        CommonFrame frame;
        Bytes wire;
    };
    // Each wire is start 0x7E, three bytes, the address, a byte, the code, a little-endian payload
    // length, a header sum, the payload, a payload sum and 0x17. In the second case the header sum
    // is 0x7E+0x22+0x34+0x12+0x01+0x8B+0x03 = 0x175, kept as 0x75, and the payload sum is
    // 0x01+0x31+0x32 = 0x64.
    const Case cases[] = {
        { "local query, empty payload", { 0x00, 0x00, {}, 0x00, 0x80, {} },
            { 0x7E, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0xFE, 0x00, 0x17 } },
        { "remote login with payload", { 0x00, 0x22, { 0x34, 0x12 }, 0x01, 0x8B, { 0x01, 0x31, 0x32 } },
            { 0x7E, 0x00, 0x00, 0x22, 0x34, 0x12, 0x01, 0x8B, 0x03, 0x00, 0x75, 0x01, 0x31, 0x32, 0x64, 0x17 } },
        { "search, control 08", { 0x08, 0x00, {}, 0x00, 0x8A, { 0x22, 0xE8, 0x03, 0x00, 0x00 } },
            { 0x7E, 0x08, 0x00, 0x00, 0x00, 0x8A, 0x05, 0x00, 0x15, 0x22, 0xE8, 0x03, 0x00, 0x00, 0x0D, 0x17 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildCommonFrame(c.frame), c.wire);
        CommonFrameParse p = parseCommonFrame(c.wire);
        // On a failed parse the error is printed by name.
        ASSERT_TRUE(p.ok()) << describe(p.error);
        // The parser reports how many bytes the frame took, so a caller can step past it to
        // whatever follows.
        EXPECT_EQ(p.length, c.wire.size());
        EXPECT_EQ(p.frame.code, c.frame.code);
        EXPECT_EQ(p.frame.flags, c.frame.flags);
        EXPECT_EQ(p.frame.address, c.frame.address);
        EXPECT_EQ(p.frame.payload, c.frame.payload);
    }
    // An address that does not match its length bits cannot be built.
    EXPECT_TRUE(buildCommonFrame({ 0, 0x22, { 0x01 }, 0, 0x80, {} }).empty());
}

TEST(CommonFrame, RejectsDamagedFrames)
{
    // Its 13 bytes hold the start at 0, the length at 6 and 7, the header sum at 8
    // (0x7E+0x01+0x85+0x02 = 0x106, kept as 0x06), the payload at 9 and 10, the payload sum at 11
    // and 0x17 at 12. Each case below spoils one of them.
    const Bytes good = buildCommonFrame({ 0x01, 0x00, {}, 0x00, 0x85, { 0xC4, 0xFF } });
    auto with = [&](size_t index, uint8_t value) {
        Bytes b = good;
        b[index] = value;
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        CommonFrameError error;
    };
    // Ten bytes is below the 11 of a frame with no payload, so that check fires first. A length of
    // 0x40 or address bits of 0x1F point past the data and count as truncated, not as a sum error.
    const Case cases[] = {
        { "ten bytes", Bytes(good.begin(), good.begin() + 10), CommonFrameError::kTooShort },
        { "no start", with(0, 0x7F), CommonFrameError::kBadStart },
        { "payload cut", Bytes(good.begin(), good.end() - 1), CommonFrameError::kTruncated },
        { "length beyond data", with(6, 0x40), CommonFrameError::kTruncated },
        { "address longer than frame", with(3, 0x1F), CommonFrameError::kTruncated },
        { "header sum", with(8, 0x00), CommonFrameError::kHeaderSum },
        { "payload sum", with(11, 0x00), CommonFrameError::kPayloadSum },
        { "end byte", with(12, 0x18), CommonFrameError::kBadEnd },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseCommonFrame(c.bytes).error, c.error);
    }
    // Bytes after the end byte are left for the next parse. The reported length stays 13, and
    // result byte 0x01 reads as success.
    CommonFrameParse ok = parseCommonFrame(concat(good, { 0x00, 0x99 }));
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.length, good.size());
    EXPECT_TRUE(ok.frame.succeeded());
}

TEST(ZigbeeReplyScan, TypeCodesSelectWorkTypes)
{
    // Type code 1 covers two work types, matching the 74-byte SwiftBee and 80-byte DozeBee replies
    // below. Codes outside 1 to 4 give an empty mask.
    EXPECT_EQ(typeCodeMask(1), kMaskSwiftBee | kMaskDozeBee);
    EXPECT_EQ(typeCodeMask(2), kMaskQORNET);
    EXPECT_EQ(typeCodeMask(3), kMaskSwiftBee);
    EXPECT_EQ(typeCodeMask(4), kMaskQorMesh);
    EXPECT_EQ(typeCodeMask(0), 0u);
    EXPECT_EQ(typeCodeMask(5), 0u);
}

TEST(ZigbeeReplyScan, FindsRepliesByLengthMarkerAndTypeCode)
{
    struct Case {
        const char* name;
        Bytes chunk;
        uint8_t command;
        bool found;
        size_t offset, length;
    };
    // A valid 77-byte QorMesh reply with type code 4. The cases each break one thing: the command,
    // the marker, the type code, or a type code whose work type has another reply length.
    const Bytes qormesh = configReply(0xD1, 77, 0x55, 4);
    const Case cases[] = {
        { "QorMesh local", qormesh, 0xD1, true, 0, 77 },
        { "SwiftBee remote", configReply(0xD5, 74, 0xAA, 1), 0xD5, true, 0, 74 },
        { "SwiftBee variant", configReply(0xD1, 74, 0xF1, 3), 0xD1, true, 0, 74 },
        { "DozeBee", configReply(0xD1, 80, 0x55, 1), 0xD1, true, 0, 80 },
        { "QORNET", configReply(0xD5, 88, 0x55, 2), 0xD5, true, 0, 88 },
        { "garbage in front", concat({ 0x00, 0xFF, 0xAB, 0x13 }, qormesh), 0xD1, true, 4, 77 },
        { "first half only", Bytes(qormesh.begin(), qormesh.begin() + 40), 0xD1, false, 0, 0 },
        { "other command", qormesh, 0xD5, false, 0, 0 },
        { "bad marker", configReply(0xD1, 77, 0x56, 4), 0xD1, false, 0, 0 },
        { "unknown type code", configReply(0xD1, 77, 0x55, 9), 0xD1, false, 0, 0 },
        { "type code of another length", configReply(0xD1, 77, 0x55, 2), 0xD1, false, 0, 0 },
        { "write confirmation", { 0xAB, 0xBC, 0xCD, 0xD6, 0x00, 0x00, 0x00 }, 0xD6, true, 0, 7 },
        { "write confirmation cut", { 0xAB, 0xBC, 0xCD, 0xD6, 0x00, 0x00 }, 0xD6, false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scan skips leading garbage, including a stray 0xAB that starts no header, and
        // reports where the reply begins (offset 4) and its length. Half a reply, or a write
        // confirmation one byte short of 7, gives nothing.
        auto match = findZigbeeReply(c.chunk, c.command);
        ASSERT_EQ(match.has_value(), c.found);
        if (match) {
            EXPECT_EQ(match->offset, c.offset);
            EXPECT_EQ(match->length, c.length);
        }
    }
}

TEST(TopologyReports, ParsesConsecutiveReports)
{
    // A report is the extension header, 0xF5, a big-endian address, node information, two bytes, a
    // neighbour count at byte 9, and three bytes per neighbour (big-endian address, link quality).
    // The first report holds two neighbours, the second none.
    const Bytes first
        = { 0xDE, 0xDF, 0xEF, 0xF5, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0xE6, 0x00, 0x03, 0xD2 };
    const Bytes second = { 0xDE, 0xDF, 0xEF, 0xF5, 0x00, 0x03, 0x00, 0x09, 0x09, 0x00 };
    // The trailing header with nothing after it is an incomplete report and is dropped without
    // spoiling the two before it.
    auto nodes = parseTopologyReports(concat(concat(first, second), { 0xDE, 0xDF, 0xEF }));
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].address, 0x0001);
    EXPECT_EQ(nodes[0].nodeInfo, 1);
    ASSERT_EQ(nodes[0].neighbourCount, 2u);
    EXPECT_EQ(nodes[0].neighbours[0].address, 0x0000);
    EXPECT_EQ(nodes[0].neighbours[0].lqi, 0xE6);
    EXPECT_EQ(nodes[0].neighbours[1].address, 0x0003);
    EXPECT_EQ(nodes[1].address, 0x0003);
    EXPECT_EQ(nodes[1].neighbourCount, 0u);

    // A report promising more neighbours than the chunk holds is not taken.
    Bytes cut = first;
    // Nine neighbours need 27 bytes after byte 9 but only 6 are there, so not even the report's
    // own address is returned.
    cut[9] = 9;
    EXPECT_TRUE(parseTopologyReports(cut).empty());
    // Garbage first: nothing (reports are read from the start of the chunk).
    EXPECT_TRUE(parseTopologyReports(concat({ 0x00 }, first)).empty());
}

TEST(TopologyReports, KeepsAtMostAHundredNeighbours)
{
    // 120 neighbours, each with address low byte and link quality equal to its index, so the kept
    // ones can be told apart.
    Bytes report = { 0xDE, 0xDF, 0xEF, 0xF5, 0x12, 0x34, 0x02, 0x00, 0x00, 120 };
    for (int i = 0; i < 120; ++i)
        report.insert(report.end(), { 0x00, static_cast<uint8_t>(i), static_cast<uint8_t>(i) });
    auto nodes = parseTopologyReports(report);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].neighbourCount, 100u);
    // The first hundred are kept in order, so the last one kept has link quality 99.
    EXPECT_EQ(nodes[0].neighbours[99].lqi, 99);
}

TEST(ReadAllItems, FillsTheImageFromKnownItems)
{
    // The table maps each item code to its place and width in the configuration image.
    std::vector<DEV_CMD_INFO> table = trm57xCommandTable();
    // Filled with 0xEE so every byte the walk writes shows up.
    Bytes image(kTrm57xImageSize, 0xEE);
    const Bytes payload = {
        0x07, 0x02, 0x00, 0x05, 0x00, // channel: 2 bytes at 60
        0x99, 0x01, 0x00, 0x42, // unknown code
        0x04, 0x03, 0x00, 'a', 'b', 'c', // name: 3 of 16 bytes at 26
        0x80, 0x01, 0x00, 0x55, // read-all itself has no place
        0x08, 0x05, 0x00, 0x14, 0x01, 0x02, 0x03, 0x04, // power: only 1 byte belongs
        0x41, 0x09, 0x00, 0x11, // network number, cut short
    };
    // Each item is copied only up to its field's width and only as far as the data goes. Only
    // codes missing from the table are returned: 0x80 is absent from the result even though it has
    // no place.
    std::vector<uint8_t> unknown = applyReadAllItems(payload, table, image);
    EXPECT_EQ(unknown, std::vector<uint8_t> { 0x99 });
    EXPECT_EQ(image[60], 0x05);
    EXPECT_EQ(image[61], 0x00);
    EXPECT_EQ(Bytes(image.begin() + 26, image.begin() + 29), (Bytes { 'a', 'b', 'c' }));
    EXPECT_EQ(image[29], 0xEE);
    EXPECT_EQ(image[63], 0x14);
    EXPECT_EQ(image[64], 0x11); // what arrived of the cut item, nothing more
    EXPECT_EQ(image[65], 0xEE);
    // Written bytes are 2 for the channel, 3 for the name, 1 for the power and 1 of the cut
    // network number: 7 in all.
    size_t untouched = std::count(image.begin(), image.end(), 0xEE);
    EXPECT_EQ(untouched, kTrm57xImageSize - 7);
}
