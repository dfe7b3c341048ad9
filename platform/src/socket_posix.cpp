/*
 * Wraps descriptor ownership and small IPv4 and poll helpers over the POSIX socket calls; Socket
 * hands ownership on through release, leaving the source at -1 so only one owner closes a
 * descriptor.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

Socket& Socket::operator=(Socket&& other) noexcept
{
    // The self check keeps a self move from closing the descriptor it is about to keep.
    if (this != &other) {
        close();
        m_fd = other.release();
    }
    return *this;
}

int Socket::release()
{
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

void Socket::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool parseIpv4(const std::string& text, in_addr* out)
{
    if (text.empty()) {
        out->s_addr = htonl(INADDR_ANY);
        return true;
    }
    // inet_pton returns 1 only for a valid dotted address.
    return inet_pton(AF_INET, text.c_str(), out) == 1;
}

bool makeAddress(const std::string& ip, uint16_t port, sockaddr_in* out)
{
    *out = sockaddr_in {};
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    return parseIpv4(ip, &out->sin_addr);
}

std::string addressText(const in_addr& addr)
{
    // The zeroed buffer makes a failed conversion yield an empty string.
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr, text, sizeof(text));
    return text;
}

int waitReadable(int fd, int timeoutMs)
{
    pollfd pfd { fd, POLLIN, 0 };
    for (;;) {
        int ready = poll(&pfd, 1, timeoutMs);
        // An interrupted wait restarts with the full timeout.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return -1;
        return ready > 0 ? 1 : 0;
    }
}

long sendNoSignal(int fd, const void* data, size_t len)
{
    for (;;) {
        // One send call; a partial send is returned as is for the caller to continue.
        ssize_t n = ::send(fd, data, len, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        return static_cast<long>(n);
    }
}

std::string socketErrorText(int err)
{
    return "err=" + std::to_string(err);
}

} // namespace platform
