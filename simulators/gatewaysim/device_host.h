#pragma once

#include "gateway.h"

#include "platform/socket.h"

#include <netinet/in.h>

#include <string>

namespace gatewaysim {

// A simulated device with the UDP sockets it answers on.
struct DeviceHost {
    explicit DeviceHost(DeviceConfig config)
        : gateway(std::move(config))
    {
    }

    Gateway gateway;
    in_addr_t ip = 0; // the reported address, network order
    std::string ipText;
    platform::Socket search; // UDP 8800
    platform::Socket config; // UDP 8801
    platform::Socket reset; // UDP 8810
};

} // namespace gatewaysim
