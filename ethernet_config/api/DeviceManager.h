#pragma once

#include "LanSetup.h"
#include "device/Device.h"
#include "transport/UdpClient.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace lansetup {

// The registry behind the exports: the listed devices (owned, in insertion
// order), the search transport kept between searches and the last registry error.
class DeviceManager {
public:
    static constexpr const char* kBroadcastTarget = "255.255.255.255";
    // Type codes tried, in this order, on every search reply.
    static const std::vector<int>& knownTypes();

    DeviceManager();
    ~DeviceManager();

    // The process-wide registry, created on first use.
    static DeviceManager& instance();

    // Sends the search request to `target` and lists every device answering
    // within the whole time-out. Result code.
    int search(int timeoutMs, const std::string& target);

    int count() const;
    Device* at(int index) const;
    void clear();
    Device* add(int typeCode);
    bool remove(NX_HANDLE handle);

    // The handle check: the listed device with that address, or null. The value is
    // only compared, never dereferenced.
    Device* find(NX_HANDLE handle) const;
    // Stops the device's running operation; safe from a second thread.
    void stop(NX_HANDLE handle);

    int lastError() const { return m_lastError; }
    void setLastError(int code) { m_lastError = code; }
    const UdpClient* searchTransport() const { return m_searchTransport.get(); }

    // Lists the device a parsed reply describes, unless it is listed already.
    void addFromSearch(const SearchInfo& info);
    // Tries every known type's parser on one reply; true when one accepted.
    bool handleReply(const uint8_t* data, size_t length, bool broadcast);

private:
    void prepareSearchTransport(const std::string& target);
    static std::string identityKey(const SearchInfo& info);
    // Whether a listed device already has this identity; the index makes this
    // independent of the list's length.
    bool listedLocked(const SearchInfo& info);

    mutable std::mutex m_listMutex; // guards m_devices against the stop command's thread
    std::vector<std::unique_ptr<Device>> m_devices;
    // Identities of the listed devices (type, MAC, IP). Any export may change a
    // device's identity (a load refreshes it), so every handle lookup marks the
    // index stale and the next reply rebuilds it.
    std::unordered_set<std::string> m_identities;
    mutable std::atomic<bool> m_identitiesStale { true };
    std::unique_ptr<UdpClient> m_searchTransport;
    std::string m_searchTarget;
    std::string m_searchBind;
    int m_lastError = 0;
};

} // namespace lansetup
