/*
 * Base of the devices: it keeps the identity from a search, the loaded properties, the pending
 * modifications, the last error code and the transport. The transport is made lazily.
 * applyIdentity stores the identity and only records a UDP port, and link() builds the link on
 * first use, recording the port again if that fails. Until then IsConnected counts the recorded
 * port as connected. Property reads answer identity fields first and then loaded properties,
 * writes only record the change, and RefreshIdentity copies non-empty loaded values back into the
 * identity.
 */
#include "device/Device.h"

#include "api/BindAddress.h"
#include "api/ResultCode.h"
#include "transport/LinkFactory.h"

#include <platform/clock.h>

#include <algorithm>
#include <cstdlib>

namespace lansetup {

namespace {

const char kBroadcastAddress[] = "255.255.255.255";

// Identity fields answered without a load, in the order they are tested.
struct IdentityField {
    const char* name;
    std::string (*read)(const SearchInfo&);
};

// These are tested before the loaded properties, so these names answer from the identity, never
// from a property of the same name.
const IdentityField kIdentityFields[] = {
    { "IP", [](const SearchInfo& i) { return i.ip; } },
    { "MAC", [](const SearchInfo& i) { return i.mac; } },
    { "DEV_TYPE", [](const SearchInfo& i) { return std::to_string(i.deviceType); } },
    { "FIRMWARE_VER", [](const SearchInfo& i) { return i.firmware; } },
    { "HARDWARE_VER", [](const SearchInfo& i) { return i.hardware; } },
    { "SERIES_NUM", [](const SearchInfo& i) { return i.serialNumber; } },
    { "IP_MODE", [](const SearchInfo& i) { return std::to_string(i.ipMode); } },
    { "TCP_CFG_PORT", [](const SearchInfo& i) { return std::to_string(i.tcpConfigPort); } },
    { "CLOUD_SN", [](const SearchInfo& i) { return i.cloudSerialNumber; } },
    { "NAME", [](const SearchInfo& i) { return i.name; } },
};

// Base 10; text without leading digits gives 0.
long decimal(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

} // namespace

Device::Device(uint8_t typeCode)
    : m_typeCode(typeCode)
{
}

Device::~Device() = default;

bool Device::IsConnected() const
{
    return m_transport ? m_transport->IsConnected() : m_deferredPort != 0;
}

Communication* Device::link()
{
    // A recorded port with no link means connecting was put off; the link is built here on first
    // use.
    if (!m_transport && m_deferredPort != 0) {
        uint16_t port = m_deferredPort;
        adoptLink(makeUdpLink(port));
        // One that cannot be made now (no descriptor left...) is tried again next time.
        if (!m_transport || !m_transport->IsConnected())
            deferLink(port);
    }
    return m_transport && m_transport->IsConnected() ? m_transport.get() : nullptr;
}

bool Device::ExecCmd(int, void*, void*, intptr_t, intptr_t, intptr_t)
{
    return fail(kNotSupported);
}

// Type, MAC and IP must all match.
bool Device::IsSameDevice(const SearchInfo& info) const
{
    return m_identity.deviceType == info.deviceType && m_identity.mac == info.mac && m_identity.ip == info.ip;
}

bool Device::GetProperty(const std::string& name, PropertyList::Pair& found)
{
    for (const auto& field : kIdentityFields) {
        if (name == field.name) {
            found = { name, field.read(m_identity) };
            return true;
        }
    }
    if (const auto* pair = m_properties.find(name)) {
        found = *pair;
        return true;
    }
    return fail(kNoSuchProperty);
}

bool Device::SetProperty(const std::string& name, const std::string& value)
{
    m_modified.set(name, value);
    return true;
}

bool Device::fail(int code)
{
    m_lastError = code;
    return false;
}

// Sleeps in slices of at most Communication::kSliceMs and checks the stop request before each one.
// The time left is measured from the monotonic clock, so oversleeping a slice does not add up.
// Returns false when stopped and true once the time has passed, which is at once when ms is 0 or
// less.
bool Device::pause(int ms) const
{
    uint64_t start = platform::monotonicMs();
    for (;;) {
        if (stopRequested())
            return false;
        int64_t left = ms - static_cast<int64_t>(platform::monotonicMs() - start);
        if (left <= 0)
            return true;
        platform::sleepMs(static_cast<uint32_t>(std::min<int64_t>(left, Communication::kSliceMs)));
    }
}

std::unique_ptr<Communication> Device::makeUdpLink(uint16_t port) const
{
    // A broadcast identity is reached at the limited broadcast address instead of its own IP.
    const std::string& peer = m_identity.broadcast ? std::string(kBroadcastAddress) : m_identity.ip;
    return linkFactory().udp(peer, port, bindAddress());
}

void Device::adoptLink(std::unique_ptr<Communication> link)
{
    // A new link is wired to this device's stop flag and log masker before it is stored. Adopting
    // also forgets any recorded port, so link() will not replace it.
    if (link) {
        link->linkStopFlag(&m_stop);
        link->setLogMasker(logMasker());
    }
    m_transport = std::move(link);
    m_deferredPort = 0;
}

void Device::deferLink(uint16_t port)
{
    // adoptLink clears the port, so the port is recorded only after the old link is dropped.
    adoptLink(nullptr);
    m_deferredPort = port;
}

void Device::applyIdentity(const SearchInfo& info, uint16_t port)
{
    m_identity = info;
    deferLink(port);
}

void Device::RefreshIdentity()
{
    // Only values the device really gave: a document without the name or a version
    // must not blank what the search told.
    auto given = [&](const char* name) -> const std::string* {
        const auto* pair = m_properties.find(name);
        return pair && !pair->second.empty() ? &pair->second : nullptr;
    };
    auto text = [&](const char* name, std::string& target) {
        if (const auto* value = given(name))
            target = *value;
    };
    text("IP", m_identity.ip);
    if (const auto* value = given("DEV_TYPE"))
        m_identity.deviceType = static_cast<uint8_t>(decimal(*value));
    // A MAC from the search is kept; a loaded one fills it only when it is empty.
    if (m_identity.mac.empty())
        text("MAC", m_identity.mac);
    text("FIRMWARE_VER", m_identity.firmware);
    text("HARDWARE_VER", m_identity.hardware);
    text("SERIES_NUM", m_identity.serialNumber);
    if (const auto* value = given("IP_MODE"))
        m_identity.ipMode = static_cast<uint8_t>(decimal(*value));
    if (const auto* value = given("TCP_CFG_PORT"))
        m_identity.tcpConfigPort = static_cast<uint16_t>(decimal(*value));
    text("CLOUD_SN", m_identity.cloudSerialNumber);
    text("NAME", m_identity.name);
}

} // namespace lansetup
