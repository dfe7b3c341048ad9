#pragma once

#include "bytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace radiosim {

struct Response;

// What a transfer may do with the line while it owns it.
class TransferIo {
public:
    virtual ~TransferIo() = default;
    // One write, `delayMs` after now (plus the module's latency).
    virtual void send(Bytes bytes, uint32_t delayMs) = 0;
    // A reply to the request that started the transfer (it passes the fault
    // plan like any reply); `note` is logged once its last write went out.
    virtual void reply(Response response, const std::string& note) = 0;
    // A line for the log at once.
    virtual void note(const std::string& line) = 0;
    // The link goes away for `downMs` (once the transfer's current step is done).
    virtual void hangup(uint32_t downMs) = 0;
};

// How long the link stays away when a transfer fault closes it.
constexpr uint32_t kTransferHangupMs = 1000;

// Faults a test can put into a module-side transfer (block numbers count from 1).
struct TransferFaults {
    uint32_t nakBlock = 0; // answer NAK to the first arrival of this block
    uint32_t dropBlock = 0; // receiving: leave the first arrival unanswered; sending: cut it short
    uint32_t cancelBlock = 0; // cancel (CAN CAN CAN) at this block
    uint32_t hangupBlock = 0; // the link goes away at this block
    uint32_t silenceBlock = 0; // the module says nothing more from this block on
    bool nakStart = false; // receiving: start with NAK (checksum) instead of "C"
};

// A file transfer that owns the line after the request that started it. The
// simulator hands it the bytes it claims and wakes it at its deadline; other
// bytes still reach the frame parser, so the module keeps answering commands.
class Transfer {
public:
    virtual ~Transfer() = default;
    virtual void setFaults(const TransferFaults& faults) = 0;
    virtual void start(uint64_t nowMs, TransferIo& io) = 0;
    // Whether this byte belongs to the transfer (asked only between frames).
    virtual bool claims(uint8_t byte) const = 0;
    virtual void feed(uint8_t byte, uint64_t nowMs, TransferIo& io) = 0;
    virtual void tick(uint64_t nowMs, TransferIo& io) = 0;
    virtual std::optional<uint64_t> deadline() const = 0;
    virtual bool done() const = 0;
};

} // namespace radiosim
