#pragma once

#include "bytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace radiosim {

// What a transfer may do with the line while it owns it.
class TransferIo {
public:
    virtual ~TransferIo() = default;
    // One write, `delayMs` after now.
    virtual void send(Bytes bytes, uint32_t delayMs) = 0;
    // A line for the log (such as "firmware 1024 bytes").
    virtual void note(const std::string& line) = 0;
};

// Faults a test can put into a module-side transfer.
struct TransferFaults {
    uint32_t nakBlock = 0; // answer NAK to the first arrival of this block (0: none)
    uint32_t dropBlock = 0; // do not answer the first arrival of this block
    uint32_t cancelBlock = 0; // cancel (CAN CAN) at this block
    bool nakStart = false; // start with NAK (checksum) instead of "C"
};

// A file transfer that owns the line after the request that started it. The
// simulator hands it every received byte and wakes it at its deadline; when it
// is done, the line goes back to request frames.
class Transfer {
public:
    virtual ~Transfer() = default;
    virtual void start(uint64_t nowMs, TransferIo& io) = 0;
    virtual void feed(std::span<const uint8_t> bytes, uint64_t nowMs, TransferIo& io) = 0;
    virtual void tick(uint64_t nowMs, TransferIo& io) = 0;
    virtual std::optional<uint64_t> deadline() const = 0;
    virtual bool done() const = 0;
    virtual void setFaults(const TransferFaults& faults) = 0;
};

} // namespace radiosim
