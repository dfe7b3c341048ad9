// ZigBee modules: configuration read and write, resets, search and manual add.
#include "device/CZigbeeDev.h"

#include "api/LastError.h"
#include "property/PropertyIds.h"
#include "protocol/ReceiveBudget.h"
#include "protocol/ZigbeeReplies.h"
#include "transport/ICommunicate.h"

#include <array>
#include <cstring>

namespace radiocore {

namespace {

constexpr uint8_t kCmdReadLocal = 0xD1;
constexpr uint8_t kCmdSetChannel = 0xD2;
constexpr uint8_t kCmdSearch = 0xD4;
constexpr uint8_t kCmdReadRemote = 0xD5;
constexpr uint8_t kCmdWrite = 0xD6;
constexpr uint8_t kCmdReset = 0xD9;
constexpr uint8_t kCmdFactoryReset = 0xDA;
constexpr uint8_t kCmdPassword = 0xDE;
constexpr size_t kSearchRecordSize = 13;

// One value of the configuration reply; the write block holds it 2 bytes later.
struct ReplyField {
    // Offset into the configuration reply and width in bytes.
    int id;
    size_t offset;
    size_t size;
};

// Fields every work type carries, in decoding order.
constexpr ReplyField kCommonFields[] = {
    { kPropDevName, 4, 16 },
    { kPropPassword, 20, 16 },
    { kPropChannel, 37, 1 },
    { kPropPanId, 38, 2 },
    { kPropMyAddr, 40, 2 },
    { kPropMyMac, 42, 8 },
    { kPropDstAddr, 50, 2 },
    { kPropDstMac, 52, 8 },
};

// Fields from byte 61 on, by work type (QorMesh's bit fields are handled apart).
constexpr ReplyField kSerialFields[] = { { kPropDataBit, 65, 1 }, { kPropStopBit, 66, 1 }, { kPropParityBit, 67, 1 } };
// Used for SwiftBee, DozeBee and QORNET, both in decoding and in the write block.
constexpr ReplyField kSwiftFields[] = { { kPropPowerLevel, 61, 1 }, { kPropSendRetryNum, 62, 1 },
    { kPropSendRetrySpace, 63, 1 }, { kPropBaudRate, 64, 1 } };
// Decoding splits this list: the first three fields come before the send-mode bits, and the
// byte-69 field comes after them.
constexpr ReplyField kQorMeshFields[] = { { kPropPowerLevelQorMesh, 61, 1 }, { kPropDestGroup, 62, 2 },
    { kPropBaudRateQorMesh, 64, 1 }, { kPropSerialIntervalQorMesh, 69, 1 } };
// Three two-byte numbers at bytes 69 to 74, present only in the 80-byte DozeBee reply.
constexpr ReplyField kDozeFields[]
    = { { kPropSleepTime, 69, 2 }, { kPropRecDelayTime, 71, 2 }, { kPropTransmitDelayTime, 73, 2 } };
// Bytes 69 to 82, which fit only the 88-byte QORNET reply.
constexpr ReplyField kQornetFields[] = {
    { kPropRouterMaxTtl, 69, 1 },
    { kPropTempRouterMaxTtl, 70, 2 },
    { kPropDevFindRouterTimeout, 72, 2 },
    { kPropRouterForwardTimeout, 74, 2 },
    { kPropRouterForwardRetryNum, 76, 1 },
    { kPropMessageTimeout, 77, 2 },
    { kPropShortTranTimeout, 79, 1 },
    { kPropShortTranRetryNum, 80, 1 },
    { kPropTempMinRssi, 81, 1 },
    { kPropTempOptRssi, 82, 1 },
};

// Properties a reply may lack without failing the read.
bool mayFail(int id)
{
    // decodeValue treats a failed decode of these four as success, so a descriptor or reply
    // lacking them does not fail the whole read.
    return id == kPropSendRetryNum || id == kPropSendModeTransmit || id == kPropSendModeWithMac
        || id == kPropSendModeDest;
}

int workTypeOfLength(size_t length)
{
    // The reply length alone picks the work type; any other length is rejected, and LoadConfig
    // then retries.
    switch (length) {
    case 74: return kWorkTypeSwiftBee;
    case 77: return kWorkTypeQorMesh;
    case 80: return kWorkTypeDozeBee;
    case 88: return kWorkTypeQORNET;
    default: return kWorkTypeNone;
    }
}

int workTypeOfCode(uint16_t typeCode, bool& variant)
{
    // Codes 1 and 3 are both SwiftBee and only 3 sets variant; typeCode maps a variant SwiftBee
    // back to 3.
    variant = typeCode == 3;
    switch (typeCode) {
    case 1:
    case 3: return kWorkTypeSwiftBee;
    case 2: return kWorkTypeQORNET;
    case 4: return kWorkTypeQorMesh;
    default: return kWorkTypeNone;
    }
}

// The value is (byte >> shift) & mask.
struct BitField {
    int id;
    int shift;
    uint8_t mask;
};
// The QorMesh send-mode byte.
constexpr BitField kSendModeBits[] = { { kPropSendModeTransmit, 0, 0x07 }, { kPropSendModeWithMac, 3, 0x01 },
    { kPropSendModeDest, 4, 0x01 }, { kPropSendModeUnicastDataFmt, 5, 0x03 } };

} // namespace

CZigbeeDev::CZigbeeDev(IDeviceHost& host, int handle, bool remote)
    : CDevice(host, handle, remote)
{
    loadDescriptorFile(kDescriptorFile);
}

void CZigbeeDev::FillSimulated()
{
    // Each listed property is decoded from zeros, in this order; the password is then set to a
    // fixed text padded with zeros.
    static const int kIds[] = { 0, 1, 2, 4, 6, 7, 8, 9, 10, 11, 12, 14, 15, 28, 16, 18, 19, 20, 21, 27, 29, 30, 31, 32,
        33, 34, 35, 36, 37, 38, 39, 40, 41, 22, 23, 24, 25, 26 };
    const std::array<uint8_t, 16> zeros {};
    for (int id : kIds)
        DecodeAndStore(id, zeros);
    std::array<uint8_t, 16> password {};
    std::memcpy(password.data(), "40517", 5);
    DecodeAndStore(kPropPassword, password);
}

uint16_t CZigbeeDev::typeCode() const
{
    // The code travels in reset and factory-reset frames. DozeBee shares 1 with plain SwiftBee,
    // and an unknown work type gives 0.
    switch (m_workType) {
    case kWorkTypeSwiftBee: return m_variant ? 3 : 1;
    case kWorkTypeDozeBee: return 1;
    case kWorkTypeQORNET: return 2;
    case kWorkTypeQorMesh: return 4;
    default: return 0;
    }
}

Exchange CZigbeeDev::link() const
{
    return Exchange(host().transport());
}

CZigbeeDev* CZigbeeDev::local() const
{
    // The cast relies on the host registering a CZigbeeDev under the ZigBee device type.
    return static_cast<CZigbeeDev*>(host().localDevice(QVWL_DEV_ZIGBEE));
}

Bytes CZigbeeDev::addressed(uint8_t command, std::initializer_list<uint8_t> payload) const
{
    Bytes body;
    // The frame body is the module's address followed by the payload.
    putU16(body, m_address);
    body.insert(body.end(), payload.begin(), payload.end());
    return buildConfigFrame(command, body);
}

bool CZigbeeDev::tuneLocal(const RadioTuning& target)
{
    // ZigBee tuning sets only the channel; the air rate is ignored.
    Exchange x = link();
    const uint8_t payload[1] = { static_cast<uint8_t>(target.channel) };
    if (!x.send(buildConfigFrame(kCmdSetChannel, payload)))
        return false;
    Bytes reply = x.read(1024, x.defaultTimeoutMs());
    // The reply must be exactly 5 bytes, carry the header with the echoed command, and have status
    // 00 at byte 4.
    if (reply.size() == 5 && startsWith(reply, kConfigHeader, kCmdSetChannel) && reply[4] == 0x00)
        return true;
    setLastError(QVWL_ERR_COMMUNICATION);
    return false;
}

bool CZigbeeDev::sameWorkTypeAsLocal()
{
    CZigbeeDev* loc = local();
    // Writes and resets refuse when there is no local module or its work type differs from this
    // one.
    if (!loc || loc->m_workType != m_workType) {
        setLastError(QVWL_ERR_DEV_TYPE_NOT_MATCH);
        return false;
    }
    return true;
}

std::optional<uint8_t> CZigbeeDev::encodeByte(int id) const
{
    uint8_t raw[1] = { 0 };
    // Returns nothing when the stored value cannot be encoded into one byte.
    if (!EncodeStored(id, raw))
        return std::nullopt;
    return raw[0];
}

bool CZigbeeDev::decodeValue(int id, std::span<const uint8_t> raw, bool bigEndian)
{
    uint8_t host[4];
    // Only numbers 2 to 4 bytes wide are reversed. For example, {0x12, 0x34} becomes {0x34, 0x12},
    // which a little-endian host reads as 0x1234.
    if (bigEndian && raw.size() >= 2 && raw.size() <= 4) {
        // Multi-byte numbers travel big-endian; the descriptors read host order.
        for (size_t i = 0; i < raw.size(); ++i)
            host[i] = raw[raw.size() - 1 - i];
        raw = std::span<const uint8_t>(host, raw.size());
    }
    if (DecodeAndStore(id, raw))
        return true;
    if (mayFail(id))
        return true;
    setLastError(QVWL_ERR_XML_PARSE);
    return false;
}

bool CZigbeeDev::decodeReply(const Bytes& r)
{
    const size_t len = r.size();
    auto field = [&](const ReplyField& f) {
        // Text and MAC fields are stored byte for byte; only numbers wider than one byte are
        // reversed.
        bool isNumber = f.id != kPropDevName && f.id != kPropPassword && f.id != kPropMyMac && f.id != kPropDstMac;
        return decodeValue(f.id, std::span<const uint8_t>(&r[f.offset], f.size), isNumber && f.size > 1);
    };
    auto fields = [&](std::span<const ReplyField> list) {
        for (const ReplyField& f : list)
            if (!field(f))
                return false;
        return true;
    };
    uint8_t workType[4] = { static_cast<uint8_t>(m_workType), 0, 0, 0 };
    // The device type comes from the cached work type, widened to four bytes with the low byte
    // first; the name and password follow.
    if (!decodeValue(kPropDevType, workType) || !fields(std::span(kCommonFields).first(2)))
        return false;
    // Byte 36 is the work-type byte: QorMesh decodes it under its own property, SwiftBee and
    // DozeBee under the common one, and QORNET not at all.
    if (m_workType == kWorkTypeQorMesh && !decodeValue(kPropWorkTypeQorMesh, std::span(&r[36], 1)))
        return false;
    if ((m_workType == kWorkTypeSwiftBee || m_workType == kWorkTypeDozeBee)
        && !decodeValue(kPropWorkType, std::span(&r[36], 1)))
        return false;
    if (!fields(std::span(kCommonFields).subspan(2)))
        return false;
    if (m_workType == kWorkTypeQorMesh) {
        // The low three bits of byte 60 hold the receive data format.
        uint8_t format[1] = { static_cast<uint8_t>(r[60] & 0x07) };
        if (!decodeValue(kPropRecvModeDataFmt, format) || !fields(std::span(kQorMeshFields).first(3))
            || !fields(kSerialFields))
            return false;
        // Byte 68 is split into four fields. For example, 0x2D gives transmit 5, with-MAC 1,
        // destination 0 and unicast format 1.
        for (const BitField& b : kSendModeBits) {
            uint8_t v[1] = { static_cast<uint8_t>((r[68] >> b.shift) & b.mask) };
            if (!decodeValue(b.id, v))
                return false;
        }
        if (!fields(std::span(kQorMeshFields).subspan(3)))
            return false;
    } else {
        const uint8_t* sendMode = &r[68];
        if (!fields(kSwiftFields) || !fields(kSerialFields) || !decodeValue(kPropSendMode, std::span(sendMode, 1)))
            return false;
        if (m_workType == kWorkTypeDozeBee && !fields(kDozeFields))
            return false;
        if (m_workType == kWorkTypeQORNET && !fields(kQornetFields))
            return false;
    }
    // The firmware version is the last two bytes of the reply, read high byte first, whatever the
    // work type.
    return decodeValue(kPropFirwVer, std::span(&r[len - 2], 2), true);
}

bool CZigbeeDev::readPasswordSwitch()
{
    Exchange x = link();
    if (!x.send(addressed(kCmdPassword, { 0x00, 0x00 })))
        return false;
    Exchange::pause(100);
    Bytes reply = x.read(1024, x.defaultTimeoutMs());
    // The switch state is at byte 6 and the status at byte 7; on any other reply the state is
    // marked unknown.
    if (reply.size() >= 8 && startsWith(reply, kConfigHeader, kCmdPassword) && reply[7] == 0x00) {
        setPasswordEnabled(reply[6] != 0);
        return true;
    }
    setPasswordUnknown();
    setLastError(QVWL_ERR_COMMUNICATION);
    return false;
}

int CZigbeeDev::LoadConfig()
{
    return onThisModule([this]() -> int {
        // The table is cleared and the device marked unloaded first, so a failed read leaves
        // nothing stale behind.
        ClearProperties();
        setLoaded(false);
        Exchange x = link();
        uint8_t command = isRemote() ? kCmdReadRemote : kCmdReadLocal;
        std::optional<Bytes> reply;
        // Up to three tries are made, but only a reply of unknown length leads to a retry; a send
        // failure or a missing reply ends the load at once. Remote reads wait 500 ms, local reads
        // 100 ms.
        for (int attempt = 0; attempt < 3 && !reply; ++attempt) {
            if (!x.send(isRemote() ? addressed(command) : buildConfigFrame(command)))
                return 0;
            Exchange::pause(isRemote() ? 500 : 100);
            reply = x.zigbeeRecvConfig(command);
            if (!reply) {
                setLastError(QVWL_ERR_COMMUNICATION);
                return 0;
            }
            if (workTypeOfLength(reply->size()) == kWorkTypeNone)
                reply.reset();
        }
        if (!reply) {
            setLastError(QVWL_ERR_COMMUNICATION);
            return 0;
        }
        const Bytes& r = *reply;
        // The type code sits 4 bytes before the end. A 74-byte reply with code 4 is treated as
        // QorMesh; code 3 marks the SwiftBee variant.
        uint16_t code = getU16(&r[r.size() - 4]);
        m_workType = workTypeOfLength(r.size());
        m_variant = m_workType == kWorkTypeSwiftBee && code == 3;
        if (m_workType == kWorkTypeSwiftBee && code == 4)
            m_workType = kWorkTypeQorMesh;
        m_channel = r[37];
        m_address = getU16(&r[40]);
        if (!decodeReply(r))
            return 0;
        // The reply is kept because buildWriteBlock starts from its bytes.
        m_lastReply = r;
        setLoaded(true);
        // The result is ignored: the load succeeds even when the switch state cannot be read.
        readPasswordSwitch();
        return 1;
    });
}

std::optional<Bytes> CZigbeeDev::buildWriteBlock()
{
    // Start from the module's own bytes so that anything not described keeps
    // its value; the block holds each reply byte two places further on.
    size_t end = m_workType == kWorkTypeQorMesh ? 74
        : m_workType == kWorkTypeDozeBee        ? 77
        : m_workType == kWorkTypeQORNET         ? 85
                                                : 71;
    Bytes block(end + 1, 0x00);
    std::memcpy(block.data(), kConfigHeader, 3);
    block[3] = kCmdWrite;
    block[4] = static_cast<uint8_t>(m_address >> 8);
    block[5] = static_cast<uint8_t>(m_address & 0xFF);
    // For QorMesh (end 74, reply 77), reply bytes 4 to 71 land at block 6 to 73 and the end marker
    // goes at 74. The size bound stops the copy before the reply's last 5 bytes.
    for (size_t i = 4; i + 2 < end && i < m_lastReply.size() - 5; ++i)
        block[i + 2] = m_lastReply[i];
    block[end] = kConfigEnd;

    // The field's current bytes are given to EncodeStored; a two-byte number is turned to host
    // order for encoding and back to high-byte-first afterwards. raw fits the widest field, 16
    // bytes.
    auto put = [&](int id, size_t replyOffset, size_t size, bool bigEndian) {
        uint8_t raw[16];
        std::memcpy(raw, &block[replyOffset + 2], size);
        if (bigEndian && size == 2)
            std::swap(raw[0], raw[1]);
        if (!EncodeStored(id, std::span<uint8_t>(raw, size)))
            return false;
        if (bigEndian && size == 2)
            std::swap(raw[0], raw[1]);
        std::memcpy(&block[replyOffset + 2], raw, size);
        return true;
    };
    auto fields = [&](std::span<const ReplyField> list) {
        for (const ReplyField& f : list) {
            bool isNumber = f.id != kPropDevName && f.id != kPropPassword && f.id != kPropMyMac && f.id != kPropDstMac;
            if (!put(f.id, f.offset, f.size, isNumber))
                return false;
        }
        return true;
    };
    // The common and serial fields are encoded for every work type; a failure short-circuits the
    // encodes that follow.
    bool ok = fields(kCommonFields) && fields(kSerialFields);
    if (m_workType == kWorkTypeQorMesh) {
        ok = ok && put(kPropWorkTypeQorMesh, 36, 1, false) && put(kPropRecvModeDataFmt, 60, 1, false)
            && fields(kQorMeshFields);
        uint8_t bits = 0;
        // Each bit field starts from the last reply's value, is encoded from its stored property,
        // and is masked and shifted back; block byte 70 is reply byte 68.
        for (const BitField& b : kSendModeBits) {
            uint8_t v = static_cast<uint8_t>((m_lastReply[68] >> b.shift) & b.mask);
            uint8_t raw[1] = { v };
            ok = ok && EncodeStored(b.id, raw);
            bits = static_cast<uint8_t>(bits | (raw[0] & b.mask) << b.shift);
        }
        block[70] = bits;
        // Block bytes 72 and 73, which are reply bytes 70 and 71, are cleared.
        block[72] = block[73] = 0x00;
    } else {
        ok = ok && fields(kSwiftFields) && put(kPropSendMode, 68, 1, false);
        if (m_workType == kWorkTypeQORNET) {
            // For QORNET the work-type byte (reply 36) is forced to 2 rather than encoded. For
            // every type but QorMesh, reply byte 60 is cleared.
            block[38] = 0x02;
            block[62] = 0x00;
            ok = ok && fields(kQornetFields);
        } else {
            block[62] = 0x00;
            ok = ok && put(kPropWorkType, 36, 1, false);
            if (m_workType == kWorkTypeDozeBee)
                ok = ok && fields(kDozeFields);
        }
    }
    // Any encoding failure reports an XML-parse error and yields no block.
    if (!ok) {
        setLastError(QVWL_ERR_XML_PARSE);
        return std::nullopt;
    }
    return block;
}

int CZigbeeDev::SubmitConfig()
{
    if (!sameWorkTypeAsLocal())
        return 0;
    if (!isLoaded() || m_lastReply.empty()) {
        setLastError(QVWL_ERR_NOT_LOADED);
        return 0;
    }
    uint8_t channel[1] = { m_channel };
    // The channel and address start from the cached values and are encoded from their stored
    // properties; the address is low byte first, so 0x1234 gives {0x34, 0x12}.
    uint8_t address[2] = { static_cast<uint8_t>(m_address & 0xFF), static_cast<uint8_t>(m_address >> 8) };
    if (!EncodeStored(kPropChannel, channel) || !EncodeStored(kPropMyAddr, address)) {
        setLastError(QVWL_ERR_XML_PARSE);
        return 0;
    }
    uint16_t newAddress = static_cast<uint16_t>(address[0] | address[1] << 8);
    // The host is asked about a clash only when the channel or address actually changes.
    if ((channel[0] != m_channel || newAddress != m_address) && host().isAddressTaken(newAddress, channel[0], this)) {
        setLastError(QVWL_ERR_DEV_ALREADY_EXIST);
        return 0;
    }
    std::optional<Bytes> block = buildWriteBlock();
    if (!block)
        return 0;
    return onThisModule([&]() -> int {
        Exchange x = link();
        if (!x.send(*block))
            return 0;
        bool confirmed = false;
        // The block is sent once, and up to three replies are read; only a 7-byte reply with
        // status 00 at byte 6 confirms. A missing reply aborts.
        for (int attempt = 0; attempt < 3 && !confirmed; ++attempt) {
            std::optional<Bytes> reply = x.zigbeeRecvConfig(kCmdWrite);
            if (!reply) {
                setLastError(QVWL_ERR_COMMUNICATION);
                return 0;
            }
            confirmed = reply->size() == 7 && (*reply)[6] == 0x00;
        }
        if (!confirmed) {
            setLastError(QVWL_ERR_COMMUNICATION);
            return 0;
        }
        // The reset frame still carries the old address, because m_channel and m_address are
        // updated only after it succeeds.
        if (!resetExchange())
            return 0;
        m_channel = channel[0];
        m_address = newAddress;
        return 1;
    });
}

int CZigbeeDev::resetExchange()
{
    // The frame body is the address then the type code. No reply is awaited; the 400 ms pause
    // gives the module time to restart.
    Bytes body;
    putU16(body, m_address);
    putU16(body, typeCode());
    if (!link().send(buildConfigFrame(kCmdReset, body)))
        return 0;
    Exchange::pause(400);
    return 1;
}

int CZigbeeDev::Reset()
{
    if (!sameWorkTypeAsLocal())
        return 0;
    return onThisModule([this] { return resetExchange(); });
}

int CZigbeeDev::FactoryReset()
{
    if (!sameWorkTypeAsLocal())
        return 0;
    return onThisModule([this]() -> int {
        Exchange x = link();
        Bytes body;
        putU16(body, m_address);
        putU16(body, typeCode());
        if (!x.send(buildConfigFrame(kCmdFactoryReset, body)))
            return 0;
        // After 3000 ms, the call waits for a 9-byte reply with the header and status 00 at byte
        // 8, then sends a plain reset. The device is marked unloaded, so its configuration must be
        // read again.
        Exchange::pause(3000);
        auto accepted = x.readUntil(1024, x.defaultTimeoutMs(),
            [](const Bytes& r) { return r.size() == 9 && startsWith(r, kConfigHeader) && r[8] == 0x00; });
        if (!accepted) {
            setLastError(QVWL_ERR_COMMUNICATION);
            return 0;
        }
        if (!resetExchange())
            return 0;
        setLoaded(false);
        return 1;
    });
}

std::unique_ptr<CZigbeeDev> CZigbeeDev::makeSearched(const uint8_t* r)
{
    auto dev = std::make_unique<CZigbeeDev>(host(), host().allocateRemoteHandle(), true);
    // Record layout: bytes 4-5 type code, byte 6 channel, bytes 8-9 network id, bytes 10-11
    // address.
    dev->m_workType = workTypeOfCode(getU16(r + 4), dev->m_variant);
    dev->m_channel = r[6];
    dev->m_address = getU16(r + 10);
    uint8_t workType[4] = { static_cast<uint8_t>(dev->m_workType), 0, 0, 0 };
    // The network id and address arrive high byte first and are reversed before decoding, as
    // decodeValue does for replies.
    uint8_t network[2] = { r[9], r[8] };
    uint8_t address[2] = { r[11], r[10] };
    dev->DecodeAndStore(kPropDevType, workType);
    dev->DecodeAndStore(kPropChannel, std::span(r + 6, 1));
    dev->DecodeAndStore(kPropPanId, network);
    // Only a failed address decode rejects the record; the other decode results are ignored.
    if (!dev->DecodeAndStore(kPropMyAddr, address)) {
        setLastError(QVWL_ERR_XML_PARSE);
        return nullptr;
    }
    return dev;
}

int CZigbeeDev::searchRecords(std::vector<std::unique_ptr<CDevice>>& found, uint32_t timeout)
{
    Exchange x = link();
    if (!x.send(buildConfigFrame(kCmdSearch)))
        return 0;
    StoppableOperation operation(host().stopSignal());
    ReceiveBudget budget(
        host().stopSignal(), ReceiveBudget::searchDeadlineMs(timeout), ReceiveBudget::kMaxSearchRecords);
    // Records keep coming while each chunk holds some; a stop keeps what came.
    while (!budget.stopped()) {
        if (budget.exhausted(found.size(), "ZigBee search"))
            return 0;
        Bytes chunk = x.read(1024, budget.readTimeout(timeout));
        size_t records = 0;
        // Each chunk is cut into 13-byte records; records not echoing D4 are skipped and trailing
        // partial bytes are dropped.
        for (size_t i = 0; i + kSearchRecordSize <= chunk.size(); i += kSearchRecordSize) {
            if (chunk[i + 3] != kCmdSearch)
                continue;
            ++records;
            std::unique_ptr<CZigbeeDev> dev = makeSearched(&chunk[i]);
            // A bad record ends the search with 0, and the devices already found stay in found.
            if (!dev)
                return 0;
            found.push_back(std::move(dev));
        }
        // A chunk with no records ends the search successfully.
        if (records == 0)
            break;
    }
    return 1;
}

int CZigbeeDev::SearchRemote(int channel, int, std::vector<std::unique_ptr<CDevice>>& found, int timeoutMs)
{
    const uint32_t timeout = timeoutMs > 0 ? static_cast<uint32_t>(timeoutMs) : 0;
    // The air rate is passed as 0, which ZigBee tuning ignores anyway.
    return onLocalTunedTo({ static_cast<uint8_t>(channel), 0 }, [&] { return searchRecords(found, timeout); });
}

std::unique_ptr<CDevice> CZigbeeDev::CreateRemote(uint16_t address, uint8_t channel, uint8_t)
{
    auto dev = std::make_unique<CZigbeeDev>(host(), host().allocateRemoteHandle(), true);
    uint8_t channelRaw[1] = { channel };
    uint8_t addressRaw[2];
    // The address is stored in host byte order; the air rate argument is unused.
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
