#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Owns one socket descriptor and closes it when it goes.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd)
        : m_fd(fd)
    {
    }
    ~Socket() { close(); }
    Socket(Socket&& other) noexcept
        : m_fd(other.release())
    {
    }
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();
    void close();

private:
    int m_fd = -1;
};

// Parses a dotted IPv4 address; an empty text is the any-address.
bool parseIpv4(const std::string& text, in_addr* out);

// Fills an IPv4 socket address. Returns false when the text is not an address.
bool makeAddress(const std::string& ip, uint16_t port, sockaddr_in* out);

// Formats the address as "a.b.c.d".
std::string addressText(const in_addr& addr);

// Waits until the descriptor is readable. 1 readable, 0 time-out, -1 error.
int waitReadable(int fd, int timeoutMs);

// Sends without raising SIGPIPE on a closed connection. Returns bytes sent or -1.
long sendNoSignal(int fd, const void* data, size_t len);

// "err=<errno>", the form the diagnostic lines carry.
std::string socketErrorText(int err);

} // namespace platform
