#pragma once

#include "transport/Communication.h"

#include <platform/socket.h>

namespace lansetup {

// What the UDP and TCP transports share: the socket, the peer, the local binding
// and the receive loop sliced into 10 ms waits so a stop takes effect at once.
class SocketCommunication : public Communication {
public:
    bool IsConnected() const override { return m_socket.valid(); }
    long Recv(uint8_t* buffer, size_t capacity, int timeoutMs) override;
    void ClearRecvBuffer() override;

    const std::string& peerAddress() const { return m_peerAddress; }
    uint16_t peerPort() const { return m_peerPort; }
    // Local port the socket is bound to (0 when unknown).
    uint16_t localPort() const;

protected:
    SocketCommunication(const std::string& peerAddress, uint16_t peerPort, const char* label);

    // Binds when an address or port is given; a failure is logged and the socket
    // stays usable, unbound.
    void bindLocal(const std::string& bindAddress, uint16_t bindPort);
    virtual long readOnce(uint8_t* buffer, size_t capacity) = 0;
    virtual size_t scratchSize() const = 0;

    platform::Socket m_socket;
    std::string m_peerAddress;
    uint16_t m_peerPort;
    const char* m_label; // "UDP" or "TCP" in the log lines
};

} // namespace lansetup
