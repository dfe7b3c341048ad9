// Module commands beyond the settings: searches, raw data and file transfers.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSerialPortInfo>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_failure.h"
#include "cli/cli_output.h"
#include "cli/module_commands.h"
#include "cli/module_link.h"
#include "foundation/hex_bytes.h"
#include "foundation/property_ids.h"
#include "frames/frame_catalog.h"
#include "frames/frame_decoder.h"
#include "frames/frame_list.h"
#include "frames/frame_stream.h"

namespace {

constexpr int kSearchTimeoutMs = 2500; // the search dialog's default
constexpr int kTimePerChannelMs = 506; // the nearby-networks dialog's default
constexpr int kFirstZigBeeChannel = 11;
constexpr int kLastZigBeeChannel = 26;
constexpr uint32_t kWriteTimeoutMs = 1500;
constexpr size_t kMaxSendBytes = 65536;

// Keeps the low 16 bits as four uppercase hex digits after a lowercase "0x": 0x1a2b gives
// "0x1A2B", and -1 gives "0xFFFF".
QString hex4(int value)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

// Reads a property of any handle, including a searched remote module not loaded in the session; a
// failed lookup gives an empty string.
QString propertyText(IRadioCoreApi& api, int handle, int id)
{
    PropertyItem record {};
    if (!api.GetPropertyById(handle, id, &record))
        return {};
    // strnlen is bounded by the field size, so a value that fills the array with no terminator
    // still gives a bounded string.
    return QString::fromUtf8(record.value, static_cast<qsizetype>(strnlen(record.value, sizeof record.value)));
}

int runSearch(CommandContext& context)
{
    CModuleLink link(context.radioCore, context.texts);
    openModule(link, context);
    // The search channel defaults to the loaded module's own channel, or 0 when it has none.
    const int channel = context.args.intValue("channel", link.channel().value_or(0), 0, 255);
    const int timeout = context.args.intValue("timeout", kSearchTimeoutMs, 100, 100000);
    // A negative count is a failure; otherwise each index up to the count is asked for its handle.
    const int found = link.api().SearchRemoteDev(link.deviceType(), channel, link.airRate(), timeout);
    if (found < 0)
        link.failCall(QStringLiteral("the search failed"));
    QJsonArray modules;
    for (int i = 0; i < found; ++i) {
        const int handle = link.api().GetSerchedRemoteDev(i);
        // A handle of 0 is skipped, so the output may list fewer modules than were counted.
        if (handle == 0)
            continue;
        const QString address = propertyText(link.api(), handle, PROP_MY_ADDR);
        const QString panId = propertyText(link.api(), handle, PROP_PAN_ID);
        const QString workType = propertyText(link.api(), handle, PROP_DEV_TYPE);
        modules.append(QJsonObject { { QStringLiteral("address"), address }, { QStringLiteral("channel"), channel },
            { QStringLiteral("panId"), panId }, { QStringLiteral("workType"), workType } });
        // Text mode prints each module as it is read, while JSON mode collects them and prints one
        // array at the end.
        if (!context.args.has("json"))
            printLine(QStringLiteral("%1\tchannel %2\tPAN %3\t%4").arg(address).arg(channel).arg(panId, workType));
    }
    if (context.args.has("json"))
        printJson(modules);
    else if (found == 0)
        printError(QStringLiteral("no remote module answered on channel %1").arg(channel));
    return kExitOk;
}

int runNearby(CommandContext& context)
{
    CModuleLink link(context.radioCore, context.texts);
    openModule(link, context);
    // One mask bit for each ZigBee channel from 11 to 26, all sixteen set by default; --channel 15
    // gives 1 << 4, which is 0x10.
    int mask = 0xFFFF;
    if (const auto channel = context.args.value("channel"))
        mask = 1 << (parseIntArgument(*channel, QStringLiteral("--channel"), kFirstZigBeeChannel, kLastZigBeeChannel)
                   - kFirstZigBeeChannel);
    const int perChannel = context.args.intValue("time-per-channel", kTimePerChannelMs, 1, 100000);
    const int found = link.api().SearchNearNetwork(link.handle(), mask, perChannel);
    if (found < 0)
        link.failCall(QStringLiteral("the search for nearby networks failed"));
    QJsonArray networks;
    for (int i = 0; i < found; ++i) {
        NearNetworkInfo info {};
        // Only a call that returns exactly 1 counts as a read network; anything else is skipped.
        if (link.api().GetNearNetworkByIndex(link.handle(), i, &info) != 1)
            continue;
        networks.append(QJsonObject { { QStringLiteral("network"), hex4(info.network) },
            { QStringLiteral("panId"), hex4(info.panId) }, { QStringLiteral("channel"), info.channel },
            { QStringLiteral("rssi"), info.rssi }, { QStringLiteral("allowJoin"), info.allowJoin != 0 } });
        if (!context.args.has("json"))
            printLine(QStringLiteral("PAN %1\tchannel %2\tnetwork %3\t%4 dBm\t%5")
                          .arg(hex4(info.network))
                          .arg(info.channel)
                          .arg(hex4(info.panId))
                          .arg(info.rssi)
                          .arg(info.allowJoin != 0 ? QStringLiteral("open to join") : QStringLiteral("closed")));
    }
    if (context.args.has("json"))
        printJson(networks);
    return kExitOk;
}

std::vector<uint8_t> sendBytes(const CommandContext& context)
{
    if (const auto text = context.args.value("text")) {
        // Hex words and --text exclude each other; text is sent as its UTF-8 bytes.
        if (!context.words.isEmpty())
            usageError(QStringLiteral("give HEX or --text, not both"));
        const QByteArray bytes = text->toUtf8();
        return { bytes.begin(), bytes.end() };
    }
    // The words are joined with spaces and parsed up to kMaxSendBytes; a parse failure or no bytes
    // at all is a usage error.
    const HexParseResult parsed = ParseHexBytes(context.words.join(QLatin1Char(' ')), kMaxSendBytes);
    if (!parsed.ok || parsed.bytes.empty())
        usageError(QStringLiteral("send takes hex bytes such as \"7E 01 02\", or --text TEXT"));
    return parsed.bytes;
}

int runSend(CommandContext& context)
{
    const std::vector<uint8_t> bytes = sendBytes(context);
    ConnectionOptions options = connectionFromArgs(context.args);
    const std::optional<uint16_t> destination = options.remote;
    // With the remote cleared, loadModule loads only the local module, and the bytes reach the
    // remote through it.
    options.remote.reset(); // the data go to that module through the local one
    CModuleLink link(context.radioCore, context.texts);
    link.open(options);
    if (destination)
        link.loadModule(); // the temporary destination is a setting of the loaded module
    // The temporary destination is set only after the module is loaded, since it is a setting of
    // the loaded module.
    if (destination && !link.api().TmpSetDestAddr(link.deviceType(), *destination))
        link.failCall(QStringLiteral("cannot send to %1").arg(hex4(*destination)));
    uint32_t written = 0;
    const bool ok = link.api().Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written, kWriteTimeoutMs);
    // The destination is restored whether or not the write succeeded, before a short write is
    // reported.
    if (destination)
        link.api().TmpRestoreDestAddr(link.deviceType());
    if (!ok || written != bytes.size())
        fail(QStringLiteral("only %1 of %2 bytes were written").arg(written).arg(bytes.size()));
    printLine(QStringLiteral("sent %1 bytes").arg(bytes.size()));
    return kExitOk;
}

