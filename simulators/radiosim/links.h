#pragma once

#include "bytes.h"

#include <netinet/in.h>
#include <poll.h>

#include <memory>
#include <string>
#include <vector>

namespace radiosim {

// The one connection to the program under test: a pseudo-terminal, a TCP
// listener (one client at a time) or a UDP multicast group. Every descriptor is
// non-blocking; the simulator polls them and then asks the link to read.
class Link {
public:
    virtual ~Link() = default;
    // What the ready line names: the pty path, "tcp 127.0.0.1:<port>" or "udp <group>:<port>".
    virtual std::string endpoint() const = 0;
    virtual void addPollFds(std::vector<pollfd>& fds) const = 0;
    // Appends what arrived. False on an error the link cannot recover from.
    virtual bool receive(Bytes& out) = 0;
    // One write. A peer that does not take the bytes within a short time loses them.
    virtual void send(std::span<const uint8_t> bytes) = 0;
    // The peer loses the link: the pseudo-terminal goes away (and its symbolic
    // link), a TCP client is reset and nobody can connect, UDP requests are
    // not heard. Until `reopen`, nothing is read or sent.
    virtual void close() = 0;
    // Serves again: a new pseudo-terminal (behind the same symbolic link), the
    // same TCP port. False with a message when that fails.
    virtual bool reopen(std::string* error) = 0;
};

// `symlinkPath` (may be empty) is made to point at the slave side and removed again.
std::unique_ptr<Link> openPtyLink(const std::string& symlinkPath, std::string* error);
// Listens on 127.0.0.1:port (0 picks a free port).
std::unique_ptr<Link> openTcpLink(uint16_t port, std::string* error);
// Joins the multicast group on the loopback interface and takes requests on the port.
std::unique_ptr<Link> openUdpLink(const std::string& group, uint16_t port, std::string* error);

} // namespace radiosim
