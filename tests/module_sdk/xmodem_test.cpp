// XMODEM sender and receiver against a device played by the test on a
// pseudo-terminal, main paths and every fault the protocol answers.
#include "protocol/Xmodem.h"

#include "pty_pair.h"
#include "xmodem_peer.h"

#include <gtest/gtest.h>

#include <thread>

using namespace radiocore;
using namespace xmodemtest;

namespace {

// Shorter waits for the cases where the device stays silent on purpose, long
// enough that a busy machine does not make a prompt device look silent.
constexpr XmodemTimings kQuiet { 300, 100, 150, 300 };

// Runs the device side on a thread of its own, on a fresh pseudo-terminal,
// while `ours` runs the library's side here.
template <typename Device, typename Ours>
int run(Device device, Ours ours, bool quiet, const StopSignal* stop = nullptr)
{
    testsupport::PtyPair pty;
    std::unique_ptr<CConnectCom> link = pty.ok() ? openLink(pty.slavePath()) : nullptr;
    if (!link) {
        ADD_FAILURE() << "no pseudo-terminal";
        return 1;
    }
    ProgressLog::take();
    FdReader line(pty.masterFd());
    std::thread peer([&] { device(line); });
    int result = ours(Xmodem(link.get(), quiet ? kQuiet : XmodemTimings {}, stop));
    peer.join();
    return result;
}

TEST(Xmodem, CrcKnownAnswers)
{
    const std::string text = "123456789";
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    EXPECT_EQ(crc16Xmodem(bytes), 0x31C3);
    EXPECT_EQ(crc16Xmodem({}), 0x0000);
    const uint8_t one[1] = { 0xFF };
    EXPECT_EQ(crc16Xmodem(one), 0x1EF0);
}

struct SendCase {
    const char* name;
    size_t size;
    ReceiverScript script;
    int expected; // result; 0 stands for the size
    std::vector<size_t> packetSizes;
    std::vector<float> progress;
    Bytes afterCancel;
    bool quiet = false; // the device leaves something unanswered
};

TEST(Xmodem, Sender)
{
    const SendCase cases[] = {
        { "crc, last block padded", 200, {}, 0, { 133, 133 }, { 0.64f, 1.28f }, {} },
        { "sum after NAK start", 200, { kNak }, 0, { 132, 132 }, { 0.64f, 1.28f }, {} },
        { "whole blocks, no filler", 256, {}, 0, { 133, 133 }, { 0.5f, 1.0f }, {} },
        { "NAKed block sent again", 300, { kC, 2 }, 0, { 133, 133, 133, 133 }, {}, {} },
        { "cancelled at block 2", 300, { kC, 0, 0, 2 }, kXmodemCancelled, { 133, 133 }, {}, { kAck } },
        { "no start", 100, { 0 }, kXmodemNoStart, {}, {}, { kCan, kCan, kCan }, true },
        { "block never answered", 100, { kC, 0, 1 }, kXmodemBlockRefused, std::vector<size_t>(25, 133), {},
            { kCan, kCan, kCan }, true },
        { "EOT never answered", 100, { kC, 0, 0, 0, false }, kXmodemNoEndAck, { 133 }, {}, {}, true },
    };
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data = pattern(c.size);
        ReceiverLog log;
        int result = run([&](FdReader& line) { runReceiver(line, c.script, log); },
            [&](Xmodem x) { return x.send(data, &ProgressLog::record); }, c.quiet);
        EXPECT_EQ(result, c.expected ? c.expected : static_cast<int>(c.size));
        EXPECT_EQ(log.packetSizes, c.packetSizes);
        if (!c.progress.empty()) {
            EXPECT_EQ(ProgressLog::take(), c.progress);
        }
        EXPECT_EQ(log.afterCancel, c.afterCancel);
        if (result == static_cast<int>(c.size)) {
            // The data, then one filler byte and zeros up to the block's end.
            ASSERT_EQ(log.data.size() % 128, 0u);
            EXPECT_TRUE(std::equal(data.begin(), data.end(), log.data.begin()));
            if (c.size % 128) {
                EXPECT_EQ(log.data[c.size], 0x1A);
                EXPECT_TRUE(std::all_of(log.data.begin() + static_cast<long>(c.size) + 1, log.data.end(),
                    [](uint8_t b) { return b == 0; }));
            }
        }
        if (c.expected == kXmodemNoEndAck) {
            EXPECT_EQ(log.eots, Xmodem::kEndTries);
        }
    }
}

struct ReceiveCase {
    const char* name;
    size_t size;
    size_t capacity;
    SenderScript script;
    int expected; // result; 0 stands for min(size, capacity)
    Bytes startBytes;
    Bytes answers; // empty: not checked
    bool quiet = false; // the device leaves something unanswered
};