// Received bytes, handed from RadioCore's reader thread to the listening loop.
struct ReceivedQueue {
    std::mutex mutex; // guards chunks
    std::condition_variable arrived;
    std::deque<std::vector<uint8_t>> chunks;
};
ReceivedQueue* g_received = nullptr;
std::atomic<bool> g_interrupted { false };

// Runs on RadioCore's reader thread; only non-empty chunks with direction 0 are queued, and
// nothing is queued when no listener is active.
void onTraffic(const uint8_t* data, uint32_t length, uint32_t direction)
{
    if (direction != 0 || g_received == nullptr || length == 0)
        return;
    std::lock_guard lock(g_received->mutex);
    g_received->chunks.emplace_back(data, data + length);
    g_received->arrived.notify_one();
}

void onInterrupt(int)
{
    // Only stores an atomic flag, which is all the listening loop checks.
    g_interrupted.store(true);
}

// One line per received chunk, or per frame when decoding.
void printItems(const std::vector<frames::StreamItem>& items, const frames::TextLookup& tr)
{
    for (const frames::StreamItem& item : items) {
        const QString bytes = QStringLiteral("rx ") + FormatHexBytes(item.bytes);
        if (item.matches.empty())
            printLine(bytes + QStringLiteral("\t(unknown)"));
        else
            printLine(bytes + QLatin1Char('\t') + frames::frameSummary(item.matches.front(), frameCatalog(), tr));
    }
}

