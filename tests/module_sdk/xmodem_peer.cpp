/*
 * Plays the device side of XMODEM for tests, following the protocol's byte rules. It provides CRC
 * and checksum helpers, a packet builder and FdReader, which buffers surplus bytes from each read
 * so that later calls can take them. runReceiver and runSender are scripted loops that read and
 * write only through FdReader, inject the faults their script asks for, and record what they saw
 * into a log. ProgressLog gathers progress values from a plain-function callback under a mutex.
 */
#include "xmodem_peer.h"

#include "serial_params.h"

#include "platform/clock.h"

#include <bit>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace xmodemtest {

namespace {

// How long each loop waits for the next byte before giving up.
constexpr int kWaitMs = 3000;

// CRC with polynomial 0x1021 and initial value 0, most significant bit first: each byte is XORed
// into the high byte and then shifted through eight times.
uint16_t crcOf(const uint8_t* data, size_t size)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// Sums in an unsigned int and keeps the low byte, so the result is the sum modulo 256.
uint8_t sumOf(const uint8_t* data, size_t size)
{
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += data[i];
    return static_cast<uint8_t>(sum);
}

// Lays out the start byte (STX for 1024-byte blocks, SOH otherwise), the number and 255 minus it,
// then the block padded with 0x1A past the data's end, then the CRC high byte first or a one-byte
// sum. For example, 200 bytes at offset 128 give 72 data bytes and 56 filler bytes.
Bytes packet(uint8_t number, const Bytes& data, size_t offset, size_t blockSize, bool crc)
{
    Bytes p { blockSize == 1024 ? kStx : kSoh, number, static_cast<uint8_t>(255 - number) };
    for (size_t i = 0; i < blockSize; ++i)
        p.push_back(offset + i < data.size() ? data[offset + i] : 0x1A);
    if (crc) {
        uint16_t c = crcOf(&p[3], blockSize);
        p.push_back(static_cast<uint8_t>(c >> 8));
        p.push_back(static_cast<uint8_t>(c & 0xFF));
    } else {
        p.push_back(sumOf(&p[3], blockSize));
    }
    return p;
}

} // namespace

ConnectParam serialParams(const std::string& path, int32_t timeoutMs, int32_t charTimeoutMs)
{
    return testsupport::serialConnectParam(path, timeoutMs, charTimeoutMs);
}

std::unique_ptr<radiocore::CConnectCom> openLink(const std::string& path)
{
    // 500 ms overall timeout and 1 ms character timeout.
    ConnectParam p = serialParams(path, 500, 1);
    auto link = std::make_unique<radiocore::CConnectCom>();
    if (!link->Open(&p))
        return nullptr;
    return link;
}

Bytes pattern(size_t size, uint8_t seed)
{
    Bytes b(size);
    // The seed is scaled first, then each step advances a linear congruential generator and keeps
    // bits 16 to 23.
    uint32_t x = seed * 2654435761u;
    for (auto& v : b) {
        x = x * 1103515245u + 12345u;
        v = static_cast<uint8_t>(x >> 16);
    }
    return b;
}

Bytes FdReader::take(size_t n, int timeoutMs)
{
    // The deadline is fixed once, and each poll waits only for the time that remains.
    uint64_t end = platform::monotonicMs() + static_cast<uint64_t>(timeoutMs);
    while (m_pending.size() < n) {
        uint64_t now = platform::monotonicMs();
        if (now >= end)
            break;
        pollfd pfd { m_fd, POLLIN, 0 };
        // A timeout, a poll error, or a read of zero or fewer bytes ends the wait early.
        if (poll(&pfd, 1, static_cast<int>(end - now)) <= 0)
            break;
        uint8_t buf[4096];
        ssize_t got = read(m_fd, buf, sizeof(buf));
        if (got <= 0)
            break;
        m_pending.insert(m_pending.end(), buf, buf + got);
    }
    // Returns at most n bytes and keeps the rest pending; it returns fewer only when the deadline
    // passed first.
    size_t k = std::min(n, m_pending.size());
    Bytes out(m_pending.begin(), m_pending.begin() + static_cast<long>(k));
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(k));
    return out;
}

Bytes FdReader::takeBurst(int firstMs, int quietMs)
{
    // Returns empty when nothing arrives within firstMs; after that it reads one byte at a time
    // until quietMs passes without one.
    Bytes out = take(1, firstMs);
    if (out.empty())
        return out;
    for (;;) {
        Bytes more = take(1, quietMs);
        if (more.empty())
            return out;
        out.push_back(more[0]);
    }
}

