#pragma once

#include "frame.h"

#include <optional>

namespace radiosim {

// Cuts the received byte stream into request frames. Bytes may arrive in any
// pieces; a frame is handed out once it is complete. Bytes in front of a header
// come out as junk. When the line has gone quiet, whatever is left (a frame cut
// short, or a command of unknown length) is handed out as well.
class FrameParser {
public:
    explicit FrameParser(const FrameRules& rules)
        : m_rules(rules)
    {
    }

    void feed(std::span<const uint8_t> bytes) { m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end()); }

    // The next complete unit, or nothing when more bytes are needed. With
    // `lineQuiet`, pending bytes are handed out even if incomplete.
    std::optional<Frame> next(bool lineQuiet);

    bool pending() const { return !m_buffer.empty(); }
    // Takes everything not yet parsed (a transfer starts and takes the line).
    Bytes takeRest();

private:
    std::optional<FrameKind> headerAt(size_t at, bool* partial) const;
    size_t nextHeader(size_t from) const;
    Frame cut(FrameKind kind, size_t length, bool malformed);

    const FrameRules& m_rules;
    Bytes m_buffer;
};

// Checks the fixed parts of a complete frame (end bytes, common-frame sums).
bool frameShapeValid(FrameKind kind, std::span<const uint8_t> bytes);

} // namespace radiosim
