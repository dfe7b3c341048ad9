/*
 * Keeps the device registry and the single transport. The constructor installs three local devices
 * at their type handles and three simulated ones at the type plus 10, and remove refuses all six
 * of these handles. Descriptor files are loaded once per name, searched across the data folders in
 * order, and cached, failed loads included, so later lookups return the same tree or null.
 */
#include "api/CDevManager.h"

#include "api/LastError.h"
#include "device/CCommonProtocolDev.h"
#include "device/CLoRaDev.h"
#include "device/CZigbeeDev.h"
#include "platform/program_dir.h"

#include <unistd.h>

#include <cstdio>

namespace radiocore {

namespace {
constexpr int kSimulatedOffset = 10;

bool isFixedHandle(int handle)
{
    return (handle >= QVWL_DEV_ZIGBEE && handle <= QVWL_DEV_TRM57X)
        || (handle >= kSimulatedOffset + QVWL_DEV_ZIGBEE && handle <= kSimulatedOffset + QVWL_DEV_TRM57X);
}
} // namespace

CDevManager::CDevManager(std::string dataDir, const CDevManager* sharingDescriptorsWith, std::string fallbackDir)
    : m_dataDirs { std::move(dataDir) }
{
    // A fallback folder equal to the first folder is dropped so it is not searched twice.
    if (!fallbackDir.empty() && fallbackDir != m_dataDirs.front())
        m_dataDirs.push_back(std::move(fallbackDir));
    // The cache map is copied, and the trees in it are shared through shared_ptr.
    if (sharingDescriptorsWith)
        m_descriptorFiles = sharingDescriptorsWith->m_descriptorFiles;
    add(std::make_unique<CZigbeeDev>(*this, QVWL_DEV_ZIGBEE, false));
    add(std::make_unique<CLoRaDev>(*this, QVWL_DEV_LORA, false));
    add(std::make_unique<CCommonProtocolDev>(*this, QVWL_DEV_TRM57X, false));

    auto zigbee = std::make_unique<CZigbeeDev>(*this, kSimulatedOffset + QVWL_DEV_ZIGBEE, false);
    zigbee->FillSimulated();
    add(std::move(zigbee));
    auto lora = std::make_unique<CLoRaDev>(*this, kSimulatedOffset + QVWL_DEV_LORA, false);
    lora->FillSimulated();
    add(std::move(lora));
    auto trm = std::make_unique<CCommonProtocolDev>(*this, kSimulatedOffset + QVWL_DEV_TRM57X, false);
    trm->FillSimulated();
    add(std::move(trm));
}

CDevManager::~CDevManager()
{
    // Devices may still talk to the link while they go; the link goes last.
    m_devices.clear();
    m_transport.reset();
}

std::shared_ptr<const DescriptorTree> CDevManager::descriptorFile(const char* fileName)
{
    auto known = m_descriptorFiles.find(fileName);
    if (known != m_descriptorFiles.end())
        return known->second;
    auto tree = std::make_shared<DescriptorTree>();
    std::string error;
    std::shared_ptr<const DescriptorTree> usable;
    // The first folder that holds the file; a broken file there is not passed over.
    std::string path = platform::joinPath(m_dataDirs.front(), fileName);
    for (const auto& dir : m_dataDirs) {
        std::string candidate = platform::joinPath(dir, fileName);
        if (access(candidate.c_str(), F_OK) == 0) {
            path = candidate;
            break;
        }
    }
    // When no folder holds the file, the path in the first folder is loaded, so the error names
    // that path.
    if (tree->load(path, &error)) {
        usable = std::move(tree);
    } else {
        // Said at once, not first as a failed read of some module much later.
        std::fprintf(stderr, "RadioCore: %s: module settings of this family cannot be shown\n", error.c_str());
        setLastError(QVWL_ERR_XML_PARSE);
    }
    // A failure is cached as null, so the error is printed and set only once per file name.
    m_descriptorFiles.emplace(fileName, usable);
    return usable;
}

CDevice* CDevManager::localDevice(int type)
{
    // Only the plain type values count as local; a simulated handle is refused here.
    if (type < QVWL_DEV_ZIGBEE || type > QVWL_DEV_TRM57X)
        return nullptr;
    return find(type);
}

bool CDevManager::isAddressTaken(uint16_t address, uint8_t channel, const CDevice* except) const
{
    for (const auto& [handle, dev] : m_devices) {
        // except lets a device skip itself when it is checked again; a null except compares
        // against every device.
        if (dev.get() != except && dev->ShortAddress() == address && dev->Channel() == channel)
            return true;
    }
    return false;
}

int CDevManager::connect(const ConnectParam& params)
{
    // A stop asked for on the old link is for nothing on the new one.
    m_stop.clear();
    // The old link is destroyed before the new one is made, so the two are never open at the same
    // time.
    m_transport.reset();
    m_transport = createTransport(params.type);
    // An unknown link type leaves no transport, so isConnected reports false.
    if (!m_transport)
        return 0;
    return m_transport->Open(&params);
}

bool CDevManager::isConnected() const
{
    return m_transport && m_transport->IsOpen();
}

CDevice* CDevManager::find(int handle) const
{
    auto it = m_devices.find(handle);
    return it == m_devices.end() ? nullptr : it->second.get();
}

void CDevManager::add(std::unique_ptr<CDevice> device)
{
    int handle = device->handle();
    // A device whose handle is already in use replaces the old one.
    m_devices[handle] = std::move(device);
}

bool CDevManager::remove(int handle)
{
    // The fixed devices stay: later calls rely on them.
    if (isFixedHandle(handle))
        return false;
    return m_devices.erase(handle) > 0;
}

int CDevManager::removeAllRemote()
{
    int removed = 0;
    for (auto it = m_devices.begin(); it != m_devices.end();) {
        if (it->second->isRemote()) {
            // erase returns the next iterator, which keeps the loop valid.
            it = m_devices.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

} // namespace radiocore
