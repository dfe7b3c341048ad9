/*
 * Sends and reads common-protocol frames for one device. The command table decides which codes
 * exist, and when no payload is given the image supplies a parameter's bytes. send builds through
 * build and writes with Exchange. receive parses the first frame of one read and passes its
 * payload to the command's handler. receiveAll walks frames that sit back to back in one read.
 */
#include "protocol/CommonExchange.h"

#include "api/LastError.h"
#include "protocol/Exchange.h"
#include "transport/ICommunicate.h"

#include <algorithm>

namespace radiocore {

const DEV_CMD_INFO* CommonExchange::find(uint8_t code) const
{
    // Linear search; when a code appears twice, the first entry wins.
    auto it = std::find_if(m_table.begin(), m_table.end(), [&](const DEV_CMD_INFO& e) { return e.code == code; });
    return it == m_table.end() ? nullptr : &*it;
}

Bytes CommonExchange::build(uint8_t code, const CommonAddress* address, CommonFlags flags,
    std::optional<std::span<const uint8_t>> payload, uint8_t sequence) const
{
    const DEV_CMD_INFO* entry = find(code);
    if (!entry)
        return {};
    CommonFrame frame;
    // Only the low three bits of sequence are kept, in bits 3 to 5; for example, sequence 9
    // becomes 1, giving control 0x08.
    frame.control = static_cast<uint8_t>((sequence & 7) << 3);
    if (address) {
        frame.addressInfo = address->info;
        frame.address = address->bytes;
    }
    frame.flags = static_cast<uint8_t>(flags);
    frame.code = code;
    // A given payload overrides the image, even when it is empty.
    if (payload) {
        frame.payload.assign(payload->begin(), payload->end());
    } else if (entry->length > 0 && entry->offset >= 0) {
        // Commands without a place in the image (offset -1) go out empty.
        size_t offset = static_cast<size_t>(entry->offset);
        size_t length = static_cast<size_t>(entry->length);
        // For example, offset 10 with length 4 against a 12-byte image yields no frame, which send
        // reports as error 1.
        if (offset + length > m_image.size())
            return {};
        frame.payload.assign(
            m_image.begin() + static_cast<long>(offset), m_image.begin() + static_cast<long>(offset + length));
    }
    return buildCommonFrame(frame);
}

bool CommonExchange::send(uint8_t code, const CommonAddress* address, CommonFlags flags,
    std::optional<std::span<const uint8_t>> payload, uint8_t sequence)
{
    Bytes frame = build(code, address, flags, payload, sequence);
    // An empty frame covers an unknown code, an image range out of bounds, or a frame that
    // buildCommonFrame refuses.
    if (frame.empty()) {
        setLastError(QVWL_ERR_NO_COMMAND);
        return false;
    }
    return Exchange(m_link).send(frame);
}

bool CommonExchange::receive(uint8_t code, CommonFrame* reply, uint32_t timeoutMs)
{
    Exchange x(m_link);
    Bytes bytes = x.read(kCommonReplyCapacity, timeoutMs ? timeoutMs : x.defaultTimeoutMs());
    CommonFrameParse parsed = parseCommonFrame(bytes);
    // Only the first frame of the read is parsed; any bytes after it are ignored.
    if (bytes.empty() || !parsed.ok() || parsed.frame.code != code) {
        diagnostic("common reply to 0x%02X refused: %s\n", code,
            bytes.empty()     ? "no reply"
                : parsed.ok() ? "another command"
                              : describe(parsed.error));
        setLastError(QVWL_ERR_COMMUNICATION);
        return false;
    }
    if (!parsed.frame.succeeded()) {
        setLastError(QVWL_ERR_RESPONSE_FAILED);
        return false;
    }
    const DEV_CMD_INFO* entry = find(code);
    // The reply is copied before the handler runs, so the caller gets it even when the handler
    // rejects it.
    if (reply)
        *reply = parsed.frame;
    if (entry && entry->handler && !parsed.frame.payload.empty() && !entry->handler(*entry, parsed.frame.payload)) {
        setLastError(QVWL_ERR_COMMUNICATION);
        return false;
    }
    return true;
}

std::vector<CommonFrame> CommonExchange::receiveAll(uint8_t code, uint32_t timeoutMs)
{
    Exchange x(m_link);
    Bytes bytes = x.read(kCommonReplyCapacity, timeoutMs ? timeoutMs : x.defaultTimeoutMs());
    std::vector<CommonFrame> frames;
    std::span<const uint8_t> rest(bytes);
    // Stops at the first bytes that do not parse, dropping the rest. Frames for other codes or
    // with failed results are stepped over by their length.
    while (!rest.empty()) {
        CommonFrameParse parsed = parseCommonFrame(rest);
        if (!parsed.ok())
            break;
        if (parsed.frame.code == code && parsed.frame.succeeded())
            frames.push_back(std::move(parsed.frame));
        rest = rest.subspan(parsed.length);
    }
    return frames;
}

} // namespace radiocore
