// ZigBee modules: network operations (password and login, keys, groups, lists,
// routes and data, nearby networks, signal strength, topology).
#include "api/LastError.h"
#include "device/CZigbeeDev.h"
#include "property/PropertyIds.h"
#include "protocol/Clock.h"
#include "protocol/ZigbeeReplies.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace radiocore {

namespace {

// Command bytes for configuration frames. `query` accepts a reply only if it carries the same byte
// after the configuration header, so each constant is both the request code and the expected echo.
constexpr uint8_t kCmdPassword = 0xDE;
constexpr uint8_t kCmdLogin = 0xDF;
constexpr uint8_t kCmdAdHoc = 0xE5;
constexpr uint8_t kCmdWriteKey = 0xEE;
constexpr uint8_t kCmdReadKey = 0xEF;
constexpr uint8_t kCmdGroup = 0xC2;
constexpr uint8_t kCmdBlacklistSwitch = 0xF7;
constexpr uint8_t kCmdBlacklist = 0xF8;
constexpr uint8_t kCmdWhitelistSwitch = 0x20;
constexpr uint8_t kCmdWhitelist = 0x23;

// Command bytes for extension frames (`buildExtensionFrame`). `kExtRssiQorMesh` has the same value
// as `kCmdPassword`, but the two go out in different frame kinds.
constexpr uint8_t kExtDestination = 0xD2;
constexpr uint8_t kExtSendMode = 0xD9;
constexpr uint8_t kExtRecvFormat = 0xF3;
constexpr uint8_t kExtRssiSwift = 0xDA;
constexpr uint8_t kExtRssiQorMesh = 0xDE;
constexpr uint8_t kExtNearNetworks = 0xDD;
constexpr uint8_t kExtTopology = 0xF5;

// Command bytes for network frames (`buildNetworkFrame`). Their replies are recognised by
// `isNetworkReply`. `kNetRouteLocal` has the same value as `kExtDestination` but belongs to the
// other frame kind.
constexpr uint8_t kNetUnicast = 0xD1;
constexpr uint8_t kNetRouteLocal = 0xD2;
constexpr uint8_t kNetRouteDetect = 0xD3;
constexpr uint8_t kNetSetRoute = 0xD4;
constexpr uint8_t kNetBroadcast = 0xD6;

// Records the error code and returns `result`, so a check can fail in a single return. It returns
// 0 by default; `SearchNearNetwork` passes -1 to keep its own failure value.
int fail(int code, int result = 0)
{
    setLastError(code);
    return result;
}

// Serves as the completion test for `readUntil` in `networkExchange`. The three-byte minimum is
// what lets callers read the status at index 2 without a further length check.
bool isNetworkReply(const Bytes& r)
{
    return r.size() >= 3 && r.front() == kNetworkStart && r.back() == kNetworkEnd;
}

} // namespace

// Sends the request, pauses 100 ms, then reads at most `capacity` bytes. A timeout of 0 means the
// link's default. The reply must be at least `minLength` bytes and start with the configuration
// header and `command`; otherwise the error is set and nothing is returned. Callers pick
// `minLength` so their fixed-offset reads stay in bounds: for example, 8 covers the status at
// index 7. A failed send returns nothing and sets no error here.
std::optional<Bytes> CZigbeeDev::query(
    const Bytes& request, size_t capacity, size_t minLength, uint8_t command, uint32_t timeoutMs)
{
    Exchange x = link();
    if (!x.send(request))
        return std::nullopt;
    Exchange::pause(100);
    Bytes reply = x.read(capacity, timeoutMs ? timeoutMs : x.defaultTimeoutMs());
    if (reply.size() < minLength || !startsWith(reply, kConfigHeader, command)) {
        setLastError(QVWL_ERR_COMMUNICATION);
        return std::nullopt;
    }
    return reply;
}

