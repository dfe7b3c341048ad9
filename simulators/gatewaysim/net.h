#pragma once

#include "platform/socket.h"

#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace gatewaysim {

// Non-blocking UDP socket bound to ip:port. `shared` lets other simulators bind
// the same address (only for the loopback broadcast address).
platform::Socket openUdp(const std::string& ip, uint16_t port, bool shared, std::string* error);
platform::Socket openTcpListener(const std::string& ip, uint16_t port, std::string* error);

std::string endpointText(const sockaddr_in& addr);

// Traffic is only ever answered inside 127.0.0.0/8, plus the test namespaces'
// 10.213.0.0/16 when playing on every address.
bool allowedPeer(const sockaddr_in& peer, bool anyAddress);

// Raises the open-file limit to the hard limit (hundreds of devices need
// several sockets each).
void raiseFileLimit();

} // namespace gatewaysim
