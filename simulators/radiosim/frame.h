#pragma once

#include "bytes.h"

#include <cstdint>
#include <optional>

namespace radiosim {

// The four request families a module understands, and bytes that belong to none.
enum class FrameKind {
    Config, // AB BC CD, command, payload, AA
    Extension, // DE DF EF, command, payload
    NetData, // A5, length, command, payload, 5A
    Common, // 7E ... 17 with two 8-bit sums
    Junk, // bytes before a header, or a frame cut short
};

struct Frame {
    FrameKind kind = FrameKind::Junk;
    Bytes bytes;
    // Set when the frame's shape is wrong (bad end byte or sum, cut short); a
    // module ignores such frames.
    bool malformed = false;

    // The command byte (common frames: the command code), if the frame has one.
    std::optional<uint8_t> command() const;
};

// How long the request starting at a header is: known, not decidable yet,
// unknown (a command this module does not know), or invalid (the header byte
// was a stray byte: what follows cannot be a request).
struct LengthAnswer {
    enum class State { Known, NeedMore, Unknown, Invalid } state;
    size_t length = 0;

    static LengthAnswer known(size_t length) { return { State::Known, length }; }
    static LengthAnswer needMore() { return { State::NeedMore, 0 }; }
    static LengthAnswer unknown() { return { State::Unknown, 0 }; }
    static LengthAnswer invalid() { return { State::Invalid, 0 }; }
};

// What a module family accepts; the parser asks it where requests end.
class FrameRules {
public:
    virtual ~FrameRules() = default;
    virtual bool accepts(FrameKind kind) const = 0;
    // `bytes` starts with the header and holds at least the command byte.
    virtual LengthAnswer requestLength(FrameKind kind, std::span<const uint8_t> bytes) const = 0;
};

} // namespace radiosim
