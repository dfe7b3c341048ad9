#pragma once

#include "transport/SocketCommunication.h"

namespace lansetup {

// A stream connection to one peer (firmware upload, converter AT session).
class TcpClient : public SocketCommunication {
public:
    // A connect that gets no answer gives up after this long instead of the
    // system's minutes-long default.
    static constexpr int kConnectTimeoutMs = 3000;

    TcpClient(
        const std::string& peerAddress, uint16_t peerPort, const std::string& bindAddress = "", uint16_t bindPort = 0);

    bool Connect() override;
    bool Disconnect() override { return true; }
    bool Send(const uint8_t* data, size_t length, int timeoutMs) override;

protected:
    long readOnce(uint8_t* buffer, size_t capacity) override;
    size_t scratchSize() const override { return 1024; }

private:
    bool connectWithTimeout();
    void enableKeepAlive();
};

} // namespace lansetup
