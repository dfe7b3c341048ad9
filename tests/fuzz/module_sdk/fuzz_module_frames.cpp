// Feeds arbitrary bytes to every parser of module replies.
#include "protocol/Frames.h"
#include "protocol/Trm57xCommands.h"
#include "protocol/ZigbeeReplies.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace radiocore;
    // Built once for the whole run.
    static const std::vector<DEV_CMD_INFO> table = trm57xCommandTable();
    std::span<const uint8_t> bytes(data, size);

    CommonFrameParse frame = parseCommonFrame(bytes);
    // A parsed frame may never claim more bytes than the input holds.
    if (frame.ok() && frame.length > size)
        __builtin_trap();
    for (uint8_t command : { 0xD1, 0xD5, 0xD6 }) {
        auto match = findZigbeeReply(bytes, command);
        if (match && match->offset + match->length > size)
            __builtin_trap();
    }
    for (const TopologyNode& node : parseTopologyReports(bytes))
        if (node.neighbourCount > 100)
            __builtin_trap();
    // Sized for the full item image that the read-all reply is applied to.
    uint8_t image[kTrm57xImageSize];
    applyReadAllItems(bytes, table, image);
    return 0;
}
