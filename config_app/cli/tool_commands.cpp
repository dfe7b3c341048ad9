// Commands on the program's models: the frame catalogue, the topology and the range test.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <csignal>

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_failure.h"
#include "cli/cli_output.h"
#include "cli/module_commands.h"
#include "cli/module_link.h"
#include "foundation/config_document.h"
#include "foundation/hex_bytes.h"
#include "frames/frame_catalog.h"
#include "frames/frame_decoder.h"
#include "frames/frame_editor.h"
#include "models/rangetest/range_run_file.h"
#include "models/rangetest/range_run_summary.h"
#include "models/rangetest/range_statistics.h"
#include "models/rangetest/range_test_driver.h"
#include "topology/topology_export.h"
#include "topology/topology_graph.h"
#include "topology/topology_scan.h"
#include "topology/topology_table.h"

// The lambda captures texts by reference, so the lookup must not outlive the CConfigDocument. Keys
// are passed to GetText as UTF-8.
frames::TextLookup frameTexts(const CConfigDocument& texts)
{
    return [&texts](const QString& key) { return texts.GetText(key.toUtf8().constData()); };
}

// An empty shared catalogue stops the command through fail, with the load error text. Otherwise
// the same shared catalogue is returned on each call.
const frames::FrameCatalog& frameCatalog()
{
    const frames::FrameCatalog& shared = frames::sharedFrameCatalog();
    if (shared.frames().empty())
        fail(QStringLiteral("the frame catalogue cannot be read: ") + frames::sharedFrameCatalogLoadResult().error);
    return shared;
}

