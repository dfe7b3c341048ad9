#include "api/LastError.h"
#include "transport/CSocketLink.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

namespace radiocore {

CConnectUdp::~CConnectUdp()
{
    Close();
}

int CConnectUdp::Open(const ConnectParam* params)
{
    platform::Socket sock = beginOpen(params, SOCK_DGRAM, "Upd socket init failed, %s!\n");
    if (!sock.valid())
        return 0;
    int on = 1;
    setsockopt(sock.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));

    std::string localIp = fieldText(m_params.net.localIp, sizeof(m_params.net.localIp));
    std::string group = fieldText(m_params.net.remoteIp, sizeof(m_params.net.remoteIp));
    in_addr iface {};
    ip_mreq membership {};
    // A socket bound to a unicast address never sees multicast datagrams on this
    // platform: bind the any-address and use the local address as the interface.
    sockaddr_in local {};
    if (!platform::parseIpv4(localIp, &iface) || !platform::makeAddress("", m_params.net.localPort, &local)
        || ::bind(sock.fd(), reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        diagnostic("Socket bind failed, %s!\n", platform::socketErrorText(errno).c_str());
        return 0;
    }
    membership.imr_interface = iface;
    if (group.empty() || !platform::parseIpv4(group, &membership.imr_multiaddr)
        || setsockopt(sock.fd(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) != 0) {
        diagnostic("Socket bind multicast ip failed, %s!\n", platform::socketErrorText(errno).c_str());
        return 0;
    }
    if (!localIp.empty())
        setsockopt(sock.fd(), IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof(iface));
    m_socket = std::move(sock);
    m_connected = true;
    startReader();
    return 1;
}

int CConnectUdp::Write(const uint8_t* data, uint32_t length, uint32_t* written, uint32_t)
{
    if (written)
        *written = 0;
    if (!m_connected.load()) {
        setLastError(QVWL_ERR_DEV_NOT_CONNECT);
        return 0;
    }
    sockaddr_in to {};
    platform::makeAddress(
        fieldText(m_params.net.remoteIp, sizeof(m_params.net.remoteIp)), m_params.net.remotePort, &to);
    long sent = ::sendto(m_socket.fd(), data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    if (!finishSend(data, length, sent, written))
        return 0;
    // Emptied after the datagram left: the group may hand the link's own
    // request back, and that must not be taken for an answer.
    clearQueue();
    return 1;
}

} // namespace radiocore
