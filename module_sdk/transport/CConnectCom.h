#pragma once

#include "platform/serial_port.h"
#include "transport/CCommunicateBase.h"

#include <string>

namespace radiocore {

// The local module on a serial port (any tty path, pseudo-terminals included).
class CConnectCom : public CCommunicateBase {
public:
    static constexpr uint32_t kWriteTimeoutMs = 3000;
    static constexpr size_t kReadBufferSize = 1 << 20;

    ~CConnectCom() override;

    int Open(const ConnectParam* params) override;
    int Close() override;
    int Write(const uint8_t* data, uint32_t length, uint32_t* written, uint32_t timeoutMs) override;

    // The tty path a port name stands for: names without a slash live in /dev.
    static std::string devicePath(const char16_t* portName, size_t capacity);

private:
    void readerLoop() override;
    void wakeReader() override { m_port.wake(); }
    long writeOnce(const uint8_t* data, uint32_t length);

    platform::SerialPort m_port;
    int m_readTimeoutMs = 2000;
    int m_charTimeoutMs = 1;
};

} // namespace radiocore
