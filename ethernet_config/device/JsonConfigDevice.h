#pragma once

#include "device/Device.h"

namespace lansetup {

// CAN FD gateways that exchange JSON documents in framed packages on UDP 8800 or a
// serial line. They are found and linked here; loading and changing their
// configuration is not available yet and answers "not supported".
class JsonConfigDevice : public Device {
public:
    static constexpr uint16_t kConfigPort = 8800;
    static constexpr uint8_t kLeadByte = 0x55;
    static constexpr uint8_t kBluetoothLeadByte = 0xAA;

    JsonConfigDevice(uint8_t typeCode, uint8_t leadByte);

    bool ParseSearchedDevInfo(const uint8_t* data, size_t length, SearchInfo& info) override;
    void ApplySearchInfo(const SearchInfo& info) override;
    bool Connect(const ConnectParams& params) override;
    bool Disconnect() override;
    bool LoadInfo() override;
    bool SubmitModifiedInfo(const char* password) override;
    bool Reset(const char* password) override;
    bool FactoryReset(const char* password) override;
    bool Upgrade(
        const uint8_t* image, int length, const char* password, NX_ProgressCallback progress, int userValue) override;

    uint8_t leadByte() const { return m_leadByte; }

private:
    uint8_t m_leadByte;
};

} // namespace lansetup