namespace {

// The default idle time that ends a topology search, as the help text gives it; --timeout
// overrides it within 100 to 600000 ms.
constexpr int kTopologyTimeoutMs = 3000;
// The broadcast search fills at most this many node records.
constexpr int kTopologyCapacity = 255;
// The viewport size the graph layout uses for --dot output.
const QSizeF kDotCanvas(1280, 800);

// Gives one object per frame match: the frame name and its fields flattened in order, with depth
// marking how deeply a field is nested in repetitions.
QJsonObject matchJson(const frames::FrameMatch& match, const frames::TextLookup& tr)
{
    QJsonArray fields;
    for (const frames::FieldView& view : frames::fieldViews(match.fields, frameCatalog(), tr))
        fields.append(QJsonObject { { QStringLiteral("name"), view.key }, { QStringLiteral("value"), view.value },
            { QStringLiteral("depth"), view.depth } });
    return QJsonObject { { QStringLiteral("frame"), frameCatalog().frames()[match.frameIndex].name },
        { QStringLiteral("fields"), fields } };
}

int runDecode(CommandContext& context)
{
    const frames::TextLookup tr = frameTexts(context.texts);
    // The words are joined with spaces, so the bytes may come as one argument or several.
    const frames::Interpretation result = frames::interpretText(frameCatalog(), context.words.join(QLatin1Char(' ')));
    // Only empty or malformed input is a usage error; inputs where no frame fits still print their
    // segments.
    if (result.status == frames::InterpretStatus::EmptyInput || result.status == frames::InterpretStatus::FormatError)
        usageError(QStringLiteral("decode takes hex bytes such as \"AB BC CD D1 AA\""));
    QJsonArray segments;
    for (const frames::DecodeSegment& segment : result.report.segments) {
        const QString bytes = FormatHexBytes(result.bytes.data() + segment.offset, segment.length);
        QJsonArray matches;
        for (const frames::FrameMatch& match : segment.matches)
            matches.append(matchJson(match, tr));
        segments.append(QJsonObject { { QStringLiteral("offset"), static_cast<int>(segment.offset) },
            { QStringLiteral("bytes"), bytes }, { QStringLiteral("frames"), matches } });
        // Segments are collected in both modes; JSON mode only skips the text lines and prints
        // everything at the end.
        if (context.args.has("json"))
            continue;
        if (segment.unknown())
            printLine(QStringLiteral("unknown bytes: ") + bytes);
        for (const frames::FrameMatch& match : segment.matches)
            printLine(frames::frameSummary(match, frameCatalog(), tr));
    }
    if (context.args.has("json"))
        printJson(segments);
    // Only the Found status gives success; every other status returns kExitFailed, which the help
    // text names as the no-frame-fits case.
    return result.status == frames::InterpretStatus::Found ? kExitOk : kExitFailed;
}

int runEncode(CommandContext& context)
{
    if (context.words.isEmpty())
        usageError(QStringLiteral("encode takes a frame name and FIELD=VALUE"));
    const frames::TextLookup tr = frameTexts(context.texts);
    // words[0] is the frame name; the words after it are FIELD=VALUE assignments.
    const int index = frameCatalog().findFrame(context.words[0]);
    if (index < 0)
        usageError(QStringLiteral("no frame \"%1\" in the catalogue").arg(context.words[0]));
    frames::FrameEditor editor(frameCatalog(), frameCatalog().frames()[index]);
    // The assignments are applied in order. The first unknown field or rejected value stops with a
    // usage error, and fields that are never assigned keep what the editor holds.
    for (const auto& [field, value] : parseAssignments(context.words.mid(1))) {
        const auto path = editor.findField(field, tr);
        if (!path)
            usageError(QStringLiteral("frame %1 has no field \"%2\"").arg(context.words[0], field));
        const frames::FrameEditor::SetResult set = editor.setText(*path, value, tr);
        if (!set.ok())
            usageError(set.message);
    }
    printLine(editor.hexText());
    return kExitOk;
}

TopologyScan searchTopology(CModuleLink& link, const CommandContext& context)
{
    // --timeout is bounded to 100 to 600000 ms.
    const int timeout = context.args.intValue("timeout", kTopologyTimeoutMs, 100, 600000);
    if (const auto addr = context.args.value("addr")) {
        TopologyNode node {};
        // status starts non-zero, so only a search that sets it to 0 counts as finding the node;
        // any other status gives an empty scan.
        int status = 1;
        if (!link.api().SearchTopologyByAddr(
                parseAddressArgument(*addr, QStringLiteral("--addr")), &node, timeout, &status))
            link.failCall(QStringLiteral("the topology search failed"));
        return status == 0 ? TopologyScan { scanNodeFromRecord(node) } : TopologyScan {};
    }
    std::vector<TopologyNode> nodes(kTopologyCapacity);
    int count = 0;
    if (!link.api().SearchTopologyByBroadcast(nodes.data(), kTopologyCapacity, timeout, &count))
        link.failCall(QStringLiteral("the topology search failed"));
    // count is clamped so that a negative or oversized count never reads outside the buffer.
    return scanFromRecords(nodes.data(), std::clamp(count, 0, kTopologyCapacity));
}

// Prints one tab-separated line per node: its address, its type, and its neighbours with their
// LQI.
void printTopologyText(const TopologyScan& scan)
{
    for (const ScanNode& node : scan) {
        QStringList neighbours;
        for (const ScanNeighbour& neighbour : node.neighbours)
            neighbours << QStringLiteral("%1 (LQI %2)").arg(addressText(neighbour.addr)).arg(neighbour.lqi);
        printLine(QStringLiteral("%1\ttype %2\t%3")
                      .arg(addressText(node.addr))
                      .arg(node.type)
                      .arg(neighbours.join(QStringLiteral(", "))));
    }
}

int runTopology(CommandContext& context)
{
    // The bool results add up to the number of format options given.
    const int formats = context.args.has("json") + context.args.has("csv") + context.args.has("dot");
    if (formats > 1)
        usageError(QStringLiteral("give one of --json, --csv and --dot"));
    CModuleLink link(context.radioCore, context.texts);
    // The module must be open before searchTopology calls the library.
    openModule(link, context);
    const TopologyScan scan = searchTopology(link, context);
    const CConfigDocument& texts = context.texts;
    if (context.args.has("json")) {
        printJson(QJsonDocument::fromJson(scanToJson(scan)).object());
    } else if (context.args.has("csv")) {
        CTopologyTable table([&texts](const char* key) { return texts.GetText(key); });
        table.addScan(scan);
        const QByteArray csv = table.toCsv();
        // The CSV bytes go to standard output unchanged, without printLine.
        std::fwrite(csv.constData(), 1, static_cast<size_t>(csv.size()), stdout);
    } else if (context.args.has("dot")) {
        CTopologyGraphModel graph(1);
        graph.setViewportSize(kDotCanvas);
        graph.addScan(scan);
        // The graph must be laid out before graphToDot, which exports the positions.
        graph.runLayout();
        const QByteArray dot = graphToDot(graph);
        std::fwrite(dot.constData(), 1, static_cast<size_t>(dot.size()), stdout);
    } else {
        printTopologyText(scan);
    }
    // An empty scan is reported on standard error, but the exit code is still success.
    if (scan.empty())
        printError(QStringLiteral("no node answered"));
    return kExitOk;
}

// The range test's probe on the library calls, as the page's probe is on hub events.
class CLibraryRangeProbe final : public IRangeProbe {
public:
    explicit CLibraryRangeProbe(CModuleLink& link)
        : m_link(link)
    {
    }
    bool setDestination(uint16_t address) override
    {
        // A non-zero library result counts as success.
        return m_link.api().TmpSetDestAddr(m_link.deviceType(), address) != 0;
    }
    void restoreDestination() override { m_link.api().TmpRestoreDestAddr(m_link.deviceType()); }
    RangeProbeResult loopback(const std::vector<uint8_t>& payload, int timeoutMs) override
    {
        RangeProbeResult result;
        // Only ok is set; the RSSI fields of the result keep their defaults.
        result.ok = m_link.api().LoopbackTest(
                        payload.data(), static_cast<uint32_t>(payload.size()), static_cast<uint32_t>(timeoutMs))
            != 0;
        return result;
    }
    RangeProbeResult readRssi(int timeoutMs) override
    {
        RangeProbeResult result;
        // This call takes the module handle, while the destination calls take the device type.
        result.ok = m_link.api().GetDeviceRssi(m_link.handle(), &result.localRssi, &result.remoteRssi, timeoutMs) != 0;
        return result;
    }

private:
    CModuleLink& m_link;
};

// Counts each test and tells it: a line on standard output, or on standard
// error while the JSON document waits for the end.
class CRangeReporter final : public IRangeTestObserver {
public:
    explicit CRangeReporter(bool json)
        : m_json(json)
    {
    }
    // Keeps each packet for the CSV file and the summary, and updates the running statistics shown
    // on the line. In JSON mode the line goes to standard error so that standard output holds only
    // the JSON.
    void packetTested(const RangePacket& packet) override
    {
        m_run.push_back(packet);
        m_statistics.add(packet);
        const RangeStatistics::Texts t = m_statistics.texts();
        const QString line
            = QStringLiteral("#%1 %2\tround trip %3\tlocal %4\tremote %5\tlost %6 (%7)")
                  .arg(packet.sequence)
                  .arg(packet.received ? QStringLiteral("ok") : QStringLiteral("lost"))
                  .arg(packet.received ? QStringLiteral("%1 ms").arg(packet.roundTripMs) : QStringLiteral("--"))
                  .arg(t.localRssi, t.remoteRssi, t.lost, t.lossPercent);
        m_json ? printError(line) : printLine(line);
    }
    const RangeRun& run() const { return m_run; }

private:
    bool m_json;
    RangeRun m_run;
    RangeStatistics m_statistics;
};

// Atomic so that the SIGINT handler can read the driver pointer that runRangeTest publishes; it is
// null outside a run.
std::atomic<RangeTestDriver*> g_rangeDriver { nullptr };

// The handler only asks the driver to stop; the run ends by itself and the summary is still
// printed.
void stopRangeTest(int)
{
    if (RangeTestDriver* driver = g_rangeDriver.load())
        driver->requestStop();
}

QJsonObject valuesJson(const RangeValueSummary& values)
{
    // With no values, the summary gets an empty object instead of statistics.
    if (values.count == 0)
        return {};
    return QJsonObject { { QStringLiteral("count"), static_cast<qint64>(values.count) },
        { QStringLiteral("min"), values.min }, { QStringLiteral("mean"), values.mean },
        { QStringLiteral("max"), values.max }, { QStringLiteral("p10"), values.p10 },
        { QStringLiteral("p50"), values.p50 }, { QStringLiteral("p90"), values.p90 },
        { QStringLiteral("p99"), values.p99 } };
}

QJsonObject summaryJson(const RangeRunSummary& summary)
{
    return QJsonObject { { QStringLiteral("sent"), static_cast<qint64>(summary.sent) },
        { QStringLiteral("received"), static_cast<qint64>(summary.received) },
        { QStringLiteral("lost"), static_cast<qint64>(summary.lost) },
        { QStringLiteral("lossPercent"), summary.lossPercent },
        { QStringLiteral("durationMs"), static_cast<qint64>(summary.durationMs) },
        { QStringLiteral("roundTripMs"), valuesJson(summary.roundTripMs) },
        { QStringLiteral("localRssi"), valuesJson(summary.localRssi) },
        { QStringLiteral("remoteRssi"), valuesJson(summary.remoteRssi) } };
}

RangeTestSettings rangeSettings(const CommandContext& context, uint16_t target)
{
    RangeTestSettings settings;
    settings.remoteAddress = target;
    // The mode defaults to loopback; any word other than loopback or rssi is a usage error.
    const QString mode = context.args.valueOr("mode", QStringLiteral("loopback"));
    if (mode != QLatin1String("loopback") && mode != QLatin1String("rssi"))
        usageError(QStringLiteral("--mode takes loopback or rssi, not \"%1\"").arg(mode));
    settings.mode = mode == QLatin1String("rssi") ? RangeTestMode::Rssi : RangeTestMode::Loopback;
    // The limits are: count 1 to 100000000, interval 0 to 3600000 ms, and timeout 100 to 100000 ms
    // per test.
    settings.count = context.args.intValue("count", kDefaultSendCount, 1, 100000000);
    settings.intervalMs = context.args.intValue("interval", kDefaultIntervalMs, 0, 3600000);
    settings.timeoutMs = context.args.intValue("timeout", kDefaultTimeoutMs, 100, 100000);
    const auto payload = parsePayload(context.args.valueOr("payload", QString::fromLatin1(kDefaultPayloadText)));
    // A payload that does not parse, or parses to no bytes, is a usage error.
    if (!payload || payload->empty())
        usageError(QStringLiteral("--payload takes hex bytes such as \"11 22 33\""));
    settings.payload = *payload;
    return settings;
}

int runRangeTest(CommandContext& context)
{
    ConnectionOptions options = connectionFromArgs(context.args);
    if (!options.remote)
        usageError(QStringLiteral("range-test needs --remote ADDR, the module that answers the tests"));
    // The remote address becomes the test target and is removed from the connection options, so
    // the link opens the local module.
    const uint16_t target = *options.remote;
    options.remote.reset(); // the tests go through the local module
    const RangeTestSettings settings = rangeSettings(context, target);
    CModuleLink link(context.radioCore, context.texts);
    link.open(options);
    link.loadModule();
    CLibraryRangeProbe probe(link);
    SystemRangeClock clock;
    RangeTestDriver driver(probe, clock);
    CRangeReporter reporter(context.args.has("json"));
    // The driver is published before the handler is installed, and the handler is reset before the
    // pointer is cleared. This way a Ctrl-C never reaches a driver that is gone.
    g_rangeDriver.store(&driver);
    std::signal(SIGINT, stopRangeTest);
    const RangeTestEnd end = driver.run(settings, reporter);
    std::signal(SIGINT, SIG_DFL);
    g_rangeDriver.store(nullptr);
    // Failing to set the destination is reported as a library failure, naming the target as four
    // hex digits.
    if (end == RangeTestEnd::DestinationFailed)
        link.failCall(QStringLiteral("cannot send the tests to 0x%1").arg(target, 4, 16, QLatin1Char('0')));
    QString error;
    // The CSV file is written before the summary, and a write error fails the command.
    if (const auto path = context.args.value("csv"); path && !saveRangeRun(*path, reporter.run(), &error))
        fail(QStringLiteral("cannot write %1: %2").arg(*path, error));
    const RangeRunSummary summary = summarizeRun(reporter.run());
    if (context.args.has("json"))
        printJson(summaryJson(summary));
    else
        printLine(QStringLiteral("sent %1, received %2, lost %3 (%4%)")
                      .arg(summary.sent)
                      .arg(summary.received)
                      .arg(summary.lost)
                      .arg(summary.lossPercent, 0, 'f', 2));
    return kExitOk;
}

} // namespace

