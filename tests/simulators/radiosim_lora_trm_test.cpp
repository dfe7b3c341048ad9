// radiosim as a LoRa network and as a TRM57x network (the built-in ones).
#include "xmodem_peer.h"

#include <gtest/gtest.h>

#include <map>

namespace radiosimtest {
namespace {

// How long an exchange waits when no answer is expected; any bytes in that time make the step
// fail.
constexpr int kSilenceMs = 300;

// One request and its expected reply; an empty reply means the request must get no answer at all.
struct Step {
    const char* what;
    Bytes request;
    Bytes reply; // empty: no answer
};

// Steps that expect silence wait only kSilenceMs, the others kReplyMs; comparing as hex text makes
// a failure show readable bytes.
void runSteps(RadiosimSession& sim, const std::vector<Step>& steps)
{
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        Bytes reply = sim.exchange(step.request, step.reply.empty() ? kSilenceMs : RadiosimSession::kReplyMs);
        EXPECT_EQ(hexOf(reply), hexOf(step.reply));
    }
}

// Pads the text with zero bytes to the given size; resize would also cut a longer text down to
// that size.
Bytes padded(const std::string& text, size_t size)
{
    Bytes bytes(text.begin(), text.end());
    bytes.resize(size, 0);
    return bytes;
}

TEST(RadiosimLora, ConfigurationBlockLocalAndRemoteForms)
{
    RadiosimSession sim;
    ASSERT_TRUE(sim.start({ "--family", "lora" }));
    Bytes local = sim.exchange(hex("AB BC CD D1 AA"));
    // The local reply is a 4-byte header and a 72-byte block; in the block the name starts at 8,
    // channel and air rate sit at 42 and 43, protocol type and firmware at 68 to 71.
    ASSERT_EQ(local.size(), 76u);
    EXPECT_EQ(Bytes(local.begin(), local.begin() + 4), hex("AB BC CD D1"));
    EXPECT_STREQ(reinterpret_cast<const char*>(&local[4 + 8]), "LoRa-Gateway");
    // 0x17 is channel 23, the channel the search step in the next test names.
    EXPECT_EQ(hexOf(Bytes(local.begin() + 4 + 42, local.begin() + 4 + 44)), "17 02") << "channel, air rate";
    EXPECT_EQ(hexOf(Bytes(local.begin() + 4 + 68, local.end())), "01 00 01 05") << "protocol type, firmware";

    // A remote read carries the two address bytes as well, so its block starts at reply offset 6
    // and the reply is 77 bytes.
    Bytes remote = sim.exchange(hex("AB BC CD D2 00 02 AA"));
    ASSERT_EQ(remote.size(), 77u);
    EXPECT_EQ(Bytes(remote.begin(), remote.begin() + 6), hex("AB BC CD D2 00 02"));
    EXPECT_EQ(hexOf(Bytes(remote.begin() + 6 + 48, remote.begin() + 6 + 50)), "00 02") << "address";
    EXPECT_EQ(hexOf(Bytes(remote.begin() + 73, remote.begin() + 75)), "01 00") << "protocol type after byte 66";

    // A write of block bytes 0 to 66 is read back.
    Bytes block(remote.begin() + 6, remote.begin() + 73);
    // Copies exactly 16 characters, 7 letters and 9 NULs including the literal's terminator, over
    // the name field at block offset 8.
    std::copy_n("Renamed\0\0\0\0\0\0\0\0", 16, block.begin() + 8);
    // The written block is the 67 bytes read above, framed by the write header and AA; the answer
    // repeats the header with a status byte of 00.
    EXPECT_EQ(sim.exchange(concat({ hex("AB BC CD D3 00 02"), block, hex("AA") })), hex("AB BC CD D3 00 02 00"));
    Bytes readBack = sim.exchange(hex("AB BC CD D2 00 02 AA"));
    ASSERT_EQ(readBack.size(), 77u);
    // All 67 written bytes, the new name included, read back unchanged.
    EXPECT_EQ(Bytes(readBack.begin() + 6, readBack.begin() + 73), block);
}

TEST(RadiosimLora, CommandsAnswerAsTheFrameTablesSay)
{
    RadiosimSession sim;
    ASSERT_TRUE(sim.start({ "--family", "lora" }));
    // The steps share one simulator and must run in order: node 4 answers nothing until the local
    // module switches to its channel, the factory reset is refused until the login, and after it
    // the password switch reads off again.
    runSteps(sim,
        {
            { "node 4 is on channel 30, air rate 5", hex("AB BC CD D2 00 04 AA"), {} },
            { "search on channel 23, air rate 2", hex("AB BC CD D5 AA"),
                hex("AB BC CD D5 00 02 17 02 01 00 AB BC CD D5 00 03 17 02 01 01") },
            { "switch to channel 30, air rate 5", hex("DE DF EF D1 1E 05"), hex("DE DF EF D1 00") },
            { "search there", hex("AB BC CD D5 AA"), hex("AB BC CD D5 00 04 1E 05 01 00") },
            { "back", hex("DE DF EF D1 17 02"), hex("DE DF EF D1 00") },
            { "password switch read", hex("AB BC CD F9 00 02 00 00 AA"), hex("AB BC CD F9 00 02 00 00") },
            { "password switch on", hex("AB BC CD F9 00 02 01 01 AA"), hex("AB BC CD F9 00 02 01 00") },
            { "login state", concat({ hex("AB BC CD FA 00 02 00"), Bytes(16, 0), hex("AA") }),
                hex("AB BC CD FA 00 02 01") },
            { "factory reset refused while locked", hex("AB BC CD D7 00 02 AA"), hex("AB BC CD D7 00 02 01") },
            { "login", concat({ hex("AB BC CD FA 00 02 01"), padded("40517", 16), hex("AA") }),
                hex("AB BC CD FA 00 02 00") },
            { "factory reset", hex("AB BC CD D7 00 02 AA"), hex("AB BC CD D7 00 02 00") },
            { "the switch is off again", hex("AB BC CD F9 00 02 00 00 AA"), hex("AB BC CD F9 00 02 00 00") },
            { "self-organising network on", hex("AB BC CD E5 01 01 00 AA"), hex("AB BC CD E5 01 00 00") },
            { "and read", hex("AB BC CD E5 00 00 00 AA"), hex("AB BC CD E5 01 00 00") },
            { "received data carry the source", hex("AB BC CD D8 00 01 01 01 AA"), hex("AB BC CD D8 00 01 01 00") },
            { "sent data carry the destination (read)", hex("AB BC CD D9 00 03 00 00 AA"),
                hex("AB BC CD D9 00 03 00 00") },
            { "signal strength", hex("DE DF EF DC 00 02"), hex("DE DF EF DC BA 00") },
            { "temporary destination", hex("DE DF EF D3 00 02"), hex("DE DF EF D3 00") },
            { "temporary send mode", hex("DE DF EF DB 00"), hex("DE DF EF DB 00") },
            { "upgrade of another protocol type refused", hex("AB BC CD DA 00 03 01 00 AA"),
                hex("AB BC CD DA 00 03 01") },
            { "reset", hex("AB BC CD D6 00 01 AA"), hex("AB BC CD D6 00 01 00") },
        });
}

// code -> value of the items of a read-all reply.
std::map<int, Bytes> items(const Bytes& frame)
{
    // Each item is a code byte, a 16-bit little-endian length and the value; the last two bytes of
    // the frame are never read as items.
    std::map<int, Bytes> found;
    // The low five bits of byte 3 give how many extra bytes come before the first item, which
    // starts at 9 + n; a frame under 4 bytes gives n = 0.
    size_t n = frame.size() > 3 ? frame[3] & 0x1F : 0;
    size_t at = 9 + n;
    // The size check comes first so that frame.size() - 2 cannot wrap around on a tiny frame.
    while (frame.size() >= 2 && at + 3 <= frame.size() - 2) {
        // Little-endian length: for length bytes 10 00 the value is 16 bytes and the next item
        // starts 19 bytes further on.
        size_t length = frame[at + 1] | frame[at + 2] << 8;
        // A length running past the frame is clipped, so a bad reply gives a short value instead
        // of reading past the end.
        found[frame[at]] = Bytes(frame.begin() + static_cast<long>(at + 3),
            frame.begin() + static_cast<long>(std::min(at + 3 + length, frame.size() - 2)));
        at += 3 + length;
    }
    return found;
}

TEST(RadiosimTrm57x, ReadAllAndParameterWrites)
{
    RadiosimSession sim;
    ASSERT_TRUE(sim.start({ "--family", "trm57x" }));
    Bytes all = sim.exchange(commonFrame(0x00, {}, 0x00, 0x80));
    std::map<int, Bytes> values = items(all);
    // A read-all reply must hold 21 distinct item codes; a repeated code would overwrite its
    // earlier entry and lower the count.
    EXPECT_EQ(values.size(), 21u);
    EXPECT_EQ(hexOf(values[0x00]), "02 01") << "protocol type 0x0102, little-endian";
    EXPECT_EQ(values[0x04], padded("TRM-Gateway", 16));
    EXPECT_EQ(hexOf(values[0x06]), "22 01 00");
    EXPECT_EQ(hexOf(values[0x07]), "10 00");

    const Bytes name = padded("Renamed", 16);
    // In these steps a reply control byte of 0x01 goes with an accepted request and 0x02 with a
    // refused one, as the step names show.
    runSteps(sim,
        {
            { "write the name", commonFrame(0x00, {}, 0x03, 0x04, name), commonFrame(0x01, {}, 0x03, 0x04) },
            { "a value of the wrong length fails", commonFrame(0x00, {}, 0x03, 0x04, { 0x41 }),
                commonFrame(0x02, {}, 0x03, 0x04) },
            { "read-only parameters stay", commonFrame(0x00, {}, 0x03, 0x00, { 0x00, 0x01 }),
                commonFrame(0x02, {}, 0x03, 0x00) },
        });
    Bytes bad = commonFrame(0x00, {}, 0x00, 0x80);
    // Flips the lowest bit of the byte two from the end, the payload sum according to the message
    // below, so the frame is otherwise intact.
    bad[bad.size() - 2] ^= 0x01;
    EXPECT_TRUE(sim.exchange(bad, kSilenceMs).empty()) << "a wrong payload sum gets no answer";
    // The name written earlier is still there: neither the refused writes nor the bad frame
    // changed it.
    EXPECT_EQ(items(sim.exchange(commonFrame(0x00, {}, 0x00, 0x80)))[0x04], name);
}

TEST(RadiosimTrm57x, RemoteModulesSearchLoginAndTemporaryChannel)
{
    RadiosimSession sim;
    ASSERT_TRUE(sim.start({ "--family", "trm57x" }));
    // The search request is written once; its answers arrive as separate frames, one from node 2
    // and one from node 3, in that order.
    ASSERT_TRUE(sim.write(commonFrame(0x08, {}, 0x00, 0x8A, hex("22 E8 03 00 00"))));
    EXPECT_EQ(hexOf(sim.read()), hexOf(commonFrame(0x09, { 0x02, 0x00 }, 0x00, 0x8A, hex("10 00 00 01 01 03 01"))));
    EXPECT_EQ(hexOf(sim.read()), hexOf(commonFrame(0x09, { 0x03, 0x00 }, 0x00, 0x8A, hex("10 00 00 01 01 03 01"))));

    const Bytes node4 = { 0x04, 0x00 };
    // The steps depend on order: node 4 answers only after the switch to channel 20 and stops
    // after the reset, and setting a password locks writes until the login.
    runSteps(sim,
        {
            { "node 4 is on channel 20", commonFrame(0x00, node4, 0x00, 0x85), {} },
            { "switch to channel 20", commonFrame(0x00, {}, 0x01, 0x07, { 0x14, 0x00 }),
                commonFrame(0x01, {}, 0x01, 0x07) },
            { "signal strength of node 4", commonFrame(0x00, node4, 0x00, 0x85),
                commonFrame(0x01, node4, 0x00, 0x85, { 0xC6, 0xFF }) },
            { "a reset ends the switch", commonFrame(0x00, {}, 0x01, 0x82), commonFrame(0x01, {}, 0x01, 0x82) },
            { "node 4 is out of reach again", commonFrame(0x00, node4, 0x00, 0x85), {} },
            { "logged in without a password", commonFrame(0x00, {}, 0x00, 0x8B),
                commonFrame(0x01, {}, 0x00, 0x8B, { 0x01 }) },
            { "set a password", commonFrame(0x00, {}, 0x03, 0x05, padded("pw", 16)),
                commonFrame(0x01, {}, 0x03, 0x05) },
            { "now locked", commonFrame(0x00, {}, 0x00, 0x8B), commonFrame(0x01, {}, 0x00, 0x8B, { 0x00 }) },
            { "writes are refused", commonFrame(0x00, {}, 0x03, 0x08, { 0x10 }), commonFrame(0x02, {}, 0x03, 0x08) },
            { "wrong password", commonFrame(0x00, {}, 0x01, 0x8B, concat({ { 0x01 }, padded("xx", 16) })),
                commonFrame(0x02, {}, 0x01, 0x8B) },
            { "login", commonFrame(0x00, {}, 0x01, 0x8B, concat({ { 0x01 }, padded("pw", 16) })),
                commonFrame(0x01, {}, 0x01, 0x8B) },
            { "self-organising network", commonFrame(0x00, {}, 0x03, 0xC1, { 0x01, 0x00 }),
                commonFrame(0x01, {}, 0x03, 0xC1) },
            { "and read", commonFrame(0x00, {}, 0x00, 0xC1), commonFrame(0x01, {}, 0x00, 0xC1, { 0x01, 0x00 }) },
            { "sent data carry the destination", commonFrame(0x00, {}, 0x03, 0xD1, { 0x01 }),
                commonFrame(0x01, {}, 0x03, 0xD1) },
            { "and read", commonFrame(0x00, {}, 0x00, 0xD1), commonFrame(0x01, {}, 0x00, 0xD1, { 0x01 }) },
        });
}

} // namespace
} // namespace radiosimtest
