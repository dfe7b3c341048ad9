/*
 * Gives the TCP and UDP links their shared socket handling. beginOpen resets the link and creates
 * the socket, and Close stops the reader before closing it. The reader loop waits in 10 ms slices
 * and queues each received block. finishSend turns a send result into the written count, the
 * callback report and the success flag.
 */
#include "transport/CSocketLink.h"

#include "api/LastError.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace radiocore {

std::string fieldText(const char* field, size_t size)
{
    // strnlen keeps the copy inside the field when the text fills it without a terminating zero.
    return std::string(field, strnlen(field, size));
}

platform::Socket CSocketLink::beginOpen(const ConnectParam* params, int socketType, const char* initFailure)
{
    Close();
    // A null record yields an invalid socket without a diagnostic line.
    if (!params)
        return platform::Socket();
    if (params != &m_params)
        m_params = *params;
    setDefaultTimeout(m_params.net.timeoutMs);
    platform::Socket sock(::socket(AF_INET, socketType | SOCK_CLOEXEC, 0));
    if (!sock.valid())
        diagnostic(initFailure, platform::socketErrorText(errno).c_str());
    return sock;
}

int CSocketLink::Close()
{
    m_connected = false;
    if (m_socket.valid()) {
        stopReader();
        m_socket.close();
    }
    return 1;
}

long CSocketLink::receive(uint8_t* buffer, size_t capacity)
{
    ssize_t n = ::recv(m_socket.fd(), buffer, capacity, 0);
    return n < 0 ? -1 : static_cast<long>(n);
}

void CSocketLink::readerLoop()
{
    uint8_t buffer[kReadSize];
    while (!stopping()) {
        int ready = platform::waitReadable(m_socket.fd(), 10);
        // A quiet 10 ms slice goes back to the stop check, which is how a stopReader call is
        // noticed.
        if (ready == 0)
            continue;
        if (ready < 0) {
            diagnostic("Socket select error, %s\n", platform::socketErrorText(errno).c_str());
            sleepUnlessStopped(1000);
            continue;
        }
        long n = receive(buffer, sizeof(buffer));
        if (n > 0) {
            deliverReceived(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            sleepUnlessStopped(10);
        } else if (errno != ECONNABORTED && errno != EINTR && errno != EAGAIN) {
            diagnostic("%s recv failed, %s!\n", m_name, platform::socketErrorText(errno).c_str());
            sleepUnlessStopped(1000);
        }
    }
}

int CSocketLink::finishSend(const uint8_t* data, uint32_t length, long sent, uint32_t* written)
{
    if (sent < 0) {
        diagnostic("%s send failed, %s!\n", m_name, platform::socketErrorText(errno).c_str());
        return 0;
    }
    if (written)
        *written = static_cast<uint32_t>(sent);
    // A short send still counts and reports the bytes that went out but returns 0; a failed send
    // leaves written untouched.
    if (sent > 0)
        reportWritten(data, static_cast<size_t>(sent));
    if (sent == static_cast<long>(length))
        return 1;
    diagnostic("%s send failed, sent len %ld/%u !\n", m_name, sent, length);
    return 0;
}

} // namespace radiocore