// When the work types differ, the method returns 0 and leaves the error to `sameWorkTypeAsLocal`.
// Only a local SwiftBee or QorMesh module is accepted. The frame carries the enable flag and an
// option byte. The method then waits for a 7-byte configuration reply with status 00 at index 6,
// and after that the module's reset exchange decides the result.
int CZigbeeDev::SetAdHocNetwork(const AdHocParam& param)
{
    if (!sameWorkTypeAsLocal())
        return 0;
    if (isRemote() || (m_workType != kWorkTypeSwiftBee && m_workType != kWorkTypeQorMesh))
        return fail(QVWL_ERR_NOT_SUPPORTED);
    // The option is cut to its low byte. For QorMesh it is replaced by the node type encoded from
    // the stored property table, so `param.option` is ignored.
    uint8_t option = static_cast<uint8_t>(param.option);
    if (m_workType == kWorkTypeQorMesh) {
        std::optional<uint8_t> nodeType = encodeByte(kPropWorkTypeQorMesh);
        if (!nodeType)
            return fail(QVWL_ERR_XML_PARSE);
        option = *nodeType;
    }
    Exchange x = link();
    const uint8_t payload[2] = { static_cast<uint8_t>(param.enable), option };
    if (!x.send(buildConfigFrame(kCmdAdHoc, payload)))
        return 0;
    auto accepted = x.readUntil(1024, x.defaultTimeoutMs(),
        [](const Bytes& r) { return r.size() == 7 && startsWith(r, kConfigHeader) && r[6] == 0x00; });
    if (!accepted)
        return fail(QVWL_ERR_COMMUNICATION);
    return resetExchange();
}

// Reading the ad hoc setting is never supported: the call always sets the error and returns 0.
int CZigbeeDev::GetAdHocNetwork(AdHocParam&)
{
    return fail(QVWL_ERR_NOT_SUPPORTED);
}

// The request is `addressed` F0 01 and the on flag, where any non-zero `enable` becomes 1. The
// reply must be at least 8 bytes with status 00 at index 7. The cached password flag changes only
// after that status.
int CZigbeeDev::SetPasswordEnable(int enable)
{
    return onThisModule([&]() -> int {
        uint8_t on = enable ? 1 : 0;
        auto reply = query(addressed(kCmdPassword, { 0x01, on }), 1024, 8, kCmdPassword);
        if (!reply || (*reply)[7] != 0x00)
            return fail(QVWL_ERR_COMMUNICATION);
        setPasswordEnabled(on != 0);
        return 1;
    });
}

// The body is 19 bytes: the address high byte first, 01, up to 15 password bytes, then zeros.
// `strnlen` caps the copy, so a longer password is cut to 15 bytes. "abc" fills bytes 3 to 5 and
// leaves 6 to 18 zero. A communication failure returns 0 with the error from `query`; a non-zero
// status at index 6 is reported as a wrong password.
int CZigbeeDev::Login(const char* password)
{
    return onThisModule([&]() -> int {
        // Address, 01, the password in 15 zero-padded bytes, 00.
        Bytes body(2 + 1 + 15 + 1, 0x00);
        body[0] = static_cast<uint8_t>(m_address >> 8);
        body[1] = static_cast<uint8_t>(m_address & 0xFF);
        body[2] = 0x01;
        std::memcpy(&body[3], password, strnlen(password, 15));
        auto reply = query(buildConfigFrame(kCmdLogin, body), 1024, 7, kCmdLogin);
        if (!reply)
            return 0;
        return (*reply)[6] == 0x00 ? 1 : fail(QVWL_ERR_LOGIN_PASSWORD_WRONG);
    });
}

// This sends the same login command, but with flag 00 and 16 zero bytes, which makes the body 19
// bytes like `Login`. Status 00 at index 6 gives `*logined` = 1. Any other status gives 0 and the
// call still succeeds, so only a failed exchange returns 0.
int CZigbeeDev::GetLogined(int* logined)
{
    return onThisModule([&]() -> int {
        Bytes body;
        putU16(body, m_address);
        body.push_back(0x00);
        body.insert(body.end(), 16, 0x00);
        auto reply = query(buildConfigFrame(kCmdLogin, body), 1024, 7, kCmdLogin);
        if (!reply)
            return 0;
        *logined = (*reply)[6] == 0x00 ? 1 : 0;
        return 1;
    });
}

