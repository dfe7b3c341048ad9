/*
 * Describes the configuration layout of each ZigBee work type. A table of names, masks, type codes
 * and reply lengths is indexed by the WorkType enum. Each type's field list is built from a shared
 * head (reply bytes 4 to 59) plus a tail and, for DozeBee and QORNET, extra fields. configFields
 * builds the joined lists once, on its first call. The lookups return spans and pointers into
 * static storage, so callers may keep them.
 */
#include "zigbee_layout.h"

#include <vector>

namespace radiosim {

namespace {

// Indexed by the WorkType value, so entries must stay in the enum's order. The last number is the
// reply length: QorMesh's 77 gives a body of 77 - 4 - 5 = 68 bytes.
constexpr WorkTypeInfo kWorkTypes[] = {
    { WorkType::QorMesh, "QorMesh", kMaskQorMesh, 4, 77 },
    { WorkType::SwiftBee, "SwiftBee", kMaskSwiftBee, 1, 74 },
    { WorkType::DozeBee, "DozeBee", kMaskDozeBee, 1, 80 },
    { WorkType::Qornet, "QORNET", kMaskQornet, 2, 88 },
};

constexpr FieldKind N = FieldKind::Number;

// Fields are listed at their offsets in the reply, as the frame tables give them.
constexpr FieldDef at(const char* name, uint16_t replyOffset, uint8_t size, FieldKind kind = N)
{
    // Turns a reply offset into a body offset: "mac" at reply byte 42 lands at body offset 38. An
    // offset below kBodyStart would wrap around in the uint16_t cast.
    return { name, static_cast<uint16_t>(replyOffset - kBodyStart), size, kind };
}

// Bytes 4 to 59 are laid out alike in every work type.
constexpr FieldDef kHead[] = {
    at("name", 4, 16, FieldKind::Text),
    at("password", 20, 16, FieldKind::Text),
    at("workSetting", 36, 1),
    at("channel", 37, 1),
    at("panId", 38, 2),
    at("address", 40, 2),
    at("mac", 42, 8, FieldKind::Mac),
    at("destAddr", 50, 2),
    at("destMac", 52, 8, FieldKind::Mac),
};

constexpr FieldDef kQorMeshTail[] = {
    at("recvDataFormat", 60, 1),
    at("power", 61, 1),
    at("destGroup", 62, 2),
    at("baudRate", 64, 1),
    at("dataBits", 65, 1),
    at("stopBits", 66, 1),
    at("parity", 67, 1),
    at("sendMode", 68, 1),
    at("serialInterval", 69, 1),
};

// SwiftBee's tail starts at reply byte 61, so body byte 56 (reply byte 60) belongs to no SwiftBee
// field.
constexpr FieldDef kSwiftBeeTail[] = {
    at("power", 61, 1),
    at("sendRetryNum", 62, 1),
    at("sendRetrySpace", 63, 1),
    at("baudRate", 64, 1),
    at("dataBits", 65, 1),
    at("stopBits", 66, 1),
    at("parity", 67, 1),
    at("sendMode", 68, 1),
};

constexpr FieldDef kDozeBeeExtra[] = {
    at("sleepTime", 69, 2),
    at("recDelayTime", 71, 2),
    at("transmitDelayTime", 73, 2),
};

constexpr FieldDef kQornetExtra[] = {
    at("router_max_ttl", 69, 1),
    at("temp_router_max_ttl", 70, 2),
    at("dev_find_router_timeout", 72, 2),
    at("router_forward_timeout", 74, 2),
    at("router_forward_retry_num", 76, 1),
    at("message_timeout", 77, 2),
    at("short_tran_timeout", 79, 1),
    at("short_tran_retry_num", 80, 1),
    at("temp_minrssi", 81, 1),
    at("temp_optrssi", 82, 1),
};

// Concatenates the parts in the order given, so the field lists keep ascending offsets when their
// parts do.
std::vector<FieldDef> join(std::initializer_list<std::span<const FieldDef>> parts)
{
    std::vector<FieldDef> all;
    for (auto part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

const WorkTypeInfo& workTypeInfo(WorkType type)
{
    return kWorkTypes[static_cast<size_t>(type)];
}

std::optional<WorkType> workTypeFromName(std::string_view name)
{
    // The comparison is exact and case-sensitive, so "QORNET" matches but "Qornet" yields nullopt.
    for (const auto& info : kWorkTypes) {
        if (name == info.name)
            return info.type;
    }
    return std::nullopt;
}

std::span<const FieldDef> configFields(WorkType type)
{
    // Built once on first use and kept for the program's lifetime. The rows follow the WorkType
    // order, like kWorkTypes.
    static const std::vector<FieldDef> kTables[] = {
        join({ kHead, kQorMeshTail }),
        join({ kHead, kSwiftBeeTail }),
        join({ kHead, kSwiftBeeTail, kDozeBeeExtra }),
        join({ kHead, kSwiftBeeTail, kQornetExtra }),
    };
    return kTables[static_cast<size_t>(type)];
}

const FieldDef* findConfigField(WorkType type, std::string_view name)
{
    return findField(configFields(type), name);
}

} // namespace radiosim
