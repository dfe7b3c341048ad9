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

// Raises the open-file limit towards `wanted` descriptors (the hard limit, or
// beyond it when the process may); returns the limit in force.
uint64_t raiseFileLimit(uint64_t wanted);

// Sends a datagram `copies` times (at most 2) in one call from `fd`, with
// `source` (network order, 0 = the socket's own address) as its source address:
// one socket answers for many local addresses. Returns the copies sent, or -1.
int sendFrom(int fd, const void* data, size_t len, const sockaddr_in& to, in_addr_t source, int copies = 1);

} // namespace gatewaysim
