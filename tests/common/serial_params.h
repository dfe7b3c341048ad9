#pragma once

// The serial connection record of RadioCore for a tty path (tests and benches
// that link RadioCore include this).
#include "RadioCore.h"

#include <string>

namespace testsupport {

inline ConnectParam serialConnectParam(const std::string& path, int32_t timeoutMs = 1000, int32_t charTimeoutMs = 5,
    int32_t baudRate = 115200, int32_t dataBits = 8, int32_t parity = QVWL_PARITY_NONE,
    int32_t stopBits = QVWL_STOPBITS_ONE)
{
    ConnectParam p {};
    p.type = QVWL_LINK_SERIAL;
    for (size_t i = 0; i < path.size() && i < 31; ++i)
        p.serial.portName[i] = static_cast<char16_t>(static_cast<unsigned char>(path[i]));
    p.serial.baudRate = baudRate;
    p.serial.dataBits = dataBits;
    p.serial.parity = parity;
    p.serial.stopBits = stopBits;
    p.serial.timeoutMs = timeoutMs;
    p.serial.charTimeoutMs = charTimeoutMs;
    return p;
}

} // namespace testsupport
