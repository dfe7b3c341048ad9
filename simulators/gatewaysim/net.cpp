/*
 * Wraps the POSIX socket calls the simulator needs: binding non-blocking UDP and TCP sockets with
 * readable errors, filtering peers by address, raising the descriptor limit, and sending datagrams
 * with a chosen source address so that one socket can answer for many loopback addresses.
 */
#include "net.h"

#include <arpa/inet.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace gatewaysim {

namespace {

// Every socket is non-blocking and close-on-exec. Any failing step returns an invalid Socket and
// leaves the reason, with strerror(errno), in *error.
platform::Socket bound(int type, const std::string& ip, uint16_t port, bool reuse, std::string* error)
{
    platform::Socket sock(::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    sockaddr_in addr {};
    int one = 1;
    if (!sock.valid() || !platform::makeAddress(ip, port, &addr)
        || (reuse && setsockopt(sock.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0)
        || ::bind(sock.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        *error = std::string("cannot bind ") + (type == SOCK_STREAM ? "TCP " : "UDP ") + ip + ":" + std::to_string(port)
            + ": " + std::strerror(errno);
        return platform::Socket();
    }
    return sock;
}

} // namespace

platform::Socket openUdp(const std::string& ip, uint16_t port, bool shared, std::string* error)
{
    // Device sockets are not shared: a second simulator on the same address
    // fails at once instead of quietly taking half of the traffic.
    return bound(SOCK_DGRAM, ip, port, shared, error);
}

platform::Socket openTcpListener(const std::string& ip, uint16_t port, std::string* error)
{
    platform::Socket sock = bound(SOCK_STREAM, ip, port, true, error);
    // A failed listen discards the bound socket. The backlog is 16 pending connections.
    if (sock.valid() && ::listen(sock.fd(), 16) != 0) {
        *error = "cannot listen on TCP " + ip + ":" + std::to_string(port) + ": " + std::strerror(errno);
        return platform::Socket();
    }
    return sock;
}

std::string endpointText(const sockaddr_in& addr)
{
    return platform::addressText(addr.sin_addr) + ":" + std::to_string(ntohs(addr.sin_port));
}

bool allowedPeer(const sockaddr_in& peer, bool anyAddress)
{
    uint32_t ip = ntohl(peer.sin_addr.s_addr);
    return (ip >> 24) == 127 || (anyAddress && (ip >> 16) == ((10u << 8) | 213u));
}

uint64_t raiseFileLimit(uint64_t wanted)
{
    rlimit limit {};
    // Zero means the current limit could not even be read.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    // Only a finite hard limit below the wanted count is worth raising. When that fails, the soft
    // limit is still lifted to the hard one below.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) {
        rlimit higher = { wanted, wanted }; // allowed only to a privileged process
        if (setrlimit(RLIMIT_NOFILE, &higher) == 0)
            return wanted;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    // The limit is read back so that the caller learns what actually holds, whichever setrlimit
    // succeeded.
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur;
}

int sendFrom(int fd, const void* data, size_t len, const sockaddr_in& to, in_addr_t source, int copies)
{
    iovec iov { const_cast<void*>(data), len };
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg {};
    msg.msg_name = const_cast<sockaddr_in*>(&to);
    msg.msg_namelen = sizeof(to);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // Control data is attached only for a nonzero source. IP_PKTINFO's ipi_spec_dst then sets the
    // datagram's source address.
    if (source != 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
        cmsghdr* cmsg = CMSG_FIRSTHDR(&msg);
        cmsg->cmsg_level = IPPROTO_IP;
        cmsg->cmsg_type = IP_PKTINFO;
        cmsg->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info {};
        info.ipi_spec_dst.s_addr = source;
        std::memcpy(CMSG_DATA(cmsg), &info, sizeof(info));
    }
    // A duplicated answer goes out in the same call, so that both copies wait
    // in the client's queue together.
    mmsghdr messages[2] = { { msg, 0 }, { msg, 0 } };
    // Both entries copy the same msghdr, so they share the one iovec and control buffer. A copies
    // value outside 1-2 is clamped, and sendmmsg returns how many went out.
    return sendmmsg(fd, messages, static_cast<unsigned>(std::clamp(copies, 1, 2)), 0);
}

} // namespace gatewaysim
