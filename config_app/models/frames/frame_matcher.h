#pragma once

#include "frame_builder.h"
#include "frame_catalog.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Matching one frame definition against received bytes: fixed items compared
// byte for byte, length fields giving the length of the item they refer to,
// repeat counts taking their groups' bytes. Checksums, options and ranges are
// not verified. Lengths are computed in 64 bits; a length beyond the bytes
// present never matches.

namespace frames {

enum class MatchState {
    Match,
    NoMatch,
    NeedMore, // everything present fits; more bytes could complete the frame
};

// The state and, on a match, the bytes taken.
MatchState probeFrame(const FrameDef& def, const uint8_t* data, size_t size, size_t* consumed = nullptr);

// A frame recognised in received bytes.
struct FrameMatch {
    int frameIndex = -1;
    size_t consumed = 0;
    // The frame's items holding the received bytes; a repeat-count item holds its
    // group's bytes (repeatData) and, as children, its repetitions.
    std::vector<FieldNode> fields;
};

// The match of one definition; false when it does not match (or would expand
// past the limits).
bool matchFrame(const FrameDef& def, const uint8_t* data, size_t size, FrameMatch& out);

// Which frames live decoding considers.
struct MatchFilter {
    enum Direction { Any, Commands, Responses };
    Direction direction = Any;
    uint32_t protocols = 0; // 0: any; otherwise a frame needs a common bit
    bool accepts(const FrameDef& frame) const;
};

// Every definition that matches at the start of the bytes, in catalogue order.
// `needMore` tells whether some other definition could still match with more bytes.
std::vector<FrameMatch> matchAt(const FrameCatalog& catalog, const uint8_t* data, size_t size,
    const MatchFilter& filter = {}, bool* needMore = nullptr);

} // namespace frames
