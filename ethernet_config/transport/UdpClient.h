#pragma once

#include "transport/SocketCommunication.h"

namespace lansetup {

// Datagrams to one peer (or the broadcast address); replies from any sender.
class UdpClient : public SocketCommunication {
public:
    UdpClient(
        const std::string& peerAddress, uint16_t peerPort, const std::string& bindAddress = "", uint16_t bindPort = 0);

    bool Connect() override { return true; }
    bool Disconnect() override { return true; }
    bool Send(const uint8_t* data, size_t length, int timeoutMs) override;

protected:
    long readOnce(uint8_t* buffer, size_t capacity) override;
    size_t scratchSize() const override { return 102400; }
};

} // namespace lansetup
