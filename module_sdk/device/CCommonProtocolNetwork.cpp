// TRM57x modules: temporary settings of the local module, self-organising
// network, address switches, login, destination, signal strength, upgrade.
#include "api/LastError.h"
#include "device/CCommonProtocolDev.h"
#include "device/TemporaryChanges.h"
#include "property/PropertyIds.h"
#include "protocol/Xmodem.h"

#include <cstring>

namespace radiocore {

namespace {

constexpr uint8_t kAddressInfo16 = 0x22;
constexpr uint8_t kCodeChannel = 0x07;
constexpr uint8_t kCodeDataMode = 0x09;
constexpr uint8_t kCodeAirRate = 0x40;
constexpr uint8_t kCodeDestination = 0x42;
constexpr uint8_t kCodeRssi = 0x85;
constexpr uint8_t kCodeLogin = 0x8B;
constexpr uint8_t kCodeAdHoc = 0xC1;
constexpr uint8_t kCodeEnterUpgrade = 0xCE;
constexpr uint8_t kCodeUpgrade = 0xCF;
constexpr uint8_t kCodeSendWithDest = 0xD1;
constexpr uint8_t kCodeRecvWithSource = 0xD2;
constexpr size_t kPasswordSize = 16;
constexpr int kUpgradeTries = 3;

int fail(int code)
{
    setLastError(code);
    return 0;
}

} // namespace

// Sends two temporary commands to the local module, even when this device is remote. The channel
// goes low byte first, so channel 0x0123 is sent as {0x23, 0x01}. The air rate is sent only if the
// channel command succeeded. A false result can still mean the channel already changed, which is
// why retuneLocal registers the way back either way.
bool CCommonProtocolDev::tuneLocal(const RadioTuning& target)
{
    const uint8_t channel[2]
        = { static_cast<uint8_t>(target.channel & 0xFF), static_cast<uint8_t>(target.channel >> 8) };
    const uint8_t rate[1] = { target.airRate };
    return exchange({ kCodeChannel, CommonFlags::kSet, channel, true })
        && exchange({ kCodeAirRate, CommonFlags::kSet, rate, true });
}

// Used by upgradeTransfer on a remote module: mode 1 before the XMODEM transfer through the local
// module, and mode 0 when it is undone.
bool CCommonProtocolDev::setLocalDataMode(uint8_t mode)
{
    const uint8_t payload[1] = { mode };
    return exchange({ kCodeDataMode, CommonFlags::kSet, payload, true });
}

// Address 0x1234 becomes {kAddressInfo16, 0x34, 0x12}, low byte first.
bool CCommonProtocolDev::setLocalDestination(uint16_t address)
{
    const uint8_t payload[3]
        = { kAddressInfo16, static_cast<uint8_t>(address & 0xFF), static_cast<uint8_t>(address >> 8) };
    return exchange({ kCodeDestination, CommonFlags::kSet, payload, true });
}

// Only the local module takes this setting. Enable and option are each cut to one byte, and the
// frame uses the write flag, not the temporary set flag.
int CCommonProtocolDev::SetAdHocNetwork(const AdHocParam& param)
{
    if (isRemote())
        return fail(QVWL_ERR_NOT_SUPPORTED);
    const uint8_t payload[2] = { static_cast<uint8_t>(param.enable), static_cast<uint8_t>(param.option) };
    return exchange({ kCodeAdHoc, CommonFlags::kWrite, payload, true });
}

int CCommonProtocolDev::GetAdHocNetwork(AdHocParam& param)
{
    if (isRemote())
        return fail(QVWL_ERR_NOT_SUPPORTED);
    CommonFrame reply;
    // A failed exchange returns 0 at once, without setting a second error here.
    if (!exchange({ kCodeAdHoc, CommonFlags::kQuery, std::nullopt, true }, &reply))
        return 0;
    // The reply must hold exactly the two bytes that were written.
    if (reply.payload.size() != 2)
        return fail(QVWL_ERR_COMMUNICATION);
    param.enable = reply.payload[0];
    param.option = reply.payload[1];
    return 1;
}

int CCommonProtocolDev::addressSwitch(AddressSwitch which, std::optional<int> write, int* read)
{
    const uint8_t code = which == AddressSwitch::kRecvWithSource ? kCodeRecvWithSource : kCodeSendWithDest;
    // Wrapped in onThisModule so a remote module is reached on its own channel and air rate. Any
    // nonzero `write` is sent as 1.
    return onThisModule([&]() -> int {
        if (write) {
            const uint8_t payload[1] = { static_cast<uint8_t>(*write ? 1 : 0) };
            return exchange({ code, CommonFlags::kWrite, payload });
        }
        CommonFrame reply;
        if (!exchange({ code, CommonFlags::kQuery }, &reply))
            return 0;
        if (reply.payload.size() != 1)
            return fail(QVWL_ERR_COMMUNICATION);
        // A null `read` still has the reply checked, so the call can serve as a probe.
        if (read)
            *read = reply.payload[0] != 0 ? 1 : 0;
        return 1;
    });
}

int CCommonProtocolDev::Login(const char* password)
{
    return onThisModule([&]() -> int {
        // The leading byte is 0x01 and the rest starts zeroed. At most 16 password bytes follow: a
        // longer password is cut, and one of exactly 16 has no terminator. A null password sends
        // only the zeros.
        uint8_t payload[1 + kPasswordSize] = { 0x01 };
        if (password)
            std::memcpy(&payload[1], password, strnlen(password, kPasswordSize));
        return exchange({ kCodeLogin, CommonFlags::kSet, payload });
    });
}

int CCommonProtocolDev::GetLogined(int* logined)
{
    return onThisModule([&]() -> int {
        CommonFrame reply;
        if (!exchange({ kCodeLogin, CommonFlags::kQuery }, &reply))
            return 0;
        if (reply.payload.empty())
            return fail(QVWL_ERR_COMMUNICATION);
        // Only the first byte is read; any further reply bytes are ignored.
        if (logined)
            *logined = reply.payload[0] != 0 ? 1 : 0;
        return 1;
    });
}

// No onThisModule here: the local module is not retuned, although the frame is addressed when this
// module is remote.
int CCommonProtocolDev::TmpSetDestAddr(uint16_t address)
{
    const uint8_t payload[3]
        = { kAddressInfo16, static_cast<uint8_t>(address & 0xFF), static_cast<uint8_t>(address >> 8) };
    return exchange({ kCodeDestination, CommonFlags::kSet, payload });
}

// Re-sends the destination held in the stored property. Its two encoded bytes are read in host
// byte order before TmpSetDestAddr sends them low byte first.
int CCommonProtocolDev::TmpRestoreDestAddr()
{
    uint8_t raw[2] = { 0, 0 };
    if (!EncodeStored(kPropDstAddr, raw))
        return fail(QVWL_ERR_XML_PARSE);
    uint16_t address;
    std::memcpy(&address, raw, 2);
    return TmpSetDestAddr(address);
}

int CCommonProtocolDev::GetRssi(int* first, int*, int timeoutMs)
{
    return onThisModule([&]() -> int {
        CommonFrame reply;
        // A non-positive timeout becomes 0, which selects the link's default.
        uint32_t timeout = timeoutMs > 0 ? static_cast<uint32_t>(timeoutMs) : 0;
        if (!exchange({ kCodeRssi, CommonFlags::kQuery, std::nullopt, false, timeout }, &reply))
            return 0;
        if (reply.payload.size() < 2)
            return fail(QVWL_ERR_COMMUNICATION);
        // The first two bytes form a signed little-endian value, so {0x9C, 0xFF} gives -100. The
        // second output is never written.
        if (first)
            *first = static_cast<int16_t>(reply.payload[0] | reply.payload[1] << 8);
        return 1;
    });
}

// Enters upgrade mode once, then makes up to three tries at the upgrade command. Only a failed
// upgrade command is retried. Once one succeeds, that attempt's result is returned, whether the
// transfer works or not.
int CCommonProtocolDev::upgradeTransfer(const std::vector<uint8_t>& firmware, ProgressCallback progress)
{
    if (!exchange({ kCodeEnterUpgrade, CommonFlags::kSet }))
        return 0;
    for (int attempt = 0; attempt < kUpgradeTries; ++attempt) {
        if (!exchange({ kCodeUpgrade, CommonFlags::kSet }))
            continue;
        TemporaryChanges dataMode;
        // For a remote module, the way back is registered before `set` is checked, so a partly
        // applied mode change is still undone.
        if (isRemote()) {
            bool set = setLocalDataMode(1);
            dataMode.add([this] { return setLocalDataMode(0); });
            if (!set)
                return 0;
        }
        int sent = XmodemSend(
            host().transport(), firmware.data(), static_cast<int>(firmware.size()), progress, &host().stopSignal());
        // A short XMODEM count, including one cut by the stop signal, is reported as a
        // communication error.
        if (sent != static_cast<int>(firmware.size()))
            return dataMode.finish(fail(QVWL_ERR_COMMUNICATION));
        // The module confirms the new firmware with one more reply.
        return dataMode.finish(receive(kCodeUpgrade));
    }
    // All tries at the upgrade command failed.
    return 0;
}

int CCommonProtocolDev::Upgrade(const char* path, ProgressCallback progress)
{
    // The configuration must be loaded, because the tuning and ShortAddress come from the image.
    if (!isLoaded() && !LoadConfig())
        return fail(QVWL_ERR_NOT_LOADED);
    std::optional<std::vector<uint8_t>> firmware = readTransferFile(path);
    if (!firmware)
        return fail(QVWL_ERR_OPEN_FILE);
    // The local module is needed for its destination address, which is read below.
    CCommonProtocolDev* loc = local();
    if (!loc)
        return fail(QVWL_ERR_DEV_NOT_EXIST);
    TemporaryChanges changes;
    if (!retuneLocal(tuning(), changes))
        return 0;
    const uint16_t destination = loc->destinationAddress();
    // A module with the local module's address counts as the local module itself. When the
    // destination already points here, nothing is changed. Otherwise the local destination is
    // moved to this module and restored to `destination` when `changes` finishes.
    if (ShortAddress() != loc->ShortAddress() && ShortAddress() != destination) {
        bool set = setLocalDestination(ShortAddress());
        changes.add([this, destination] { return setLocalDestination(destination); });
        if (!set)
            return 0;
    }
    return changes.finish(upgradeTransfer(*firmware, progress));
}

} // namespace radiocore
