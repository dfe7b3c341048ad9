#include "device/CCommonProtocolDev.h"

#include "api/LastError.h"
#include "property/PropertyIds.h"

#include <cstring>
#include <span>

namespace radiocore {

namespace {
constexpr uint8_t kAddressInfo16 = 0x22;
}

CCommonProtocolDev::CCommonProtocolDev(IDeviceHost& host, int handle, bool remote)
    : CDevice(host, handle, remote)
    , m_commands(trm57xCommandTable())
{
    loadDescriptorFile(kDescriptorFile);
}

uint16_t CCommonProtocolDev::ShortAddress() const
{
    return static_cast<uint16_t>(m_image[67] | (m_image[68] << 8));
}

int CCommonProtocolDev::channelPropertyId() const
{
    uint16_t type = static_cast<uint16_t>(m_image[0] | (m_image[1] << 8));
    if (type == 0x0101)
        return kPropChannelKR650VA;
    if (type == 0x0102)
        return kPropChannelTRM57X;
    return kPropChannel;
}

bool CCommonProtocolDev::imageToProperties()
{
    static const uint8_t kProtocolBytes[2] = { kProtocolType & 0xFF, kProtocolType >> 8 };
    auto at = [this](int offset, size_t size) {
        return std::span<const uint8_t>(&m_image[static_cast<size_t>(offset)], size);
    };
    for (const DEV_CMD_INFO& cmd : m_commands) {
        bool ok = true;
        if (cmd.code == 0x00) {
            ok = DecodeAndStore(kPropDevType, kProtocolBytes);
        } else if (cmd.code == 0x06 || cmd.code == 0x42) {
            ok = DecodeAndStore(cmd.propertyId, at(cmd.offset + 1, static_cast<size_t>(cmd.length - 1)));
        } else if (cmd.code == 0x0A) {
            ok = DecodeAndStore(kPropBaudRate, at(95, 1)) && DecodeAndStore(kPropDataBit, at(96, 1))
                && DecodeAndStore(kPropStopBit, at(97, 1)) && DecodeAndStore(kPropParityBit, at(98, 1));
        } else if (cmd.propertyId >= 0 && cmd.offset >= 0) {
            ok = DecodeAndStore(cmd.propertyId, at(cmd.offset, static_cast<size_t>(cmd.length)));
        }
        if (!ok)
            return false;
    }
    return true;
}

void CCommonProtocolDev::FillSimulated()
{
    m_image.fill(0);
    imageToProperties();
}

int CCommonProtocolDev::LoadConfig()
{
    return 0;
}
int CCommonProtocolDev::SubmitConfig()
{
    return 0;
}
int CCommonProtocolDev::FactoryReset()
{
    return 0;
}
int CCommonProtocolDev::Reset()
{
    return 0;
}
int CCommonProtocolDev::Upgrade(const char*, ProgressCallback)
{
    return 0;
}

int CCommonProtocolDev::SearchRemote(int, int, std::vector<std::unique_ptr<CDevice>>&, int)
{
    return 0;
}

std::unique_ptr<CDevice> CCommonProtocolDev::CreateRemote(uint16_t address, uint8_t channel, uint8_t airRate)
{
    auto dev = std::make_unique<CCommonProtocolDev>(host(), host().allocateRemoteHandle(), true);
    auto& img = dev->m_image;
    img[66] = kAddressInfo16;
    img[67] = static_cast<uint8_t>(address & 0xFF);
    img[68] = static_cast<uint8_t>(address >> 8);
    img[60] = channel;
    img[61] = 0;
    img[62] = airRate;
    img[0] = m_image[0];
    img[1] = m_image[1];
    int channelId = channelPropertyId();
    if (!dev->DecodeAndStore(channelId, std::span<const uint8_t>(&img[60], 1))
        || !dev->DecodeAndStore(kPropMyAddr, std::span<const uint8_t>(&img[67], 2))
        || !dev->DecodeAndStore(kPropAiryRate, std::span<const uint8_t>(&img[62], 1))) {
        setLastError(QVWL_ERR_XML_PARSE);
        return nullptr;
    }
    return dev;
}

} // namespace radiocore
