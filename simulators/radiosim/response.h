#pragma once

#include "bytes.h"
#include "transfer.h"

#include <memory>
#include <optional>
#include <vector>

namespace radiosim {

// Status bytes of replies.
constexpr uint8_t kStatusOk = 0x00;
constexpr uint8_t kStatusFail = 0x01;

// One write to the link. A reply is one write, so the peer's reader sees it as
// one chunk; a stream of reports is several writes with pauses between them.
struct ReplyWrite {
    Bytes bytes;
    uint32_t gapMs = 0; // pause before this write
    std::optional<size_t> statusAt; // the status byte a failure fault changes
    bool commonFrame = false; // failure goes into the common frame's result kind

    static ReplyWrite after(uint32_t gapMs, Bytes bytes = {})
    {
        ReplyWrite write;
        write.gapMs = gapMs;
        write.bytes = std::move(bytes);
        return write;
    }
};

// Everything a module does in answer to one request.
struct Response {
    std::vector<ReplyWrite> writes;
    // Set when the request starts a file transfer: it takes the line after the writes.
    std::unique_ptr<Transfer> transfer;
    // Set by a fault: the link goes away for this long instead of the answer.
    std::optional<uint32_t> hangupMs;

    static Response none() { return {}; }
    static Response reply(Bytes bytes, std::optional<size_t> statusAt = std::nullopt)
    {
        Response response;
        response.writes.push_back({ std::move(bytes), 0, statusAt, false });
        return response;
    }
};

} // namespace radiosim
