#include "device/CZigbeeDev.h"

#include "api/LastError.h"
#include "property/PropertyIds.h"

#include <array>
#include <cstring>

namespace radiocore {

CZigbeeDev::CZigbeeDev(IDeviceHost& host, int handle, bool remote)
    : CDevice(host, handle, remote)
{
    loadDescriptorFile(kDescriptorFile);
}

void CZigbeeDev::FillSimulated()
{
    static const int kIds[] = { 0, 1, 2, 4, 6, 7, 8, 9, 10, 11, 12, 14, 15, 28, 16, 18, 19, 20, 21, 27, 29, 30, 31, 32,
        33, 34, 35, 36, 37, 38, 39, 40, 41, 22, 23, 24, 25, 26 };
    const std::array<uint8_t, 16> zeros {};
    for (int id : kIds)
        DecodeAndStore(id, zeros);
    std::array<uint8_t, 16> password {};
    std::memcpy(password.data(), "40517", 5);
    DecodeAndStore(kPropPassword, password);
}

int CZigbeeDev::LoadConfig()
{
    return 0;
}
int CZigbeeDev::SubmitConfig()
{
    return 0;
}
int CZigbeeDev::FactoryReset()
{
    return 0;
}
int CZigbeeDev::Reset()
{
    return 0;
}
int CZigbeeDev::Upgrade(const char*, ProgressCallback)
{
    return 0;
}

int CZigbeeDev::SearchRemote(int, int, std::vector<std::unique_ptr<CDevice>>&, int)
{
    return 0;
}

std::unique_ptr<CDevice> CZigbeeDev::CreateRemote(uint16_t address, uint8_t channel, uint8_t)
{
    auto dev = std::make_unique<CZigbeeDev>(host(), host().allocateRemoteHandle(), true);
    uint8_t channelRaw[1] = { channel };
    uint8_t addressRaw[2];
    std::memcpy(addressRaw, &address, 2);
    if (!dev->DecodeAndStore(kPropChannel, channelRaw) || !dev->DecodeAndStore(kPropMyAddr, addressRaw)) {
        setLastError(QVWL_ERR_XML_PARSE);
        return nullptr;
    }
    dev->m_channel = channel;
    dev->m_address = address;
    return dev;
}

} // namespace radiocore
