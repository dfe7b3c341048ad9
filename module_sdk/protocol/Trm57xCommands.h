#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace radiocore {

// One command of a common-frame device: how a parameter or command is sent and
// where its value lives in the device's parameter image.
struct DEV_CMD_INFO {
    enum Group { kBasicParam = 0, kExtendedParam = 1, kCommand = 2, kExtendedCommand = 3 };
    enum Access { kReadOnly = 0, kWriteOnly = 1, kReadWrite = 2 };

    uint32_t code;
    const char* name;
    int group;
    int propertyId; // -1 none
    int access;
    int length; // value bytes, -1 variable
    int offset; // place in the parameter image, -1 none
    // Called with the payload of a successful reply, when set.
    std::function<int(const DEV_CMD_INFO&, std::span<const uint8_t>)> handler;
};

// Size of the TRM57x parameter image.
constexpr size_t kTrm57xImageSize = 110;

// The TRM57x command table (33 entries, in wire order), without handlers.
std::vector<DEV_CMD_INFO> trm57xCommandTable();

} // namespace radiocore
