#pragma once

#include "RadioCore.h"

#include <cstdint>
#include <memory>

namespace radiocore {

// A link to the local module. Module commands write a frame and then take the
// received chunks from the link's queue; protocol code never sees which kind of
// link carries the bytes.
class ICommunicate {
public:
    virtual ~ICommunicate() = default;

    // Opens the link described by the record (closing it first if open).
    virtual int Open(const ConnectParam* params) = 0;
    virtual int Close() = 0;
    virtual int IsOpen() = 0;
    // Writes the bytes, reports them to the callback and empties the receive
    // queue. The time-out argument is not used: each link has its own limits.
    virtual int Write(const uint8_t* data, uint32_t length, uint32_t* written, uint32_t timeoutMs) = 0;
    // Takes at most one queued chunk, waiting up to timeoutMs for one to arrive.
    virtual int Read(uint8_t* buffer, uint32_t capacity, uint32_t* received, uint32_t timeoutMs) = 0;
    virtual int SetCallback(RWCallback callback) = 0;

    // Reply time-out of module commands, from the record given to Open.
    virtual uint32_t DefaultTimeoutMs() const = 0;
};

// A new, unopened link of the given kind (1 serial, 2 UDP, 3 TCP), or null.
std::unique_ptr<ICommunicate> createTransport(int type);

// Writes a diagnostic line when RADIOCORE_DEBUG is set in the environment.
void diagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace radiocore