// Sends the extension destination frame with the address. An empty reply counts as accepted.
// Otherwise the reply must be exactly 5 bytes with the extension header and 00 at index 4. The
// command byte is not compared here.
int CZigbeeDev::sendDestination(uint16_t address)
{
    Exchange x = link();
    Bytes body;
    putU16(body, address);
    if (!x.send(buildExtensionFrame(kExtDestination, body)))
        return 0;
    Bytes reply = x.read(1024, x.defaultTimeoutMs());
    // Modules that take the address silently are fine too.
    if (reply.empty() || (reply.size() == 5 && startsWith(reply, kExtensionHeader) && reply[4] == 0x00))
        return 1;
    return fail(QVWL_ERR_COMMUNICATION);
}

// Runs in two steps that must succeed in order. First it sends the mode byte; then it sends this
// module's address and the receive format. Each step accepts either no reply or an exact-length
// echo with status 00: 5 bytes for the mode, 7 for the format. A rejected step returns false
// through `fail`, which is 0, and the format step is never sent if the mode step is rejected.
bool CZigbeeDev::sendQorMeshSendMode(uint8_t bits, uint8_t recvFormat)
{
    Exchange x = link();
    const uint8_t mode[1] = { bits };
    if (!x.send(buildExtensionFrame(kExtSendMode, mode)))
        return false;
    Bytes reply = x.read(1024, x.defaultTimeoutMs());
    if (!reply.empty() && !(reply.size() == 5 && startsWith(reply, kExtensionHeader, kExtSendMode) && reply[4] == 0))
        return fail(QVWL_ERR_COMMUNICATION);
    Bytes body;
    putU16(body, m_address);
    body.push_back(recvFormat);
    if (!x.send(buildExtensionFrame(kExtRecvFormat, body)))
        return false;
    reply = x.read(1024, x.defaultTimeoutMs());
    if (!reply.empty() && !(reply.size() == 7 && startsWith(reply, kExtensionHeader, kExtRecvFormat) && reply[6] == 0))
        return fail(QVWL_ERR_COMMUNICATION);
    return true;
}

// Needs a loaded configuration. For QorMesh the send mode and receive format are first set to 00,
// and only then is the destination switched. `TmpRestoreDestAddr` undoes both from the stored
// properties.
int CZigbeeDev::TmpSetDestAddr(uint16_t address)
{
    if (!isLoaded())
        return fail(QVWL_ERR_NOT_LOADED);
    if (m_workType == kWorkTypeQorMesh && !sendQorMeshSendMode(0x00, 0x00))
        return 0;
    return sendDestination(address);
}

// The stored destination is encoded low byte first: raw {0x34, 0x12} becomes 0x1234. Other work
// types are finished once the destination is sent. QorMesh also rebuilds its send mode and receive
// format from the stored values.
int CZigbeeDev::TmpRestoreDestAddr()
{
    uint8_t raw[2] = { 0, 0 };
    if (!EncodeStored(kPropDstAddr, raw))
        return fail(QVWL_ERR_XML_PARSE);
    if (!sendDestination(static_cast<uint16_t>(raw[0] | raw[1] << 8)))
        return 0;
    if (m_workType != kWorkTypeQorMesh)
        return 1;
    // The layout of the mode byte: transmit in bits 0–2, with-MAC in bit 3, destination in bit 4
    // and the unicast data format in bits 5–6. For example, transmit 5, with-MAC 1, destination 0
    // and format 2 give 0x05 | 0x08 | 0x40 = 0x4D.
    static const struct {
        int id, shift;
        uint8_t mask;
    } bits[] = { { kPropSendModeTransmit, 0, 0x07 }, { kPropSendModeWithMac, 3, 0x01 }, { kPropSendModeDest, 4, 0x01 },
        { kPropSendModeUnicastDataFmt, 5, 0x03 } };
    uint8_t mode = 0;
    for (const auto& b : bits) {
        std::optional<uint8_t> v = encodeByte(b.id);
        if (!v)
            return fail(QVWL_ERR_XML_PARSE);
        mode = static_cast<uint8_t>(mode | (*v & b.mask) << b.shift);
    }
    std::optional<uint8_t> format = encodeByte(kPropRecvModeDataFmt);
    if (!format)
        return fail(QVWL_ERR_XML_PARSE);
    return sendQorMeshSendMode(mode, *format) ? 1 : 0;
}

