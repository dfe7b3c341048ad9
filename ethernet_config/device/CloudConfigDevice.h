#pragma once

#include "device/Device.h"

namespace lansetup {

// A gateway reached through the cloud library. Never found by a search; until the
// cloud binding exists every operation answers "not supported".
class CloudConfigDevice : public Device {
public:
    explicit CloudConfigDevice(uint8_t typeCode)
        : Device(typeCode)
    {
    }

    bool ParseSearchedDevInfo(const uint8_t*, size_t, SearchInfo&) override { return false; }
    void ApplySearchInfo(const SearchInfo&) override { }
    bool Connect(const ConnectParams&) override { return unsupported(); }
    bool IsConnected() const override { return false; }
    bool Disconnect() override { return true; }
    bool LoadInfo() override { return unsupported(); }
    bool SubmitModifiedInfo(const char*) override { return unsupported(); }
    bool Reset(const char*) override { return unsupported(); }
    bool FactoryReset(const char*) override { return unsupported(); }
    bool Upgrade(const uint8_t*, int, const char*, NX_ProgressCallback, int) override { return unsupported(); }

private:
    bool unsupported() { return fail(11); }
};

} // namespace lansetup
