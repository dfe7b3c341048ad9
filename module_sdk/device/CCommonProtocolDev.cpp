// TRM57x modules: configuration read and write, resets, search and manual add.
#include "device/CCommonProtocolDev.h"

#include "api/LastError.h"
#include "property/PropertyIds.h"
#include "protocol/ReceiveBudget.h"
#include "protocol/ZigbeeReplies.h"
#include "transport/ICommunicate.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace radiocore {

namespace {

// The low five bits of an address info byte give the address length: 0x22 & 0x1F = 2, a two-byte
// address. Searches and manually added modules use this value.
constexpr uint8_t kAddressInfo16 = 0x22;
constexpr uint8_t kAddressLengthMask = 0x1F;
// Address bytes start right after the info byte at image byte 66; ShortAddress reads the first two
// of them.
constexpr size_t kAddressOffset = 67;
// A search reply's payload holds back-to-back records of this size; makeSearched scatters each one
// into a fresh image.
constexpr size_t kSearchRecordSize = 7;

constexpr uint8_t kCodeProtocolType = 0x00;
constexpr uint8_t kCodeOwnAddress = 0x06;
constexpr uint8_t kCodeSerial = 0x0A;
constexpr uint8_t kCodeDestination = 0x42;
constexpr uint8_t kCodeReadAll = 0x80;
constexpr uint8_t kCodeReset = 0x82;
constexpr uint8_t kCodeFactoryReset = 0x83;
constexpr uint8_t kCodeSearch = 0x8A;
constexpr uint8_t kCodeEnableConfig = 0x8C;

// The four serial settings of parameter 0A, one byte each from image byte 95.
constexpr int kSerialIds[4] = { kPropBaudRate, kPropDataBit, kPropStopBit, kPropParityBit };
constexpr size_t kSerialOffset = 95;

// Records the code as the last error and returns 0, the failure value of the int-returning
// methods, so callers can write return fail(code).
int fail(int code)
{
    setLastError(code);
    return 0;
}

} // namespace

// Works on its own copy of the TRM57x command table. Only the read-all entry gets a handler, which
// applies the reply's items to m_image and logs each unknown item code.
CCommonProtocolDev::CCommonProtocolDev(IDeviceHost& host, int handle, bool remote)
    : CDevice(host, handle, remote)
    , m_commands(trm57xCommandTable())
{
    for (DEV_CMD_INFO& entry : m_commands) {
        if (entry.code != kCodeReadAll)
            continue;
        entry.handler = [this](const DEV_CMD_INFO&, std::span<const uint8_t> payload) {
            for (uint8_t code : applyReadAllItems(payload, m_commands, m_image))
                diagnostic("unknown cmd: 0x%02X \r\n", code);
            // An empty read-all payload counts as a failure.
            return payload.empty() ? 0 : 1;
        };
    }
    loadDescriptorFile(kDescriptorFile);
}

uint16_t CCommonProtocolDev::ShortAddress() const
{
    // Little-endian: image bytes 0x34, 0x12 give 0x1234.
    return static_cast<uint16_t>(m_image[67] | (m_image[68] << 8));
}

uint16_t CCommonProtocolDev::destinationAddress() const
{
    return static_cast<uint16_t>(m_image[76] | (m_image[77] << 8));
}

int CCommonProtocolDev::channelPropertyId() const
{
    // The module type in image bytes 0–1 picks which channel property applies. 0x0101 and 0x0102
    // have their own; any other type uses the generic one.
    uint16_t type = static_cast<uint16_t>(m_image[0] | (m_image[1] << 8));
    if (type == 0x0101)
        return kPropChannelKR650VA;
    if (type == 0x0102)
        return kPropChannelTRM57X;
    return kPropChannel;
}

