#pragma once

#include "RadioCore.h"
#include "api/StopSignal.h"
#include "property/CPropertyFactory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace radiocore {

class CDevice;
class ICommunicate;
class TemporaryChanges;

// The radio setting a module works on. For an exchange with a remote module the
// local module of its family is tuned to the remote module's setting, and back.
struct RadioTuning {
    uint16_t channel = 0;
    uint8_t airRate = 0; // 0 for families without air rates
    friend bool operator==(const RadioTuning&, const RadioTuning&) = default;
};

// What a device needs from the registry that owns it.
class IDeviceHost {
public:
    virtual ~IDeviceHost() = default;
    // The current link, or null.
    virtual ICommunicate* transport() = 0;
    // The local device of a type (1 ZigBee, 2 LoRa, 3 TRM57x), or null.
    virtual CDevice* localDevice(int type) = 0;
    // The next remote handle; the counter advances on every call.
    virtual int allocateRemoteHandle() = 0;
    // True when a registered device other than `except` has this address and channel.
    virtual bool isAddressTaken(uint16_t address, uint8_t channel, const CDevice* except) const = 0;
    // The descriptors of a file of the data folder, read once and shared by the
    // devices of a family; null when the file is unusable (said when first read).
    virtual std::shared_ptr<const DescriptorTree> descriptorFile(const char* fileName) = 0;
    // The stop another thread may ask for during a search, topology or transfer.
    virtual StopSignal& stopSignal() = 0;
};

// One module: its property table (from CPropertyFactory) and the operations the
// exports call. Families override what they support; the rest answer 0 without
// an error (the near-network search answers -1).
class CDevice : public CPropertyFactory {
public:
    CDevice(IDeviceHost& host, int handle, bool remote);
    ~CDevice() override = default;

    int handle() const { return m_handle; }
    bool isRemote() const { return m_remote; }
    bool isLoaded() const { return m_loaded; }
    void setLoaded(bool loaded) { m_loaded = loaded; }
    bool passwordEnabled() const { return m_passwordEnabled; }
    void setPasswordEnabled(bool enabled)
    {
        m_passwordEnabled = enabled;
        m_passwordKnown = true;
    }
    // The module did not say whether its password protection is on: the flag
    // reads off, and QVWL_GetPasswordEnable says it is unknown.
    void setPasswordUnknown()
    {
        m_passwordEnabled = false;
        m_passwordKnown = false;
    }
    bool passwordKnown() const { return m_passwordKnown; }

    // Operations every family implements.
    virtual int LoadConfig() = 0;
    virtual int SubmitConfig() = 0;
    virtual uint8_t Channel() const = 0;
    virtual uint16_t ShortAddress() const = 0;
    virtual uint8_t AirRate() const = 0;
    virtual int FactoryReset() = 0;
    virtual int Reset() = 0;
    virtual int Upgrade(const char* path, ProgressCallback progress) = 0;
    virtual int SearchRemote(int channel, int airRate, std::vector<std::unique_ptr<CDevice>>& found, int timeoutMs) = 0;
    virtual std::unique_ptr<CDevice> CreateRemote(uint16_t address, uint8_t channel, uint8_t airRate) = 0;

    // Operations with a default.
    virtual int SetAdHocNetwork(const AdHocParam& param);
    virtual int GetAdHocNetwork(AdHocParam& param);
    // The two address switches of transparent data: received data carries the
    // source address, sent data carries the destination address.
    enum class AddressSwitch { kRecvWithSource, kSendWithDest };
    // Writes the switch (`write`) or reads it into `read`.
    virtual int addressSwitch(AddressSwitch which, std::optional<int> write, int* read);
    int SetRecvWithSrcAddr(int enable) { return addressSwitch(AddressSwitch::kRecvWithSource, enable, nullptr); }
    int GetRecvWithSrcAddr(int* enable) { return addressSwitch(AddressSwitch::kRecvWithSource, std::nullopt, enable); }
    int SetSendWithDestAddr(int enable) { return addressSwitch(AddressSwitch::kSendWithDest, enable, nullptr); }
    int GetSendWithDestAddr(int* enable) { return addressSwitch(AddressSwitch::kSendWithDest, std::nullopt, enable); }
    virtual int ReadRouteTable(uint16_t target, RouteTable* table, bool detect);
    virtual int SetRouteTable(uint16_t target, const RouteTable& table);
    virtual int SendUnicast(uint16_t address, const uint8_t* data, int length);
    virtual int SendBroadcast(const uint8_t* data, int length);
    virtual int SetPasswordEnable(int enable);
    virtual int Login(const char* password);
    virtual int GetLogined(int* logined);
    virtual int SearchNearNetwork(int channelMask, int timePerChannelMs);
    virtual int GetNearNetwork(int index, NearNetworkInfo* info);
    virtual int TmpSetDestAddr(uint16_t address);
    virtual int TmpRestoreDestAddr();
    virtual int GetRssi(int* first, int* second, int timeoutMs);
    virtual int SetSecretKey(const SecretKeyParam& key);
    virtual int GetSecretKey(SecretKeyParam& key);
    virtual int Backup(const char* path, ProgressCallback progress);
    virtual int Restore(const char* path, ProgressCallback progress);
    virtual int TopologyByBroadcast(TopologyNode* nodes, int capacity, int idleTimeoutMs, int* count);
    virtual int TopologyByAddress(uint16_t address, TopologyNode* node, int timeoutMs, int* status);
    virtual int AlterGroup(int operation, int group, GroupList* list);
    virtual int SetBlacklistEnable(int enable);
    virtual int GetBlacklistEnable(int* enable);
    virtual int AlterBlacklist(int operation, int first, int second, BlacklistTable* table);
    virtual int SetWhitelistEnable(int enable);
    virtual int GetWhitelistEnable(int* enable);
    virtual int AlterWhitelist(int operation, const uint8_t* entry, WhitelistTable* table);

protected:
    IDeviceHost& host() const { return m_host; }
    // The device type of the family (1 ZigBee, 2 LoRa, 3 TRM57x).
    virtual int deviceType() const = 0;
    // This module's radio setting, and how the family tunes its local module to
    // one (a temporary command to the local module).
    virtual RadioTuning tuning() const = 0;
    virtual bool tuneLocal(const RadioTuning& target) = 0;
    // Tunes the local module to `target` when it is elsewhere, registering the
    // way back in `changes` also when the change failed (it may have gone
    // through in part). False when it failed.
    bool retuneLocal(const RadioTuning& target, TemporaryChanges& changes);
    // Runs `body` with the local module tuned to `target`, tuning it back
    // afterwards in every case. A failed tuning either way gives `failure`.
    int onLocalTunedTo(const RadioTuning& target, const std::function<int()>& body, int failure = 0);
    // The same for an exchange with this module: a remote module's setting, the
    // local module as it is for the local module.
    int onThisModule(const std::function<int()>& body, int failure = 0);
    // Takes the family's descriptor file of the data folder.
    void loadDescriptorFile(const char* fileName);

private:
    IDeviceHost& m_host;
    int m_handle;
    bool m_remote;
    bool m_loaded = false;
    bool m_passwordEnabled = false;
    bool m_passwordKnown = true;
};

} // namespace radiocore