const std::vector<CommandSpec>& toolCommands()
{
    // Built once on the first call. Each entry holds: name, usage, one-line summary, help text,
    // options (a trailing "=" takes a value), a flag, and the handler.
    static const std::vector<CommandSpec> commands = {
        { "topology", "[--addr ADDR] [--json|--csv|--dot]", "The network's nodes and their links (ZigBee).",
            "Searches every node (or the one at --addr). --json prints the scan, --csv the topology table,\n"
            "--dot a graphviz graph laid out as RadioDesk lays it out. --timeout MS: idle time that ends\n"
            "the search (3000).",
            { "addr=", "json", "csv", "dot" }, true, runTopology },
        { "range-test", "--remote ADDR [--count N] [--interval MS] [--mode loopback|rssi] [--csv FILE] [--json]",
            "Measures the link to a remote module.",
            "Loopback sends --payload (\"11 22 33 44 55 66 77 88\") to ADDR and waits for it to come back;\n"
            "rssi reads the signal strengths. Defaults: 100 tests, 1000 ms apart, --timeout 2000 per test.\n"
            "--csv FILE saves every test; --json prints the summary. Ctrl-C ends the series early.",
            { "count=", "interval=", "mode=", "payload=", "csv=", "json" }, true, runRangeTest },
        { "decode", "HEX [--json]", "Names the catalogue's frames in the bytes.", "Exit 3 when no frame fits.",
            { "json" }, false, runDecode },
        { "encode", "FRAME [FIELD=VALUE ...]", "Builds a frame of the catalogue and prints its bytes.",
            "FIELD is a field's name, \"#3\" for the third field, or \"Count[2].Name\" inside repetitions.", {}, false,
            runEncode },
    };
    return commands;
}
