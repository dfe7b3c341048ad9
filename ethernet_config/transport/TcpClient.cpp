/*
 * Connects a TCP stream without blocking. The socket is switched to non-blocking, the connect is
 * waited on with poll in stop-aware slices for up to kConnectTimeoutMs, and the outcome is read
 * back through SO_ERROR. Once connected, keep-alive probing is turned on. Sends loop over partial
 * writes and wait for writability whenever the socket would block. Receiving comes from
 * SocketCommunication, where readOnce reads without waiting.
 */
#include "transport/TcpClient.h"

#include "api/Logger.h"

#include <platform/clock.h>

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace lansetup {

namespace {

constexpr int kKeepAliveIdleMs = 10000;
constexpr int kKeepAliveIntervalMs = 1000;

// 1 when the event came, 0 on time-out or stop, -1 on an error.
int waitFor(int fd, short events, int timeoutMs, const Communication& owner)
{
    uint64_t start = platform::monotonicMs();
    for (;;) {
        int64_t left = timeoutMs - static_cast<int64_t>(platform::monotonicMs() - start);
        if (left <= 0 || owner.stopRequested())
            return 0;
        pollfd pfd { fd, events, 0 };
        // Each poll lasts at most kSliceMs so the stop request is checked again; a signal
        // interruption just repeats the wait with the time that is left.
        int ready = poll(&pfd, 1, static_cast<int>(left < Communication::kSliceMs ? left : Communication::kSliceMs));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready != 0)
            return ready > 0 ? 1 : -1;
    }
}

} // namespace

TcpClient::TcpClient(
    const std::string& peerAddress, uint16_t peerPort, const std::string& bindAddress, uint16_t bindPort)
    : SocketCommunication(peerAddress, peerPort, "TCP")
{
    m_socket = platform::Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!m_socket.valid()) {
        Logger::info("TCP socket init failed, %s!\n", platform::socketErrorText(errno).c_str());
        return;
    }
    bindLocal(bindAddress, bindPort);
}

bool TcpClient::connectWithTimeout()
{
    sockaddr_in peer {};
    // An empty address is refused even when makeAddress accepted it; errno is set so that
    // Connect's log line names a reason.
    if (!platform::makeAddress(m_peerAddress, m_peerPort, &peer) || m_peerAddress.empty()) {
        errno = EDESTADDRREQ;
        return false;
    }
    int fd = m_socket.fd();
    int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int result = ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof(peer));
    // A non-blocking connect normally reports EINPROGRESS; an immediate success or any other error
    // skips the wait.
    if (result != 0 && errno == EINPROGRESS) {
        if (waitFor(fd, POLLOUT, kConnectTimeoutMs, *this) != 1) {
            // A time-out and a stop both show up as ETIMEDOUT.
            errno = ETIMEDOUT;
            return false;
        }
        int error = 0;
        socklen_t size = sizeof(error);
        // SO_ERROR holds the outcome of the finished connect, 0 on success.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        errno = error;
        result = error == 0 ? 0 : -1;
    }
    // Stays non-blocking: sends wait in slices so a stalled peer cannot hang them.
    return result == 0;
}

void TcpClient::enableKeepAlive()
{
    int fd = m_socket.fd();
    int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on)) != 0) {
        Logger::info("TCP enable keep alive failed, %s!\n", platform::socketErrorText(errno).c_str());
        return;
    }
    // The socket options take whole seconds: 10000 ms idle gives 10, and a 1000 ms interval gives
    // 1.
    int idle = kKeepAliveIdleMs / 1000;
    int interval = kKeepAliveIntervalMs / 1000;
    if (setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof(idle)) != 0
        || setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof(interval)) != 0) {
        Logger::info("TCP set heartbeat failed, %s!\n", platform::socketErrorText(errno).c_str());
        return;
    }
    Logger::info("TCP set heartbeat %ds. \n", idle + 10 * interval);
}

bool TcpClient::Connect()
{
    // An invalid socket left by the constructor fails here, so a failed socket() call shows up at
    // Connect.
    if (!m_socket.valid() || !connectWithTimeout()) {
        Logger::info("TCP connect failed, %s!\n", platform::socketErrorText(errno).c_str());
        return false;
    }
    enableKeepAlive();
    return true;
}

bool TcpClient::Send(const uint8_t* data, size_t length, int timeoutMs)
{
    Logger::info("[TCP] [Send] %s \n", logDump(data, length).c_str());
    if (!m_socket.valid())
        return false;
    // A peer that stops reading must not block the caller for ever.
    size_t sent = 0;
    while (sent < length) {
        long count = platform::sendNoSignal(m_socket.fd(), data + sent, length - sent);
        if (count > 0) {
            sent += static_cast<size_t>(count);
            continue;
        }
        // A send of zero bytes or a would-block result leads to a wait for writability; any other
        // error ends the loop.
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        // Each wait starts the full timeout again; a wait that times out or is stopped ends the
        // send as failed.
        if (waitFor(m_socket.fd(), POLLOUT, timeoutMs, *this) != 1)
            break;
    }
    if (sent != length)
        Logger::info("TCP send failed, %s!\n", platform::socketErrorText(errno).c_str());
    return sent == length;
}

long TcpClient::readOnce(uint8_t* buffer, size_t capacity)
{
    return ::recv(m_socket.fd(), buffer, capacity, MSG_DONTWAIT);
}

} // namespace lansetup