// SwiftBee uses command DA and QorMesh uses DE; each reply is read into at most 100 bytes. The
// SwiftBee reply is scaled from byte 6 by integer division: 150 / 3 - 95 = -45. In that case only
// `*first` is set. QorMesh returns two signed bytes, so 0xC4 reads as -60. A reply that is too
// short or for another command is a communication error.
int CZigbeeDev::GetRssi(int* first, int* second, int timeoutMs)
{
    if (m_workType != kWorkTypeSwiftBee && m_workType != kWorkTypeQorMesh)
        return fail(QVWL_ERR_NOT_SUPPORTED);
    return onThisModule([&]() -> int {
        Exchange x = link();
        uint8_t command = m_workType == kWorkTypeSwiftBee ? kExtRssiSwift : kExtRssiQorMesh;
        Bytes body;
        putU16(body, m_address);
        if (!x.send(buildExtensionFrame(command, body)))
            return 0;
        Bytes r = x.read(100, timeoutMs > 0 ? static_cast<uint32_t>(timeoutMs) : 0);
        if (command == kExtRssiSwift && r.size() > 6 && startsWith(r, kExtensionHeader, command)) {
            *first = r[6] / 3 - 95;
            return 1;
        }
        if (command == kExtRssiQorMesh && r.size() > 7 && startsWith(r, kExtensionHeader, command)) {
            *first = static_cast<int8_t>(r[6]);
            *second = static_cast<int8_t>(r[7]);
            return 1;
        }
        return fail(QVWL_ERR_COMMUNICATION);
    });
}

// Only QorMesh supports this; other types return -1. Previous results are cleared first, so a
// failed search leaves the list empty. The module is given its address, the channel mask and the
// time per channel. The host then waits that time once per set bit before reading, so mask 0x0007
// with 500 ms waits 1500 ms.
int CZigbeeDev::SearchNearNetwork(int channelMask, int timePerChannelMs)
{
    if (m_workType != kWorkTypeQorMesh)
        return fail(QVWL_ERR_NOT_SUPPORTED, -1);
    m_nearNetworks.clear();
    StoppableOperation operation(host().stopSignal());
    auto search = [&]() -> int {
        Exchange x = link();
        Bytes body;
        putU16(body, m_address);
        putU16(body, static_cast<uint16_t>(channelMask));
        putU16(body, static_cast<uint16_t>(timePerChannelMs));
        if (!x.send(buildExtensionFrame(kExtNearNetworks, body)))
            return -1;
        int channels = std::popcount(static_cast<uint16_t>(channelMask));
        // The module scans for up to minutes: a stop ends the wait, nothing found.
        if (!Exchange::pauseUnlessStopped(
                static_cast<uint32_t>(std::max(0, timePerChannelMs & 0xFFFF)) * static_cast<uint32_t>(channels),
                host().stopSignal()))
            return 0;
        Bytes r = x.read(2048, x.defaultTimeoutMs());
        // A reply that is short, for another command, or for another address means nothing was
        // found: the result is 0 with no error set.
        if (r.size() <= 6 || !startsWith(r, kExtensionHeader, kExtNearNetworks) || getU16(&r[4]) != m_address)
            return 0;
        // Byte 6 holds the count, followed by 7-byte records from index 7; two records need at
        // least 21 bytes. Each record holds two 16-bit values, a byte, a signed byte and a flag
        // stored as 0 or 1.
        size_t n = r[6];
        if (r.size() < 7 * n + 7)
            return 0;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* e = &r[7 + 7 * i];
            m_nearNetworks.push_back(
                NearNetworkInfo { getU16(e), getU16(e + 2), e[4], static_cast<int8_t>(e[5]), e[6] != 0 ? 1 : 0 });
        }
        return static_cast<int>(n);
    };
    // A channel switch that fails either way fails the search.
    return onThisModule(search, -1);
}

