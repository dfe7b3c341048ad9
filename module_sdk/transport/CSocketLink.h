#pragma once

#include "platform/socket.h"
#include "transport/CCommunicateBase.h"

namespace radiocore {

// What the TCP and UDP links share: the socket, its reader thread (10 ms
// slices, reads of up to 1024 bytes) and the checks after a send.
class CSocketLink : public CCommunicateBase {
public:
    static constexpr size_t kReadSize = 1024;

    int Close() override;

protected:
    explicit CSocketLink(const char* name)
        : m_name(name)
    {
    }

    // Closes the link, keeps a copy of the record and makes a new socket of the
    // given type; an invalid socket (after a diagnostic line) on failure.
    platform::Socket beginOpen(const ConnectParam* params, int socketType, const char* initFailure);

    void readerLoop() override;
    // Reports the sent bytes; 1 when all of them went out.
    int finishSend(const uint8_t* data, uint32_t length, long sent, uint32_t* written);
    // Receives one datagram or segment; returns bytes, 0 for nothing, -1 error.
    virtual long receive(uint8_t* buffer, size_t capacity);

    platform::Socket m_socket;
    const char* m_name; // "TCP" or "UDP", for the diagnostic lines
};

class CConnectTcpClient : public CSocketLink {
public:
    // A connect that gets no answer gives up after this long instead of hanging.
    static constexpr int kConnectTimeoutMs = 5000;
    // The longest a send may wait for the peer to take the bytes.
    static constexpr int kSendTimeoutMs = 3000;

    CConnectTcpClient()
        : CSocketLink("TCP")
    {
    }
    ~CConnectTcpClient() override;
    int Open(const ConnectParam* params) override;
    int Write(const uint8_t* data, uint32_t length, uint32_t* written, uint32_t timeoutMs) override;
};

// Always multicast: joins the group remoteIp and sends every frame to it.
class CConnectUdp : public CSocketLink {
public:
    CConnectUdp()
        : CSocketLink("UDP")
    {
    }
    ~CConnectUdp() override;
    int Open(const ConnectParam* params) override;
    int Write(const uint8_t* data, uint32_t length, uint32_t* written, uint32_t timeoutMs) override;
};

// Copies a fixed-size text field of the record, stopping at its end.
std::string fieldText(const char* field, size_t size);

} // namespace radiocore
