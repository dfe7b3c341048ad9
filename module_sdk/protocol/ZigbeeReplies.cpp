/*
 * Recognises ZigBee configuration replies and decodes two other kinds of received data.
 * findZigbeeReply slides over a chunk. At each offset that starts with the config header and the
 * wanted command, it tries the descriptors in table order, checking length, command byte and,
 * except for command 0xD6, a marker byte and a type code whose work-type mask must overlap the
 * descriptor's. parseTopologyReports walks back-to-back node reports, and applyReadAllItems copies
 * code-length-value items into a parameter image through the command table.
 */
#include "protocol/ZigbeeReplies.h"

#include <algorithm>
#include <cstring>

namespace radiocore {

const std::array<ZigbeeReplyDescriptor, 9>& zigbeeReplyDescriptors()
{
    // findZigbeeReply returns the first entry that fits, so entries of the same command with
    // different lengths are tried in the listed order.
    static const std::array<ZigbeeReplyDescriptor, 9> table = { {
        { "QorMesh获取本地配置应答", kMaskQorMesh, 1, 0xD1, 77 },
        { "SwiftBee获取本地配置应答", kMaskSwiftBee, 1, 0xD1, 74 },
        { "DozeBee获取本地配置应答", kMaskDozeBee, 1, 0xD1, 80 },
        { "QORNET获取本地配置应答", kMaskQORNET, 1, 0xD1, 88 },
        { "QorMesh获取远程配置应答", kMaskQorMesh, 1, 0xD5, 77 },
        { "SwiftBee获取远程配置应答", kMaskSwiftBee, 1, 0xD5, 74 },
        { "DozeBee获取远程配置应答", kMaskDozeBee, 1, 0xD5, 80 },
        { "QORNET获取远程配置应答", kMaskQORNET, 1, 0xD5, 88 },
        { "修改配置应答", kMaskQorMesh | kMaskSwiftBee | kMaskDozeBee | kMaskQORNET, 1, 0xD6, 7 },
    } };
    return table;
}

uint32_t typeCodeMask(uint16_t typeCode)
{
    switch (typeCode) {
    // Code 1 covers two work types, so a reply carrying it can satisfy both the SwiftBee and the
    // DozeBee descriptors.
    case 1: return kMaskSwiftBee | kMaskDozeBee;
    case 2: return kMaskQORNET;
    case 3: return kMaskSwiftBee;
    case 4: return kMaskQorMesh;
    default: return 0;
    }
}

namespace {

bool matches(const ZigbeeReplyDescriptor& d, std::span<const uint8_t> reply)
{
    // The size check runs first, so reply[3] and the trailer bytes below are in range, as every
    // table length is at least 7.
    if (reply.size() < d.length || reply[3] != d.command)
        return false;
    if (d.command == 0xD6)
        return true;
    // The trailer sits at a fixed distance from the descriptor's end: for length 77 the marker is
    // byte 72 and the big-endian type code is bytes 73 and 74.
    size_t l = d.length;
    uint8_t marker = reply[l - 5];
    if (marker != 0x55 && marker != 0xAA && marker != 0xF1)
        return false;
    uint16_t typeCode = static_cast<uint16_t>(reply[l - 4] << 8 | reply[l - 3]);
    return (typeCodeMask(typeCode) & d.workTypeMask) != 0;
}

} // namespace

std::optional<ZigbeeReplyMatch> findZigbeeReply(std::span<const uint8_t> chunk, uint8_t command)
{
    for (size_t i = 0; i + 4 <= chunk.size(); ++i) {
        std::span<const uint8_t> rest = chunk.subspan(i);
        if (!startsWith(rest, kConfigHeader, command))
            continue;
        for (const auto& d : zigbeeReplyDescriptors())
            if (matches(d, rest))
                return ZigbeeReplyMatch { i, d.length };
    }
    return std::nullopt;
}

std::vector<TopologyNode> parseTopologyReports(std::span<const uint8_t> chunk)
{
    static const uint8_t kMarker[4] = { 0xDE, 0xDF, 0xEF, 0xF5 };
    std::vector<TopologyNode> nodes;
    size_t pos = 0;
    // A report is 10 header bytes plus 3 per neighbour, with byte 9 giving the count; with 2
    // neighbours it takes 16 bytes and the next must start right after.
    while (chunk.size() - pos > 9 && std::memcmp(&chunk[pos], kMarker, 4) == 0) {
        std::span<const uint8_t> r = chunk.subspan(pos);
        size_t n = r[9];
        size_t length = 10 + 3 * n;
        if (r.size() < length)
            break; // a report cut short is not taken
        TopologyNode node {};
        node.address = static_cast<uint16_t>(r[4] << 8 | r[5]);
        node.nodeInfo = r[6];
        // Neighbours beyond the array's size are not stored, but pos still advances by the full
        // report length.
        size_t kept = std::min<size_t>(n, std::size(node.neighbours));
        for (size_t k = 0; k < kept; ++k) {
            const uint8_t* e = &r[10 + 3 * k];
            node.neighbours[k].address = static_cast<uint16_t>(e[0] << 8 | e[1]);
            node.neighbours[k].lqi = e[2];
        }
        node.neighbourCount = static_cast<uint32_t>(kept);
        nodes.push_back(node);
        pos += length;
    }
    return nodes;
}

std::vector<uint8_t> applyReadAllItems(
    std::span<const uint8_t> payload, const std::vector<DEV_CMD_INFO>& table, std::span<uint8_t> image)
{
    std::vector<uint8_t> unknown;
    size_t pos = 0;
    while (payload.size() >= pos + 4) {
        uint8_t code = payload[pos];
        // Example: bytes 05 10 00 give code 5 and length 16; available clips that to what the
        // payload still holds.
        size_t length = static_cast<size_t>(payload[pos + 1]) | static_cast<size_t>(payload[pos + 2]) << 8;
        size_t available = std::min(length, payload.size() - pos - 3);
        auto entry = std::find_if(table.begin(), table.end(), [&](const DEV_CMD_INFO& e) { return e.code == code; });
        if (entry == table.end()) {
            unknown.push_back(code);
        } else if (entry->offset >= 0 && entry->length > 0 && static_cast<size_t>(entry->offset) < image.size()) {
            size_t offset = static_cast<size_t>(entry->offset);
            // The copy is bounded by the table length, the bytes present and the room left in the
            // image; items with a negative offset or zero length are skipped over without copying.
            size_t n = std::min({ static_cast<size_t>(entry->length), available, image.size() - offset });
            std::memcpy(&image[offset], &payload[pos + 3], n);
        }
        pos += length + 3;
    }
    return unknown;
}

} // namespace radiocore