// Reads from the list filled by the last `SearchNearNetwork`. An index out of range returns 0
// without setting an error.
int CZigbeeDev::GetNearNetwork(int index, NearNetworkInfo* info)
{
    if (m_workType != kWorkTypeQorMesh)
        return fail(QVWL_ERR_NOT_SUPPORTED);
    if (index < 0 || static_cast<size_t>(index) >= m_nearNetworks.size())
        return 0;
    *info = m_nearNetworks[static_cast<size_t>(index)];
    return 1;
}

// Key type 2 is accepted only when the stored QorMesh node type encodes to 2. The body is the
// address, the key type and the whole key array, and the reply needs status 00 at index 6.
int CZigbeeDev::SetSecretKey(const SecretKeyParam& key)
{
    if (key.keyType == 2) {
        std::optional<uint8_t> nodeType = encodeByte(kPropWorkTypeQorMesh);
        if (!nodeType)
            return fail(QVWL_ERR_XML_PARSE);
        if (*nodeType != 2)
            return fail(QVWL_ERR_NOT_SUPPORTED);
    }
    return onThisModule([&]() -> int {
        Bytes body;
        putU16(body, m_address);
        body.push_back(key.keyType);
        body.insert(body.end(), key.key, key.key + sizeof(key.key));
        auto reply = query(buildConfigFrame(kCmdWriteKey, body), 100, 7, kCmdWriteKey);
        if (!reply)
            return 0;
        return (*reply)[6] == 0x00 ? 1 : fail(QVWL_ERR_RESPONSE_FAILED);
    });
}

// The reply must echo the requested key type at index 6; the key bytes are copied from index 7.
int CZigbeeDev::GetSecretKey(SecretKeyParam& key)
{
    return onThisModule([&]() -> int {
        auto reply = query(addressed(kCmdReadKey, { key.keyType }), 100, 23, kCmdReadKey);
        if (!reply)
            return 0;
        if ((*reply)[6] != key.keyType)
            return fail(QVWL_ERR_COMMUNICATION);
        std::memcpy(key.key, &(*reply)[7], sizeof(key.key));
        return 1;
    });
}

// The reply holds a count at index 7, then that many 16-bit groups from index 8, with the status
// after them at 8 + 2n. For n = 3, the groups fill 8–13, the status sits at 14, and the reply
// needs 15 bytes. A null `list` means only the status is checked. Groups beyond the list's
// capacity are dropped, and `count` gives the number kept.
int CZigbeeDev::AlterGroup(int operation, int group, GroupList* list)
{
    return onThisModule([&]() -> int {
        Bytes body;
        putU16(body, m_address);
        body.push_back(static_cast<uint8_t>(operation));
        putU16(body, static_cast<uint16_t>(group));
        auto reply = query(buildConfigFrame(kCmdGroup, body), 100, 9, kCmdGroup);
        if (!reply)
            return 0;
        const Bytes& r = *reply;
        size_t n = r[7];
        if (r.size() < 2 * n + 9)
            return fail(QVWL_ERR_COMMUNICATION);
        if (r[8 + 2 * n] != 0x00)
            return fail(QVWL_ERR_RESPONSE_FAILED);
        if (list) {
            *list = GroupList {};
            size_t kept = std::min(n, std::size(list->groups));
            for (size_t i = 0; i < kept; ++i)
                list->groups[i] = getU16(&r[8 + 2 * i]);
            list->count = static_cast<int32_t>(kept);
        }
        return 1;
    });
}

// The request is `addressed` F7 01 and the on flag; the reply needs status 00 at index 7.
int CZigbeeDev::SetBlacklistEnable(int enable)
{
    return onThisModule([&]() -> int {
        uint8_t on = enable ? 1 : 0;
        auto reply = query(addressed(kCmdBlacklistSwitch, { 0x01, on }), 1024, 8, kCmdBlacklistSwitch);
        if (!reply)
            return 0;
        return (*reply)[7] == 0x00 ? 1 : fail(QVWL_ERR_RESPONSE_FAILED);
    });
}

