#pragma once

#include "device/CDevice.h"
#include "protocol/Exchange.h"

#include <functional>
#include <optional>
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

// A ZigBee module, local (on the link) or remote (reached through the local
// module, which is switched to the remote module's channel for each exchange).
class CZigbeeDev : public CDevice {
public:
    static constexpr const char* kDescriptorFile = "ZigBeeCfg.xml";
    static constexpr int kMaxRouteHops = 20;
    static constexpr int kMaxUnicastData = 115;
    static constexpr int kMaxBroadcastData = 20;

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

    int SetAdHocNetwork(const AdHocParam& param) override;
    int GetAdHocNetwork(AdHocParam& param) override;
    int ReadRouteTable(uint16_t target, RouteTable* table, bool detect) override;
    int SetRouteTable(uint16_t target, const RouteTable& table) override;
    int SendUnicast(uint16_t address, const uint8_t* data, int length) override;
    int SendBroadcast(const uint8_t* data, int length) override;
    int SetPasswordEnable(int enable) override;
    int Login(const char* password) override;
    int GetLogined(int* logined) override;
    int SearchNearNetwork(int channelMask, int timePerChannelMs) override;
    int GetNearNetwork(int index, NearNetworkInfo* info) override;
    int TmpSetDestAddr(uint16_t address) override;
    int TmpRestoreDestAddr() override;
    int GetRssi(int* first, int* second, int timeoutMs) override;
    int SetSecretKey(const SecretKeyParam& key) override;
    int GetSecretKey(SecretKeyParam& key) override;
    int Backup(const char* path, ProgressCallback progress) override;
    int Restore(const char* path, ProgressCallback progress) override;
    int TopologyByBroadcast(TopologyNode* nodes, int capacity, int idleTimeoutMs, int* count) override;
    int TopologyByAddress(uint16_t address, TopologyNode* node, int timeoutMs, int* status) override;
    int AlterGroup(int operation, int group, GroupList* list) override;
    int SetBlacklistEnable(int enable) override;
    int GetBlacklistEnable(int* enable) override;
    int AlterBlacklist(int operation, int first, int second, BlacklistTable* table) override;
    int SetWhitelistEnable(int enable) override;
    int GetWhitelistEnable(int* enable) override;
    int AlterWhitelist(int operation, const uint8_t* entry, WhitelistTable* table) override;

    int workType() const { return m_workType; }
    // Module type code carried in frames (1, 2, 3 or 4).
    uint16_t typeCode() const;

protected:
    int deviceType() const override { return QVWL_DEV_ZIGBEE; }
    RadioTuning tuning() const override { return { m_channel, 0 }; }
    // Switches the local module's channel (D2).
    bool tuneLocal(const RadioTuning& target) override;

private:
    Exchange link() const;
    CZigbeeDev* local() const;
    std::unique_ptr<CZigbeeDev> makeSearched(const uint8_t* record);
    int searchRecords(std::vector<std::unique_ptr<CDevice>>& found, uint32_t timeoutMs);
    bool sameWorkTypeAsLocal();
    // Request with this module's address first: AB BC CD cmd Ah Al payload AA.
    Bytes addressed(uint8_t command, std::initializer_list<uint8_t> payload = {}) const;

    bool decodeReply(const Bytes& reply);
    bool decodeValue(int id, std::span<const uint8_t> raw, bool bigEndian = false);
    std::optional<Bytes> buildWriteBlock();
    bool readPasswordSwitch();
    int resetExchange();
    // A query answered by AB BC CD cmd ..., read after a 100 ms pause.
    std::optional<Bytes> query(
        const Bytes& request, size_t capacity, size_t minLength, uint8_t command, uint32_t timeoutMs = 0);
    int sendDestination(uint16_t address);
    bool sendQorMeshSendMode(uint8_t bits, uint8_t recvFormat);
    std::optional<Bytes> networkExchange(const Bytes& request, bool pauseFirst);
    std::optional<uint8_t> encodeByte(int id) const;
    // Firmware transfers once the local module is set up (CZigbeeTransfer.cpp).
    int upgradeSwiftBee(std::span<const uint8_t> firmware, ProgressCallback progress);
    int upgradeQorMesh(std::span<const uint8_t> firmware, ProgressCallback progress);
    // Backup (FA) or restore (FB) mode: 00 and the node type; the reply needs
    // `minLength` bytes and status 00 at `statusAt` (else error 5).
    std::optional<Bytes> enterStoreMode(uint8_t command, size_t minLength, size_t statusAt);

    int m_workType = kWorkTypeNone;
    uint8_t m_channel = 0;
    uint16_t m_address = 0;
    bool m_variant = false;
    Bytes m_lastReply; // the last configuration reply, the base of a write
    std::vector<NearNetworkInfo> m_nearNetworks;
};

} // namespace radiocore
