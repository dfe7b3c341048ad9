// The module side of file transfers: firmware in, backups out, restores in.
#include "sha256.h"
#include "xmodem_peer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace radiosimtest {
namespace {

// Byte i is (i * step + start) mod 256, so pattern(4, 7, 1) is 01 08 0F 16. Different step and
// start values keep each image distinguishable from the others.
Bytes pattern(size_t size, unsigned step, unsigned start)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * step + start);
    return bytes;
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a missing file gives an empty result.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Exchange {
    Bytes request;
    Bytes reply; // empty: none expected at once
};

struct FirmwareCase {
    const char* what;
    const char* scenario; // empty: the built-in network of the family in `args`
    std::vector<std::string> args;
    std::vector<Exchange> before; // exchanges ahead of the one that starts the transfer
    Exchange start;
    // The reply expected once the whole file has been sent.
    Bytes confirmation;
    size_t size;
    // Whether the transfer is expected to end with CRC blocks; the SwiftBee case passes "--xmodem
    // sum" and expects false.
    bool crc;
    bool repeats; // a fault makes the sender repeat a block
};

TEST(RadiosimTransfer, FirmwareArrivesWholeAndIsConfirmed)
{
    // The TRM57x CF reply appears twice: as the immediate answer to the starting request and again
    // as the confirmation after the file.
    const Bytes trmCfReply = commonFrame(0x01, {}, 0x01, 0xCF);
    const FirmwareCase cases[] = {
        { "QorMesh: F1, then F2 and the file", "", {},
            { { hex("AB BC CD F1 00 00 00 AA"), hex("AB BC CD F1 00 00 00") } }, { hex("AB BC CD F2 00 00 00 AA"), {} },
            hex("AB BC CD F2 00 00 00"), 200, true, false },
        { "SwiftBee: D7 with 8-bit sums and a NAK", R"({"local": {"workType": "SwiftBee", "channel": 12}})",
            { "--xmodem", "sum", "--fault", "xnak=2" }, {}, { hex("AB BC CD D7 00 00 00 01 AA"), {} },
            hex("AB BC CD D7 00"), 300, false, true },
        { "LoRa: DB, the first block unanswered once", "", { "--family", "lora", "--fault", "xdrop=1" }, {},
            { hex("AB BC CD DB 00 01 01 00 AA"), {} }, hex("AB BC CD DB 00 01 00"), 130, true, true },
        { "TRM57x: CE, then CF answered before and after the file", "", { "--family", "trm57x" },
            { { commonFrame(0x00, {}, 0x01, 0xCE), commonFrame(0x01, {}, 0x01, 0xCE) } },
            { commonFrame(0x00, {}, 0x01, 0xCF), trmCfReply }, trmCfReply, 1024, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary scenario is always created, even for a built-in network, because its
        // folder receives the dumped image.
        TempScenario scenario(*c.scenario ? c.scenario : "{}");
        std::vector<std::string> args = c.args;
        if (*c.scenario)
            args.insert(args.end(), { "--scenario", scenario.path() });
        RadiosimSession sim;
        ASSERT_TRUE(sim.start(args));
        for (const auto& e : c.before)
            ASSERT_EQ(hexOf(sim.exchange(e.request)), hexOf(e.reply));
        ASSERT_TRUE(sim.write(c.start.request));
        // An empty expected reply means the transfer starts without an answer, so nothing is read
        // before sending.
        if (!c.start.reply.empty()) {
            ASSERT_EQ(hexOf(sim.read()), hexOf(c.start.reply));
        }

        Bytes firmware = pattern(c.size, 7, 1);
        // Taken before sending, so the firmware log line must come from this transfer.
        size_t from = sim.lineCount();
        SendOutcome outcome = xmodemSend(sim, firmware);
        ASSERT_TRUE(outcome.completed);
        EXPECT_EQ(outcome.crc, c.crc);
        // Only the fault cases (xnak, xdrop) may make the sender repeat a block; the others must
        // get through without a single repeat.
        EXPECT_EQ(outcome.repeats > 0, c.repeats);
        EXPECT_EQ(hexOf(sim.read()), hexOf(c.confirmation));
        std::string digest = radiosim::sha256Hex(firmware);
        // The log must carry exactly c.size and the digest of the sent bytes, and the dump must
        // equal the firmware, so the stored image keeps no padding from the last block.
        EXPECT_TRUE(sim.waitForLine("firmware " + std::to_string(c.size) + " bytes sha256 " + digest, from));
        EXPECT_NE(sim.command("state").find("\"firmwareImageSha256\":\"" + digest + "\""), std::string::npos);
        std::string image = scenario.folder() + "/firmware.bin";
        ASSERT_EQ(sim.command("dump-image " + image), "ok");
        EXPECT_EQ(readFile(image), firmware);
    }
}

TEST(RadiosimTransfer, ACancelledTransferLeavesTheModuleAnsweringCommands)
{
    RadiosimSession sim;
    ASSERT_TRUE(sim.start({ "--fault", "xcancel=1" }));
    ASSERT_EQ(sim.exchange(hex("AB BC CD F1 00 00 00 AA")), hex("AB BC CD F1 00 00 00"));
    ASSERT_TRUE(sim.write(hex("AB BC CD F2 00 00 00 AA")));
    EXPECT_TRUE(xmodemSend(sim, pattern(300, 3, 0)).cancelled);
    // After the xcancel fault stops the transfer, the local module still answers D1 with its
    // 77-byte configuration reply.
    EXPECT_EQ(sim.exchange(hex("AB BC CD D1 AA")).size(), 77u);
}

TEST(RadiosimTransfer, BackupSendsTheImageAndARestoreReplacesIt)
{
    for (const char* blockSize : { "128", "1024" }) {
        SCOPED_TRACE(blockSize);
        RadiosimSession sim;
        ASSERT_TRUE(sim.start({ "--backup-block", blockSize }));
        // The 300-byte image comes back padded to whole blocks: three 128-byte blocks make 384
        // bytes, and one 1024-byte block holds it all.
        const size_t padded = std::string(blockSize) == "128" ? 384 : 1024;

        // The FA reply carries the image size: 01 2C = 300 here, and 00 C8 = 200 after the
        // 200-byte restore.
        EXPECT_EQ(sim.exchange(hex("AB BC CD FA 00 00 AA")), hex("AB BC CD FA 00 00 00 00 01 2C 00"));
        std::optional<Bytes> backup = xmodemReceive(sim);
        ASSERT_TRUE(backup);
        ASSERT_EQ(backup->size(), padded);
        EXPECT_EQ(Bytes(backup->begin(), backup->begin() + 300), pattern(300, 31, 7));

        Bytes restored = pattern(200, 5, 3);
        size_t from = sim.lineCount();
        EXPECT_EQ(sim.exchange(hex("AB BC CD FB 00 00 AA")), hex("AB BC CD FB 00 00 00"));
        EXPECT_TRUE(xmodemSend(sim, restored).completed);
        EXPECT_TRUE(sim.waitForLine("restore 200 bytes", from));

        EXPECT_EQ(sim.exchange(hex("AB BC CD FA 00 00 AA")), hex("AB BC CD FA 00 00 00 00 00 C8 00"));
        backup = xmodemReceive(sim);
        ASSERT_TRUE(backup);
        // Only the first 200 bytes are compared, because the received image is padded to whole
        // blocks.
        EXPECT_EQ(Bytes(backup->begin(), backup->begin() + 200), restored);
    }
}

} // namespace
} // namespace radiosimtest
