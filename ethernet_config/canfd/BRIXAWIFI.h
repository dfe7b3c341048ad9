#pragma once

#include "device/JsonConfigDevice.h"

namespace lansetup {

// CAN FD gateway with Wi-Fi (one CAN channel).
class BRIXAWIFI : public JsonConfigDevice {
public:
    // The production-test text command 101 sends, agreed with the gateway (29 characters).
    static constexpr char kProductionTestText[] = "BRIXAWIFI-PRODUCTION-TEST-V01";

    explicit BRIXAWIFI(uint8_t typeCode);

    bool ExecCmd(int command, void* data, void* data2, intptr_t arg1, intptr_t arg2, intptr_t arg3) override;
};

} // namespace lansetup
