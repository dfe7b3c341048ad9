#pragma once

#include "config_fields.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace radiosim {

enum class WorkType { QorMesh, SwiftBee, DozeBee, Qornet };

// Bits of work types in command tables (the same bits as the reply recognition).
constexpr uint8_t kMaskQorMesh = 0x01;
constexpr uint8_t kMaskSwiftBee = 0x02;
constexpr uint8_t kMaskDozeBee = 0x04;
constexpr uint8_t kMaskQornet = 0x08;
constexpr uint8_t kMaskAll = 0x0F;

struct WorkTypeInfo {
    WorkType type;
    const char* name;
    uint8_t mask;
    uint16_t typeCode; // on the wire; the SwiftBee variant sends 3
    size_t replyLength; // of the configuration reply (D1 / D5)
};

const WorkTypeInfo& workTypeInfo(WorkType type);
std::optional<WorkType> workTypeFromName(std::string_view name);

// The configuration body: reply bytes from 4 up to the marker. The write
// command D6 carries the same bytes from its byte 6 on.
constexpr size_t kBodyStart = 4;
constexpr size_t kTrailerLength = 5; // marker, type code (2), firmware version (2)
inline size_t bodyLength(WorkType type)
{
    return workTypeInfo(type).replyLength - kBodyStart - kTrailerLength;
}

// The configuration fields of a work type, at their offsets in the body.
std::span<const FieldDef> configFields(WorkType type);
const FieldDef* findConfigField(WorkType type, std::string_view name);

// Field names the network logic relies on (present in every work type).
namespace field {
constexpr const char* kName = "name";
constexpr const char* kPassword = "password";
constexpr const char* kChannel = "channel";
constexpr const char* kPanId = "panId";
constexpr const char* kAddress = "address";
constexpr const char* kMac = "mac";
constexpr const char* kWorkSetting = "workSetting";
} // namespace field

// ZigBee channels 11 to 26; nearby-network masks count bit 0 as channel 11.
constexpr int kFirstChannel = 11;
constexpr int kLastChannel = 26;

} // namespace radiosim
