// LoRa modules: firmware upgrade.
#include "api/LastError.h"
#include "device/CLoRaDev.h"
#include "device/TemporaryChanges.h"
#include "protocol/Xmodem.h"

namespace radiocore {

namespace {

constexpr uint8_t kCmdPrepareUpgrade = 0xDA;
constexpr uint8_t kCmdStartUpgrade = 0xDB;
constexpr uint32_t kReplyTimeoutMs = 2000;
constexpr uint32_t kPauseAfterTransferMs = 300;

// Sets the last error and returns 0, the failure value of these entry points.
int fail(int code)
{
    setLastError(code);
    return 0;
}

} // namespace

int CLoRaDev::transfer(const std::vector<uint8_t>& image, ProgressCallback progress)
{
    Bytes type;
    putU16(type, protocolType());
    // The two-byte protocol type tags both upgrade commands. A remote module first gets the
    // prepare command, which must answer with status 00.
    if (isRemote() && !statusRequest(kCmdPrepareUpgrade, type, 0))
        return 0;
    Exchange x = link();
    // The module answers the start command once the image is in.
    if (!x.send(addressed(kCmdStartUpgrade, type)))
        return 0;
    int sent
        = XmodemSend(host().transport(), image.data(), static_cast<int>(image.size()), progress, &host().stopSignal());
    // Any shortfall, including a transfer halted through the stop signal, is reported as a
    // communication error.
    if (sent != static_cast<int>(image.size()))
        return fail(QVWL_ERR_COMMUNICATION);
    Exchange::pause(kPauseAfterTransferMs);
    std::optional<Bytes> reply = x.loraRecv(kCmdStartUpgrade, 128, kReplyTimeoutMs);
    if (!reply)
        return fail(QVWL_ERR_COMMUNICATION);
    // The status of the final answer is at byte 6.
    return reply->size() >= 7 && (*reply)[6] == 0x00 ? 1 : fail(QVWL_ERR_RESPONSE_FAILED);
}

int CLoRaDev::Upgrade(const char* path, ProgressCallback progress)
{
    // The configuration must be loaded first, because the protocol type and the tuning are read
    // from the cached block.
    if (!isLoaded() && !LoadConfig())
        return fail(QVWL_ERR_NOT_LOADED);
    std::optional<std::vector<uint8_t>> image = readTransferFile(path);
    if (!image)
        return fail(QVWL_ERR_OPEN_FILE);
    CLoRaDev* loc = local();
    if (!loc)
        return fail(QVWL_ERR_DEV_NOT_EXIST);
    // Each change is undone, newest first, also when it failed part way.
    TemporaryChanges changes;
    if (!retuneLocal(tuning(), changes))
        return 0;
    const uint16_t own = loc->ShortAddress();
    const uint16_t destination = loc->destinationAddress();
    // Routing is only changed when this module is neither the local module itself nor its current
    // destination. The undo step is added before the result is checked, so a failed set is still
    // reverted.
    if (ShortAddress() != own && ShortAddress() != destination) {
        bool routed = setLocalDestination(ShortAddress());
        changes.add([this, destination] { return setLocalDestination(destination); });
        if (!routed)
            return fail(QVWL_ERR_COMMUNICATION);
    }
    // A non-zero send mode is switched to 0 for the transfer and restored afterwards.
    if (const uint8_t mode = loc->sendMode(); mode != 0) {
        bool direct = setLocalSendMode(0);
        changes.add([this, mode] { return setLocalSendMode(mode); });
        if (!direct)
            return 0;
    }
    return changes.finish(transfer(*image, progress));
}

} // namespace radiocore
