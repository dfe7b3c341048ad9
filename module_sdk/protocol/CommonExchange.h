#pragma once

#include "protocol/Frames.h"
#include "protocol/Trm57xCommands.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace radiocore {

class ICommunicate;

// The flags byte of a common request.
enum class CommonFlags : uint8_t {
    kQuery = 0x00,
    kSet = 0x01, // set or execute
    kWrite = 0x03, // parameter write
};

// Where a common frame goes: no address for the local module.
struct CommonAddress {
    uint8_t info = 0; // bits 0-4: address length
    Bytes bytes;
};

// Capacity of the one read that takes a common reply.
constexpr size_t kCommonReplyCapacity = 102400;

// Request and reply of the common frame protocol for one device: its command
// table says which codes exist and where a parameter's bytes lie in its image.
class CommonExchange {
public:
    CommonExchange(ICommunicate* link, const std::vector<DEV_CMD_INFO>& table, std::span<const uint8_t> image)
        : m_link(link)
        , m_table(table)
        , m_image(image)
    {
    }

    // Builds and writes a request. Without a payload, a parameter's bytes come
    // from the image. Error 1: unknown code or no frame; error 5: write failed.
    bool send(uint8_t code, const CommonAddress* address, CommonFlags flags,
        std::optional<std::span<const uint8_t>> payload = std::nullopt, uint8_t sequence = 0);
    // Takes one reply to `code` (timeout 0: the link's default). Error 5: no or
    // malformed reply, or one for another code; error 16: a failure result. When
    // the command has a handler and the payload is not empty, its result counts.
    bool receive(uint8_t code, CommonFrame* reply = nullptr, uint32_t timeoutMs = 0);

    // Takes one read and returns every successful reply to `code` among the
    // frames that follow one another in it (a read may carry several).
    std::vector<CommonFrame> receiveAll(uint8_t code, uint32_t timeoutMs);

    // Builds the request frame (empty when the code is unknown or the frame
    // cannot be built).
    Bytes build(uint8_t code, const CommonAddress* address, CommonFlags flags,
        std::optional<std::span<const uint8_t>> payload, uint8_t sequence) const;

private:
    const DEV_CMD_INFO* find(uint8_t code) const;

    ICommunicate* m_link;
    const std::vector<DEV_CMD_INFO>& m_table;
    std::span<const uint8_t> m_image;
};

} // namespace radiocore
