// LoRa modules: temporary settings of the local module, self-organising network,
// address switches, password and login, signal strength.
#include "api/LastError.h"
#include "device/CLoRaDev.h"
#include "property/PropertyIds.h"

#include <cstring>

namespace radiocore {

namespace {

constexpr uint8_t kCmdRecvWithSource = 0xD8;
constexpr uint8_t kCmdSendWithDest = 0xD9;
constexpr uint8_t kCmdAdHoc = 0xE5;
constexpr uint8_t kCmdPassword = 0xF9;
constexpr uint8_t kCmdLogin = 0xFA;
constexpr size_t kPasswordSize = 16;

constexpr uint8_t kExtRadio = 0xD1;
constexpr uint8_t kExtDestination = 0xD3;
constexpr uint8_t kExtSendMode = 0xDB;
constexpr uint8_t kExtRssi = 0xDC;

// Records the code as the last error and yields 0, the failure value of the int-returning entry
// points, so one return statement both reports and fails.
int fail(int code)
{
    setLastError(code);
    return 0;
}

// One extension request to the local module, its answer read once with the
// size of the request: accepted when it echoes the command with status 00.
bool extensionRequest(Exchange x, uint8_t command, std::span<const uint8_t> payload)
{
    Bytes frame = buildExtensionFrame(command, payload);
    if (!x.send(frame))
        return false;
    Bytes reply = x.read(frame.size(), x.defaultTimeoutMs());
    // The size check guards the reads of bytes 3 and 4, so a short or empty reply, as after a
    // timeout, counts as refused.
    return reply.size() > 4 && reply[3] == command && reply[4] == 0x00;
}

} // namespace

bool CLoRaDev::tuneLocal(const RadioTuning& target)
{
    // The channel is narrowed to one byte; the payload is channel, then air rate.
    const uint8_t payload[2] = { static_cast<uint8_t>(target.channel), target.airRate };
    if (extensionRequest(link(), kExtRadio, payload))
        return true;
    setLastError(QVWL_ERR_COMMUNICATION);
    return false;
}

bool CLoRaDev::setLocalSendMode(uint8_t mode)
{
    const uint8_t payload[1] = { mode };
    if (extensionRequest(link(), kExtSendMode, payload))
        return true;
    setLastError(QVWL_ERR_COMMUNICATION);
    return false;
}

bool CLoRaDev::setLocalDestination(uint16_t address)
{
    Bytes payload;
    putU16(payload, address);
    // Unlike the two helpers above, this one leaves the last error untouched on failure; Upgrade
    // sets its own error when it gets false.
    return extensionRequest(link(), kExtDestination, payload);
}

int CLoRaDev::SetAdHocNetwork(const AdHocParam& param)
{
    // The network setting is only taken by the local module; on a remote module the call fails
    // with not-supported.
    if (isRemote())
        return fail(QVWL_ERR_NOT_SUPPORTED);
    const uint8_t payload[3] = { 0x01, static_cast<uint8_t>(param.enable), static_cast<uint8_t>(param.option) };
    // When request returns nothing it has already set the error, so this returns 0 without
    // overwriting it.
    std::optional<Bytes> reply = request(buildConfigFrame(kCmdAdHoc, payload), kCmdAdHoc, 100);
    if (!reply)
        return 0;
    // The status sits at byte 6; requiring more than 6 bytes keeps the read in range.
    return reply->size() > 6 && (*reply)[6] == 0x00 ? 1 : fail(QVWL_ERR_RESPONSE_FAILED);
}

int CLoRaDev::GetAdHocNetwork(AdHocParam& param)
{
    if (isRemote())
        return fail(QVWL_ERR_NOT_SUPPORTED);
    const uint8_t payload[3] = { 0x00, 0x00, 0x00 };
    std::optional<Bytes> reply = request(buildConfigFrame(kCmdAdHoc, payload), kCmdAdHoc, 100);
    if (!reply)
        return 0;
    if (reply->size() < 7 || (*reply)[6] != 0x00)
        return fail(QVWL_ERR_RESPONSE_FAILED);
    // A successful read reply carries the enable flag at byte 4 and the option at byte 5.
    param.enable = (*reply)[4];
    param.option = (*reply)[5];
    return 1;
}

int CLoRaDev::addressSwitch(AddressSwitch which, std::optional<int> write, int* read)
{
    const uint8_t command = which == AddressSwitch::kRecvWithSource ? kCmdRecvWithSource : kCmdSendWithDest;
    return onThisModule([&]() -> int {
        Bytes payload = write ? Bytes { 0x01, static_cast<uint8_t>(*write ? 1 : 0) } : Bytes { 0x00, 0x00 };
        std::optional<Bytes> reply = request(addressed(command, payload), command, 100);
        if (!reply)
            return 0;
        const Bytes& r = *reply;
        // Both branches need at least 8 bytes with status 00 at byte 7; a read also takes the
        // current value from byte 6.
        if (write)
            return r.size() >= 8 && r[7] == 0x00 ? 1 : fail(QVWL_ERR_RESPONSE_FAILED);
        if (r.size() <= 7 || r[7] != 0x00)
            return fail(QVWL_ERR_RESPONSE_FAILED);
        // read may be null; the value is then only checked, not returned.
        if (read)
            *read = r[6];
        return 1;
    });
}

int CLoRaDev::SetPasswordEnable(int enable)
{
    return onThisModule([&]() -> int {
        const uint8_t on = enable ? 1 : 0;
        const uint8_t payload[2] = { 0x01, on };
        std::optional<Bytes> reply = request(addressed(kCmdPassword, payload), kCmdPassword, 100);
        if (!reply)
            return 0;
        if (reply->size() < 8 || (*reply)[7] != 0x00)
            return fail(QVWL_ERR_RESPONSE_FAILED);
        // The cached switch follows what the module reports, even when that differs from the
        // request. For example, enable = 5 sends 1; a reply byte 6 of 0 caches "disabled" and
        // returns 0 with response-failed.
        setPasswordEnabled((*reply)[6] != 0);
        return ((*reply)[6] != 0) == (on != 0) ? 1 : fail(QVWL_ERR_RESPONSE_FAILED);
    });
}

int CLoRaDev::Login(const char* password)
{
    return onThisModule([&]() -> int {
        // The payload is 01 then up to 16 password bytes, zero padded. strnlen caps the copy at
        // 16, so a longer password is cut and no terminator is copied; a null password sends 16
        // zeros.
        uint8_t payload[1 + kPasswordSize] = { 0x01 };
        if (password)
            std::memcpy(&payload[1], password, strnlen(password, kPasswordSize));
        return statusRequest(kCmdLogin, payload, 100);
    });
}

int CLoRaDev::GetLogined(int* logined)
{
    return onThisModule([&]() -> int {
        // The read form has the same size as a login: 00 followed by 16 zero bytes.
        const uint8_t payload[1 + kPasswordSize] = { 0x00 };
        std::optional<Bytes> reply = request(addressed(kCmdLogin, payload), kCmdLogin, 100);
        if (!reply)
            return 0;
        if (reply->size() <= 6)
            return fail(QVWL_ERR_RESPONSE_FAILED);
        if (logined)
            *logined = (*reply)[6] == 0x00 ? 1 : 0;
        return 1;
    });
}

int CLoRaDev::TmpSetDestAddr(uint16_t address)
{
    return setLocalDestination(address) ? 1 : 0;
}

int CLoRaDev::TmpRestoreDestAddr()
{
    uint8_t raw[2] = { 0, 0 };
    // Encodes the stored destination-address property into two bytes; if the descriptor cannot
    // encode it, the call fails with an XML-parse error.
    if (!EncodeStored(kPropDstAddr, raw))
        return fail(QVWL_ERR_XML_PARSE);
    uint16_t address;
    std::memcpy(&address, raw, 2);
    return TmpSetDestAddr(address);
}

// The second output is never written.
int CLoRaDev::GetRssi(int* first, int*, int timeoutMs)
{
    return onThisModule([&]() -> int {
        Exchange x = link();
        Bytes body;
        putU16(body, ShortAddress());
        if (!x.send(buildExtensionFrame(kExtRssi, body)))
            return 0;
        // Reads exactly 6 bytes; a non-positive timeout is passed on as 0.
        Bytes r = x.read(6, timeoutMs > 0 ? static_cast<uint32_t>(timeoutMs) : 0);
        if (r.size() < 6 || r[3] != kExtRssi)
            return fail(QVWL_ERR_COMMUNICATION);
        if (r[5] != 0x00)
            return fail(QVWL_ERR_RESPONSE_FAILED);
        // A signed dBm value, like the other families report.
        if (first)
            *first = static_cast<int8_t>(r[4]);
        // Byte 3 must echo DC and byte 5 is the status; byte 4 as a signed byte turns, for
        // example, 0xB5 into -75.
        return 1;
    });
}

} // namespace radiocore