bool CCommonProtocolDev::imageToProperties()
{
    // The device type is always decoded from the fixed protocol constant, low byte first, not from
    // the image.
    static const uint8_t kProtocolBytes[2] = { kProtocolType & 0xFF, kProtocolType >> 8 };
    auto at = [this](int offset, size_t size) {
        return std::span<const uint8_t>(&m_image[static_cast<size_t>(offset)], size);
    };
    for (const DEV_CMD_INFO& cmd : m_commands) {
        bool ok = true;
        if (cmd.code == kCodeProtocolType) {
            ok = DecodeAndStore(kPropDevType, kProtocolBytes);
        } else if (cmd.code == kCodeOwnAddress || cmd.code == kCodeDestination) {
            // The first byte of these entries is not part of the value, so decoding starts one
            // byte in and is one byte shorter.
            ok = DecodeAndStore(cmd.propertyId, at(cmd.offset + 1, static_cast<size_t>(cmd.length - 1)));
        } else if (cmd.code == kCodeSerial) {
            for (size_t i = 0; i < std::size(kSerialIds) && ok; ++i)
                ok = DecodeAndStore(kSerialIds[i], at(static_cast<int>(kSerialOffset + i), 1));
        } else if (cmd.propertyId >= 0 && cmd.offset >= 0) {
            ok = DecodeAndStore(cmd.propertyId, at(cmd.offset, static_cast<size_t>(cmd.length)));
        }
        // Stops at the first failed decode; properties decoded before it stay stored.
        if (!ok)
            return false;
    }
    return true;
}

std::optional<std::array<uint8_t, kTrm57xImageSize>> CCommonProtocolDev::propertiesToImage() const
{
    // Encodes into a copy so that m_image keeps the module's last known bytes. SubmitConfig
    // compares against them to find changes.
    std::array<uint8_t, kTrm57xImageSize> work = m_image;
    auto at = [&work](int offset, size_t size) { return std::span<uint8_t>(&work[static_cast<size_t>(offset)], size); };
    for (const DEV_CMD_INFO& cmd : m_commands) {
        if (cmd.access == DEV_CMD_INFO::kReadOnly)
            continue;
        bool ok = true;
        if (cmd.code == kCodeOwnAddress || cmd.code == kCodeDestination) {
            ok = EncodeStored(cmd.propertyId, at(cmd.offset + 1, static_cast<size_t>(cmd.length - 1)));
        } else if (cmd.code == kCodeSerial) {
            for (size_t i = 0; i < std::size(kSerialIds) && ok; ++i)
                ok = EncodeStored(kSerialIds[i], at(static_cast<int>(kSerialOffset + i), 1));
        } else if (cmd.propertyId >= 0 && cmd.offset >= 0 && cmd.length > 0) {
            ok = EncodeStored(cmd.propertyId, at(cmd.offset, static_cast<size_t>(cmd.length)));
        }
        if (!ok)
            return std::nullopt;
    }
    return work;
}

void CCommonProtocolDev::FillSimulated()
{
    m_image.fill(0);
    // The decode result is ignored; a simulated device simply gets properties decoded from an
    // all-zero image.
    imageToProperties();
}

CCommonProtocolDev* CCommonProtocolDev::local() const
{
    return static_cast<CCommonProtocolDev*>(host().localDevice(QVWL_DEV_TRM57X));
}

CommonAddress CCommonProtocolDev::address() const
{
    CommonAddress a;
    a.info = m_image[66];
    // Clamped to the bytes left after offset 67, so an info byte with a large length field cannot
    // read past the image.
    size_t length = std::min<size_t>(a.info & kAddressLengthMask, kTrm57xImageSize - kAddressOffset);
    a.bytes.assign(m_image.begin() + kAddressOffset, m_image.begin() + static_cast<long>(kAddressOffset + length));
    return a;
}

int CCommonProtocolDev::exchange(const Request& request, CommonFrame* reply)
{
    CommonExchange x(host().transport(), m_commands, m_image);
    const CommonAddress target = address();
    // A remote device is addressed unless the request targets the local module; the local module
    // gets no address.
    const bool addressed = isRemote() && !request.toLocal;
    if (!x.send(request.code, addressed ? &target : nullptr, request.flags, request.payload, request.sequence))
        return 0;
    // Returns 1 only when both the send and a matching reply succeed.
    return x.receive(request.code, reply, request.timeoutMs) ? 1 : 0;
}

int CCommonProtocolDev::receive(uint8_t code, CommonFrame* reply, uint32_t timeoutMs)
{
    return CommonExchange(host().transport(), m_commands, m_image).receive(code, reply, timeoutMs) ? 1 : 0;
}

