#pragma once

#include "device/CDevice.h"
#include "protocol/Trm57xCommands.h"

#include <array>
#include <vector>

namespace radiocore {

// TRM57x modules: table-driven over the common frame protocol.
class CCommonProtocolDev : public CDevice {
public:
    static constexpr const char* kDescriptorFile = "LoRaCfg.xml";
    static constexpr uint16_t kProtocolType = 0x0102;

    CCommonProtocolDev(IDeviceHost& host, int handle, bool remote);

    void FillSimulated();

    int LoadConfig() override;
    int SubmitConfig() override;
    uint8_t Channel() const override { return m_image[60]; }
    uint16_t ShortAddress() const override;
    uint8_t AirRate() const override { return m_image[62]; }
    int FactoryReset() override;
    int Reset() override;
    int Upgrade(const char* path, ProgressCallback progress) override;
    int SearchRemote(int channel, int airRate, std::vector<std::unique_ptr<CDevice>>& found, int timeoutMs) override;
    std::unique_ptr<CDevice> CreateRemote(uint16_t address, uint8_t channel, uint8_t airRate) override;

    // The property id of the channel for this device's image protocol type.
    int channelPropertyId() const;

protected:
    // Converts the image to properties, table order; false at the first failure.
    bool imageToProperties();

    std::vector<DEV_CMD_INFO> m_commands;
    std::array<uint8_t, kTrm57xImageSize> m_image {};
};

} // namespace radiocore
