/*
 * Keeps the listed devices and a UDP search socket that is reused between searches. A search sends
 * one request, then passes each datagram that arrives before the deadline to handleReply, which
 * tries the parsers; addFromSearch lists the device unless the identity index already holds it.
 * The list mutex guards the devices against the stop command's thread, and list changes and handle
 * lookups mark the index stale.
 */
#include "api/DeviceManager.h"

#include "api/BindAddress.h"
#include "api/Logger.h"
#include "api/ResultCode.h"
#include "device/DeviceFactory.h"
#include "transport/SearchReply.h"

#include <platform/clock.h>

#include <algorithm>
#include <chrono>

namespace lansetup {

const std::vector<int>& DeviceManager::knownTypes()
{
    // The first type whose parser accepts a reply decides what device is listed, so the order
    // matters.
    static const std::vector<int> kTypes = { 160, 144, 128, 136, 96, 106, 37, 34, 51, 100, 112, 238 };
    return kTypes;
}

DeviceManager::DeviceManager()
{
    // Constructing the registry moves the log from its default file to this one.
    Logger::instance().setFileName("LanSetup.log");
}

DeviceManager::~DeviceManager() = default;

DeviceManager& DeviceManager::instance()
{
    static DeviceManager manager;
    return manager;
}

void DeviceManager::prepareSearchTransport(const std::string& target)
{
    // The bind address is read on every search, so changing it makes a new socket, just as
    // changing the target does.
    std::string bind = bindAddress();
    // A transport whose socket could not be made is made again, or every later
    // search to the same target would fail.
    if (m_searchTransport && m_searchTransport->IsConnected() && target == m_searchTarget && bind == m_searchBind)
        return;
    m_searchTransport = std::make_unique<UdpClient>(target, kSearchPort, bind);
    m_searchTarget = target;
    m_searchBind = bind;
}

int DeviceManager::search(int timeoutMs, const std::string& target)
{
    prepareSearchTransport(target);
    // Late answers to an earlier search are not this search's answers.
    m_searchTransport->ClearRecvBuffer();
    if (!m_searchTransport->Send(kSearchRequest, sizeof(kSearchRequest), kSearchSendTimeoutMs)) {
        m_lastError = kCommunicationError;
        return kCommunicationError;
    }
    bool broadcast = target == kBroadcastTarget;
    // A fine clock, so the call never ends even a fraction of a millisecond early.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Runs until the deadline even after replies arrive, because any number of devices may answer
    // a broadcast; a zero count simply loops again.
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        std::vector<uint8_t> buffer(kSearchBufferSize, 0);
        // Whole milliseconds, rounded up: with 1500 µs left, Recv waits 2 ms.
        int wait = static_cast<int>((left.count() + 999) / 1000);
        long count = m_searchTransport->Recv(buffer.data(), buffer.size(), wait);
        if (count > 0)
            handleReply(buffer.data(), static_cast<size_t>(count), broadcast);
        else if (count < 0)
            platform::sleepMs(Communication::kSliceMs); // a broken socket must not spin
    }
    // Success only means the request went out; a search that gets no replies still returns
    // kSuccess and leaves the list unchanged.
    m_lastError = kSuccess;
    return kSuccess;
}

bool DeviceManager::handleReply(const uint8_t* data, size_t length, bool broadcast)
{
    for (int code : knownTypes()) {
        // The trial device only parses the reply; addFromSearch then builds a fresh device of the
        // reported type.
        auto trial = CreateDevice(code);
        SearchInfo info;
        info.broadcast = broadcast;
        if (trial && trial->ParseSearchedDevInfo(data, length, info)) {
            addFromSearch(info);
            return true;
        }
    }
    return false;
}

void DeviceManager::addFromSearch(const SearchInfo& info)
{
    // Cloud devices come from the cloud login; one made from a reply would keep no
    // identity, so every later answer would list it once more.
    if (info.deviceType == NX_TYPE_CLOUD)
        return;
    auto device = CreateDevice(info.deviceType);
    if (!device)
        return;
    // The duplicate check and the push happen under one lock, so the index and the list change
    // together.
    std::lock_guard lock(m_listMutex);
    if (listedLocked(info))
        return;
    device->ApplySearchInfo(info);
    m_identities.insert(identityKey(device->identity()));
    m_devices.push_back(std::move(device));
}

std::string DeviceManager::identityKey(const SearchInfo& info)
{
    // The type code fills the first byte, and the NUL keeps MAC and IP apart: MAC "ab" with IP "c"
    // and MAC "a" with IP "bc" give different keys.
    std::string key(1, static_cast<char>(info.deviceType));
    key += info.mac;
    key += '\0';
    key += info.ip;
    return key;
}

bool DeviceManager::listedLocked(const SearchInfo& info)
{
    // The caller holds m_listMutex. exchange(false) reads and clears the flag in one step, and the
    // full rebuild runs only after a change or a handle lookup, not on every reply.
    if (m_identitiesStale.exchange(false)) {
        m_identities.clear();
        for (const auto& listed : m_devices)
            m_identities.insert(identityKey(listed->identity()));
    }
    return m_identities.count(identityKey(info)) > 0;
}

int DeviceManager::count() const
{
    std::lock_guard lock(m_listMutex);
    return static_cast<int>(m_devices.size());
}

Device* DeviceManager::at(int index) const
{
    std::lock_guard lock(m_listMutex);
    // An out-of-range index gives null. The pointer stays owned by the list and is valid only
    // until that device is removed or the list is cleared.
    if (index < 0 || static_cast<size_t>(index) >= m_devices.size())
        return nullptr;
    return m_devices[static_cast<size_t>(index)].get();
}

void DeviceManager::clear()
{
    // The devices move into `gone` under the lock and are destroyed when it goes out of scope,
    // after the lock is released.
    std::vector<std::unique_ptr<Device>> gone;
    {
        std::lock_guard lock(m_listMutex);
        gone.swap(m_devices);
        m_identitiesStale = true;
    }
}

Device* DeviceManager::add(int typeCode)
{
    auto device = CreateDevice(typeCode);
    if (!device)
        return nullptr;
    std::lock_guard lock(m_listMutex);
    m_devices.push_back(std::move(device));
    // A manually added device skips the duplicate check; the flag makes the next reply take it
    // into account.
    m_identitiesStale = true;
    return m_devices.back().get();
}

bool DeviceManager::remove(NX_HANDLE handle)
{
    std::unique_ptr<Device> gone;
    {
        std::lock_guard lock(m_listMutex);
        // Handles are only compared by address, so a handle that isn't listed simply finds
        // nothing.
        auto it = std::find_if(
            m_devices.begin(), m_devices.end(), [&](const auto& device) { return device.get() == handle; });
        if (it == m_devices.end())
            return false;
        gone = std::move(*it);
        m_devices.erase(it);
        m_identitiesStale = true;
    }
    return true;
}

Device* DeviceManager::find(NX_HANDLE handle) const
{
    std::lock_guard lock(m_listMutex);
    m_identitiesStale = true;
    for (const auto& device : m_devices)
        if (device.get() == handle)
            return device.get();
    return nullptr;
}

void DeviceManager::stop(NX_HANDLE handle)
{
    // Stop runs under the list lock, so a concurrent remove or clear cannot destroy the device
    // during the call.
    std::lock_guard lock(m_listMutex);
    for (const auto& device : m_devices)
        if (device.get() == handle)
            device->Stop();
}

} // namespace lansetup
