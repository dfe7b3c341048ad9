#include "device/JsonConfigDevice.h"

#include "api/BindAddress.h"
#include "api/Logger.h"
#include "api/ResultCode.h"
#include "transport/SearchReply.h"
#include "transport/SerialComm.h"

#include <cstring>

namespace lansetup {

JsonConfigDevice::JsonConfigDevice(uint8_t typeCode, uint8_t leadByte)
    : Device(typeCode)
    , m_leadByte(leadByte)
{
}

bool JsonConfigDevice::ParseSearchedDevInfo(const uint8_t* data, size_t length, SearchInfo& info)
{
    std::string error;
    if (parseJsonSearchReply(data, length, m_leadByte, info, &error))
        return true;
    if (!error.empty())
        Logger::info("%s: failed to parse json text! %s \n", "JsonConfigDevice::ParseSearchedDevInfo", error.c_str());
    return false;
}

void JsonConfigDevice::ApplySearchInfo(const SearchInfo& info)
{
    applyIdentity(info, kConfigPort);
}

bool JsonConfigDevice::Connect(const ConnectParams& params)
{
    adoptLink(nullptr);
    if (params.kind != NX_CONNECT_SERIAL) {
        adoptLink(makeUdpLink(kConfigPort));
        return true;
    }
    SerialLineSettings settings;
    settings.portName.assign(params.port, strnlen(params.port, sizeof(params.port)));
    settings.baudRate = static_cast<uint32_t>(params.baudRate);
    settings.byteSize = params.byteSize;
    settings.stopBits = params.stopBits;
    settings.parity = params.parity;
    settings.timeoutMs = params.timeoutMs;
    auto link = std::make_unique<SerialComm>(settings);
    if (!link->Connect())
        return fail(kSerialOpenFailed);
    adoptLink(std::move(link));
    return true;
}

bool JsonConfigDevice::Disconnect()
{
    adoptLink(nullptr);
    return true;
}

bool JsonConfigDevice::LoadInfo()
{
    return fail(IsConnected() ? kNotSupported : kNotConnected);
}

bool JsonConfigDevice::SubmitModifiedInfo(const char*)
{
    return fail(IsConnected() ? kNotSupported : kNotConnected);
}

bool JsonConfigDevice::Reset(const char*)
{
    return fail(IsConnected() ? kNotSupported : kNotConnected);
}

bool JsonConfigDevice::FactoryReset(const char*)
{
    return fail(IsConnected() ? kNotSupported : kNotConnected);
}

bool JsonConfigDevice::Upgrade(const uint8_t*, int, const char*, NX_ProgressCallback, int)
{
    return fail(IsConnected() ? kNotSupported : kNotConnected);
}

} // namespace lansetup