// Flag 00 00 reads the setting instead of writing it, with a 200 ms read timeout. The state comes
// from index 6 and the status from index 7.
int CZigbeeDev::GetBlacklistEnable(int* enable)
{
    return onThisModule([&]() -> int {
        auto reply = query(addressed(kCmdBlacklistSwitch, { 0x00, 0x00 }), 1024, 8, kCmdBlacklistSwitch, 200);
        if (!reply)
            return 0;
        if ((*reply)[7] != 0x00)
            return fail(QVWL_ERR_RESPONSE_FAILED);
        *enable = (*reply)[6] != 0 ? 1 : 0;
        return 1;
    });
}

// The body is the address, the operation and two 16-bit values. The reply holds a count at index
// 7, then 4-byte entries from index 8, each two 16-bit values, with the status at 8 + 4n. For n =
// 2, the status is at 16 and the reply needs 17 bytes. Entries beyond the table's capacity are
// dropped.
int CZigbeeDev::AlterBlacklist(int operation, int first, int second, BlacklistTable* table)
{
    return onThisModule([&]() -> int {
        Bytes body;
        putU16(body, m_address);
        body.push_back(static_cast<uint8_t>(operation));
        putU16(body, static_cast<uint16_t>(first));
        putU16(body, static_cast<uint16_t>(second));
        auto reply = query(buildConfigFrame(kCmdBlacklist, body), 512, 9, kCmdBlacklist);
        if (!reply)
            return 0;
        const Bytes& r = *reply;
        size_t n = r[7];
        if (r.size() < 4 * n + 9)
            return fail(QVWL_ERR_COMMUNICATION);
        if (r[8 + 4 * n] != 0x00)
            return fail(QVWL_ERR_RESPONSE_FAILED);
        if (table) {
            table->count = 0;
            size_t kept = std::min(n, std::size(table->entries));
            for (size_t i = 0; i < kept; ++i)
                table->entries[i] = BlacklistEntry { getU16(&r[8 + 4 * i]), getU16(&r[10 + 4 * i]) };
            table->count = static_cast<int32_t>(kept);
        }
        return 1;
    });
}

// Local modules only. Unlike the blacklist, the frame carries no module address, so the status
// sits at index 5.
int CZigbeeDev::SetWhitelistEnable(int enable)
{
    if (isRemote())
        return fail(QVWL_ERR_NOT_SUPPORTED);
    const uint8_t payload[2] = { 0x01, static_cast<uint8_t>(enable ? 1 : 0) };
    auto reply = query(buildConfigFrame(kCmdWhitelistSwitch, payload), 1024, 6, kCmdWhitelistSwitch);
    if (!reply)
        return 0;
    return (*reply)[5] == 0x00 ? 1 : fail(QVWL_ERR_RESPONSE_FAILED);
}

// Flag 00 00 reads the switch: the state is at index 4 and the status at index 5.
int CZigbeeDev::GetWhitelistEnable(int* enable)
{
    if (isRemote())
        return fail(QVWL_ERR_NOT_SUPPORTED);
    const uint8_t payload[2] = { 0x00, 0x00 };
    auto reply = query(buildConfigFrame(kCmdWhitelistSwitch, payload), 1024, 6, kCmdWhitelistSwitch);
    if (!reply)
        return 0;
    if ((*reply)[5] != 0x00)
        return fail(QVWL_ERR_RESPONSE_FAILED);
    *enable = (*reply)[4] != 0 ? 1 : 0;
    return 1;
}

