/*
 * Test-side XMODEM peer and frame builders for talking to a simulated radio module through a
 * RadiosimSession. xmodemSend waits for the module's start byte, which picks the CRC-16 or the
 * 8-bit sum. It then has xmodemPacket build each 128-byte block in turn, resending a block until a
 * lone ACK arrives, and finishes with EOT. xmodemReceive plays the opposite side, asking with "C"
 * and checking every block with crc16. commonFrame builds a different checksummed frame that
 * reuses the byte sum.
 */
#include "xmodem_peer.h"

#include <gtest/gtest.h>

namespace radiosimtest {

namespace {

constexpr uint8_t kSoh = 0x01, kStx = 0x02, kEot = 0x04, kAck = 0x06, kNak = 0x15, kCan = 0x18, kC = 0x43;
// Sends per block, counting the first one, before xmodemSend gives up on it.
constexpr int kTries = 5;

// CRC-16 with polynomial 0x1021, initial value 0 and no final XOR, taken MSB first: each byte is
// XORed into the high half, then eight shift-and-reduce steps follow. Empty input gives 0.
uint16_t crc16(const uint8_t* data, size_t size)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// Sum of all bytes modulo 256; the unsigned accumulator may exceed 255 and is only truncated at
// the end.
uint8_t sum(const uint8_t* data, size_t size)
{
    unsigned total = 0;
    for (size_t i = 0; i < size; ++i)
        total += data[i];
    return static_cast<uint8_t>(total);
}

} // namespace

// Block numbers are 1-based and wrap at 256. Block 0 gives header 01 01 FE, and block 255 gives 01
// 00 FF. For 300 bytes of data, block 2 takes bytes 256..299 (44 bytes), then one 0x1A, then zeros
// up to 128. A last block of exactly 128 bytes gets no 0x1A.
Bytes xmodemPacket(const Bytes& data, size_t block, bool crc)
{
    Bytes out = { kSoh, static_cast<uint8_t>(block + 1), static_cast<uint8_t>(~(block + 1)) };
    size_t from = block * 128;
    size_t count = std::min<size_t>(128, data.size() - from);
    out.insert(out.end(), data.begin() + static_cast<long>(from), data.begin() + static_cast<long>(from + count));
    // Only a short block gets the 0x1A marker; resize then pads the rest with zeros to 3 + 128
    // bytes.
    if (count < 128)
        out.push_back(0x1A);
    out.resize(131, 0x00);
    // The check covers the 128 data bytes only, not the three header bytes. CRC packets are 133
    // bytes, high byte first; sum packets are 132 bytes.
    if (crc) {
        uint16_t value = crc16(out.data() + 3, 128);
        out.push_back(static_cast<uint8_t>(value >> 8));
        out.push_back(static_cast<uint8_t>(value));
    } else {
        out.push_back(sum(out.data() + 3, 128));
    }
    return out;
}

namespace {

// Two CAN bytes at the start of a reply mean the receiver aborted; a single CAN does not count.
bool isCancel(const Bytes& reply)
{
    return reply.size() >= 2 && reply[0] == kCan && reply[1] == kCan;
}

} // namespace

// All flags stay false if the start byte does not come within 3 s. Only the last byte read
// decides: "C" selects CRC, NAK selects the sum, anything else aborts. Empty data skips the block
// loop and goes straight to EOT.
SendOutcome xmodemSend(RadiosimSession& sim, const Bytes& data)
{
    SendOutcome outcome;
    Bytes start = sim.read(3000);
    if (start.empty() || (start.back() != kC && start.back() != kNak))
        return outcome;
    outcome.crc = start.back() == kC;
    for (size_t block = 0; block * 128 < data.size(); ++block) {
        Bytes reply;
        // A reply counts as accepted only when it is exactly one ACK byte, so ACK followed by
        // anything else causes a resend.
        for (int attempt = 0; attempt < kTries && reply != Bytes { kAck }; ++attempt) {
            // Counts every resend, so a block that needed three sends adds 2 to repeats.
            outcome.repeats += attempt > 0;
            reply = sim.exchange(xmodemPacket(data, block, outcome.crc), 1500);
            if (isCancel(reply)) {
                outcome.cancelled = true;
                // Acknowledges the cancel before returning with cancelled set and completed false.
                sim.write({ kAck });
                return outcome;
            }
        }
        // The block was still unacknowledged after kTries sends, so the transfer stops without
        // EOT.
        if (reply != Bytes { kAck })
            return outcome;
    }
    Bytes end = sim.exchange({ kEot }, 2000);
    // Completion needs only the first byte of the answer to EOT to be ACK.
    outcome.completed = !end.empty() && end[0] == kAck;
    return outcome;
}

// Each block is read with a 2 s timeout. A timeout yields an empty read, which fails the size
// check and returns nullopt. The padding is kept, so the image length is always a multiple of the
// block size.
std::optional<Bytes> xmodemReceive(RadiosimSession& sim)
{
    Bytes image;
    // A failed write is recorded as a test failure, but the function still goes on to read.
    EXPECT_TRUE(sim.write({ kC }));
    for (;;) {
        Bytes block = sim.read(2000);
        // Only a read that is exactly one EOT byte ends the transfer; EOT with trailing bytes is
        // treated as a broken block.
        if (block.size() == 1 && block[0] == kEot) {
            sim.write({ kAck });
            return image;
        }
        // STX announces a 1024-byte block, and anything else is treated as 128. A whole block is
        // then the size plus 3 header bytes and 2 CRC bytes, for example 133 or 1029.
        size_t size = !block.empty() && block[0] == kStx ? 1024 : 128;
        if (block.size() != size + 5 || (block[0] != kSoh && block[0] != kStx))
            return std::nullopt;
        // The CRC sits high byte first right after the data.
        uint16_t check = static_cast<uint16_t>(block[3 + size] << 8 | block[4 + size]);
        if (check != crc16(block.data() + 3, size))
            return std::nullopt;
        image.insert(image.end(), block.begin() + 3, block.begin() + 3 + static_cast<long>(size));
        sim.write({ kAck });
    }
}

// Layout: lead byte, control, a zero byte, an address-length byte, the address, flags, command,
// payload length (low byte first), a sum over everything so far, the payload, its sum, and a
// closing 0x17. A 3-byte address gives the length byte 0x23, and no address gives 0x00.
Bytes commonFrame(uint8_t control, const Bytes& address, uint8_t flags, uint8_t command, const Bytes& payload)
{
    Bytes frame = { 0x7E, control, 0x00, static_cast<uint8_t>(address.empty() ? 0x00 : 0x20 | address.size()) };
    frame.insert(frame.end(), address.begin(), address.end());
    frame.push_back(flags);
    frame.push_back(command);
    frame.push_back(static_cast<uint8_t>(payload.size()));
    frame.push_back(static_cast<uint8_t>(payload.size() >> 8));
    // The header sum covers every byte from the lead byte through the length bytes.
    frame.push_back(sum(frame.data(), frame.size()));
    frame.insert(frame.end(), payload.begin(), payload.end());
    // An empty payload still gets a sum byte, which is then 0.
    frame.push_back(sum(payload.data(), payload.size()));
    frame.push_back(0x17);
    return frame;
}

} // namespace radiosimtest
