#pragma once

#include "RadioCore.h"
#include "protocol/Frames.h"
#include "protocol/Trm57xCommands.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace radiocore {

// Work-type bits of reply recognition and frame catalogues.
enum WorkTypeMask : uint32_t {
    kMaskQorMesh = 0x01,
    kMaskSwiftBee = 0x02,
    kMaskDozeBee = 0x04,
    kMaskQORNET = 0x08,
    kMaskLoRa = 0x10,
};

// One known ZigBee configuration reply.
struct ZigbeeReplyDescriptor {
    const char* name;
    uint32_t workTypeMask;
    int headerKind; // 1: AB BC CD
    uint8_t command;
    size_t length;
};

const std::array<ZigbeeReplyDescriptor, 9>& zigbeeReplyDescriptors();

// The work types a module type code stands for (0 for unknown codes).
uint32_t typeCodeMask(uint16_t typeCode);

struct ZigbeeReplyMatch {
    size_t offset; // where the reply starts in the chunk
    size_t length; // its length by the matching descriptor
};

// Looks through one chunk for a reply to `command` (garbage before it is
// skipped; a reply cut short by the chunk's end is not recognised).
std::optional<ZigbeeReplyMatch> findZigbeeReply(std::span<const uint8_t> chunk, uint8_t command);

// Node reports of a topology stream (DE DF EF F5 ...), parsed from the start of a
// chunk while whole reports follow one another. At most 100 neighbours are kept
// per node and neighbourCount says how many were kept.
std::vector<TopologyNode> parseTopologyReports(std::span<const uint8_t> chunk);

// Copies the items of a read-all reply payload (code, 16-bit little-endian
// length, value) into the parameter image at their table offsets. Returns the
// codes the table does not know. Never reads past the payload or writes past
// the image.
std::vector<uint8_t> applyReadAllItems(
    std::span<const uint8_t> payload, const std::vector<DEV_CMD_INFO>& table, std::span<uint8_t> image);

} // namespace radiocore