int runListen(CommandContext& context)
{
    // Listening lasts 1 to 86400 seconds, 10 by default.
    const int seconds = context.args.intValue("seconds", 10, 1, 86400);
    CModuleLink link(context.radioCore, context.texts);
    link.open(connectionFromArgs(context.args));
    const frames::TextLookup tr = frameTexts(context.texts);
    std::unique_ptr<frames::FrameStreamDecoder> decoder;
    if (context.args.has("decode"))
        decoder = std::make_unique<frames::FrameStreamDecoder>(frameCatalog(),
            frames::MatchFilter { frames::MatchFilter::Responses, frames::protocolBitFor(link.deviceType(), 0) });
    ReceivedQueue queue;
    // The queue is local to this call, so the callback's pointer to it is set here and cleared
    // before the call returns.
    g_received = &queue;
    std::signal(SIGINT, onInterrupt);
    link.api().RegisterRWCb(onTraffic);
    printError(QStringLiteral("listening for %1 s").arg(seconds));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end && !g_interrupted.load()) {
        std::unique_lock lock(queue.mutex);
        // Waiting at most 100 ms lets the loop check the deadline and Ctrl-C even while nothing
        // arrives.
        queue.arrived.wait_for(lock, std::chrono::milliseconds(100), [&] { return !queue.chunks.empty(); });
        std::deque<std::vector<uint8_t>> chunks;
        // The chunks are swapped out under the lock and printed after unlocking, so printing never
        // holds up the reader thread.
        chunks.swap(queue.chunks);
        lock.unlock();
        for (const auto& chunk : chunks) {
            if (decoder)
                printItems(decoder->feed(chunk), tr);
            else
                printLine(QStringLiteral("rx ") + FormatHexBytes(chunk));
        }
    }
    // The callback is removed before the global pointer is cleared, so no new chunk is queued into
    // a queue that is about to go away.
    link.api().RegisterRWCb(nullptr);
    g_received = nullptr;
    if (decoder)
        printItems(decoder->flush(), tr);
    return kExitOk;
}

CProgress* g_progress = nullptr;

void onProgress(uint32_t fractionBits)
{
    float fraction = 0;
    // The float fraction arrives as its raw 32 bits and is copied back into a float bit for bit.
    std::memcpy(&fraction, &fractionBits, sizeof fraction);
    if (g_progress != nullptr)
        g_progress->update(fraction);
}

using TransferCall = int (IRadioCoreApi::*)(int, const char*, ProgressCallback);

int runTransfer(CommandContext& context, TransferCall call, const QString& what, bool readsFile, bool needsLogin)
{
    if (context.words.size() != 1)
        usageError(QStringLiteral("%1 takes one file").arg(what));
    const QString path = context.words[0];
    // A file to be read is checked before the module is opened, so a missing file fails without
    // touching the link.
    if (readsFile && !QFileInfo(path).isReadable())
        fail(QStringLiteral("cannot read %1").arg(path));
    CModuleLink link(context.radioCore, context.texts);
    openModule(link, context);
    if (needsLogin)
        link.requireLogin();
    CProgress progress(what);
    g_progress = &progress;
    const QByteArray file = path.toUtf8();
    // The transfer call is chosen by member pointer; progress reaches the local CProgress through
    // the global set just before.
    const int ok = (link.api().*call)(link.handle(), file.constData(), onProgress);
    g_progress = nullptr;
    // Full progress is shown only on success, and the bar is finished before a failure message so
    // the error starts on its own line.
    if (ok)
        progress.update(1.0);
    progress.finish();
    if (!ok)
        link.failCall(what + QStringLiteral(" failed"));
    printLine(QStringLiteral("%1 done: %2").arg(what, path));
    return kExitOk;
}

int runUpgrade(CommandContext& context)
{
    return runTransfer(context, &IRadioCoreApi::UpgradeDev, QStringLiteral("upgrade"), true, true);
}

int runBackup(CommandContext& context)
{
    return runTransfer(context, &IRadioCoreApi::BackupDev, QStringLiteral("backup"), false, false);
}

int runRestore(CommandContext& context)
{
    return runTransfer(context, &IRadioCoreApi::RestoreDev, QStringLiteral("restore"), true, true);
}

int runPorts(CommandContext&)
{
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        printLine(info.systemLocation());
    return kExitOk;
}

} // namespace

const std::vector<CommandSpec>& moduleOpsCommands()
{
    // Built once on first call and returned by reference; upgrade and restore ask for a login,
    // while backup does not.
    static const std::vector<CommandSpec> commands = {
        { "ports", "", "The serial ports of this computer, one a line.", "", {}, false, runPorts },
        { "search", "[--channel N] [--json]", "Remote modules that answer on a channel (the module's own by default).",
            "--timeout MS is how long the search waits (2500).", { "channel=", "json" }, true, runSearch },
        { "nearby", "[--channel N] [--time-per-channel MS] [--json]", "ZigBee networks around the module.",
            "Scans channels 11 to 26 (or the one given), 506 ms each by default.",
            { "channel=", "time-per-channel=", "json" }, true, runNearby },
        { "send", "HEX | --text TEXT", "Writes raw bytes to the link.",
            "With --remote ADDR the data go to that module (a temporary destination).", { "text=" }, true, runSend },
        { "listen", "--seconds N [--decode]", "Prints the bytes the module sends for N seconds.",
            "--decode names the frames of the catalogue they form. Ctrl-C ends early.", { "seconds=", "decode" }, true,
            runListen },
        { "upgrade", "FILE", "Sends a firmware image to the module (XMODEM).", "", {}, true, runUpgrade },
        { "backup", "FILE", "Saves the module's backup image to FILE.", "", {}, true, runBackup },
        { "restore", "FILE", "Writes a backup image back into the module.", "", {}, true, runRestore },
    };
    return commands;
}
