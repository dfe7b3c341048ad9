#pragma once

#include "stream/StreamConfigDevice.h"

namespace lansetup {

// Serial-Ethernet converter (also the ZigBee-Ethernet gateway, type 51): pages 0
// and 2. Factory reset goes to UDP port 8810; firmware upload is reached through
// the AT service on its TCP configuration port.
class PLX_310_RL : public StreamConfigDevice {
public:
    static constexpr uint16_t kFactoryResetPort = 8810;
    static constexpr int kBootloaderSettleMs = 1000;

    explicit PLX_310_RL(uint8_t typeCode);

    bool FactoryReset(const char* password) override;

protected:
    std::vector<uint8_t> buildWriteRequest(uint8_t page) const override;
    std::vector<uint8_t> buildRestartRequest() const override { return restartRequest(); }
    std::vector<uint8_t> buildFactoryResetRequest() const override;
    void buildTables(PageLayout& layout) const override;
    int layoutKey() const override { return 200; }
    std::optional<std::pair<uint8_t, size_t>> writtenPage(const uint8_t* frame, size_t length) const override;
    bool upgradable() const override { return true; }
    int enterUpgradeMode(const char* password) override;
};

} // namespace lansetup
