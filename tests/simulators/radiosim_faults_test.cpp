// Faults in-process: the fault grammar, what each fault makes of a reply, when
// it strikes (after N requests, once), and the module side of a transfer that
// hangs up or goes quiet at a chosen block.
#include "fault_plan.h"
#include "sha256.h"
#include "xmodem.h"

#include <gtest/gtest.h>

namespace radiosimtest {
namespace {

using radiosim::Bytes;
using radiosim::Response;

// Bytes count up from 0xA0, so a 10-byte reply runs from 0xA0 to 0xA9. The writes that come out
// show how a fault cut, padded or split it.
Response reply(size_t size = 10)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(0xA0 + i);
    return Response::reply(bytes, size - 1);
}

TEST(RadiosimFaults, EachFaultChangesTheReplyAsDocumented)
{
    struct Case {
        const char* fault;
        std::vector<size_t> writeSizes; // of the reply of 10 bytes
        std::optional<uint32_t> hangupMs;
    };
    // Write sizes after each fault meets command 0xD1: cut leaves n bytes (5 by default), noise
    // adds a second write of n bytes (8 by default), garbage on D1 grows the reply to 14, and
    // split gives two halves of 5. Hangup and silence leave no writes, and hangup's down time is
    // 1000 ms unless given.
    const Case cases[] = {
        { "cut=3", { 3 }, std::nullopt },
        { "cut", { 5 }, std::nullopt },
        { "cut=10", { 10 }, std::nullopt }, // nothing to cut
        { "noise=6", { 10, 6 }, std::nullopt },
        { "noise", { 10, 8 }, std::nullopt },
        { "garbage:D1", { 14 }, std::nullopt },
        { "garbage:D2", { 10 }, std::nullopt }, // another command
        { "split", { 5, 5 }, std::nullopt },
        { "hangup=250", {}, 250u },
        { "hangup", {}, 1000u },
        { "silence", {}, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        radiosim::FaultPlan plan;
        std::string error;
        ASSERT_TRUE(plan.add(c.fault, &error)) << error;
        Response r = reply();
        // 0xD1 is the command each fault is matched against, so garbage:D2 names another command
        // and leaves the reply untouched.
        plan.apply(0xD1, r);
        std::vector<size_t> sizes;
        for (const auto& w : r.writes)
            sizes.push_back(w.bytes.size());
        EXPECT_EQ(sizes, c.writeSizes);
        EXPECT_EQ(r.hangupMs, c.hangupMs);
    }
}

TEST(RadiosimFaults, AFaultStrikesAfterTheRequestsItLetsPass)
{
    radiosim::FaultPlan plan;
    std::string error;
    ASSERT_TRUE(plan.add("silence:D1:after=2:once", &error)) << error;
    std::string fates;
    // Trace: the first D1 passes as one of two let through, D5 is another command and is not
    // counted, the second D1 passes, the third is silenced and the once fault is removed, so the
    // last D1 passes.
    for (uint8_t command : { 0xD1, 0xD5, 0xD1, 0xD1, 0xD1 }) {
        Response r = reply();
        plan.apply(command, r);
        fates += r.writes.empty() ? '-' : '+';
    }
    EXPECT_EQ(fates, "+++-+") << "two D1 pass, the third is silenced, once";
    // The once fault is dropped after striking, leaving the plan empty.
    EXPECT_TRUE(plan.empty());
}

TEST(RadiosimFaults, MistakesInAFaultAreNamed)
{
    const std::pair<const char*, const char*> cases[] = {
        { "noise=0", "noise needs 1 to 4096 bytes" },
        { "silence:D1:after=x", "bad \"after=x\"" },
        { "silence:D1:D2", "unexpected \"D2\"" },
        { "hangup=700000", "bad value \"700000\" for hangup" },
        { "rumble", "unknown fault \"rumble\"" },
        { "delay", "delay needs a value" },
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        radiosim::Fault fault;
        std::string error;
        EXPECT_FALSE(radiosim::parseFault(text, &fault, &error));
        // Only that the message contains the expected phrase is checked, not its full text.
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

// The module's side of a transfer, with the line played by the test.
class Line : public radiosim::TransferIo {
public:
    void send(Bytes bytes, uint32_t) override { sent.push_back(std::move(bytes)); }
    void reply(Response, const std::string&) override { }
    void note(const std::string& line) override { notes.push_back(line); }
    void hangup(uint32_t downMs) override { hangups.push_back(downMs); }

    std::vector<Bytes> sent;
    std::vector<std::string> notes;
    std::vector<uint32_t> hangups;
};

Bytes block(uint8_t number)
{
    // Start byte, block number and its one's complement, then 128 data bytes equal to the number,
    // then the crc16Xmodem of those data bytes via appendBe16: 3 + 128 + 2 = 133 bytes.
    Bytes b = { radiosim::kSoh, number, static_cast<uint8_t>(~number) };
    b.resize(131, number);
    radiosim::appendBe16(b, radiosim::crc16Xmodem(std::span(b).subspan(3, 128)));
    return b;
}

TEST(RadiosimFaults, ATransferHangsUpOrGoesQuietAtTheChosenBlock)
{
    for (bool hangup : { true, false }) {
        SCOPED_TRACE(hangup ? "xhangup=2" : "xsilence=2");
        radiosim::XmodemReceiver receiver(true, 0, [](Bytes, radiosim::TransferIo&) {});
        radiosim::TransferFaults faults;
        (hangup ? faults.hangupBlock : faults.silenceBlock) = 2;
        receiver.setFaults(faults);
        Line line;
        // The start and first tick put the start on the line as sent[0]. The repeated block 2
        // stands in for a sender retrying it.
        receiver.start(0, line);
        receiver.tick(0, line);
        for (uint8_t number : { 1, 2, 2, 2 }) {
            for (uint8_t byte : block(number))
                receiver.feed(byte, 100, line);
        }
        // Block 1 is ACKed. The fault strikes at block 2, and neither it nor its repeats get an
        // answer.
        ASSERT_EQ(line.sent.size(), 2u) << "the start, and the ACK of block 1 only";
        EXPECT_EQ(line.sent[1], Bytes { radiosim::kAck });
        EXPECT_EQ(
            line.hangups, hangup ? std::vector<uint32_t> { radiosim::kTransferHangupMs } : std::vector<uint32_t> {});
        EXPECT_EQ(receiver.done(), hangup);
        if (!hangup) {
            EXPECT_TRUE(receiver.claims('A')) << "a quiet module takes every byte and says nothing";
            // 10000 ms after the last byte at 100 ms, the quiet receiver ends the transfer.
            receiver.tick(100 + 10000, line);
            EXPECT_TRUE(receiver.done()) << "it gives up once the sender is quiet too";
        }
    }
}

// A module sending a backup: block 1 goes out, block 2 never does.
TEST(RadiosimFaults, ABackupHangsUpOrGoesQuietAtTheChosenBlock)
{
    for (bool hangup : { true, false }) {
        SCOPED_TRACE(hangup ? "xhangup=2" : "xsilence=2");
        // 600 bytes in 128-byte blocks, with the fault set at block 2.
        radiosim::XmodemSender sender(Bytes(600, 0x42), 128, [](radiosim::TransferIo&) {});
        radiosim::TransferFaults faults;
        (hangup ? faults.hangupBlock : faults.silenceBlock) = 2;
        sender.setFaults(faults);
        Line line;
        sender.start(0, line);
        // The CRC start byte brings block 1. The ACK after it would bring block 2, which the fault
        // withholds, so the later ACK and NAK bring nothing.
        for (uint8_t byte : { radiosim::kCrcStart, radiosim::kAck, radiosim::kAck, radiosim::kNak })
            sender.feed(byte, 100, line);
        ASSERT_EQ(line.sent.size(), 1u) << "block 1 only";
        // One block of 133 bytes: 3 header bytes, 128 data bytes and a 2-byte CRC.
        EXPECT_EQ(line.sent[0].size(), 133u);
        EXPECT_EQ(
            line.hangups, hangup ? std::vector<uint32_t> { radiosim::kTransferHangupMs } : std::vector<uint32_t> {});
        EXPECT_EQ(sender.done(), hangup);
        if (!hangup) {
            EXPECT_TRUE(sender.claims('A'));
            sender.tick(100 + 10000, line);
            EXPECT_TRUE(sender.done());
            EXPECT_EQ(line.notes.back(), "transfer ended: the module stayed quiet");
        }
    }
}

TEST(RadiosimDigest, Sha256KnownAnswers)
{
    // Known answers: the empty message, "abc", a 56-byte message whose padding needs a second
    // 64-byte chunk, and a million "a" characters spanning many chunks.
    const std::pair<std::string, const char*> cases[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" }, // two chunks of padding
        { std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
    };
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(radiosim::sha256Hex(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())), digest);
}

} // namespace
} // namespace radiosimtest