// Local modules only. `entry` must point to 8 bytes. The reply is read without a pause, up to 1
// MiB. The count is a 16-bit value, high byte at index 5. Entries of 8 bytes start at index 9, and
// the status follows at 9 + 8n. For n = 2, the status is at 25 and the reply needs 26 bytes. At
// most 1000 entries are copied.
int CZigbeeDev::AlterWhitelist(int operation, const uint8_t* entry, WhitelistTable* table)
{
    if (isRemote())
        return fail(QVWL_ERR_NOT_SUPPORTED);
    Exchange x = link();
    Bytes body { static_cast<uint8_t>(operation) };
    body.insert(body.end(), entry, entry + 8);
    if (!x.send(buildConfigFrame(kCmdWhitelist, body)))
        return 0;
    Bytes r = x.read(1 << 20, x.defaultTimeoutMs());
    if (r.size() < 10 || !startsWith(r, kConfigHeader, kCmdWhitelist))
        return fail(QVWL_ERR_COMMUNICATION);
    size_t n = static_cast<size_t>(r[5]) * 256 + r[6];
    if (r.size() < 8 * n + 10)
        return fail(QVWL_ERR_COMMUNICATION);
    if (r[9 + 8 * n] != 0x00)
        return fail(QVWL_ERR_RESPONSE_FAILED);
    if (table) {
        size_t kept = std::min<size_t>(n, 1000);
        for (size_t i = 0; i < kept; ++i)
            std::memcpy(table->entries[i], &r[9 + 8 * i], 8);
        table->count = static_cast<int32_t>(kept);
    }
    return 1;
}

// An empty request returns nothing without setting an error. The pause is only for callers that
// ask for it: route commands ask, unicast does not. The method waits for the first frame accepted
// by `isNetworkReply`.
std::optional<Bytes> CZigbeeDev::networkExchange(const Bytes& request, bool pauseFirst)
{
    Exchange x = link();
    if (request.empty() || !x.send(request))
        return std::nullopt;
    if (pauseFirst)
        Exchange::pause(100);
    auto reply = x.readUntil(1024, x.defaultTimeoutMs(), isNetworkReply);
    if (!reply)
        setLastError(QVWL_ERR_COMMUNICATION);
    return reply;
}

// QORNET only. `detect` chooses D3 over D2. A reply under 10 bytes, or one that does not echo the
// command at index 2, returns 0 without an error. The hop count is read at index 8 and the hops
// from index 9. A count of 5 in a 16-byte reply keeps (16 - 10) / 2 = 3 hops.
int CZigbeeDev::ReadRouteTable(uint16_t target, RouteTable* table, bool detect)
{
    if (m_workType != kWorkTypeQORNET)
        return fail(QVWL_ERR_NOT_SUPPORTED);
    uint8_t command = detect ? kNetRouteDetect : kNetRouteLocal;
    Bytes body;
    putU16(body, target);
    auto reply = networkExchange(buildNetworkFrame(command, body), true);
    if (!reply)
        return 0;
    const Bytes& r = *reply;
    if (r.size() < 10 || r[2] != command)
        return 0;
    // Hops between byte 9 and the end byte; never more than the record holds.
    size_t n = std::min<size_t>({ r[8], static_cast<size_t>(kMaxRouteHops), (r.size() - 10) / 2 });
    *table = RouteTable {};
    for (size_t i = 0; i < n; ++i)
        table->hops[i] = getU16(&r[9 + 2 * i]);
    table->count = static_cast<uint8_t>(n);
    return 1;
}

// A remote module returns 0 without setting an error. The body is the target, the count, then each
// hop; 2 hops make 7 bytes. The status at index 2 is readable because every network reply is at
// least 3 bytes.
int CZigbeeDev::SetRouteTable(uint16_t target, const RouteTable& table)
{
    if (m_workType != kWorkTypeQORNET)
        return fail(QVWL_ERR_NOT_SUPPORTED);
    if (isRemote())
        return 0;
    if (table.count > kMaxRouteHops)
        return fail(QVWL_ERR_DATA_LENGTH_OVERFLOW);
    Bytes body;
    putU16(body, target);
    body.push_back(table.count);
    for (int i = 0; i < table.count; ++i)
        putU16(body, table.hops[i]);
    auto reply = networkExchange(buildNetworkFrame(kNetSetRoute, body), true);
    if (!reply)
        return 0;
    return (*reply)[2] == 0x00 ? 1 : fail(QVWL_ERR_RESPONSE_FAILED);
}

