#include "device/CLoRaDev.h"

#include "api/LastError.h"
#include "property/PropertyIds.h"

#include <cstring>
#include <span>

namespace radiocore {

namespace {

struct BlockField {
    int id; // -1: the channel or power id of the protocol type
    size_t offset;
    size_t size;
};

constexpr int kChannelField = -1;
constexpr int kPowerField = -2;

// Order of decoding a configuration block into properties.
constexpr BlockField kBlockFields[] = {
    { kPropDevId, 0, 8 },
    { kPropDevName, 8, 16 },
    { kPropPassword, 24, 16 },
    { kPropWorkType, 40, 1 },
    { kPropWorkModeLoRa, 41, 1 },
    { kChannelField, 42, 1 },
    { kPropAiryRate, 43, 1 },
    { kPowerField, 44, 1 },
    { kPropPanId, 46, 2 },
    { kPropMyAddr, 48, 2 },
    { kPropDstAddr, 50, 2 },
    { kPropSendRetryNum, 52, 1 },
    { kPropSendRetrySpace, 53, 1 },
    { kPropSleepTime, 54, 4 },
    { kPropTransmitDelayTime, 58, 2 },
    { kPropBaudRate, 60, 1 },
    { kPropDataBit, 61, 1 },
    { kPropStopBit, 62, 1 },
    { kPropParityBit, 63, 1 },
    { kPropSerialInterval, 64, 1 },
    { kPropSendMode, 66, 1 },
    { kPropDevStatus, 67, 1 },
    { kPropDevType, 68, 2 },
    { kPropFirwVer, 70, 2 },
};

} // namespace

CLoRaDev::CLoRaDev(IDeviceHost& host, int handle, bool remote)
    : CDevice(host, handle, remote)
{
    loadDescriptorFile(kDescriptorFile);
}

uint16_t CLoRaDev::ShortAddress() const
{
    uint16_t v;
    std::memcpy(&v, &m_config[48], 2);
    return v;
}

uint16_t CLoRaDev::protocolType() const
{
    uint16_t v;
    std::memcpy(&v, &m_config[68], 2);
    return v;
}

void CLoRaDev::setBlockU16(size_t offset, uint16_t value)
{
    std::memcpy(&m_config[offset], &value, 2);
}

int CLoRaDev::channelPropertyId(uint16_t protocolType)
{
    if (protocolType == kLoRaProtocolKR650VA)
        return kPropChannelKR650VA;
    if (protocolType == kLoRaProtocolTRM57x)
        return kPropChannelTRM57X;
    return kPropChannel;
}

int CLoRaDev::powerPropertyId(uint16_t protocolType)
{
    return protocolType == kLoRaProtocolTRM57x ? kPropPowerLevelTRM57X : kPropPowerLevel;
}

bool CLoRaDev::decodeBlock(bool stopAtFailure)
{
    uint16_t type = protocolType();
    bool ok = true;
    for (const BlockField& f : kBlockFields) {
        if (f.id == kPropDevStatus && isRemote())
            continue;
        int id = f.id == kChannelField ? channelPropertyId(type) : f.id == kPowerField ? powerPropertyId(type) : f.id;
        if (!DecodeAndStore(id, std::span<const uint8_t>(&m_config[f.offset], f.size))) {
            ok = false;
            if (stopAtFailure)
                return false;
        }
    }
    return ok;
}

void CLoRaDev::FillSimulated()
{
    m_config.fill(0);
    decodeBlock(false);
}

int CLoRaDev::LoadConfig()
{
    return 0;
}
int CLoRaDev::SubmitConfig()
{
    return 0;
}
int CLoRaDev::FactoryReset()
{
    return 0;
}
int CLoRaDev::Reset()
{
    return 0;
}
int CLoRaDev::Upgrade(const char*, ProgressCallback)
{
    return 0;
}

int CLoRaDev::SearchRemote(int, int, std::vector<std::unique_ptr<CDevice>>&, int)
{
    return 0;
}

std::unique_ptr<CDevice> CLoRaDev::CreateRemote(uint16_t address, uint8_t channel, uint8_t airRate)
{
    auto dev = std::make_unique<CLoRaDev>(host(), host().allocateRemoteHandle(), true);
    dev->setBlockU16(48, address);
    dev->m_config[42] = channel;
    dev->m_config[43] = airRate;
    dev->setBlockU16(68, protocolType());
    const auto& c = dev->m_config;
    if (!dev->DecodeAndStore(channelPropertyId(protocolType()), std::span<const uint8_t>(&c[42], 1))
        || !dev->DecodeAndStore(kPropMyAddr, std::span<const uint8_t>(&c[48], 2))
        || !dev->DecodeAndStore(kPropAiryRate, std::span<const uint8_t>(&c[43], 1))) {
        setLastError(QVWL_ERR_XML_PARSE);
        return nullptr;
    }
    return dev;
}

} // namespace radiocore