int CCommonProtocolDev::LoadConfig()
{
    // Clearing first means a failed load leaves no stale properties and reports not loaded.
    ClearProperties();
    setLoaded(false);
    // Lets a module in transparent mode take configuration; its answer does
    // not matter.
    const uint8_t enable[1] = { 0x01 };
    exchange({ kCodeEnableConfig, CommonFlags::kSet, enable });
    return onThisModule([this]() -> int {
        // The read-all reply goes through the constructor's handler, which fills m_image before it
        // is decoded.
        if (!exchange({ kCodeReadAll, CommonFlags::kQuery }))
            return 0;
        if (!imageToProperties())
            return fail(QVWL_ERR_XML_PARSE);
        setLoaded(true);
        // A nonzero image byte 42 marks the password as enabled.
        setPasswordEnabled(m_image[42] != 0);
        return 1;
    });
}

int CCommonProtocolDev::SubmitConfig()
{
    if (!isLoaded())
        return fail(QVWL_ERR_NOT_LOADED);
    std::optional<std::array<uint8_t, kTrm57xImageSize>> work = propertiesToImage();
    if (!work)
        return fail(QVWL_ERR_XML_PARSE);
    return onThisModule([&]() -> int {
        for (const DEV_CMD_INFO& cmd : m_commands) {
            // Only writable basic or extended parameters with a position in the image are
            // candidates. Of those, only entries whose encoded bytes differ from m_image are sent,
            // so unchanged settings cost no traffic.
            bool parameter = cmd.group == DEV_CMD_INFO::kBasicParam || cmd.group == DEV_CMD_INFO::kExtendedParam;
            bool writable = cmd.access == DEV_CMD_INFO::kWriteOnly || cmd.access == DEV_CMD_INFO::kReadWrite;
            if (!parameter || !writable || cmd.length <= 0 || cmd.offset < 0)
                continue;
            std::span<const uint8_t> bytes(&(*work)[static_cast<size_t>(cmd.offset)], static_cast<size_t>(cmd.length));
            if (std::equal(bytes.begin(), bytes.end(), m_image.begin() + cmd.offset))
                continue;
            // The first failed write returns 0 with m_image unchanged, even though earlier writes
            // already reached the module.
            if (!exchange({ static_cast<uint8_t>(cmd.code), CommonFlags::kWrite, bytes }))
                return 0;
        }
        // The reset's result is ignored. m_image takes the submitted bytes only after every write
        // has succeeded.
        exchange({ kCodeReset, CommonFlags::kSet });
        m_image = *work;
        return 1;
    });
}

int CCommonProtocolDev::Reset()
{
    return onThisModule([this] { return exchange({ kCodeReset, CommonFlags::kSet }); });
}

int CCommonProtocolDev::FactoryReset()
{
    return onThisModule([this] { return exchange({ kCodeFactoryReset, CommonFlags::kSet }); });
}

int CCommonProtocolDev::searchRecords(std::vector<std::unique_ptr<CDevice>>& found, uint32_t timeout)
{
    // The address info byte is followed by the timeout as 32 bits, low byte first: 5000 ms becomes
    // 88 13 00 00.
    const uint8_t payload[5]
        = { kAddressInfo16, static_cast<uint8_t>(timeout & 0xFF), static_cast<uint8_t>(timeout >> 8 & 0xFF),
              static_cast<uint8_t>(timeout >> 16 & 0xFF), static_cast<uint8_t>(timeout >> 24) };
    CommonExchange x(host().transport(), m_commands, m_image);
    if (!x.send(kCodeSearch, nullptr, CommonFlags::kQuery, payload, 1))
        return fail(QVWL_ERR_COMMUNICATION);
    // Clears the stop signal on every return path, so a stop that ended this search does not carry
    // over to the next one.
    StoppableOperation operation(host().stopSignal());
    ReceiveBudget budget(
        host().stopSignal(), ReceiveBudget::searchDeadlineMs(timeout), ReceiveBudget::kMaxSearchRecords);
    const int channelId = channelPropertyId();
    // Replies keep coming while each read holds records; a stop keeps what came.
    while (!budget.stopped()) {
        // Once the budget is exhausted this returns 0, but found keeps the devices already added.
        if (budget.exhausted(found.size(), "TRM57x search"))
            return 0;
        // Replies of several modules may arrive in one piece: every frame counts.
        size_t records = 0;
        for (const CommonFrame& reply : x.receiveAll(kCodeSearch, budget.readTimeout(timeout))) {
            // A trailing piece shorter than a record is dropped: a 15-byte payload yields two
            // records and ignores one byte.
            for (size_t i = 0; i + kSearchRecordSize <= reply.payload.size(); i += kSearchRecordSize, ++records)
                found.push_back(
                    makeSearched(reply, std::span<const uint8_t>(&reply.payload[i], kSearchRecordSize), channelId));
        }
        // A read that brings no records ends the search as a success.
        if (records == 0)
            break;
    }
    return 1;
}

