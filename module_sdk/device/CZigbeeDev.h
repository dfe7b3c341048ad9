#pragma once

#include "device/CDevice.h"

#include <atomic>
#include <vector>

namespace radiocore {

// ZigBee work types as the device keeps them.
enum ZigbeeWorkType : int {
    kWorkTypeNone = 0,
    kWorkTypeSwiftBee = 1,
    kWorkTypeDozeBee = 2,
    kWorkTypeQORNET = 3,
    kWorkTypeQorMesh = 4,
};

class CZigbeeDev : public CDevice {
public:
    static constexpr const char* kDescriptorFile = "ZigBeeCfg.xml";

    CZigbeeDev(IDeviceHost& host, int handle, bool remote);

    // Fills the property table with neutral values (the simulated device).
    void FillSimulated();

    int LoadConfig() override;
    int SubmitConfig() override;
    uint8_t Channel() const override { return m_channel; }
    uint16_t ShortAddress() const override { return m_address; }
    uint8_t AirRate() const override { return 0; }
    int FactoryReset() override;
    int Reset() override;
    int Upgrade(const char* path, ProgressCallback progress) override;
    int SearchRemote(int channel, int airRate, std::vector<std::unique_ptr<CDevice>>& found, int timeoutMs) override;
    std::unique_ptr<CDevice> CreateRemote(uint16_t address, uint8_t channel, uint8_t airRate) override;

    void StopTopology() override { m_stopTopology = true; }

    int workType() const { return m_workType; }

private:
    int m_workType = kWorkTypeNone;
    uint8_t m_channel = 0;
    uint16_t m_address = 0;
    bool m_variant = false;
    std::vector<NearNetworkInfo> m_nearNetworks;
    std::atomic<bool> m_stopTopology { false };
};

} // namespace radiocore
