#pragma once

#include "LanSetup.h"
#include "device/PropertyList.h"
#include "device/SearchInfo.h"
#include "transport/Communication.h"

#include <atomic>
#include <memory>

namespace lansetup {

// The root of every device family: identity, configuration link, last error,
// the properties read from the device and the ones the caller changed. Each
// operation returns false on failure and leaves the reason in lastError().
class Device {
public:
    explicit Device(uint8_t typeCode);
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    virtual bool ParseSearchedDevInfo(const uint8_t* data, size_t length, SearchInfo& info) = 0;
    virtual void ApplySearchInfo(const SearchInfo& info) = 0;
    virtual bool Connect(const ConnectParams& params) = 0;
    virtual bool IsConnected() const;
    virtual bool Disconnect() = 0;
    virtual bool LoadInfo() = 0;
    virtual bool SubmitModifiedInfo(const char* password) = 0;
    virtual bool Reset(const char* password) = 0;
    virtual bool FactoryReset(const char* password) = 0;
    virtual bool Upgrade(
        const uint8_t* image, int length, const char* password, NX_ProgressCallback progress, int userValue)
        = 0;
    virtual bool ExecCmd(int command, void* data, void* data2, intptr_t arg1, intptr_t arg2, intptr_t arg3);
    virtual bool IsSameDevice(const SearchInfo& info) const;
    virtual bool GetProperty(const std::string& name, PropertyList::Pair& found);
    virtual bool SetProperty(const std::string& name, const std::string& value);
    virtual void ClearModified() { m_modified.clear(); }
    virtual void ClearProperties() { m_properties.clear(); }
    // Safe from a second thread: only raises the stop flag, which every transport
    // of this device watches.
    virtual void Stop() { m_stop = true; }

    uint8_t typeCode() const { return m_typeCode; }
    int lastError() const { return m_lastError; }
    const SearchInfo& identity() const { return m_identity; }
    const PropertyList& properties() const { return m_properties; }
    const PropertyList& modified() const { return m_modified; }
    // The link as it stands: none yet for a listed device that has not been used.
    Communication* transport() const { return m_transport.get(); }
    // The connected link, made now when the device was listed and not used since
    // (a listed device holds no descriptor); null when there is none.
    Communication* link();
    // A device made for another (the cloud device's inner one) knows its type from it.
    void setIdentityType(uint8_t type) { m_identity.deviceType = type; }

protected:
    bool fail(int code);
    bool stopRequested() const { return m_stop; }
    void clearStop() { m_stop = false; }
    // Waits in slices; false when stopped meanwhile.
    bool pause(int ms) const;

    // Identity copy shared by the JSON and stream families; the transport becomes a
    // UDP link to the device (or the broadcast address) on `port`, made on first use.
    void applyIdentity(const SearchInfo& info, uint16_t port);
    // Drops the link; the next use makes a UDP link on `port`.
    void deferLink(uint16_t port);
    // A UDP link to the identity address (or broadcast) on `port`, bound to the bind IP.
    std::unique_ptr<Communication> makeUdpLink(uint16_t port) const;
    // Called on every link this device makes, so it logs without secrets.
    virtual Communication::LogMasker logMasker() const { return {}; }
    void adoptLink(std::unique_ptr<Communication> link);
    void RefreshIdentity();

    uint8_t m_typeCode;
    std::unique_ptr<Communication> m_transport;
    uint16_t m_deferredPort = 0; // the UDP link link() makes; 0: none
    int m_lastError = 0;
    SearchInfo m_identity;
    PropertyList m_properties;
    PropertyList m_modified;
    std::atomic<bool> m_stop { false };
};

} // namespace lansetup
