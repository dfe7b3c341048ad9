#pragma once

#include "device/CDevice.h"
#include "transport/ICommunicate.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace radiocore {

// The registry behind the exports: the one link, every device by handle, and the
// handles found by the last remote search.
class CDevManager : public IDeviceHost {
public:
    static constexpr int kFirstRemoteHandle = 100;

    // Creates the six fixed devices, reading descriptors from dataDir, or from
    // fallbackDir for a file dataDir does not hold (or taking those another
    // registry has read already).
    explicit CDevManager(
        std::string dataDir, const CDevManager* sharingDescriptorsWith = nullptr, std::string fallbackDir = {});
    ~CDevManager() override;

    // IDeviceHost
    ICommunicate* transport() override { return m_transport.get(); }
    CDevice* localDevice(int type) override;
    int allocateRemoteHandle() override { return m_nextRemoteHandle++; }
    bool isAddressTaken(uint16_t address, uint8_t channel, const CDevice* except) const override;
    std::shared_ptr<const DescriptorTree> descriptorFile(const char* fileName) override;
    StopSignal& stopSignal() override { return m_stop; }

    // Link.
    int connect(const ConnectParam& params);
    bool isConnected() const;
    void replaceTransport(std::unique_ptr<ICommunicate> transport) { m_transport = std::move(transport); }

    // Registry.
    CDevice* find(int handle) const;
    void add(std::unique_ptr<CDevice> device);
    bool remove(int handle);
    int removeAllRemote();
    std::vector<int>& searched() { return m_searched; }

private:
    // Where a descriptor file is looked for, in this order.
    std::vector<std::string> m_dataDirs;
    std::unique_ptr<ICommunicate> m_transport;
    std::map<int, std::unique_ptr<CDevice>> m_devices;
    std::vector<int> m_searched;
    std::map<std::string, std::shared_ptr<const DescriptorTree>> m_descriptorFiles;
    int m_nextRemoteHandle = kFirstRemoteHandle;
    StopSignal m_stop;
};

} // namespace radiocore