// Data may be 0 to 115 bytes. A remote module returns 0 without an error. The send does not pause
// before waiting for the reply, which needs status 00 at index 2.
int CZigbeeDev::SendUnicast(uint16_t address, const uint8_t* data, int length)
{
    if (m_workType != kWorkTypeQORNET)
        return fail(QVWL_ERR_NOT_SUPPORTED);
    if (length < 0 || length > kMaxUnicastData)
        return fail(QVWL_ERR_DATA_LENGTH_OVERFLOW);
    if (isRemote())
        return 0;
    Bytes body;
    putU16(body, address);
    body.insert(body.end(), data, data + length);
    auto reply = networkExchange(buildNetworkFrame(kNetUnicast, body), false);
    if (!reply)
        return 0;
    return (*reply)[2] == 0x00 ? 1 : fail(QVWL_ERR_RESPONSE_FAILED);
}

// Data may be 0 to 20 bytes. No reply is awaited, so the result only tells whether the frame was
// sent.
int CZigbeeDev::SendBroadcast(const uint8_t* data, int length)
{
    if (m_workType != kWorkTypeQORNET)
        return fail(QVWL_ERR_NOT_SUPPORTED);
    if (length < 0 || length > kMaxBroadcastData)
        return fail(QVWL_ERR_DATA_LENGTH_OVERFLOW);
    return link().send(buildNetworkFrame(kNetBroadcast, std::span<const uint8_t>(data, static_cast<size_t>(length))))
        ? 1
        : 0;
}

// Sends to FF FF with flag 01, then reads in 200 ms chunks. Collection stops on a stop signal, a
// full `nodes` array, or `idleTimeoutMs` passing without a new report. Because each batch of
// reports restarts the idle clock, 2000 ms keeps collecting while reports arrive less than 2 s
// apart. A negative idle time gives no reads. The result is 1 even when nothing arrived, and
// reports past `capacity` are dropped.
int CZigbeeDev::TopologyByBroadcast(TopologyNode* nodes, int capacity, int idleTimeoutMs, int* count)
{
    StoppableOperation operation(host().stopSignal());
    *count = 0;
    Exchange x = link();
    const uint8_t all[3] = { 0xFF, 0xFF, 0x01 };
    if (!x.send(buildExtensionFrame(kExtTopology, all)))
        return 0;
    Exchange::pause(100);
    uint64_t lastReport = protocolClock().nowMs();
    int filled = 0;
    while (!operation.stopped() && filled < capacity
        && protocolClock().nowMs() - lastReport < static_cast<uint64_t>(std::max(idleTimeoutMs, 0))) {
        Bytes chunk = x.read(1024, 200);
        std::vector<TopologyNode> reports = parseTopologyReports(chunk);
        if (!reports.empty())
            lastReport = protocolClock().nowMs();
        for (const TopologyNode& node : reports) {
            if (filled >= capacity)
                break;
            nodes[filled++] = node;
        }
    }
    *count = filled;
    return 1;
}

// `*status` starts at 1 and becomes 0 only when a report for `address` arrives. Unlike the
// broadcast form, the timeout runs from the start and is not extended by other reports. The method
// returns 1 whether or not the node was found; it returns 0 only if the send fails.
int CZigbeeDev::TopologyByAddress(uint16_t address, TopologyNode* node, int timeoutMs, int* status)
{
    StoppableOperation operation(host().stopSignal());
    *status = 1;
    Exchange x = link();
    Bytes body;
    putU16(body, address);
    body.push_back(0x00);
    if (!x.send(buildExtensionFrame(kExtTopology, body)))
        return 0;
    Exchange::pause(100);
    uint64_t start = protocolClock().nowMs();
    while (!operation.stopped() && protocolClock().nowMs() - start < static_cast<uint64_t>(std::max(timeoutMs, 0))) {
        for (const TopologyNode& report : parseTopologyReports(x.read(1024, 200))) {
            if (report.address == address) {
                *node = report;
                *status = 0;
                return 1;
            }
        }
    }
    return 1;
}

} // namespace radiocore
