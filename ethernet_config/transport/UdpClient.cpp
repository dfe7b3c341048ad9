/*
 * Opens a UDP socket that may broadcast, with an enlarged receive buffer and an optional local
 * binding. Send addresses each datagram to the stored peer, and receiving uses
 * SocketCommunication's loop.
 */
#include "transport/UdpClient.h"

#include "api/Logger.h"

#include <sys/socket.h>

#include <cerrno>

namespace lansetup {

namespace {

// A search is answered by every device at once; the default socket buffer holds
// only a couple of hundred datagrams, so ask for more (forced when privileged).
constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

void enlargeReceiveBuffer(int fd)
{
    int size = kReceiveBufferBytes;
    // SO_RCVBUFFORCE ignores the system limit but needs privilege; when it is refused, the
    // ordinary request is made instead, which the system may cap, and a failure of that request is
    // ignored.
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof(size)) != 0)
        (void)setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
}

} // namespace

UdpClient::UdpClient(
    const std::string& peerAddress, uint16_t peerPort, const std::string& bindAddress, uint16_t bindPort)
    : SocketCommunication(peerAddress, peerPort, "UDP")
{
    m_socket = platform::Socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!m_socket.valid()) {
        Logger::info("Upd socket init failed, %s!\n", platform::socketErrorText(errno).c_str());
        return;
    }
    int on = 1;
    if (setsockopt(m_socket.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0) {
        Logger::info("UDP setsockopt failed, %s!\n", platform::socketErrorText(errno).c_str());
        // Without broadcast permission the socket is closed, so the client reports not connected
        // and every send fails.
        m_socket.close();
        return;
    }
    enlargeReceiveBuffer(m_socket.fd());
    bindLocal(bindAddress, bindPort);
}

bool UdpClient::Send(const uint8_t* data, size_t length, int /*timeoutMs*/)
{
    Logger::info("[UDP] [Send] %s \n", logDump(data, length).c_str());
    sockaddr_in peer {};
    // The peer is resolved on each send; an empty or unparsable peer fails before anything is
    // written.
    if (!m_socket.valid() || m_peerAddress.empty() || !platform::makeAddress(m_peerAddress, m_peerPort, &peer)) {
        Logger::info("UDP send failed, %s!\n", platform::socketErrorText(EDESTADDRREQ).c_str());
        return false;
    }
    ssize_t sent
        = ::sendto(m_socket.fd(), data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&peer), sizeof(peer));
    if (sent < 0)
        Logger::info("UDP send failed, %s!\n", platform::socketErrorText(errno).c_str());
    // A datagram is sent whole or not at all, so any count other than the length is a failure.
    return sent >= 0 && static_cast<size_t>(sent) == length;
}

long UdpClient::readOnce(uint8_t* buffer, size_t capacity)
{
    return ::recv(m_socket.fd(), buffer, capacity, MSG_DONTWAIT);
}

} // namespace lansetup
