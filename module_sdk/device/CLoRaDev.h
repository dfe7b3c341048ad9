#pragma once

#include "device/CDevice.h"
#include "protocol/Exchange.h"

#include <array>
#include <functional>
#include <optional>

namespace radiocore {

// LoRa module protocol types (block bytes 68 and 69).
enum LoRaProtocolType : uint16_t {
    kLoRaProtocolLoRa = 0x0100,
    kLoRaProtocolKR650VA = 0x0101,
    kLoRaProtocolTRM57x = 0x0102,
};

// A LoRa module speaking configuration frames: its whole configuration is one
// 72-byte block. Remote modules are reached through the local module, which is
// set to the remote module's channel and air rate for each exchange.
class CLoRaDev : public CDevice {
public:
    static constexpr const char* kDescriptorFile = "LoRaCfg.xml";
    static constexpr size_t kBlockSize = 72;
    // Block bytes 0 to 66 are written back; 67 on belong to the module.
    static constexpr size_t kWritableSize = 67;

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

    int SetAdHocNetwork(const AdHocParam& param) override;
    int GetAdHocNetwork(AdHocParam& param) override;
    int addressSwitch(AddressSwitch which, std::optional<int> write, int* read) override;
    int SetPasswordEnable(int enable) override;
    int Login(const char* password) override;
    int GetLogined(int* logined) override;
    int TmpSetDestAddr(uint16_t address) override;
    int TmpRestoreDestAddr() override;
    int GetRssi(int* first, int* second, int timeoutMs) override;

    uint16_t protocolType() const;
    uint16_t destinationAddress() const;
    uint8_t sendMode() const { return m_config[66]; }
    // The property id that carries the channel / transmit power for a protocol type.
    static int channelPropertyId(uint16_t protocolType);
    static int powerPropertyId(uint16_t protocolType);

    // Copies a configuration reply (76 or 77 bytes) into a block, in the local
    // or the remote layout, multi-byte fields turned to host order. Bytes the
    // reply does not carry stay zero.
    static std::array<uint8_t, kBlockSize> blockFromReply(std::span<const uint8_t> reply, bool remoteLayout);

protected:
    // Decodes the cached block into the property table; false when a record
    // failed (at once when stopAtFailure, else after trying every record).
    bool decodeBlock(bool stopAtFailure);
    void setBlockU16(size_t offset, uint16_t value);

    // The configuration block, multi-byte fields in host order.
    std::array<uint8_t, kBlockSize> m_config {};

    int deviceType() const override { return QVWL_DEV_LORA; }
    RadioTuning tuning() const override { return { m_config[42], m_config[43] }; }
    // Sets the local module's channel and air rate (extension D1).
    bool tuneLocal(const RadioTuning& target) override;

private:
    Exchange link() const;
    CLoRaDev* local() const;
    int searchRecords(std::vector<std::unique_ptr<CDevice>>& found, uint32_t timeoutMs);
    // Extension commands to the local module (temporary settings).
    bool setLocalSendMode(uint8_t mode);
    bool setLocalDestination(uint16_t address);

    // AB BC CD cmd Ah Al payload AA, with this module's address.
    Bytes addressed(uint8_t command, std::span<const uint8_t> payload = {}) const;
    // Writes the request, pauses, and takes one reply to the command
    // (error 5 when nothing valid came).
    std::optional<Bytes> request(const Bytes& frame, uint8_t command, uint32_t pauseMs, size_t capacity = 128);
    // Request and reply that answers with a status at byte 6 (error 16 when it
    // is not 00 or the reply is shorter than 7 bytes).
    int statusRequest(uint8_t command, std::span<const uint8_t> payload, uint32_t pauseMs);
    // D8/D9: write form (01, flag) or read form (00 00).

    std::optional<std::array<uint8_t, kWritableSize>> buildWorkingCopy();
    // A remote device from one 10-byte search record.
    std::unique_ptr<CDevice> makeSearched(std::span<const uint8_t> record);
    int resetExchange();
    int transfer(const std::vector<uint8_t>& image, ProgressCallback progress);
};

} // namespace radiocore
