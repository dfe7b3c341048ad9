#pragma once

#include "device/CDevice.h"
#include "protocol/CommonExchange.h"
#include "protocol/Trm57xCommands.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace radiocore {

// TRM57x modules: table-driven over the common frame protocol. The command
// table says for every parameter its code, property, access, length and place
// in the 110-byte parameter image. Remote modules are reached through the
// local module, set to the remote module's channel and air-rate level for each
// exchange.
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

    int SetAdHocNetwork(const AdHocParam& param) override;
    int GetAdHocNetwork(AdHocParam& param) override;
    int addressSwitch(AddressSwitch which, std::optional<int> write, int* read) override;
    int Login(const char* password) override;
    int GetLogined(int* logined) override;
    int TmpSetDestAddr(uint16_t address) override;
    int TmpRestoreDestAddr() override;
    int GetRssi(int* first, int* second, int timeoutMs) override;

    // The property id of the channel for this device's image protocol type.
    int channelPropertyId() const;
    // The transparent destination address (image bytes 76 and 77).
    uint16_t destinationAddress() const;
    const std::array<uint8_t, kTrm57xImageSize>& image() const { return m_image; }

protected:
    int deviceType() const override { return QVWL_DEV_TRM57X; }
    RadioTuning tuning() const override
    {
        return { static_cast<uint16_t>(m_image[60] | m_image[61] << 8), m_image[62] };
    }
    // Sets the local module's channel (07) and air-rate level (40).
    bool tuneLocal(const RadioTuning& target) override;

    // Converts the image to properties, table order; false at the first failure.
    bool imageToProperties();
    // Converts the properties into a copy of the image; nothing on a failure.
    std::optional<std::array<uint8_t, kTrm57xImageSize>> propertiesToImage() const;

    std::vector<DEV_CMD_INFO> m_commands;
    std::array<uint8_t, kTrm57xImageSize> m_image {};

private:
    CCommonProtocolDev* local() const;
    // The frame address of this module: none for the local module.
    CommonAddress address() const;
    // One request and its reply, addressed when this module is remote (unless
    // `toLocal`). timeoutMs 0: the link's default.
    struct Request {
        uint8_t code;
        CommonFlags flags;
        std::optional<std::span<const uint8_t>> payload = std::nullopt;
        bool toLocal = false;
        uint32_t timeoutMs = 0;
        uint8_t sequence = 0;
    };
    int exchange(const Request& request, CommonFrame* reply = nullptr);
    // Takes one more reply to a request already sent.
    int receive(uint8_t code, CommonFrame* reply = nullptr, uint32_t timeoutMs = 0);

    int searchRecords(std::vector<std::unique_ptr<CDevice>>& found, uint32_t timeoutMs);
    // Temporary settings of the local module (flags 01, never addressed).
    bool setLocalDataMode(uint8_t mode);
    bool setLocalDestination(uint16_t address);

    // A remote device from one 7-byte search record of a reply.
    std::unique_ptr<CDevice> makeSearched(const CommonFrame& reply, std::span<const uint8_t> record, int channelId);
    int upgradeTransfer(const std::vector<uint8_t>& firmware, ProgressCallback progress);
};

} // namespace radiocore
