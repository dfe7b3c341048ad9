#pragma once

// What kind of module the user works with, and what it turned out to be. The
// numbers are fixed: the connection page, the hub and the tools share them.

// The kind chosen on the connection page; also RadioCore's device type.
enum DeviceKind : int {
    DEV_KIND_NONE = 0,
    DEV_KIND_ZIGBEE = 1,
    DEV_KIND_LORA = 2,
    DEV_KIND_TRM57X = 3,
};

// The work type of the loaded module (0: not determined).
enum WorkType : int {
    WORK_TYPE_NONE = 0,
    WORK_TYPE_SWIFTBEE = 1,
    WORK_TYPE_DOZEBEE = 2,
    WORK_TYPE_QORNET = 3,
    WORK_TYPE_QORMESH = 4,
    WORK_TYPE_LORA_256 = 5,
    WORK_TYPE_LORA_257 = 6,
    WORK_TYPE_LORA_258 = 7,
};

// Where a module sits: the one on the link, or one reached over the air.
enum class DeviceRole { Local, Remote };

// A kind from a number; anything unknown is DEV_KIND_NONE.
constexpr DeviceKind DeviceKindFrom(int value)
{
    return value >= DEV_KIND_ZIGBEE && value <= DEV_KIND_TRM57X ? static_cast<DeviceKind>(value) : DEV_KIND_NONE;
}

// A work type from a number; anything unknown is WORK_TYPE_NONE.
constexpr WorkType WorkTypeFromInt(int value)
{
    return value >= WORK_TYPE_SWIFTBEE && value <= WORK_TYPE_LORA_258 ? static_cast<WorkType>(value) : WORK_TYPE_NONE;
}
