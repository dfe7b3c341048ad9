/*
 * Runs XMODEM transfers over a link, plus helpers that read and safely write transfer files. The
 * sender waits for NAK or "C" to choose an 8-bit sum or CRC-16. It then sends numbered 128-byte
 * packets, each retried until ACK, and finishes with EOT. The receiver asks with "C" then NAK
 * until a header arrives. It then loops, reading, checking and answering blocks while bounding
 * overruns and total time. Every phase checks the stop signal and, at a stop, usually sends CAN
 * CAN CAN. Results are byte counts or negative XmodemResult values.
 */
#include "protocol/Xmodem.h"

#include "api/LastError.h"
#include "protocol/Clock.h"
#include "transport/ICommunicate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace radiocore {

using namespace xmodem;

namespace {

// Addition modulo 256; for example, bytes 0xFF and 0x02 give 0x01.
uint8_t sum8Of(std::span<const uint8_t> data)
{
    uint8_t sum = 0;
    for (uint8_t b : data)
        sum = static_cast<uint8_t>(sum + b);
    return sum;
}

// Table of the CRC-16/XMODEM remainders of every byte value.
constexpr std::array<uint16_t, 256> makeCrcTable()
{
    std::array<uint16_t, 256> table {};
    for (unsigned i = 0; i < 256; ++i) {
        // Each byte value is placed in the high eight bits and shifted eight times through
        // polynomial 0x1021. For example, 0x0100 reaches 0x8000 after seven shifts, and the eighth
        // gives table[1] = 0x1021.
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = makeCrcTable();

} // namespace

uint16_t crc16Xmodem(std::span<const uint8_t> data)
{
    uint16_t crc = 0;
    for (uint8_t b : data)
        crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ b) & 0xFF]);
    return crc;
}

