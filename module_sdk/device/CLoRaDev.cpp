// LoRa modules: configuration read and write, resets, search and manual add.
#include "device/CLoRaDev.h"

#include "api/LastError.h"
#include "property/PropertyIds.h"
#include "protocol/ReceiveBudget.h"
#include "transport/ICommunicate.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

namespace radiocore {

namespace {

// Command codes of the configuration frames. request waits for a reply carrying the same code.
constexpr uint8_t kCmdReadLocal = 0xD1;
constexpr uint8_t kCmdReadRemote = 0xD2;
constexpr uint8_t kCmdWrite = 0xD3;
constexpr uint8_t kCmdSearch = 0xD5;
constexpr uint8_t kCmdReset = 0xD6;
constexpr uint8_t kCmdFactoryReset = 0xD7;
constexpr uint8_t kCmdPassword = 0xF9;
// LoadConfig accepts a reply of either length. The layout used to read it follows isRemote, not
// the length.
constexpr size_t kLocalReplySize = 76;
constexpr size_t kRemoteReplySize = 77;
// Search records sit at 10-byte steps: the address at 4–5, the channel at 6, the air rate at 7 and
// the protocol type at 8–9, as makeSearched reads them.
constexpr size_t kSearchRecordSize = 10;
// Search replies are read in large pieces so that a burst of many records is
// never cut short by the read.
constexpr size_t kSearchReadSize = 1024;
// Each reply wait in request uses this timeout, whatever pause came before it.
constexpr uint32_t kReplyTimeoutMs = 2000;

// Where one property sits in the cached block. The id may be a marker that the protocol type
// resolves.
struct BlockField {
    int id; // or one of the two markers below
    size_t offset;
    size_t size;
};

// Channel and power use different property ids per protocol type. These markers are swapped for
// the real id by channelPropertyId or powerPropertyId.
constexpr int kChannelField = -1;
constexpr int kPowerField = -2;

// Order of decoding a configuration block into properties; the write encodes
// the same fields up to byte 66.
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

// Multi-byte numbers of the block: big-endian on the wire, host order cached.
constexpr struct {
    size_t offset;
    size_t size;
} kNumbers[] = { { 46, 2 }, { 48, 2 }, { 50, 2 }, { 54, 4 }, { 58, 2 }, { 68, 2 }, { 70, 2 } };

// Turns the numbers below `end` between big-endian and host order (the same
// byte reversal both ways on this little-endian platform).
void swapNumbers(std::span<uint8_t> block, size_t end)
{
    static_assert(std::endian::native == std::endian::little);
    // Only numbers ending within both `end` and the span are reversed. The wire bytes {0x12, 0x34}
    // at 46 become 0x1234 in host order.
    for (const auto& n : kNumbers)
        if (n.offset + n.size <= end && n.offset + n.size <= block.size())
            std::reverse(
                block.begin() + static_cast<long>(n.offset), block.begin() + static_cast<long>(n.offset + n.size));
}

bool isKnownProtocol(uint16_t type)
{
    // A reply with any other protocol type is rejected by LoadConfig.
    return type == kLoRaProtocolLoRa || type == kLoRaProtocolKR650VA || type == kLoRaProtocolTRM57x;
}

} // namespace

CLoRaDev::CLoRaDev(IDeviceHost& host, int handle, bool remote)
    : CDevice(host, handle, remote)
{
    // Every device of the family, remote ones included, loads the descriptors when constructed.
    loadDescriptorFile(kDescriptorFile);
}

uint16_t CLoRaDev::ShortAddress() const
{
    uint16_t v;
    // The cached block is in host order, since blockFromReply has already reversed the numbers.
    std::memcpy(&v, &m_config[48], 2);
    return v;
}

uint16_t CLoRaDev::destinationAddress() const
{
    uint16_t v;
    std::memcpy(&v, &m_config[50], 2);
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

// KR650VA and TRM57x have their own channel ids; any other type uses the generic one.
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

std::array<uint8_t, CLoRaDev::kBlockSize> CLoRaDev::blockFromReply(std::span<const uint8_t> reply, bool remoteLayout)
{
    std::array<uint8_t, kBlockSize> block {};
    // Reads past the end of the reply are skipped, so a short reply leaves zeros in the block.
    auto copy = [&](size_t to, size_t from, size_t count) {
        for (size_t i = 0; i < count && from + i < reply.size(); ++i)
            block[to + i] = reply[from + i];
    };
    // The local form is the block itself from reply byte 4. The remote form maps reply 6–69 to
    // block 0–63, 70–71 to 64–65, 72 to 66, 73–74 to 68–69 and 75–76 to 70–71. Block byte 67 stays
    // zero.
    if (!remoteLayout) {
        copy(0, 4, kBlockSize);
    } else {
        // The remote form leaves out the device status byte (67).
        copy(0, 6, 64);
        copy(64, 70, 2);
        copy(66, 72, 1);
        copy(68, 73, 2);
        copy(70, 75, 2);
    }
    swapNumbers(block, kBlockSize);
    return block;
}

bool CLoRaDev::decodeBlock(bool stopAtFailure)
{
    uint16_t type = protocolType();
    bool ok = true;
    for (const BlockField& f : kBlockFields) {
        // Remote modules skip the status field, because their reply leaves that byte out.
        if (f.id == kPropDevStatus && isRemote())
            continue;
        int id = f.id == kChannelField ? channelPropertyId(type) : f.id == kPowerField ? powerPropertyId(type) : f.id;
        // LoadConfig stops at the first failure. FillSimulated decodes every field it can.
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

Exchange CLoRaDev::link() const
{
    return Exchange(host().transport());
}

CLoRaDev* CLoRaDev::local() const
{
    return static_cast<CLoRaDev*>(host().localDevice(QVWL_DEV_LORA));
}

// The body is this module's address, written by putU16, followed by the payload, all wrapped in
// one configuration frame.
Bytes CLoRaDev::addressed(uint8_t command, std::span<const uint8_t> payload) const
{
    Bytes body;
    putU16(body, ShortAddress());
    body.insert(body.end(), payload.begin(), payload.end());
    return buildConfigFrame(command, body);
}

std::optional<Bytes> CLoRaDev::request(const Bytes& frame, uint8_t command, uint32_t pauseMs, size_t capacity)
{
    // A failed send returns nothing without an error set here. A missing reply sets a
    // communication error. The pause before waiting gives the module time to answer.
    Exchange x = link();
    if (!x.send(frame))
        return std::nullopt;
    Exchange::pause(pauseMs);
    std::optional<Bytes> reply = x.loraRecv(command, capacity, kReplyTimeoutMs);
    if (!reply)
        setLastError(QVWL_ERR_COMMUNICATION);
    return reply;
}

int CLoRaDev::statusRequest(uint8_t command, std::span<const uint8_t> payload, uint32_t pauseMs)
{
    std::optional<Bytes> reply = request(addressed(command, payload), command, pauseMs);
    if (!reply)
        return 0;
    // Reply byte 6 is the status, and only 0x00 counts as success. A reply too short to hold it
    // fails too.
    if (reply->size() < 7 || (*reply)[6] != 0x00) {
        setLastError(QVWL_ERR_RESPONSE_FAILED);
        return 0;
    }
    return 1;
}

int CLoRaDev::LoadConfig()
{
    // Properties and the loaded flag are cleared first, so any failure below leaves the device
    // unloaded with no properties.
    ClearProperties();
    setLoaded(false);
    return onThisModule([this]() -> int {
        // The remote read is addressed and waits 500 ms before reading; the local read waits 100
        // ms.
        uint8_t command = isRemote() ? kCmdReadRemote : kCmdReadLocal;
        Bytes frame = isRemote() ? addressed(command) : buildConfigFrame(command);
        std::optional<Bytes> reply = request(frame, command, isRemote() ? 500 : 100, 1024);
        if (!reply)
            return 0;
        if (reply->size() != kLocalReplySize && reply->size() != kRemoteReplySize) {
            setLastError(QVWL_ERR_COMMUNICATION);
            return 0;
        }
        // Checked before the cached block is replaced, so a bad reply leaves
        // the device as it was.
        std::array<uint8_t, kBlockSize> block = blockFromReply(*reply, isRemote());
        // Bytes 68–69 are already in host order, low byte first.
        uint16_t type = static_cast<uint16_t>(block[68] | block[69] << 8);
        if (!isKnownProtocol(type)) {
            setLastError(QVWL_ERR_COMMUNICATION);
            return 0;
        }
        m_config = block;
        // The cache is already replaced when decoding fails, so the device then holds the new
        // block but stays unloaded.
        if (!decodeBlock(true)) {
            setLastError(QVWL_ERR_XML_PARSE);
            return 0;
        }
        // The password query sends two zero bytes. Reply byte 7 is the status and byte 6 the flag.
        // A failed query does not fail the load; it only leaves the password state unknown.
        const uint8_t readForm[2] = { 0x00, 0x00 };
        std::optional<Bytes> password = request(addressed(kCmdPassword, readForm), kCmdPassword, 100);
        if (password && password->size() >= 8 && (*password)[7] == 0x00)
            setPasswordEnabled((*password)[6] != 0);
        else
            setPasswordUnknown();
        setLoaded(true);
        return 1;
    });
}

std::optional<std::array<uint8_t, CLoRaDev::kWritableSize>> CLoRaDev::buildWorkingCopy()
{
    std::array<uint8_t, kWritableSize> work {};
    // Starting from the cache keeps bytes that no field covers, such as 45 and 65. Fields ending
    // past kWritableSize are skipped.
    std::memcpy(work.data(), m_config.data(), kWritableSize);
    uint16_t type = protocolType();
    for (const BlockField& f : kBlockFields) {
        if (f.offset + f.size > kWritableSize)
            continue;
        int id = f.id == kChannelField ? channelPropertyId(type) : f.id == kPowerField ? powerPropertyId(type) : f.id;
        if (!EncodeStored(id, std::span<uint8_t>(&work[f.offset], f.size))) {
            setLastError(QVWL_ERR_XML_PARSE);
            return std::nullopt;
        }
    }
    return work;
}

int CLoRaDev::SubmitConfig()
{
    // Without a loaded block there is no cache to start from, so the write is refused.
    if (!isLoaded()) {
        setLastError(QVWL_ERR_NOT_LOADED);
        return 0;
    }
    std::optional<std::array<uint8_t, kWritableSize>> work = buildWorkingCopy();
    if (!work)
        return 0;
    std::array<uint8_t, kWritableSize> wire = *work;
    // `wire` is the big-endian copy to send. `work` stays in host order for the cache.
    swapNumbers(wire, kWritableSize);
    // The switch uses the cached channel and air rate: a write that moves the
    // module is sent where the module is now.
    return onThisModule([&]() -> int {
        std::optional<Bytes> reply = request(addressed(kCmdWrite, wire), kCmdWrite, isRemote() ? 100 : 50, 1024);
        if (!reply)
            return 0;
        if (reply->size() < 7 || (*reply)[6] != 0x00) {
            setLastError(QVWL_ERR_RESPONSE_FAILED);
            return 0;
        }
        // The reset's result is ignored, because the write already succeeded.
        resetExchange();
        // The cache changes only after an accepted write. A changed channel then takes effect for
        // later tuning of this module.
        std::memcpy(m_config.data(), work->data(), kWritableSize);
        return 1;
    });
}

int CLoRaDev::resetExchange()
{
    // No tuning of its own: callers wrap it in onThisModule.
    return statusRequest(kCmdReset, {}, 100);
}

int CLoRaDev::Reset()
{
    return onThisModule([this] { return resetExchange(); });
}

int CLoRaDev::FactoryReset()
{
    return onThisModule([this]() -> int {
        if (!statusRequest(kCmdFactoryReset, {}, 100))
            return 0;
        // A factory reset that succeeded is followed by a reset. That reset's result is ignored.
        resetExchange();
        return 1;
    });
}

int CLoRaDev::searchRecords(std::vector<std::unique_ptr<CDevice>>& found, uint32_t timeout)
{
    Exchange x = link();
    // The search is sent unaddressed through the local module, which SearchRemote has already
    // tuned.
    if (!x.send(buildConfigFrame(kCmdSearch)))
        return 0;
    StoppableOperation operation(host().stopSignal());
    ReceiveBudget budget(
        host().stopSignal(), ReceiveBudget::searchDeadlineMs(timeout), ReceiveBudget::kMaxSearchRecords);
    // Records keep coming while each chunk holds some; a stop keeps what came.
    while (!budget.stopped()) {
        // Running out of budget returns 0 while keeping the records found so far.
        if (budget.exhausted(found.size(), "LoRa search"))
            return 0;
        std::optional<Bytes> chunk = x.loraRecv(kCmdSearch, kSearchReadSize, budget.readTimeout(timeout));
        if (!chunk)
            break;
        size_t records = 0;
        // Records are read at 10-byte steps from the start of the chunk. One without the header
        // and search code is skipped, and a chunk with none ends the search.
        for (size_t i = 0; i + kSearchRecordSize <= chunk->size(); i += kSearchRecordSize) {
            std::span<const uint8_t> record(&(*chunk)[i], kSearchRecordSize);
            if (!startsWith(record, kConfigHeader, kCmdSearch))
                continue;
            ++records;
            found.push_back(makeSearched(record));
        }
        if (records == 0)
            break;
    }
    return 1;
}

int CLoRaDev::SearchRemote(int channel, int airRate, std::vector<std::unique_ptr<CDevice>>& found, int timeoutMs)
{
    const uint32_t timeout = timeoutMs > 0 ? static_cast<uint32_t>(timeoutMs) : 0;
    // Channel and air rate are cut to a byte each. The local module goes back to its own setting
    // afterwards.
    const RadioTuning wanted { static_cast<uint8_t>(channel), static_cast<uint8_t>(airRate) };
    return onLocalTunedTo(wanted, [&] { return searchRecords(found, timeout); });
}

std::unique_ptr<CDevice> CLoRaDev::makeSearched(std::span<const uint8_t> record)
{
    auto dev = std::make_unique<CLoRaDev>(host(), host().allocateRemoteHandle(), true);
    // The fields are taken in the order of the record layout and stored in host order. Decode
    // failures are ignored, so the device is returned anyway.
    const uint16_t type = getU16(&record[8]);
    dev->setBlockU16(48, getU16(&record[4]));
    dev->m_config[42] = record[6];
    dev->m_config[43] = record[7];
    dev->setBlockU16(68, type);
    const auto& c = dev->m_config;
    dev->DecodeAndStore(kPropMyAddr, std::span<const uint8_t>(&c[48], 2));
    dev->DecodeAndStore(kPropDevType, std::span<const uint8_t>(&c[68], 2));
    dev->DecodeAndStore(channelPropertyId(type), std::span<const uint8_t>(&c[42], 1));
    dev->DecodeAndStore(kPropAiryRate, std::span<const uint8_t>(&c[43], 1));
    return dev;
}

std::unique_ptr<CDevice> CLoRaDev::CreateRemote(uint16_t address, uint8_t channel, uint8_t airRate)
{
    auto dev = std::make_unique<CLoRaDev>(host(), host().allocateRemoteHandle(), true);
    dev->setBlockU16(48, address);
    dev->m_config[42] = channel;
    dev->m_config[43] = airRate;
    // The new device gets the protocol type of the device this is called on.
    dev->setBlockU16(68, protocolType());
    const auto& c = dev->m_config;
    // Failing any of the three decodes sets a parse error and returns null. The remote handle has
    // already been taken from the counter.
    if (!dev->DecodeAndStore(channelPropertyId(protocolType()), std::span<const uint8_t>(&c[42], 1))
        || !dev->DecodeAndStore(kPropMyAddr, std::span<const uint8_t>(&c[48], 2))
        || !dev->DecodeAndStore(kPropAiryRate, std::span<const uint8_t>(&c[43], 1))) {
        setLastError(QVWL_ERR_XML_PARSE);
        return nullptr;
    }
    return dev;
}

} // namespace radiocore
