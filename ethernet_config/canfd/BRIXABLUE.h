#pragma once

#include "device/JsonConfigDevice.h"

namespace lansetup {

// CAN FD gateway with Bluetooth (lead byte 0xAA, 60 MHz timing tables).
class BRIXABLUE : public JsonConfigDevice {
public:
    static constexpr int kDisconnectTimeoutMs = 3000;

    explicit BRIXABLUE(uint8_t typeCode);

    bool ExecCmd(int command, void* data, void* data2, intptr_t arg1, intptr_t arg2, intptr_t arg3) override;

private:
    bool masterCommand(
        uint8_t command, const char* text, int timeoutMs, bool needsData, int* firstByte, const char* owner);
};

} // namespace lansetup
