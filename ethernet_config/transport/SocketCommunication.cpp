/*
 * Holds the receive side shared by the UDP and TCP clients. Recv waits for readability in kSliceMs
 * slices and checks the stop request and the timeout between waits, then reads once through the
 * subclass's readOnce. ClearRecvBuffer drains whatever is already queued without blocking, using a
 * scratch buffer whose size the subclass chooses.
 */
#include "transport/SocketCommunication.h"

#include "api/Logger.h"

#include <platform/clock.h>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace lansetup {

// The peer address is cut to its first 31 characters.
SocketCommunication::SocketCommunication(const std::string& peerAddress, uint16_t peerPort, const char* label)
    : m_peerAddress(peerAddress.substr(0, 31))
    , m_peerPort(peerPort)
    , m_label(label)
{
}

void SocketCommunication::bindLocal(const std::string& bindAddress, uint16_t bindPort)
{
    // When neither an address nor a port is given, no bind is made and the system picks the local
    // endpoint.
    if (!m_socket.valid() || (bindAddress.empty() && bindPort == 0))
        return;
    sockaddr_in local {};
    if (!platform::makeAddress(bindAddress, bindPort, &local)
        || bind(m_socket.fd(), reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
        Logger::info("Socket bind failed, %s!\n", platform::socketErrorText(errno).c_str());
}

uint16_t SocketCommunication::localPort() const
{
    sockaddr_in local {};
    socklen_t size = sizeof(local);
    if (!m_socket.valid() || getsockname(m_socket.fd(), reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return 0;
    return ntohs(local.sin_port);
}

long SocketCommunication::Recv(uint8_t* buffer, size_t capacity, int timeoutMs)
{
    if (!m_socket.valid() || !buffer || capacity == 0)
        return -1;
    uint64_t start = platform::monotonicMs();
    for (;;) {
        uint64_t elapsed = platform::monotonicMs() - start;
        // A timeout of zero or less returns 0 at once, and so does a stop request.
        if (static_cast<int64_t>(elapsed) >= timeoutMs || stopRequested())
            return 0;
        int slice = static_cast<int>(std::min<int64_t>(kSliceMs, timeoutMs - static_cast<int64_t>(elapsed)));
        int ready = platform::waitReadable(m_socket.fd(), slice);
        if (ready < 0) {
            Logger::info("Socket select error, %s\n", platform::socketErrorText(errno).c_str());
            // A wait error is reported as no data (0), not as a failure.
            return 0;
        }
        if (ready > 0)
            break;
    }
    long count = readOnce(buffer, capacity);
    // Both a zero from recv (the peer closed a stream) and an error give -1; resets and aborts are
    // not logged.
    if (count <= 0) {
        if (count < 0 && errno != ECONNABORTED && errno != ECONNRESET)
            Logger::info("%s recv failed, %s!\n", m_label, platform::socketErrorText(errno).c_str());
        return -1;
    }
    Logger::info("[%s] [Recv] %s \n", m_label, logDump(buffer, static_cast<size_t>(count)).c_str());
    return count;
}

void SocketCommunication::ClearRecvBuffer()
{
    if (!m_socket.valid())
        return;
    std::vector<uint8_t> scratch(scratchSize());
    while (platform::waitReadable(m_socket.fd(), 0) > 0) {
        if (::recv(m_socket.fd(), scratch.data(), scratch.size(), MSG_DONTWAIT) <= 0)
            break;
    }
}

} // namespace lansetup
