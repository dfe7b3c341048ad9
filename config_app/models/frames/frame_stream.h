#pragma once

#include "frame_matcher.h"

#include <cstdint>
#include <vector>

// Live decoding of one direction of traffic: chunks go in as they arrive, and
// recognised frames (or runs of unknown bytes) come out once they are decided.
// Bytes that may still be the start of a frame wait for the next chunk, for
// flush() (the caller's idle timer) or until more than maxPending bytes wait.
// Decoding only reads the traffic; it never changes it.

namespace frames {

struct StreamItem {
    uint64_t offset = 0; // position in the stream since the last reset
    std::vector<uint8_t> bytes; // the bytes the scan moved on by
    std::vector<FrameMatch> matches; // empty: unknown bytes
    bool unknown() const { return matches.empty(); }
};

class FrameStreamDecoder {
public:
    static constexpr size_t kDefaultMaxPending = 4096;

    // The catalogue must outlive the decoder (sharedFrameCatalog() does).
    explicit FrameStreamDecoder(
        const FrameCatalog& catalog, MatchFilter filter = {}, size_t maxPending = kDefaultMaxPending);

    // Adds received bytes; returns what is decided now.
    std::vector<StreamItem> feed(const uint8_t* data, size_t size);
    std::vector<StreamItem> feed(const std::vector<uint8_t>& bytes) { return feed(bytes.data(), bytes.size()); }
    // Decides every waiting byte, as if the traffic had ended.
    std::vector<StreamItem> flush();
    // Drops waiting bytes and starts counting offsets from 0.
    void reset();

    size_t pending() const { return m_buffer.size() - m_start; }

private:
    std::vector<StreamItem> decide(bool final);
    void emitUnknown(std::vector<StreamItem>& out, size_t from, size_t to);

    const FrameCatalog& m_catalog;
    MatchFilter m_filter;
    size_t m_maxPending;
    std::vector<uint8_t> m_buffer;
    size_t m_start = 0; // first undecided byte in m_buffer
    uint64_t m_offset = 0; // stream offset of m_buffer[m_start]
};

} // namespace frames