TEST(Xmodem, Receiver)
{
    const ReceiveCase cases[] = {
        { "crc, 128-byte blocks", 300, 300, {}, 0, { kC }, { kAck, kAck, kAck, kAck } },
        { "crc, 1024-byte blocks", 2000, 2000, { 1024 }, 0, { kC }, { kAck, kAck, kAck } },
        { "sum when C is ignored", 300, 300, { 128, true }, 0, { kC, kC, kC, kNak }, { kAck, kAck, kAck, kAck }, true },
        { "bad check answered NAK", 300, 300, { 128, false, false, 2 }, 0, { kC }, { kAck, kNak, kAck, kAck, kAck } },
        { "bytes beyond the buffer dropped", 384, 300, {}, 0, { kC }, {} },
        { "no room at all", 300, 0, {}, 0, { kC }, { kAck, kAck, kAck, kAck } },
        { "a sender going on far past the room is cancelled", 1536, 128, {}, kXmodemOverrun, { kC }, {} },
        { "repeated block acknowledged once more", 300, 300, { 128, false, false, 0, 1, 2 }, 0, { kC },
            { kAck, kAck, kAck, kAck, kAck, kAck } },
        { "25 repeats end the transfer", 300, 300, { 128, false, false, 0, 1, 25 }, kXmodemTooManyRepeats, { kC }, {} },
        { "25 damaged blocks in a row end the transfer", 300, 300, { 128, false, false, 2, 0, 0, 0, 100 },
            kXmodemTooManyErrors, { kC }, {} },
        { "cancelled", 300, 300, { 128, false, false, 0, 0, 0, 2 }, kXmodemCancelled, { kC }, { kAck, kAck } },
        { "no sender", 300, 300, { 128, false, true }, kXmodemNoStart,
            { kC, kC, kC, kNak, kNak, kNak, kCan, kCan, kCan }, {}, true },
    };
    for (const ReceiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data = pattern(c.size, 7);
        Bytes buffer(c.capacity, 0xEE);
        SenderLog log;
        int result = run([&](FdReader& line) { runSender(line, c.script, data, log); },
            [&](Xmodem x) { return x.receive(buffer, &ProgressLog::record); }, c.quiet);
        int stored = static_cast<int>(std::min(c.size, c.capacity));
        EXPECT_EQ(result, c.expected ? c.expected : stored);
        EXPECT_EQ(log.startBytes, c.startBytes);
        if (!c.answers.empty()) {
            EXPECT_EQ(log.answers, c.answers);
        }
        if (result > 0) {
            EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + stored, data.begin()));
        }
        std::vector<float> progress = ProgressLog::take();
        if (result > 0) {
            ASSERT_FALSE(progress.empty());
            EXPECT_FLOAT_EQ(progress.back(), 1.0f);
        }
        if (c.expected == kXmodemTooManyRepeats || c.expected == kXmodemTooManyErrors || c.expected == kXmodemOverrun) {
            EXPECT_EQ(log.answers.back(), kCan);
        }
        if (c.expected == kXmodemTooManyErrors) {
            EXPECT_EQ(std::count(log.answers.begin(), log.answers.end(), kNak), Xmodem::kDamagedAllowance - 1);
        }
    }
}

// Two CAN bytes while the sender waits for the receiver's start byte.
TEST(Xmodem, SenderCancelledBeforeStart)
{
    Bytes after;
    int result = run(
        [&](FdReader& line) {
            line.write({ kCan, kCan });
            after = line.take(1, 2000);
        },
        [&](Xmodem x) { return x.send(pattern(10), nullptr); }, false);
    EXPECT_EQ(result, kXmodemCancelled);
    EXPECT_EQ(after, Bytes { kAck });
}

// A stop asked for from another thread ends either side at its next wait, with
// CAN to the peer; one asked for before the transfer starts is not lost.
TEST(Xmodem, StopFromAnotherThreadEndsTheTransfer)
{
    for (bool before : { true, false }) {
        SCOPED_TRACE(before ? "asked before the start" : "asked during the transfer");
        for (bool sending : { true, false }) {
            SCOPED_TRACE(sending ? "sending" : "receiving");
            StopSignal stop;
            if (before)
                stop.request();
            Bytes data = pattern(128 * 40);
            Bytes buffer(data.size());
            ReceiverLog received;
            SenderLog sent;
            int result = run(
                [&](FdReader& line) {
                    if (sending)
                        runReceiver(line, {}, received);
                    else
                        runSender(line, {}, data, sent);
                },
                [&](Xmodem x) {
                    std::thread stopper([&] {
                        while (!before && ProgressLog::count() == 0)
                            std::this_thread::yield();
                        stop.request();
                    });
                    int r = sending ? x.send(data, &ProgressLog::record) : x.receive(buffer, &ProgressLog::record);
                    stopper.join();
                    return r;
                },
                false, &stop);
            EXPECT_EQ(result, kXmodemStopped);
            EXPECT_LT(ProgressLog::take().size(), 40u);
        }
    }
}

// A link that is not open makes every wait fail at once: no hang, no crash.
TEST(Xmodem, ClosedLinkFailsQuickly)
{
    CConnectCom closed;
    Bytes buffer(64);
    EXPECT_EQ(Xmodem(&closed).send(pattern(10), nullptr), kXmodemNoStart);
    EXPECT_EQ(Xmodem(&closed).receive(buffer, nullptr), kXmodemLinkLost); // its first "C" is refused
    EXPECT_EQ(XmodemSend(nullptr, nullptr, 0, nullptr), kXmodemNoStart);
}

} // namespace
