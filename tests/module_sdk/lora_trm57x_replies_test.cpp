// LoRa and TRM57x devices against replies a simulator does not send: odd
// lengths, unknown protocol types, partial item lists, bad sums, failure
// results and replies packed together. The module is played by the test on a
// pseudo-terminal, the devices are driven through the registry.
#include "device/CCommonProtocolDev.h"
#include "device/CLoRaDev.h"

#include "scripted_module.h"

using namespace radiocore;

namespace {

using Bytes = std::vector<uint8_t>;

// ---- LoRa ----

// A configuration block (wire order) with an address, a channel and a type.
Bytes loraBlock(uint16_t address, uint8_t channel, uint16_t protocol)
{
    // 72 bytes in wire order: channel at 42, 2 at 43, a big-endian address at 48, a big-endian
    // protocol type at 68, and 0x01 0x07 at 70 and 71, which a local read shows as V1.07. Every
    // other byte is zero.
    Bytes b(72, 0);
    b[42] = channel;
    b[43] = 2;
    b[48] = static_cast<uint8_t>(address >> 8);
    b[49] = static_cast<uint8_t>(address & 0xFF);
    b[68] = static_cast<uint8_t>(protocol >> 8);
    b[69] = static_cast<uint8_t>(protocol & 0xFF);
    b[70] = 0x01;
    b[71] = 0x07;
    return b;
}

// Prepends the configuration reply header and the command.
Bytes withHeader(uint8_t command, const Bytes& body)
{
    Bytes r { 0xAB, 0xBC, 0xCD, command };
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

// The F9 reply that follows each LoRa read. With these bytes the device reports its password as
// enabled.
const Bytes kPasswordOn = { 0xAB, 0xBC, 0xCD, 0xF9, 0x00, 0x07, 0x01, 0x00 };

TEST_F(ScriptedModule, LoRaLocalReadTakesEitherLengthInTheLocalLayout)
{
    // The reply is 76 bytes or one longer. The extra 0xEE must be ignored, and the same values
    // must be read both times.
    for (size_t extra : { 0, 1 }) {
        Bytes reply = withHeader(0xD1, loraBlock(0x0007, 5, 0x0100));
        reply.resize(reply.size() + extra, 0xEE);
        ASSERT_EQ(exchange({ reply, kPasswordOn }, [&] { return m_manager.find(2)->LoadConfig(); }), 1) << extra;
        EXPECT_EQ(value(2, 8), "0x0007");
        EXPECT_EQ(value(2, 1), "V1.07");
        EXPECT_EQ(m_manager.find(2)->ShortAddress(), 0x0007);
        EXPECT_TRUE(m_manager.find(2)->passwordEnabled());
        // The read goes out as the bare D1 configuration frame.
        EXPECT_EQ(m_requests[0], (Bytes { 0xAB, 0xBC, 0xCD, 0xD1, 0xAA }));
    }
}

TEST_F(ScriptedModule, LoRaRemoteReadOfA76ByteReplyStaysInBounds)
{
    auto remote = m_manager.find(2)->CreateRemote(0x0009, 0, 0); // where the local module is
    ASSERT_TRUE(remote);
    int handle = remote->handle();
    // The registry takes ownership, so the handle is read before the move.
    m_manager.add(std::move(remote));
    // Remote layout: two bytes, block 0-63, 64-65, 66, 68-69, 70-71; one short.
    Bytes block = loraBlock(0x0009, 0, 0x0101);
    // Block bytes 67 and 71 are dropped, giving 2 + 67 + 3 = 72 body bytes and 76 in all. The read
    // must stay inside them, and without 0x07 the version shows V1.00.
    Bytes body { 0x00, 0x09 };
    body.insert(body.end(), block.begin(), block.begin() + 67);
    body.insert(body.end(), block.begin() + 68, block.begin() + 71);
    Bytes reply = withHeader(0xD2, body);
    ASSERT_EQ(reply.size(), 76u);
    ASSERT_EQ(exchange({ reply, kPasswordOn }, [&] { return m_manager.find(handle)->LoadConfig(); }), 1);
    // Protocol type 0x0101 makes a KR650VA, with its own channel property (47) and no status (45).
    EXPECT_EQ(value(handle, 0), "KR650VA");
    EXPECT_EQ(value(handle, 1), "V1.00");
    EXPECT_EQ(value(handle, 45), "<missing>");
    EXPECT_NE(value(handle, 47), "<missing>");
}

TEST_F(ScriptedModule, LoRaUnknownProtocolTypeDecodesNothing)
{
    // Cleared first, so the communication error checked after can only come from this read.
    setLastError(0);
    Bytes reply = withHeader(0xD1, loraBlock(0x0007, 5, 0x0200));
    EXPECT_EQ(exchange({ reply }, [&] { return m_manager.find(2)->LoadConfig(); }), 0);
    EXPECT_EQ(lastError(), QVWL_ERR_COMMUNICATION);
    // With type 0x0200 nothing is decoded, so the device has no properties and is not marked
    // loaded.
    EXPECT_EQ(m_manager.find(2)->PropertyCount(), 0);
    EXPECT_FALSE(m_manager.find(2)->isLoaded());
}

TEST_F(ScriptedModule, LoRaSearchTakesEveryRecordOfEveryChunk)
{
    auto record = [](uint16_t address, uint8_t channel) {
        return Bytes { 0xAB, 0xBC, 0xCD, 0xD5, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
            channel, 2, 0x01, 0x02 };
    };
    // Thirteen records in one piece: more than a 128-byte read would hold.
    Bytes burst;
    // 13 records of 10 bytes make 130 bytes, so the search must keep reading past the first chunk.
    for (uint16_t a = 1; a <= 13; ++a) {
        Bytes r = record(a, 0);
        burst.insert(burst.end(), r.begin(), r.end());
    }
    std::vector<std::unique_ptr<CDevice>> found;
    ASSERT_EQ(exchange({ burst }, [&] { return m_manager.find(2)->SearchRemote(0, 0, found, 1000); }), 1);
    ASSERT_EQ(found.size(), 13u);
    EXPECT_EQ(found[12]->ShortAddress(), 13);
    // Record bytes 8 and 9 carry the protocol type, so the TRM57X channel property (48) is shown.
    EXPECT_NE(found[0]->PropertyById(48), nullptr); // protocol type 0x0102
}

// ---- TRM57x ----

Bytes commonReply(uint8_t code, const Bytes& payload, uint8_t result = 1, const Bytes& address = {})
{
    // Start 0x7E, then the result (1 success, 2 failure below), a zero byte, and 0x22 when an
    // address follows or else 0x00. After that come a zero byte, the code and the payload length
    // in little-endian order.
    Bytes f { 0x7E, result, 0x00, static_cast<uint8_t>(address.empty() ? 0x00 : 0x22) };
    f.insert(f.end(), address.begin(), address.end());
    f.insert(f.end(),
        { 0x00, code, static_cast<uint8_t>(payload.size() & 0xFF), static_cast<uint8_t>(payload.size() >> 8) });
    // The header sum covers every byte before it, start byte included, modulo 256. The payload sum
    // covers the payload alone, and 0x17 ends the frame.
    uint8_t sum = 0;
    for (uint8_t b : f)
        sum = static_cast<uint8_t>(sum + b);
    f.push_back(sum);
    sum = 0;
    for (uint8_t b : payload)
        sum = static_cast<uint8_t>(sum + b);
    f.insert(f.end(), payload.begin(), payload.end());
    f.push_back(sum);
    f.push_back(0x17);
    return f;
}

// A read-all item: code, 16-bit little-endian length, value.
void item(Bytes& list, uint8_t code, const Bytes& value)
{
    list.push_back(code);
    list.push_back(static_cast<uint8_t>(value.size() & 0xFF));
    list.push_back(static_cast<uint8_t>(value.size() >> 8));
    list.insert(list.end(), value.begin(), value.end());
}

// A success reply to 0x8C with no payload. Every TRM read below is scripted to get it before the
// 0x80 item list.
const Bytes kEnabled = commonReply(0x8C, {});

TEST_F(ScriptedModule, TrmPartialItemListKeepsEarlierBytes)
{
    Bytes full;
    // The first read fills the channel (12), the 0x06 item and the name.
    item(full, 0x07, { 12, 0 });
    item(full, 0x06, { 0x22, 0x05, 0x00 });
    item(full, 0x04, { 'o', 'n', 'e' });
    CDevice* trm = m_manager.find(3);
    ASSERT_EQ(exchange({ kEnabled, commonReply(0x80, full) }, [&] { return trm->LoadConfig(); }), 1);
    EXPECT_EQ(value(3, 48), "Channel-12(445MHz)");

    Bytes partial;
    item(partial, 0x99, { 1, 2, 3 }); // unknown: skipped, the walk goes on
    item(partial, 0x04, { 't', 'w', 'o' });
    // The second list lacks channel and 0x06, so those keep the first read's bytes, while the name
    // is replaced.
    ASSERT_EQ(exchange({ kEnabled, commonReply(0x80, partial) }, [&] { return trm->LoadConfig(); }), 1);
    EXPECT_EQ(value(3, 48), "Channel-12(445MHz)");
    EXPECT_EQ(value(3, 8), "0x0005");
    EXPECT_EQ(value(3, 2), "two");
}

TEST_F(ScriptedModule, TrmRepliesThatFailTheExchange)
{
    Bytes badSum = commonReply(0x80, { 0x04, 0x01, 0x00, 'x' });
    // Inverts the payload sum, the byte before the end byte, and leaves the header valid.
    badSum[badSum.size() - 2] ^= 0xFF;
    Bytes garbageFirst { 0x00, 0xFF };
    for (uint8_t b : commonReply(0x80, { 0x04, 0x01, 0x00, 'x' }))
        garbageFirst.push_back(b);
    struct Case {
        const char* name;
        Bytes reply;
        int error;
    };
    // Only a well-formed reply with result 2 is a failed response. A bad sum, another command,
    // silence, or bytes in front of 0x7E are all communication errors.
    const Case cases[] = {
        { "payload sum", badSum, QVWL_ERR_COMMUNICATION },
        { "another command", commonReply(0x85, { 1, 0 }), QVWL_ERR_COMMUNICATION },
        { "failure result", commonReply(0x80, {}, 2), QVWL_ERR_RESPONSE_FAILED },
        { "no answer", {}, QVWL_ERR_COMMUNICATION },
        { "garbage first", garbageFirst, QVWL_ERR_COMMUNICATION },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLastError(0);
        EXPECT_EQ(exchange({ kEnabled, c.reply }, [&] { return m_manager.find(3)->LoadConfig(); }), 0);
        EXPECT_EQ(lastError(), c.error);
    }
}

TEST_F(ScriptedModule, TrmSearchCountsEveryRecordOfEveryFrame)
{
    // Two 7-byte records share one payload. The devices take their short addresses from the frame
    // addresses 0x0002 and 0x0003, not from the records' 0x34 0x12.
    const Bytes twoRecords { 16, 0, 0x34, 0x12, 1, 3, 0, 16, 0, 0x34, 0x12, 2, 3, 1 };
    Bytes packed = commonReply(0x8A, twoRecords, 1, { 0x02, 0x00 });
    Bytes second = commonReply(0x8A, { 16, 0, 0x34, 0x12, 1, 3, 0 }, 1, { 0x03, 0x00 });
    // Two frames packed in one read must both be parsed: 2 + 1 = 3 devices.
    packed.insert(packed.end(), second.begin(), second.end());
    std::vector<std::unique_ptr<CDevice>> found;
    CDevice* trm = m_manager.find(3);
    ASSERT_EQ(exchange({ packed }, [&] { return trm->SearchRemote(trm->Channel(), trm->AirRate(), found, 1000); }), 1);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0]->ShortAddress(), 2);
    EXPECT_EQ(found[2]->ShortAddress(), 3);
    // The second record's last byte is 1 where the first has 0, and it shows as busy.
    EXPECT_EQ(found[1]->PropertyById(52)->value, std::string("status_busy"));
    // 8A goes out with control 08 and the search time.
    EXPECT_EQ(m_requests[0][1], 0x08);
}

// ---- Both ----

TEST_F(ScriptedModule, EmptyFirmwareFileIsRefusedBeforeAnythingIsSent)
{
    // Both devices are loaded first. Then each must refuse the empty file with an open-file error
    // and send nothing.
    Bytes items;
    item(items, 0x04, { 'o', 'n', 'e' });
    ASSERT_EQ(exchange({ withHeader(0xD1, loraBlock(0x0007, 5, 0x0100)), kPasswordOn },
                  [&] { return m_manager.find(2)->LoadConfig(); }),
        1);
    ASSERT_EQ(exchange({ kEnabled, commonReply(0x80, items) }, [&] { return m_manager.find(3)->LoadConfig(); }), 1);
    std::string path = emptyFile();
    for (int handle : { 2, 3 }) {
        SCOPED_TRACE(handle);
        setLastError(0);
        EXPECT_EQ(m_manager.find(handle)->Upgrade(path.c_str(), nullptr), 0);
        EXPECT_EQ(lastError(), QVWL_ERR_OPEN_FILE);
        // An empty pending() shows that no bytes reached the module.
        EXPECT_TRUE(pending().empty());
    }
    // The empty file is removed once both devices have refused it.
    std::filesystem::remove(path);
}

} // namespace
