/*
 * Runs both ends of an XMODEM exchange as Transfer objects the simulator drives. XmodemReceiver
 * gathers 128- or 1024-byte blocks into an image and, after EOT, passes it trimmed to its Done
 * callback. XmodemSender cuts an image into fixed-size blocks and sends one each time the receiver
 * asks. Bytes arrive through feed, timeouts are checked in tick, and deadline tells the simulator
 * when tick is next due. TransferFaults replace the normal answer at a chosen block, and stop ends
 * either side without calling Done.
 */
#include "xmodem.h"

#include "response.h"

#include <algorithm>

namespace radiosim {

namespace {

// Pause between start bytes, C in CRC mode or NAK otherwise, while no block has arrived; after
// kStartTries of them the next due tick gives up.
constexpr uint32_t kStartIntervalMs = 1000;
constexpr int kStartTries = 10;
constexpr uint32_t kBlockByteTimeoutMs = 1000;
// Silence this long ends the transfer, for either side.
constexpr uint32_t kIdleTimeoutMs = 10000;
const Bytes kCancel = { kCan, kCan, kCan };

} // namespace

// CRC-16 with polynomial 0x1021, start value 0 and the most significant bit first; the well-known
// check value for the ASCII text 123456789 is 0x31C3.
uint16_t crc16Xmodem(std::span<const uint8_t> bytes)
{
    uint16_t crc = 0;
    for (uint8_t b : bytes) {
        crc ^= static_cast<uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

uint8_t sum8(std::span<const uint8_t> bytes)
{
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    return static_cast<uint8_t>(sum);
}

Bytes trimPadding(Bytes image, size_t lastBlockSize)
{
    // Only the last block can hold padding, so the search never goes below its start. Trailing
    // zeros are dropped only when a filler byte sits before them, and then that one filler goes
    // too: a tail of 41, filler, 00, 00 ends at 41, while 41, 00, 00 is returned unchanged.
    size_t floor = image.size() - std::min(image.size(), lastBlockSize);
    size_t end = image.size();
    while (end > floor && image[end - 1] == 0x00)
        --end;
    if (end > floor && image[end - 1] == kFiller)
        image.resize(end - 1);
    return image;
}

XmodemReceiver::XmodemReceiver(bool crc, uint32_t firstStartDelayMs, Done done)
    : m_crc(crc)
    , m_firstStartDelayMs(firstStartDelayMs)
    , m_done(std::move(done))
{
}

void XmodemReceiver::setFaults(const TransferFaults& faults)
{
    m_faults = faults;
    if (faults.nakStart)
        m_crc = false;
}

void XmodemReceiver::start(uint64_t nowMs, TransferIo&)
{
    m_nextStart = nowMs + m_firstStartDelayMs;
    m_lastByte = nowMs;
}

bool XmodemReceiver::claims(uint8_t byte) const
{
    if (m_phase == Phase::Done)
        return false;
    // While a block is partly in, or the module is muted, every byte is claimed; otherwise only
    // bytes that can start a block, end or cancel.
    return m_muted || !m_block.empty() || byte == kSoh || byte == kStx || byte == kEot || byte == kCan;
}

size_t XmodemReceiver::blockLength() const
{
    // Three header bytes plus data plus check: SOH with CRC is 3 + 128 + 2 = 133 bytes, and STX
    // with checksum is 3 + 1024 + 1 = 1028.
    return 3 + (m_block[0] == kStx ? 1024 : 128) + (m_crc ? 2 : 1);
}

void XmodemReceiver::feed(uint8_t byte, uint64_t nowMs, TransferIo& io)
{
    // Recorded even when muted, so a muted module's idle timeout counts from the sender's last
    // byte.
    m_lastByte = nowMs;
    if (m_muted || m_phase == Phase::Done)
        return;
    if (!m_block.empty()) {
        m_block.push_back(byte);
        if (m_block.size() == blockLength())
            onBlock(io);
        return;
    }
    m_cancels = byte == kCan ? m_cancels + 1 : 0;
    if (byte == kSoh || byte == kStx) {
        m_phase = Phase::Receiving;
        m_block.push_back(byte);
    } else if (byte == kEot) {
        // EOT is acknowledged and ends the transfer even before any block, in which case Done gets
        // an empty image.
        io.send({ kAck }, 0);
        m_phase = Phase::Done;
        m_done(trimPadding(std::move(m_image), m_lastBlockSize), io);
    } else if (m_cancels >= 2) {
        io.send({ kAck }, 0);
        stop(io, "transfer cancelled by the sender");
    }
}

void XmodemReceiver::onBlock(TransferIo& io)
{
    Bytes block;
    block.swap(m_block);
    size_t size = block[0] == kStx ? 1024 : 128;
    std::span<const uint8_t> data(block.data() + 3, size);
    // The block number and its complement must add to 0xFF (01 with FE), and the check must match
    // the mode chosen at start.
    bool intact = static_cast<uint8_t>(block[1] + block[2]) == 0xFF
        && (m_crc ? be16(block, 3 + size) == crc16Xmodem(data) : block[3 + size] == sum8(data));
    if (intact && block[1] == m_expected) {
        // Faults are matched against a running count from 1 rather than the 8-bit block number. A
        // fault that returns here leaves the block unstored and m_expected unchanged, so the
        // sender's retry is taken as new.
        if (injectFault(m_blocks + 1, io))
            return;
        m_image.insert(m_image.end(), data.begin(), data.end());
        m_lastBlockSize = size;
        ++m_expected;
        ++m_blocks;
        io.send({ kAck }, 0);
    } else {
        // A repeat of the block before (our ACK got lost) is acknowledged again.
        io.send({ intact && block[1] == static_cast<uint8_t>(m_expected - 1) ? kAck : kNak }, 0);
    }
}

// Returns true when a fault took the place of the normal answer.
bool XmodemReceiver::injectFault(uint32_t block, TransferIo& io)
{
    if (m_faults.cancelBlock == block) {
        io.send(kCancel, 0);
        stop(io, "transfer cancelled at block " + std::to_string(block));
        return true;
    }
    if (m_faults.hangupBlock == block) {
        io.hangup(kTransferHangupMs);
        stop(io, "the link went away at block " + std::to_string(block));
        return true;
    }
    if (m_faults.silenceBlock == block) {
        m_muted = true;
        io.note("transfer: the module goes quiet at block " + std::to_string(block));
        return true;
    }
    if (m_faults.dropBlock == block) {
        // Drop and NAK clear themselves so only the first arrival of the block is affected;
        // cancel, hangup and silence end or mute the transfer anyway.
        m_faults.dropBlock = 0;
        return true;
    }
    if (m_faults.nakBlock == block) {
        m_faults.nakBlock = 0;
        io.send({ kNak }, 0);
        return true;
    }
    return false;
}

void XmodemReceiver::tick(uint64_t nowMs, TransferIo& io)
{
    if (m_muted) {
        if (nowMs - m_lastByte >= kIdleTimeoutMs)
            stop(io, "the module stayed quiet");
        return;
    }
    if (m_phase == Phase::Starting && nowMs >= m_nextStart) {
        if (m_startsSent == kStartTries)
            return stop(io, "no file came");
        io.send({ m_crc ? kCrcStart : kNak }, 0);
        ++m_startsSent;
        m_nextStart = nowMs + kStartIntervalMs;
    } else if (m_phase == Phase::Receiving && !m_block.empty() && nowMs - m_lastByte >= kBlockByteTimeoutMs) {
        // The byte clock restarts so the NAK is not repeated on every tick.
        m_block.clear();
        m_lastByte = nowMs;
        io.send({ kNak }, 0);
    } else if (m_phase == Phase::Receiving && nowMs - m_lastByte >= kIdleTimeoutMs) {
        stop(io, "the sender went quiet");
    }
}

std::optional<uint64_t> XmodemReceiver::deadline() const
{
    if (m_muted && m_phase != Phase::Done)
        return m_lastByte + kIdleTimeoutMs;
    switch (m_phase) {
    case Phase::Starting: return m_nextStart;
    case Phase::Receiving: return m_lastByte + (m_block.empty() ? kIdleTimeoutMs : kBlockByteTimeoutMs);
    case Phase::Done: break;
    }
    return std::nullopt;
}

void XmodemReceiver::stop(TransferIo& io, const std::string& why)
{
    m_phase = Phase::Done;
    io.note("transfer ended: " + why);
}

XmodemSender::XmodemSender(Bytes image, size_t blockSize, Done done)
    : m_image(std::move(image))
    , m_blockSize(blockSize)
    , m_done(std::move(done))
    , m_blockCount(static_cast<uint32_t>((m_image.size() + blockSize - 1) / blockSize))
{
}

void XmodemSender::start(uint64_t nowMs, TransferIo&)
{
    m_lastByte = nowMs;
}

bool XmodemSender::claims(uint8_t byte) const
{
    return m_phase != Phase::Done && (m_muted || byte == kCrcStart || byte == kNak || byte == kAck || byte == kCan);
}

Bytes XmodemSender::packet(uint32_t block) const
{
    // Filled with filler first, so the last block's unused tail is padding: for 300 bytes in
    // 128-byte blocks, block 3 copies 44 bytes and keeps 84 filler bytes. The check covers the
    // padded data.
    Bytes out(3 + m_blockSize, kFiller);
    out[0] = m_blockSize == 1024 ? kStx : kSoh;
    out[1] = static_cast<uint8_t>(block);
    out[2] = static_cast<uint8_t>(~block);
    size_t from = (block - 1) * m_blockSize;
    std::copy_n(m_image.begin() + from, std::min(m_blockSize, m_image.size() - from), out.begin() + 3);
    std::span<const uint8_t> data(out.data() + 3, m_blockSize);
    if (m_crc)
        appendBe16(out, crc16Xmodem(data));
    else
        out.push_back(sum8(data));
    return out;
}

void XmodemSender::sendBlock(TransferIo& io)
{
    if (m_block > m_blockCount) {
        m_phase = Phase::Ending;
        io.send({ kEot }, 0);
        return;
    }
    // Cancel, hangup and silence apply every time this block would be sent; only the drop is
    // limited to once by m_dropDone.
    if (m_faults.cancelBlock == m_block) {
        io.send(kCancel, 0);
        return stop(io, "transfer cancelled at block " + std::to_string(m_block));
    }
    if (m_faults.hangupBlock == m_block) {
        io.hangup(kTransferHangupMs);
        return stop(io, "the link went away at block " + std::to_string(m_block));
    }
    if (m_faults.silenceBlock == m_block) {
        m_muted = true;
        return io.note("transfer: the module goes quiet at block " + std::to_string(m_block));
    }
    Bytes out = packet(m_block);
    if (m_faults.dropBlock == m_block && !m_dropDone) {
        m_dropDone = true;
        out.resize(out.size() / 2); // cut short: the receiver times out and asks again
    }
    io.send(std::move(out), 0);
}

void XmodemSender::feed(uint8_t byte, uint64_t nowMs, TransferIo& io)
{
    m_lastByte = nowMs;
    if (m_muted || m_phase == Phase::Done)
        return;
    m_cancels = byte == kCan ? m_cancels + 1 : 0;
    if (m_cancels >= 2)
        return stop(io, "transfer cancelled by the receiver");
    switch (m_phase) {
    case Phase::Waiting:
        if (byte != kCrcStart && byte != kNak)
            return;
        m_crc = byte == kCrcStart;
        m_phase = Phase::Sending;
        return sendBlock(io);
    case Phase::Sending:
        // ACK moves on; NAK or any other claimed byte except CAN repeats the current block.
        if (byte == kAck)
            ++m_block;
        if (byte != kCan)
            sendBlock(io);
        return;
    case Phase::Ending:
        // An ACK of EOT finishes and calls m_done; a NAK gets EOT again.
        if (byte == kAck) {
            m_phase = Phase::Done;
            m_done(io);
        } else if (byte == kNak) {
            io.send({ kEot }, 0);
        }
        return;
    case Phase::Done: return;
    }
}

void XmodemSender::tick(uint64_t nowMs, TransferIo& io)
{
    if (m_phase != Phase::Done && nowMs - m_lastByte >= kIdleTimeoutMs)
        stop(io, m_muted ? "the module stayed quiet" : "the receiver went quiet");
}

std::optional<uint64_t> XmodemSender::deadline() const
{
    return m_phase == Phase::Done ? std::nullopt : std::optional<uint64_t>(m_lastByte + kIdleTimeoutMs);
}

void XmodemSender::stop(TransferIo& io, const std::string& why)
{
    m_phase = Phase::Done;
    io.note("transfer ended: " + why);
}

} // namespace radiosim
