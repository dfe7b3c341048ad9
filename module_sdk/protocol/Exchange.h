#pragma once

#include "api/StopSignal.h"
#include "protocol/Frames.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace radiocore {

class ICommunicate;

// Request/reply helpers over the current link, shared by the device families.
// A failed write sets error 5; reads never set an error (callers decide).
class Exchange {
public:
    explicit Exchange(ICommunicate* link)
        : m_link(link)
    {
    }

    bool send(const Bytes& frame);
    // One read of at most `capacity` bytes; empty when nothing came in time.
    Bytes read(size_t capacity, uint32_t timeoutMs);
    // Reads again and again until `accept` takes a reply; stops at the first read
    // that brings nothing, and after three time-outs in all even while other
    // data keeps coming. Returns the accepted reply, or nothing.
    std::optional<Bytes> readUntil(
        size_t capacity, uint32_t timeoutMs, const std::function<bool(const Bytes&)>& accept);

    // ZigBee configuration reply to `command`, looked for in every chunk that
    // comes within two seconds.
    std::optional<Bytes> zigbeeRecvConfig(uint8_t command);
    // One read, accepted only when it starts AB BC CD and the command.
    std::optional<Bytes> loraRecv(uint8_t command, size_t capacity, uint32_t timeoutMs);

    uint32_t defaultTimeoutMs() const;
    static void pause(uint32_t ms);
    // Pauses in short slices; false as soon as a stop is asked for.
    static bool pauseUnlessStopped(uint32_t ms, const StopSignal& stop);

private:
    ICommunicate* m_link;
};

// Big-endian helpers for frame payloads.
inline void putU16(Bytes& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
}

inline uint16_t getU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

} // namespace radiocore
