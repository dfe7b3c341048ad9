#pragma once

#include "device/CDevice.h"

#include <array>

namespace radiocore {

// LoRa module protocol types (block bytes 68 and 69).
enum LoRaProtocolType : uint16_t {
    kLoRaProtocolLoRa = 0x0100,
    kLoRaProtocolKR650VA = 0x0101,
    kLoRaProtocolTRM57x = 0x0102,
};

class CLoRaDev : public CDevice {
public:
    static constexpr const char* kDescriptorFile = "LoRaCfg.xml";
    static constexpr size_t kBlockSize = 72;

    CLoRaDev(IDeviceHost& host, int handle, bool remote);

    void FillSimulated();

    int LoadConfig() override;
    int SubmitConfig() override;
    uint8_t Channel() const override { return m_config[42]; }
    uint16_t ShortAddress() const override;
    uint8_t AirRate() const override { return m_config[43]; }
    int FactoryReset() override;
    int Reset() override;
    int Upgrade(const char* path, ProgressCallback progress) override;
    int SearchRemote(int channel, int airRate, std::vector<std::unique_ptr<CDevice>>& found, int timeoutMs) override;
    std::unique_ptr<CDevice> CreateRemote(uint16_t address, uint8_t channel, uint8_t airRate) override;

    uint16_t protocolType() const;
    // The property id that carries the channel / transmit power for a protocol type.
    static int channelPropertyId(uint16_t protocolType);
    static int powerPropertyId(uint16_t protocolType);

protected:
    // Decodes the cached block into the property table; false when a record
    // failed (at once when stopAtFailure, else after trying every record).
    bool decodeBlock(bool stopAtFailure);
    void setBlockU16(size_t offset, uint16_t value);

    // The configuration block, multi-byte fields in host order.
    std::array<uint8_t, kBlockSize> m_config {};
};

} // namespace radiocore