// Repeats after partial writes; fails on an error or a zero-length write.
bool FdReader::write(const Bytes& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void runReceiver(FdReader& line, const ReceiverScript& script, ReceiverLog& log)
{
    // With no start byte it never starts and only records up to three bytes the sender writes
    // within four times the usual wait.
    if (script.start == 0) {
        log.afterCancel = line.take(3, kWaitMs * 4);
        return;
    }
    const bool crc = script.start == kC;
    // 3 header bytes, 128 data bytes and a 2-byte CRC make 133; a checksum makes 132. Only
    // 128-byte SOH packets count as intact.
    const size_t size = crc ? 133 : 132;
    uint8_t expected = 1;
    bool naked = false;
    line.writeByte(script.start);
    for (;;) {
        Bytes head = line.take(1, kWaitMs);
        if (head.empty())
            return;
        if (head[0] == kEot) {
            ++log.eots;
            if (script.answerEot) {
                line.writeByte(kAck);
                return;
            }
            // A sender gives up after five unanswered EOTs.
            if (log.eots == 5)
                return;
            continue;
        }
        if (head[0] == kCan) {
            Bytes rest = line.take(2, 500);
            log.afterCancel = head;
            log.afterCancel.insert(log.afterCancel.end(), rest.begin(), rest.end());
            return;
        }
        // A short read is still logged with its size and, failing the check below, is answered
        // with NAK.
        Bytes rest = line.take(size - 1, kWaitMs);
        Bytes p = head;
        p.insert(p.end(), rest.begin(), rest.end());
        log.packetSizes.push_back(p.size());
        bool intact = p.size() == size && p[0] == kSoh && p[1] + p[2] == 255
            && (crc ? crcOf(&p[3], 128) == (p[131] << 8 | p[132]) : sumOf(&p[3], 128) == p[131]);
        if (!intact) {
            line.writeByte(kNak);
            continue;
        }
        const int number = p[1];
        // Silence makes the sender resend; each resend is logged again.
        if (number == script.neverAnswer)
            continue;
        if (number == script.cancelAt) {
            line.write({ kCan, kCan });
            log.afterCancel = line.take(1, kWaitMs);
            return;
        }
        if (number == script.nakFirstArrivalOf && !naked) {
            naked = true;
            line.writeByte(kNak);
            continue;
        }
        // A repeated packet (number below expected) is acknowledged but not stored. For example,
        // block 2 resent after its ACK finds expected at 3.
        if (number == expected) {
            log.data.insert(log.data.end(), p.begin() + 3, p.begin() + 131);
            ++expected;
        }
        line.writeByte(kAck);
    }
}

void runSender(FdReader& line, const SenderScript& script, const Bytes& data, SenderLog& log)
{
    bool started = false;
    // Logs every byte before the start; with ignoreCrcRequest, "C" is skipped until a NAK arrives.
    // With neverStart the loop returns after three CAN bytes in a row.
    while (!started) {
        Bytes b = line.take(1, kWaitMs);
        if (b.empty())
            return;
        log.startBytes.push_back(b[0]);
        if (script.neverStart) {
            if (log.startBytes.size() >= 3 && log.startBytes[log.startBytes.size() - 3] == kCan
                && log.startBytes[log.startBytes.size() - 2] == kCan && b[0] == kCan)
                return;
            continue;
        }
        if (b[0] == kNak || (b[0] == kC && !script.ignoreCrcRequest)) {
            log.crc = b[0] == kC;
            started = true;
        }
    }
    // Writes a packet and logs the one-byte answer, with 0 standing for silence.
    auto answer = [&](const Bytes& bytes) {
        line.write(bytes);
        Bytes a = line.take(1, kWaitMs);
        log.answers.push_back(a.empty() ? 0 : a[0]);
        return a.empty() ? 0 : a[0];
    };
    // Ceiling division: 300 bytes in 128-byte blocks make 3 blocks.
    const size_t blocks = (data.size() + script.blockSize - 1) / script.blockSize;
    for (size_t i = 0; i < blocks; ++i) {
        const int number = static_cast<int>(i + 1);
        if (number == script.cancelAt) {
            answer({ kCan, kCan });
            return;
        }
        Bytes p = packet(static_cast<uint8_t>(number), data, i * script.blockSize, script.blockSize, log.crc);
        uint8_t a = 0;
        // Sends corruptCopies damaged copies before the good one, stopping early on CAN.
        if (number == script.corruptFirstOf) {
            Bytes bad = p;
            bad[3] ^= 0x5A; // a data byte: the check no longer fits
            for (int copy = 0; copy < script.corruptCopies && a != kCan; ++copy)
                a = answer(bad);
        }
        if (a != kCan)
            a = answer(p);
        // Resends an acknowledged block while ACKs keep coming, up to repeats times.
        for (int r = 0; number == script.repeatBlock && r < script.repeats && a == kAck; ++r)
            a = answer(p);
        if (a == kCan) {
            // Logs CAN only if two more bytes arrive within 500 ms.
            log.answers.push_back(line.take(2, 500).size() == 2 ? kCan : 0);
            return;
        }
        // Any other answer, NAK or silence, ends the sender without a retry.
        if (a != kAck)
            return;
    }
    answer({ kEot });
}

std::mutex ProgressLog::s_mutex;
std::vector<float> ProgressLog::s_values;

// The callback carries a float's bits in a uint32_t; bit_cast restores the value.
void ProgressLog::record(uint32_t bits)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_values.push_back(std::bit_cast<float>(bits));
}

size_t ProgressLog::count()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_values.size();
}

// Swapping hands over every value and leaves the log empty for the next transfer.
std::vector<float> ProgressLog::take()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    std::vector<float> out;
    out.swap(s_values);
    return out;
}

} // namespace xmodemtest