std::optional<std::vector<uint8_t>> readFileBytes(const char* path)
{
    if (!path)
        return std::nullopt;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    struct stat info { };
    // A directory, or a failed fstat, yields nothing rather than an empty file.
    bool ok = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    uint8_t buffer[65536];
    while (ok) {
        ssize_t n = ::read(fd, buffer, sizeof(buffer));
        // Interrupted reads are retried; any other error fails the whole read, and a 0 return
        // marks a clean end of file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return bytes;
}

std::optional<std::vector<uint8_t>> readTransferFile(const char* path)
{
    std::optional<std::vector<uint8_t>> bytes = readFileBytes(path);
    // An empty file is reported as unreadable; any other result passes through unchanged.
    if (bytes && bytes->empty())
        return std::nullopt;
    return bytes;
}

bool SafeFileWriter::open(const char* path)
{
    if (!path || !*path)
        return false;
    m_path = path;
    // The temporary name is the target plus ".part-" and the process id; for example, "fw.bin"
    // written by process 1234 becomes "fw.bin.part-1234".
    m_tempPath = m_path + ".part-" + std::to_string(getpid());
    m_fd = ::open(m_tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return m_fd >= 0;
}

bool SafeFileWriter::commit(std::span<const uint8_t> bytes)
{
    if (m_fd < 0)
        return false;
    size_t done = 0;
    // Loops over partial writes. A failed write returns with the file still open, leaving the
    // destructor to close and unlink it.
    while (done < bytes.size()) {
        ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    // Close is attempted even when fsync failed, and the rename runs only if both succeeded. The
    // temporary path stays set on failure, so the destructor removes the file.
    bool ok = ::fsync(m_fd) == 0;
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    if (!ok || ::rename(m_tempPath.c_str(), m_path.c_str()) != 0)
        return false;
    // Clearing the path keeps the destructor from unlinking the file now at the target name.
    m_tempPath.clear();
    return true;
}

SafeFileWriter::~SafeFileWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
}

void reportProgress(ProgressCallback progress, float fraction)
{
    // The float's IEEE bit pattern is passed unchanged; for example, 0.5f arrives as 0x3F000000.
    if (progress)
        progress(std::bit_cast<uint32_t>(fraction));
}

int Xmodem::readByte(uint32_t timeoutMs)
{
    uint8_t byte = 0;
    uint32_t received = 0;
    // A stop, a missing link, a read failure and silence all give -1, so callers treat them alike.
    if (stopped() || !m_link || !m_link->Read(&byte, 1, &received, timeoutMs) || received != 1)
        return -1;
    return byte;
}

bool Xmodem::write(std::span<const uint8_t> bytes)
{
    uint32_t written = 0;
    // A partial write counts as failure.
    return m_link && m_link->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written, 0)
        && written == bytes.size();
}

bool Xmodem::writeByte(uint8_t byte)
{
    const uint8_t one[1] = { byte };
    return write(one);
}

void Xmodem::cancel()
{
    // One write, so the three CANs reach the line together.
    static constexpr uint8_t kCancel[3] = { kCan, kCan, kCan };
    write(kCancel);
}

bool Xmodem::secondCan()
{
    // A lone CAN, not followed by another within cancelMs, is ignored by the callers.
    return readByte(m_timings.cancelMs) == kCan;
}

// ---- Sender ----

int Xmodem::awaitStart(bool& crc)
{
    // Three waits of startMs each (6 s by default). Silence, a lone CAN or any other byte uses up
    // an attempt.
    for (int attempt = 0; attempt < kStartTries; ++attempt) {
        if (stopped()) {
            cancel();
            return kXmodemStopped;
        }
        int b = readByte(m_timings.startMs);
        if (b == kNak || b == kCrcRequest) {
            crc = b == kCrcRequest;
            return 0;
        }
        if (b == kCan && secondCan()) {
            // The peer's CAN CAN is acknowledged before the transfer is reported as cancelled.
            writeByte(kAck);
            return kXmodemCancelled;
        }
    }
    cancel();
    return kXmodemNoStart;
}

namespace {

// One 128-byte block: header, number, its complement, data (the last block
// padded with one filler byte and zeros), CRC (high byte first) or sum.
size_t buildPacket(
    std::array<uint8_t, 3 + kBlockSize + 2>& packet, uint8_t number, std::span<const uint8_t> part, bool crc)
{
    uint8_t* body = &packet[3];
    packet[0] = kSoh;
    packet[1] = number;
    // For example, block 1 carries 254. Block numbers wrap because index + 1 is cast to eight
    // bits, so block 256 goes out as 0.
    packet[2] = static_cast<uint8_t>(255 - number);
    std::fill(body, body + kBlockSize, 0x00);
    std::memcpy(body, part.data(), part.size());
    // Filler is added only to a short part. For example, 130 bytes give a second block of 2 data
    // bytes, 0x1A and 125 zeros, while 256 bytes get no filler.
    if (part.size() < kBlockSize)
        body[part.size()] = kFiller;
    std::span<const uint8_t> payload(body, kBlockSize);
    if (!crc) {
        packet[3 + kBlockSize] = sum8Of(payload);
        return 3 + kBlockSize + 1;
    }
    uint16_t value = crc16Xmodem(payload);
    // Packets are 133 bytes with CRC or 132 with the sum.
    packet[3 + kBlockSize] = static_cast<uint8_t>(value >> 8);
    packet[4 + kBlockSize] = static_cast<uint8_t>(value & 0xFF);
    return 3 + kBlockSize + 2;
}

} // namespace

int Xmodem::sendPacket(std::span<const uint8_t> packet)
{
    // NAK, silence, a lone CAN or any other byte all lead to a resend.
    for (int attempt = 0; attempt < kBlockSends; ++attempt) {
        if (stopped()) {
            cancel();
            return kXmodemStopped;
        }
        // A link that refuses the block (the peer is gone) will not take it
        // at the next try either.
        if (!write(packet))
            return kXmodemLinkLost;
        int answer = readByte(m_timings.byteMs);
        if (answer == kAck)
            return 0;
        if (answer == kCan && secondCan()) {
            writeByte(kAck);
            return kXmodemCancelled;
        }
    }
    cancel();
    return kXmodemBlockRefused;
}

int Xmodem::sendBlocks(std::span<const uint8_t> data, bool crc, ProgressCallback progress)
{
    // Ceiling division; for example, 300 bytes give 3 blocks. Empty data gives 0 blocks, going
    // straight to EOT.
    const size_t blocks = (data.size() + kBlockSize - 1) / kBlockSize;
    std::array<uint8_t, 3 + kBlockSize + 2> packet {};
    for (size_t index = 0; index < blocks; ++index) {
        const size_t offset = index * kBlockSize;
        std::span<const uint8_t> part = data.subspan(offset, std::min(kBlockSize, data.size() - offset));
        size_t size = buildPacket(packet, static_cast<uint8_t>(index + 1), part, crc);
        if (int result = sendPacket(std::span<const uint8_t>(packet.data(), size)); result < 0)
            return result;
        // Counted in whole blocks, so the last report may pass 1.0.
        reportProgress(progress, static_cast<float>(offset + kBlockSize) / static_cast<float>(data.size()));
    }
    return 0;
}

int Xmodem::sendEnd(int length)
{
    // Up to five EOTs, each waiting endMs for an ACK. A stop ends the loop without sending CAN.
    for (int attempt = 0; attempt < kEndTries && !stopped(); ++attempt) {
        if (!writeByte(kEot))
            return kXmodemLinkLost;
        if (readByte(m_timings.endMs) == kAck)
            return length;
    }
    return stopped() ? kXmodemStopped : kXmodemNoEndAck;
}

int Xmodem::send(std::span<const uint8_t> data, ProgressCallback progress)
{
    bool crc = false;
    int result = awaitStart(crc);
    if (result == 0)
        result = sendBlocks(data, crc, progress);
    if (result == 0)
        result = sendEnd(static_cast<int>(data.size()));
    return result;
}

// ---- Receiver ----

Xmodem::Header Xmodem::readHeader(uint32_t timeoutMs)
{
    int b = readByte(timeoutMs);
    switch (b) {
    case -1: return Header::kNone;
    case kSoh: return Header::kBlock128;
    case kStx: return Header::kBlock1024;
    case kEot: return Header::kEnd;
    // A CAN followed by anything else, or by nothing, counts as an unusable header.
    case kCan: return secondCan() ? Header::kCancel : Header::kOther;
    default: return Header::kOther;
    }
}

int Xmodem::startReceive(bool& crc, Header& header)
{
    // CRC mode is asked for first. The header that answers is kept and handled by the first pass
    // of the receive loop, even when it is EOT or CAN.
    static constexpr uint8_t kStartBytes[2] = { kCrcRequest, kNak };
    for (uint8_t start : kStartBytes) {
        for (int attempt = 0; attempt < kStartTries; ++attempt) {
            if (stopped()) {
                cancel();
                return kXmodemStopped;
            }
            if (!writeByte(start))
                return kXmodemLinkLost;
            header = readHeader(m_timings.startMs);
            if (isUsable(header)) {
                crc = start == kCrcRequest;
                return 0;
            }
        }
    }
    cancel();
    return kXmodemNoStart;
}

size_t Xmodem::readBlock(Header header, bool crc, uint8_t& number, uint8_t* data)
{
    // STX selects 1024 data bytes; Reception::data is sized for that.
    const size_t size = header == Header::kBlock1024 ? kLongBlockSize : kBlockSize;
    int n = readByte(m_timings.byteMs);
    int complement = n < 0 ? -1 : readByte(m_timings.byteMs);
    // For example, block 3 must come with 252.
    if (n < 0 || complement < 0 || n + complement != 255)
        return 0;
    for (size_t i = 0; i < size; ++i) {
        int b = readByte(m_timings.byteMs);
        if (b < 0)
            return 0;
        data[i] = static_cast<uint8_t>(b);
    }
    std::span<const uint8_t> payload(data, size);
    int first = readByte(m_timings.byteMs);
    if (first < 0)
        return 0;
    if (crc) {
        int second = readByte(m_timings.byteMs);
        if (second < 0 || static_cast<uint16_t>(first << 8 | second) != crc16Xmodem(payload))
            return 0;
    } else if (static_cast<uint8_t>(first) != sum8Of(payload)) {
        return 0;
    }
    number = static_cast<uint8_t>(n);
    return size;
}

int Xmodem::takeBlock(Header header, bool crc, Reception& r)
{
    uint8_t number = 0;
    size_t size = readBlock(header, crc, number, r.data.data());
    // Bytes beyond the buffer are dropped but still counted in `delivered`, which receiveLimit
    // checks.
    if (size > 0 && number == r.expected) {
        size_t take = std::min(size, r.buffer.size() - r.stored);
        if (take > 0)
            std::memcpy(r.buffer.data() + r.stored, r.data.data(), take);
        r.stored += take;
        r.delivered += size;
        // Skipped for an empty buffer, which would otherwise divide by zero.
        if (!r.buffer.empty())
            reportProgress(r.progress, static_cast<float>(r.stored) / static_cast<float>(r.buffer.size()));
        ++r.expected;
        r.allowance = kRepeatAllowance;
        r.damaged = 0;
        if (!writeByte(kAck))
            return kXmodemLinkLost;
    } else if (size > 0 && number == static_cast<uint8_t>(r.expected - 1)) {
        if (--r.allowance == 0) {
            cancel();
            return kXmodemTooManyRepeats;
        }
        r.damaged = 0;
        if (!writeByte(kAck))
            return kXmodemLinkLost;
    } else {
        // Damaged, out-of-order and unmatched blocks share this count; the 25th in a row cancels
        // instead of NAKing.
        if (++r.damaged == kDamagedAllowance) {
            cancel();
            return kXmodemTooManyErrors;
        }
        if (!writeByte(kNak))
            return kXmodemLinkLost;
    }
    return 0;
}

int Xmodem::receiveLimit(const Reception& r) const
{
    if (stopped())
        return kXmodemStopped;
    // A sender that goes on past the room it was given (beyond the padding of
    // one long block) or for far too long would otherwise be taken for ever.
    if (r.delivered > r.buffer.size() + kLongBlockSize || protocolClock().nowMs() >= r.deadline)
        return kXmodemOverrun;
    return 0;
}

int Xmodem::receive(std::span<uint8_t> buffer, ProgressCallback progress)
{
    bool crc = false;
    Header header = Header::kNone;
    if (int result = startReceive(crc, header); result < 0)
        return result;
    Reception r { buffer, progress };
    // For example, a 1000-byte buffer gives 8 blocks, so the default limit is 30000 + 8 × 1000 =
    // 38000 ms.
    const uint64_t blocks = buffer.size() / kBlockSize + 1;
    r.deadline = protocolClock().nowMs() + m_timings.receiveBaseMs + blocks * m_timings.receivePerBlockMs;
    for (;;) {
        // Both EOT and CAN CAN are acknowledged. EOT returns the stored count, which may be less
        // than the bytes delivered.
        if (header == Header::kEnd || header == Header::kCancel) {
            writeByte(kAck);
            return header == Header::kEnd ? static_cast<int>(r.stored) : kXmodemCancelled;
        }
        if (int result = takeBlock(header, crc, r); result < 0)
            return result;
        if (int limit = receiveLimit(r); limit < 0) {
            cancel();
            return limit;
        }
        header = Header::kNone;
        // Up to three header reads per block. Garbage bytes use up attempts like silence does.
        for (int attempt = 0; attempt < kStartTries && !isUsable(header) && !stopped(); ++attempt)
            header = readHeader(m_timings.startMs);
        if (stopped()) {
            cancel();
            return kXmodemStopped;
        }
        if (!isUsable(header)) {
            cancel();
            return kXmodemNoStart;
        }
    }
}

int XmodemSend(ICommunicate* link, const uint8_t* data, int length, ProgressCallback progress, const StopSignal* stop)
{
    // Null data or a non-positive length gives an empty span: the handshake runs, no blocks go
    // out, and EOT follows.
    size_t size = data && length > 0 ? static_cast<size_t>(length) : 0;
    return Xmodem(link, {}, stop).send(std::span<const uint8_t>(data, size), progress);
}

int XmodemReceive(ICommunicate* link, uint8_t* buffer, int capacity, ProgressCallback progress, const StopSignal* stop)
{
    // With no room, a receive still accepts up to one long block of data before reporting an
    // overrun.
    size_t size = buffer && capacity > 0 ? static_cast<size_t>(capacity) : 0;
    return Xmodem(link, {}, stop).receive(std::span<uint8_t>(buffer, size), progress);
}

} // namespace radiocore
