/*
 * Request/reply plumbing over an ICommunicate link: writes that must complete in full, single
 * reads trimmed to what arrived, and read loops whose total time is measured on the protocol
 * clock. Pauses also use that clock, so an installed virtual clock shortens the waits, while each
 * link read still waits up to the timeout it is handed.
 */
#include "protocol/Exchange.h"

#include "api/LastError.h"
#include "protocol/Clock.h"
#include "protocol/ZigbeeReplies.h"
#include "transport/ICommunicate.h"

#include <algorithm>

namespace radiocore {

namespace {
constexpr size_t kConfigChunk = 1024;
constexpr uint32_t kConfigWaitMs = 2000;
// How many reply time-outs an exchange that re-reads may last in all.
constexpr uint64_t kRereadTimeouts = 3;
} // namespace

bool Exchange::send(const Bytes& frame)
{
    uint32_t written = 0;
    // A partial write, an empty frame or a missing link all fail with error 5.
    if (!m_link || frame.empty() || !m_link->Write(frame.data(), static_cast<uint32_t>(frame.size()), &written, 0)
        || written != frame.size()) {
        setLastError(QVWL_ERR_COMMUNICATION);
        return false;
    }
    return true;
}

Bytes Exchange::read(size_t capacity, uint32_t timeoutMs)
{
    Bytes buffer(capacity);
    uint32_t received = 0;
    // A failed read returns empty, the same as a read that brought nothing.
    if (!m_link || !m_link->Read(buffer.data(), static_cast<uint32_t>(capacity), &received, timeoutMs))
        return {};
    buffer.resize(received);
    return buffer;
}

std::optional<Bytes> Exchange::readUntil(
    size_t capacity, uint32_t timeoutMs, const std::function<bool(const Bytes&)>& accept)
{
    // A module that keeps sending other data would keep the reads going for
    // ever: the whole exchange ends after a few reply time-outs.
    const uint64_t window = static_cast<uint64_t>(timeoutMs) * kRereadTimeouts;
    const uint64_t start = protocolClock().nowMs();
    for (;;) {
        uint64_t elapsed = protocolClock().nowMs() - start;
        if (elapsed >= window)
            return std::nullopt;
        // Each read waits at most for what is left of the window; with 1200 ms elapsed of 1500, it
        // waits 300 ms.
        Bytes reply = read(capacity, static_cast<uint32_t>(std::min<uint64_t>(timeoutMs, window - elapsed)));
        if (reply.empty())
            return std::nullopt;
        if (accept(reply))
            return reply;
    }
}

std::optional<Bytes> Exchange::zigbeeRecvConfig(uint8_t command)
{
    uint64_t start = protocolClock().nowMs();
    for (;;) {
        uint64_t elapsed = protocolClock().nowMs() - start;
        if (elapsed >= kConfigWaitMs)
            return std::nullopt;
        // Unlike readUntil, an empty chunk does not end the loop; only the two-second limit does.
        Bytes chunk = read(kConfigChunk, static_cast<uint32_t>(kConfigWaitMs - elapsed));
        if (auto match = findZigbeeReply(chunk, command)) {
            // Only the matched slice is returned; the bytes around it are dropped.
            auto begin = chunk.begin() + static_cast<long>(match->offset);
            return Bytes(begin, begin + static_cast<long>(match->length));
        }
    }
}

std::optional<Bytes> Exchange::loraRecv(uint8_t command, size_t capacity, uint32_t timeoutMs)
{
    Bytes reply = read(capacity, timeoutMs);
    // Fewer than four bytes cannot hold the three header bytes and the command byte.
    if (reply.size() < 4) {
        diagnostic("RecvCommand recv len < 4 ! \r\n");
        return std::nullopt;
    }
    if (!startsWith(reply, kConfigHeader)) {
        diagnostic("RecvCommand header error! \r\n");
        return std::nullopt;
    }
    if (reply[3] != command) {
        diagnostic("RecvCommand cmd code error! \r\n");
        return std::nullopt;
    }
    return reply;
}

uint32_t Exchange::defaultTimeoutMs() const
{
    // Falls back to 2000 ms when there is no link.
    return m_link ? m_link->DefaultTimeoutMs() : 2000;
}

void Exchange::pause(uint32_t ms)
{
    protocolClock().sleepMs(ms);
}

bool Exchange::pauseUnlessStopped(uint32_t ms, const StopSignal& stop)
{
    // Sleeping in 10 ms slices bounds how long a stop request goes unseen; 25 ms runs as 10, 10
    // and 5.
    constexpr uint64_t kSliceMs = 10;
    const uint64_t end = protocolClock().nowMs() + ms;
    for (uint64_t now = protocolClock().nowMs(); now < end; now = protocolClock().nowMs()) {
        if (stop.requested())
            return false;
        protocolClock().sleepMs(static_cast<uint32_t>(std::min(end - now, kSliceMs)));
    }
    // Checks again after the last slice, so a stop that arrives during it is still reported.
    return !stop.requested();
}

} // namespace radiocore