int CCommonProtocolDev::SearchRemote(
    int channel, int airRate, std::vector<std::unique_ptr<CDevice>>& found, int timeoutMs)
{
    // A zero or negative timeout becomes 0.
    const uint32_t timeout = timeoutMs > 0 ? static_cast<uint32_t>(timeoutMs) : 0;
    // The channel keeps its low 16 bits and the air rate its low 8.
    const RadioTuning wanted { static_cast<uint16_t>(channel & 0xFFFF), static_cast<uint8_t>(airRate) };
    return onLocalTunedTo(wanted, [&] { return searchRecords(found, timeout); });
}

std::unique_ptr<CDevice> CCommonProtocolDev::makeSearched(
    const CommonFrame& reply, std::span<const uint8_t> record, int channelId)
{
    // Each found module becomes a new remote device with a freshly allocated handle.
    auto dev = std::make_unique<CCommonProtocolDev>(host(), host().allocateRemoteHandle(), true);
    auto& img = dev->m_image;
    img[66] = reply.addressInfo;
    // The address comes from the reply frame's header, clamped to the image tail.
    std::copy_n(reply.address.begin(), std::min(reply.address.size(), kTrm57xImageSize - kAddressOffset),
        img.begin() + kAddressOffset);
    img[0] = kProtocolType & 0xFF;
    img[1] = kProtocolType >> 8;
    // Record bytes 0–1 are the channel, 2–3 the PAN id, 4 goes to byte 58, 5 is the air rate, and
    // 6 the status, at the image positions the decoders read.
    img[60] = record[0];
    img[61] = record[1];
    img[64] = record[2];
    img[65] = record[3];
    img[58] = record[4];
    img[62] = record[5];
    img[109] = record[6];
    auto at = [&img](size_t offset, size_t size) { return std::span<const uint8_t>(&img[offset], size); };
    // Decode results are ignored here; the device is returned even if one fails.
    dev->DecodeAndStore(kPropMyAddr, at(kAddressOffset, 2));
    dev->DecodeAndStore(kPropDevType, at(0, 2));
    dev->DecodeAndStore(kPropPanId, at(64, 2));
    // The channel property follows the searching device's module type, passed in by the caller.
    dev->DecodeAndStore(channelId, at(60, 2));
    dev->DecodeAndStore(kPropAiryRate, at(62, 1));
    dev->DecodeAndStore(kPropDevStatusTRM57X, at(109, 1));
    return dev;
}

std::unique_ptr<CDevice> CCommonProtocolDev::CreateRemote(uint16_t address, uint8_t channel, uint8_t airRate)
{
    auto dev = std::make_unique<CCommonProtocolDev>(host(), host().allocateRemoteHandle(), true);
    auto& img = dev->m_image;
    // Manual adds always use a two-byte address, low byte first: 0x1234 stores 0x34 at 67 and 0x12
    // at 68.
    img[66] = kAddressInfo16;
    img[67] = static_cast<uint8_t>(address & 0xFF);
    img[68] = static_cast<uint8_t>(address >> 8);
    img[60] = channel;
    // The channel fits in one byte, so its high byte is zeroed and only byte 60 is decoded.
    img[61] = 0;
    img[62] = airRate;
    // The new device copies this device's module type, which is why this device's channel property
    // id applies to it.
    img[0] = m_image[0];
    img[1] = m_image[1];
    int channelId = channelPropertyId();
    // If any of the three decodes fails, the device is dropped and null is returned with a parse
    // error.
    if (!dev->DecodeAndStore(channelId, std::span<const uint8_t>(&img[60], 1))
        || !dev->DecodeAndStore(kPropMyAddr, std::span<const uint8_t>(&img[67], 2))
        || !dev->DecodeAndStore(kPropAiryRate, std::span<const uint8_t>(&img[62], 1))) {
        setLastError(QVWL_ERR_XML_PARSE);
        return nullptr;
    }
    return dev;
}

} // namespace radiocore
