#include "zigbee_layout.h"

#include <vector>

namespace radiosim {

namespace {

constexpr WorkTypeInfo kWorkTypes[] = {
    { WorkType::QorMesh, "QorMesh", kMaskQorMesh, 4, 77 },
    { WorkType::SwiftBee, "SwiftBee", kMaskSwiftBee, 1, 74 },
    { WorkType::DozeBee, "DozeBee", kMaskDozeBee, 1, 80 },
    { WorkType::Qornet, "QORNET", kMaskQornet, 2, 88 },
};

constexpr FieldKind N = FieldKind::Number;

// Bytes 4 to 59 are laid out alike in every work type.
constexpr ConfigField kHead[] = {
    { "name", 4, 16, FieldKind::Text },
    { "password", 20, 16, FieldKind::Text },
    { "workSetting", 36, 1, N },
    { "channel", 37, 1, N },
    { "panId", 38, 2, N },
    { "address", 40, 2, N },
    { "mac", 42, 8, FieldKind::Mac },
    { "destAddr", 50, 2, N },
    { "destMac", 52, 8, FieldKind::Mac },
};

constexpr ConfigField kQorMeshTail[] = {
    { "recvDataFormat", 60, 1, N },
    { "power", 61, 1, N },
    { "destGroup", 62, 2, N },
    { "baudRate", 64, 1, N },
    { "dataBits", 65, 1, N },
    { "stopBits", 66, 1, N },
    { "parity", 67, 1, N },
    { "sendMode", 68, 1, N },
    { "serialInterval", 69, 1, N },
};

constexpr ConfigField kSwiftBeeTail[] = {
    { "power", 61, 1, N },
    { "sendRetryNum", 62, 1, N },
    { "sendRetrySpace", 63, 1, N },
    { "baudRate", 64, 1, N },
    { "dataBits", 65, 1, N },
    { "stopBits", 66, 1, N },
    { "parity", 67, 1, N },
    { "sendMode", 68, 1, N },
};

constexpr ConfigField kDozeBeeExtra[] = {
    { "sleepTime", 69, 2, N },
    { "recDelayTime", 71, 2, N },
    { "transmitDelayTime", 73, 2, N },
};

constexpr ConfigField kQornetExtra[] = {
    { "router_max_ttl", 69, 1, N },
    { "temp_router_max_ttl", 70, 2, N },
    { "dev_find_router_timeout", 72, 2, N },
    { "router_forward_timeout", 74, 2, N },
    { "router_forward_retry_num", 76, 1, N },
    { "message_timeout", 77, 2, N },
    { "short_tran_timeout", 79, 1, N },
    { "short_tran_retry_num", 80, 1, N },
    { "temp_minrssi", 81, 1, N },
    { "temp_optrssi", 82, 1, N },
};

std::vector<ConfigField> join(std::initializer_list<std::span<const ConfigField>> parts)
{
    std::vector<ConfigField> all;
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
    for (const auto& info : kWorkTypes) {
        if (name == info.name)
            return info.type;
    }
    return std::nullopt;
}

std::span<const ConfigField> configFields(WorkType type)
{
    static const std::vector<ConfigField> kTables[] = {
        join({ kHead, kQorMeshTail }),
        join({ kHead, kSwiftBeeTail }),
        join({ kHead, kSwiftBeeTail, kDozeBeeExtra }),
        join({ kHead, kSwiftBeeTail, kQornetExtra }),
    };
    return kTables[static_cast<size_t>(type)];
}

const ConfigField* findConfigField(WorkType type, std::string_view name)
{
    for (const auto& f : configFields(type)) {
        if (name == f.name)
            return &f;
    }
    return nullptr;
}

} // namespace radiosim
