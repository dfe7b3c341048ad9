#include "api/LastError.h"
#include "transport/CSocketLink.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>

namespace radiocore {

namespace {

// Connects with a time-out so that an address nobody answers cannot hang the caller.
bool connectWithTimeout(int fd, const sockaddr_in& addr, int timeoutMs)
{
    int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    if (r != 0 && errno != EINPROGRESS)
        return false;
    if (r != 0) {
        pollfd pfd { fd, POLLOUT, 0 };
        if (poll(&pfd, 1, timeoutMs) <= 0)
            return false;
        int err = 0;
        socklen_t len = sizeof(err);
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            errno = err;
            return false;
        }
    }
    fcntl(fd, F_SETFL, flags);
    return true;
}

} // namespace

CConnectTcpClient::~CConnectTcpClient()
{
    Close();
}

int CConnectTcpClient::Open(const ConnectParam* params)
{
    platform::Socket sock = beginOpen(params, SOCK_STREAM, "TCP socket init failed, %s!\n");
    if (!sock.valid())
        return 0;
    sockaddr_in local {}, remote {};
    std::string localIp = fieldText(m_params.net.localIp, sizeof(m_params.net.localIp));
    std::string remoteIp = fieldText(m_params.net.remoteIp, sizeof(m_params.net.remoteIp));
    if (!platform::makeAddress(localIp, m_params.net.localPort, &local)
        || ::bind(sock.fd(), reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        diagnostic("Socket bind failed, %s!\n", platform::socketErrorText(errno).c_str());
        return 0;
    }
    if (remoteIp.empty() || !platform::makeAddress(remoteIp, m_params.net.remotePort, &remote)
        || !connectWithTimeout(sock.fd(), remote, kConnectTimeoutMs)) {
        diagnostic("TCP connect failed, %s!\n", platform::socketErrorText(errno).c_str());
        return 0;
    }
    int on = 1;
    setsockopt(sock.fd(), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
    setsockopt(sock.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // A gateway that stops reading must not hold a send for ever: like the serial
    // port's write limit, a send gives up after this long (a short send fails).
    timeval sendLimit { kSendTimeoutMs / 1000, (kSendTimeoutMs % 1000) * 1000 };
    setsockopt(sock.fd(), SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof(sendLimit));
    m_socket = std::move(sock);
    m_connected = true;
    startReader();
    return 1;
}

int CConnectTcpClient::Write(const uint8_t* data, uint32_t length, uint32_t* written, uint32_t)
{
    if (written)
        *written = 0;
    if (!m_connected.load()) {
        setLastError(QVWL_ERR_DEV_NOT_CONNECT);
        return 0;
    }
    // Emptied before the bytes leave: an answer may be queued while the write
    // is still being reported.
    clearQueue();
    return finishSend(data, length, platform::sendNoSignal(m_socket.fd(), data, length), written);
}

} // namespace radiocore
