#pragma once

#include "transport/Communication.h"

#include <platform/serial_port.h>

#include <memory>

namespace lansetup {

struct SerialLineSettings {
    std::string portName;
    uint32_t baudRate = 115200;
    int byteSize = 8;
    int stopBits = 1; // 1 one, 2 two, 3 one and a half
    int parity = 0; // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int timeoutMs = 2000;
};

// A serial line (any tty path, pseudo-terminals included).
class SerialComm : public Communication {
public:
    static constexpr int kInterByteGapMs = 50;

    explicit SerialComm(SerialLineSettings settings);

    bool Connect() override;
    bool IsConnected() const override { return m_port && m_port->isOpen(); }
    bool Disconnect() override;
    bool Send(const uint8_t* data, size_t length, int timeoutMs) override;
    long Recv(uint8_t* buffer, size_t capacity, int timeoutMs) override;
    void ClearRecvBuffer() override;

private:
    long writeOnce(const uint8_t* data, size_t length);

    SerialLineSettings m_settings;
    std::unique_ptr<platform::SerialPort> m_port;
};

} // namespace lansetup
