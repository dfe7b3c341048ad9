// ZigBee modules: firmware upgrade, backup and restore.
#include "api/LastError.h"
#include "device/CZigbeeDev.h"
#include "device/TemporaryChanges.h"
#include "property/PropertyIds.h"
#include "protocol/Xmodem.h"

namespace radiocore {

namespace {

// D7 starts a SwiftBee upgrade. F1 and F2 enter and start a QorMesh upgrade. FA and FB put a
// QorMesh module into backup or restore mode.
constexpr uint8_t kCmdUpgradeSwiftBee = 0xD7;
constexpr uint8_t kCmdEnterUpgrade = 0xF1;
constexpr uint8_t kCmdStartUpgrade = 0xF2;
constexpr uint8_t kCmdBackup = 0xFA;
constexpr uint8_t kCmdRestore = 0xFB;
// SwiftBee firmware files start with a 4-byte header that is not sent.
constexpr size_t kSwiftBeeHeaderSize = 4;
// The enter-upgrade request is sent up to three times, waiting 1 s between tries and 1 s for each
// reply.
constexpr int kEnterUpgradeTries = 3;
constexpr uint32_t kEnterUpgradeTimeoutMs = 1000;
constexpr uint32_t kEnterUpgradePauseMs = 1000;
// Larger than any module's configuration store: a size beyond it is not believed.
constexpr uint32_t kMaxBackupSize = 1u << 20;

int fail(int code)
{
    setLastError(code);
    return 0;
}

// `XmodemSend` reports how many bytes were sent. A negative or short count is a failure: a
// 1000-byte image reported as 998 fails.
bool sentAll(int result, size_t size)
{
    return result >= 0 && static_cast<size_t>(result) == size;
}

} // namespace

// The D7 frame carries the address and type code. The image is then sent by XMODEM without its
// 4-byte header. Success needs a 5-byte configuration reply with 00 at index 4.
int CZigbeeDev::upgradeSwiftBee(std::span<const uint8_t> firmware, ProgressCallback progress)
{
    Exchange x = link();
    Bytes body;
    putU16(body, m_address);
    putU16(body, typeCode());
    if (!x.send(buildConfigFrame(kCmdUpgradeSwiftBee, body)))
        return 0;
    std::span<const uint8_t> image = firmware.subspan(kSwiftBeeHeaderSize);
    if (!sentAll(XmodemSend(
                     host().transport(), image.data(), static_cast<int>(image.size()), progress, &host().stopSignal()),
            image.size()))
        return fail(QVWL_ERR_COMMUNICATION);
    auto confirmed = x.readUntil(1024, x.defaultTimeoutMs(),
        [](const Bytes& r) { return r.size() == 5 && startsWith(r, kConfigHeader) && r[4] == 0x00; });
    return confirmed ? 1 : fail(QVWL_ERR_COMMUNICATION);
}

// F1 carries the address and the stored node type. It is resent while replies are 6 bytes or
// shorter, and the last reply must be exactly 7 bytes with 00 at index 6. F2 then repeats the same
// body. Unlike SwiftBee, the whole file goes out by XMODEM, and the final reply must echo F2 with
// status 00.
int CZigbeeDev::upgradeQorMesh(std::span<const uint8_t> firmware, ProgressCallback progress)
{
    std::optional<uint8_t> nodeType = encodeByte(kPropWorkTypeQorMesh);
    if (!nodeType)
        return fail(QVWL_ERR_XML_PARSE);
    Exchange x = link();
    Bytes body;
    putU16(body, m_address);
    body.push_back(*nodeType);
    Bytes reply;
    for (int attempt = 0; attempt < kEnterUpgradeTries && reply.size() <= 6; ++attempt) {
        if (attempt > 0)
            Exchange::pause(kEnterUpgradePauseMs);
        if (!x.send(buildConfigFrame(kCmdEnterUpgrade, body)))
            return 0;
        reply = x.read(100, kEnterUpgradeTimeoutMs);
    }
    if (reply.size() != 7 || !startsWith(reply, kConfigHeader) || reply[6] != 0x00)
        return fail(QVWL_ERR_COMMUNICATION);
    if (!x.send(buildConfigFrame(kCmdStartUpgrade, body)))
        return 0;
    if (!sentAll(XmodemSend(host().transport(), firmware.data(), static_cast<int>(firmware.size()), progress,
                     &host().stopSignal()),
            firmware.size()))
        return fail(QVWL_ERR_COMMUNICATION);
    reply = x.read(100, x.defaultTimeoutMs());
    bool confirmed = reply.size() == 7 && startsWith(reply, kConfigHeader, kCmdStartUpgrade) && reply[6] == 0x00;
    return confirmed ? 1 : fail(QVWL_ERR_COMMUNICATION);
}

// A SwiftBee file needs more than its 4-byte header. For a remote module, the local module is
// retuned and pointed at this address. The restore is registered before `routed` is checked, so it
// is queued even when `TmpSetDestAddr` failed. The transfer result passes through
// `changes.finish`.
int CZigbeeDev::Upgrade(const char* path, ProgressCallback progress)
{
    if (!sameWorkTypeAsLocal())
        return 0;
    if (m_workType != kWorkTypeSwiftBee && m_workType != kWorkTypeQorMesh)
        return fail(QVWL_ERR_NOT_SUPPORTED);
    // The file is checked before anything is sent to a module.
    std::optional<Bytes> firmware = readTransferFile(path);
    if (!firmware || (m_workType == kWorkTypeSwiftBee && firmware->size() <= kSwiftBeeHeaderSize))
        return fail(QVWL_ERR_OPEN_FILE);
    TemporaryChanges changes;
    if (CZigbeeDev* loc = local(); isRemote() && loc) {
        if (!retuneLocal(tuning(), changes))
            return 0;
        bool routed = loc->TmpSetDestAddr(m_address) != 0;
        changes.add([loc] { return loc->TmpRestoreDestAddr() != 0; });
        if (!routed)
            return 0;
    }
    if (!isLoaded() && !LoadConfig())
        return fail(QVWL_ERR_NOT_LOADED);
    int result
        = m_workType == kWorkTypeSwiftBee ? upgradeSwiftBee(*firmware, progress) : upgradeQorMesh(*firmware, progress);
    return changes.finish(result);
}

// The callers pass `statusAt` below `minLength` (10 with 11, 6 with 7), so the status read stays
// within the reply.
std::optional<Bytes> CZigbeeDev::enterStoreMode(uint8_t command, size_t minLength, size_t statusAt)
{
    std::optional<uint8_t> nodeType = encodeByte(kPropWorkTypeQorMesh);
    if (!nodeType) {
        setLastError(QVWL_ERR_XML_PARSE);
        return std::nullopt;
    }
    Exchange x = link();
    const uint8_t payload[2] = { 0x00, *nodeType };
    if (!x.send(buildConfigFrame(command, payload)))
        return std::nullopt;
    Bytes reply = x.read(100, x.defaultTimeoutMs());
    if (reply.size() < minLength || !startsWith(reply, kConfigHeader, command) || reply[statusAt] != 0x00) {
        setLastError(QVWL_ERR_COMMUNICATION);
        return std::nullopt;
    }
    return reply;
}

// Local QorMesh only. The file is opened before the module enters backup mode, so a path that
// cannot be written fails before any frame is sent. Bytes 6–9 give the size high byte first: 00 00
// 40 00 means 16384. A size of 0 fails, and any size is capped at 1 MiB. Only the bytes actually
// received are committed.
int CZigbeeDev::Backup(const char* path, ProgressCallback progress)
{
    if (isRemote() || m_workType != kWorkTypeQorMesh)
        return fail(QVWL_ERR_NOT_SUPPORTED);
    // Written beside the target and renamed only when complete, so a failed
    // backup leaves an earlier file as it was.
    SafeFileWriter file;
    if (!file.open(path))
        return fail(QVWL_ERR_OPEN_FILE);
    std::optional<Bytes> reply = enterStoreMode(kCmdBackup, 11, 10);
    if (!reply)
        return 0;
    const Bytes& r = *reply;
    uint32_t announced = static_cast<uint32_t>(r[6]) << 24 | static_cast<uint32_t>(r[7]) << 16
        | static_cast<uint32_t>(r[8]) << 8 | r[9];
    if (announced == 0)
        return fail(QVWL_ERR_COMMUNICATION);
    std::vector<uint8_t> buffer(std::min(announced, kMaxBackupSize));
    int received = XmodemReceive(
        host().transport(), buffer.data(), static_cast<int>(buffer.size()), progress, &host().stopSignal());
    if (received <= 0)
        return fail(QVWL_ERR_COMMUNICATION);
    if (!file.commit(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(received))))
        return fail(QVWL_ERR_OPEN_FILE);
    return 1;
}

// The file is read before restore mode is entered. After the XMODEM transfer no confirmation is
// read: a full send counts as success.
int CZigbeeDev::Restore(const char* path, ProgressCallback progress)
{
    if (isRemote() || m_workType != kWorkTypeQorMesh)
        return fail(QVWL_ERR_NOT_SUPPORTED);
    std::optional<Bytes> backup = readTransferFile(path);
    if (!backup)
        return fail(QVWL_ERR_OPEN_FILE);
    if (!enterStoreMode(kCmdRestore, 7, 6))
        return 0;
    if (!sentAll(XmodemSend(host().transport(), backup->data(), static_cast<int>(backup->size()), progress,
                     &host().stopSignal()),
            backup->size()))
        return fail(QVWL_ERR_COMMUNICATION);
    return 1;
}

} // namespace radiocore
