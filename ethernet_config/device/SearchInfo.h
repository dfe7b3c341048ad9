#pragma once

#include <cstdint>
#include <string>

namespace lansetup {

// What a search reply tells about a device; also the identity every Device keeps.
struct SearchInfo {
    std::string ip;
    std::string firmware;
    std::string hardware;
    std::string mac;
    std::string serialNumber;
    uint8_t deviceType = 0;
    uint8_t ipMode = 0;
    uint16_t tcpConfigPort = 0;
    bool broadcast = false;
    std::string cloudSerialNumber;
    std::string name;
};

} // namespace lansetup
