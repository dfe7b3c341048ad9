// gateways ...: Ethernet gateways through LanSetup, on the program's gateway session.
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <arpa/inet.h>
#include <cstring>
#include <functional>

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_failure.h"
#include "cli/cli_output.h"
#include "cli/module_commands.h"
#include "foundation/config_document.h"
#include "foundation/text_numbers.h"
#include "services/lan_setup/gateway_session.h"

namespace {

// These are default waits in milliseconds. --timeout replaces them, and in a range search the wait
// applies to each address in turn.
constexpr int kBroadcastTimeoutMs = 1000; // the Ethernet page's broadcast search
constexpr int kRangeTimeoutMs = 2000; // and its search of an address range
// A range spans at most this many addresses, counting both ends.
constexpr quint32 kMaxRangeAddresses = 1024;
constexpr int kCallAttempts = 3; // loads and submits retried after a communication error

// These properties are read into each gateway's identity object, which is used in the search
// output and at the head of show.
const char* const kIdentityKeys[] = { "DEV_TYPE", "NAME", "IP", "MAC", "FIRMWARE_VER", "HARDWARE_VER", "SERIES_NUM" };

struct ModelName {
    int type;
    const char* name;
};
// Maps DEV_TYPE numbers to the model names shown for them; a type not listed shows as unknown.
const ModelName kModelNames[] = { { NX_TYPE_PLX_310_RL, "PLX-310RL" }, { NX_TYPE_PLX_310_RA, "PLX-310RA" },
    { NX_TYPE_BEEGW_410D_V, "BEEGW-410D-V" }, { NX_TYPE_BRIXAFDN, "BRIXAFDN-200V" }, { NX_TYPE_BRIXAWIFI, "BRIXAWIFI" },
    { NX_TYPE_BRIXAFDN_400V, "BRIXAFDN-400V" }, { NX_TYPE_BRIXABLUE, "BRIXABLUE" },
    { NX_TYPE_BRIXA_4C_V, "BRIXA-4C-V" }, { NX_TYPE_BRIXA_8C_V, "BRIXA-8C-V" }, { NX_TYPE_BRIXA_2C_V, "BRIXA-2C-V" },
    { NX_TYPE_BRIXA_C_V, "BRIXA-C-V" }, { NX_TYPE_CLOUD, "cloud" } };

// LanSetup's result codes and the program's language keys for them; codes
// the program shows no key for are said here.
struct ResultText {
    int code;
    const char* key;
    const char* english;
};
// Entries with a key take their text from the configuration; the others use the English text given
// here.
const ResultText kResultTexts[] = { { 0, "err_success", nullptr }, { 1, "err_internal_error", nullptr },
    { 2, "err_parameter", nullptr }, { 3, "err_communication_error", nullptr }, { 4, "err_dev_not_connect", nullptr },
    { 5, "err_dev_response_failed", nullptr }, { 6, "err_operate_not_support", nullptr },
    { 7, "err_not_load_dev_prop", nullptr }, { 8, "err_prop_item_not_exist", nullptr },
    { 9, "err_password_wrong", nullptr }, { 10, "err_parse_dev_data", nullptr },
    { 11, "err_operate_not_support", nullptr }, { 12, "err_check_upgrade_file", nullptr },
    { 13, nullptr, "the serial port could not be opened" }, { 14, nullptr, "stopped" },
    { 51, nullptr, "the cloud library is not available" }, { 52, nullptr, "cloud library error 2" },
    { 53, nullptr, "cloud library error 4" }, { 54, nullptr, "cloud library error 3" } };

// Example: code 9 gives the configuration's text for err_password_wrong followed by "(LanSetup
// error 9)". A code missing from the table uses the text for "unknown" and still shows its number.
QString resultText(const CConfigDocument& texts, int code)
{
    QString text = texts.GetText("unknown");
    for (const ResultText& entry : kResultTexts)
        if (entry.code == code)
            text = entry.key != nullptr ? texts.GetText(entry.key) : QString::fromLatin1(entry.english);
    return QStringLiteral("%1 (LanSetup error %2)").arg(text).arg(code);
}

// The gateways a search finds, through the program's gateway session.
class CGatewayList {
public:
    // m_texts is held by reference, so the configuration document must outlive the list.
    CGatewayList(ILanSetupApi& library, const CConfigDocument& texts)
        : m_session(library, nullptr)
        , m_texts(texts)
    {
    }

    ILanSetupApi& api() { return m_session.Api(); }
    // Any result other than success ends the command, naming the step and giving the result text.
    void check(int code, const QString& what)
    {
        if (code != NX_RESULT_SUCCESS)
            fail(what + QStringLiteral(": ") + resultText(m_texts, code));
    }

    void search(const CommandContext& context);
    QString property(NX_HANDLE handle, const char* key);
    QJsonObject identity(NX_HANDLE handle);
    // The listed gateway whose MAC or IP is `id`.
    NX_HANDLE find(const QString& id);
    // A call retried while it fails with a communication error.
    int retried(const std::function<int()>& call);

private:
    CGatewaySession m_session;
    const CConfigDocument& m_texts;
};

// Returns the address in host byte order, so search can compare a range's ends and step through it
// by adding one. Text that is not a dotted IPv4 address is a usage error that names the option.
quint32 parseIp(const QString& text, const QString& what)
{
    in_addr address {};
    if (inet_pton(AF_INET, text.trimmed().toLatin1().constData(), &address) != 1)
        usageError(QStringLiteral("%1 takes an IPv4 address, not \"%2\"").arg(what, text));
    return ntohl(address.s_addr);
}

QByteArray ipText(quint32 ip)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(ip >> 24)
        .arg((ip >> 16) & 0xFF)
        .arg((ip >> 8) & 0xFF)
        .arg(ip & 0xFF)
        .toLatin1();
}

void CGatewayList::search(const CommandContext& context)
{
    // The --bind address is parsed only so that bad text becomes a usage error; the library
    // receives the text itself.
    if (const auto bind = context.args.value("bind")) {
        parseIp(*bind, QStringLiteral("--bind"));
        QByteArray text = bind->toUtf8();
        check(api().ExecCmd(NX_CMD_BIND_IP, nullptr, text.data(), nullptr, 0, 0, 0), QStringLiteral("cannot bind"));
    }
    const std::optional<QString> range = context.args.value("range");
    // Without --range, one broadcast search with the broadcast default timeout is done, and the
    // function returns.
    if (!range) {
        const int timeout = context.args.intValue("timeout", kBroadcastTimeoutMs, 100, 600000);
        check(api().SearchDevice(timeout, "255.255.255.255"), QStringLiteral("the search failed"));
        return;
    }
    const quint32 first = parseIp(range->section(QLatin1Char('-'), 0, 0), QStringLiteral("--range"));
    const quint32 last = range->contains(QLatin1Char('-'))
        ? parseIp(range->section(QLatin1Char('-'), 1), QStringLiteral("--range"))
        : first;
    if (last < first || last - first >= kMaxRangeAddresses)
        usageError(QStringLiteral("--range takes FIRST-LAST with at most %1 addresses").arg(kMaxRangeAddresses));
    const int timeout = context.args.intValue("timeout", kRangeTimeoutMs, 100, 600000);
    // Each address is searched in turn with the full timeout, and a failed search of any address
    // ends the command.
    for (quint32 offset = 0; offset <= last - first; ++offset) {
        const QByteArray target = ipText(first + offset);
        check(api().SearchDevice(timeout, target.constData()), QStringLiteral("the search failed"));
    }
}

QString CGatewayList::property(NX_HANDLE handle, const char* key)
{
    PropertyRecord record {};
    // A property the library cannot read comes back as an empty string, not as a failure.
    if (api().GetProperty(handle, key, &record) != NX_RESULT_SUCCESS)
        return {};
    // strnlen stops at the field's size, so a value that fills the field without a terminator is
    // still read within bounds.
    return QString::fromUtf8(record.value, static_cast<qsizetype>(strnlen(record.value, sizeof record.value)));
}

QJsonObject CGatewayList::identity(NX_HANDLE handle)
{
    QJsonObject object;
    for (const char* key : kIdentityKeys)
        object.insert(QString::fromLatin1(key), property(handle, key));
    // DEV_TYPE is read again as a number. toInt gives 0 for empty or non-numeric text, and that 0
    // finds a model only if some listed type equals it.
    const int type = property(handle, "DEV_TYPE").toInt();
    QString model = QStringLiteral("unknown");
    for (const ModelName& entry : kModelNames)
        if (entry.type == type)
            model = QString::fromLatin1(entry.name);
    object.insert(QStringLiteral("MODEL"), model);
    return object;
}

NX_HANDLE CGatewayList::find(const QString& id)
{
    // Walks every device that the last search left in the library. The MAC matches ignoring case,
    // the IP matches as exact text, and the first match wins.
    const int count = api().GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        NX_HANDLE handle = api().GetDeviceAt(i);
        if (handle != nullptr
            && (property(handle, "MAC").compare(id, Qt::CaseInsensitive) == 0 || property(handle, "IP") == id))
            return handle;
    }
    // When nothing matches, the command ends and points the user to gateways search.
    fail(QStringLiteral("no gateway %1 answered the search (see radiodesk-cli gateways search)").arg(id));
}

int CGatewayList::retried(const std::function<int()>& call)
{
    // Starting from a communication error makes the loop call at least once. It stops at the first
    // other result or after three calls, and it returns the last result.
    int code = NX_RESULT_COMMUNICATION;
    for (int attempt = 0; attempt < kCallAttempts && code == NX_RESULT_COMMUNICATION; ++attempt)
        code = call();
    return code;
}

// Requires at least `words` positional words, the ID plus whatever the command needs after it, and
// returns the first word as the ID.
QString gatewayId(const CommandContext& context, int words)
{
    if (context.words.size() < words)
        usageError(QStringLiteral("say which gateway: its MAC or IP address as gateways search lists it"));
    return context.words[0];
}

QByteArray password(const CommandContext& context)
{
    // Without --password, an empty password is sent.
    return context.args.valueOr("password", {}).toUtf8();
}

int runSearch(CommandContext& context)
{
    // Each command runs its own search first, and the handles it uses come from that search's
    // results.
    CGatewayList list(context.lanSetup, context.texts);
    list.search(context);
    QJsonArray gateways;
    const int count = list.api().GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        // Null handles are skipped.
        if (NX_HANDLE handle = list.api().GetDeviceAt(i)) {
            const QJsonObject identity = list.identity(handle);
            gateways.append(identity);
            // In text mode, one tab-separated line is printed per gateway as it is read: MAC, IP,
            // model, firmware and name.
            if (!context.args.has("json"))
                printLine(
                    QStringLiteral("%1\t%2\t%3\t%4\t%5")
                        .arg(identity[QStringLiteral("MAC")].toString(), identity[QStringLiteral("IP")].toString(),
                            identity[QStringLiteral("MODEL")].toString(),
                            identity[QStringLiteral("FIRMWARE_VER")].toString(),
                            identity[QStringLiteral("NAME")].toString()));
        }
    }
    // With --json, the whole array is printed once, and it is empty when nothing answered. The
    // no-gateway message goes to standard error only in text mode.
    if (context.args.has("json"))
        printJson(gateways);
    else if (count == 0)
        printError(QStringLiteral("no gateway answered"));
    return kExitOk;
}

int runShow(CommandContext& context)
{
    CGatewayList list(context.lanSetup, context.texts);
    list.search(context);
    NX_HANDLE handle = list.find(gatewayId(context, 1));
    // Device information is loaded before any property is read, with retries on communication
    // errors.
    list.check(list.retried([&] { return list.api().LoadInfo(handle); }), QStringLiteral("cannot read the gateway"));
    QJsonObject shown = list.identity(handle);
    // Each word after the ID names an extra property. An unreadable one ends the command under its
    // name, whereas identity leaves unreadable properties empty.
    for (const QString& key : context.words.mid(1)) {
        PropertyRecord record {};
        const QByteArray name = key.toUtf8();
        list.check(list.api().GetProperty(handle, name.constData(), &record), key);
        shown.insert(
            key, QString::fromUtf8(record.value, static_cast<qsizetype>(strnlen(record.value, sizeof record.value))));
    }
    if (context.args.has("json")) {
        printJson(shown);
        return kExitOk;
    }
    // QJsonObject keeps its keys sorted, so text output lists the identity and extra properties in
    // key order.
    for (auto it = shown.begin(); it != shown.end(); ++it)
        printLine(it.key() + QLatin1Char('\t') + it.value().toString());
    return kExitOk;
}

int runSet(CommandContext& context)
{
    // Assignments are parsed before any search, so a malformed NAME=VALUE is refused without
    // network traffic.
    const auto assignments = parseAssignments(context.words.mid(1));
    if (assignments.empty())
        usageError(QStringLiteral("gateways set needs NAME=VALUE"));
    CGatewayList list(context.lanSetup, context.texts);
    list.search(context);
    NX_HANDLE handle = list.find(gatewayId(context, 2));
    list.check(list.retried([&] { return list.api().LoadInfo(handle); }), QStringLiteral("cannot read the gateway"));
    QStringList changes;
    // For each name, the current value is kept for the change line, the new text goes into the
    // record, and the record goes back through SetProperty. A failure on any name ends the command
    // before the submit.
    for (const auto& [name, value] : assignments) {
        PropertyRecord record {};
        const QByteArray key = name.toUtf8();
        list.check(list.api().GetProperty(handle, key.constData(), &record), name);
        const QString old
            = QString::fromUtf8(record.value, static_cast<qsizetype>(strnlen(record.value, sizeof record.value)));
        CopyTextField(record.value, sizeof record.value, value);
        list.check(list.api().SetProperty(handle, &record), name);
        changes << QStringLiteral("%1: %2 -> %3").arg(name, old, value);
    }
    const QByteArray pass = password(context);
    // The submit carries the password and is retried on communication errors. The change lines are
    // printed only after it succeeds.
    list.check(list.retried([&] { return list.api().SubmitInfo(handle, pass.constData()); }),
        QStringLiteral("the gateway did not take the settings"));
    for (const QString& line : changes)
        printLine(line);
    return kExitOk;
}

// A command on one gateway that needs its password: reset, factory reset.
int runGatewayCall(CommandContext& context, int (ILanSetupApi::*call)(NX_HANDLE, const char*), const QString& failure,
    const QString& done)
{
    CGatewayList list(context.lanSetup, context.texts);
    list.search(context);
    NX_HANDLE handle = list.find(gatewayId(context, 1));
    // The member pointer selects Reset or FactoryReset. Unlike loads and submits, this call is
    // made once, without retries.
    list.check((list.api().*call)(handle, password(context).constData()), failure);
    printLine(done);
    return kExitOk;
}

int runReset(CommandContext& context)
{
    return runGatewayCall(
        context, &ILanSetupApi::Reset, QStringLiteral("reset failed"), QStringLiteral("the gateway restarts"));
}

int runFactoryReset(CommandContext& context)
{
    // Consent is settled before the search, so a refusal ends the command before any network
    // traffic.
    requireConsent(context.args.has("yes"), QStringLiteral("gateway"));
    return runGatewayCall(context, &ILanSetupApi::FactoryReset, QStringLiteral("factory reset failed"),
        QStringLiteral("factory settings restored"));
}

// The upgrade callback is a plain function that receives no pointer to the progress, so it reaches
// the bar through this global. The global is set only while Upgrade runs.
CProgress* g_gatewayProgress = nullptr;

// Reports of 0 to 100 percent become fractions. The int argument is unused, and reports arriving
// when no bar is set are dropped.
void onUpgradeProgress(int, float percent)
{
    if (g_gatewayProgress != nullptr)
        g_gatewayProgress->update(percent / 100.0);
}

int runUpgrade(CommandContext& context)
{
    // Exactly two words are taken: the gateway ID and the firmware file.
    if (context.words.size() != 2)
        usageError(QStringLiteral("gateways upgrade takes the gateway and a firmware file"));
    QFile file(context.words[1]);
    // The whole image is read and checked before the search, so a missing or empty file costs no
    // network traffic.
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(context.words[1], file.errorString()));
    const QByteArray image = file.readAll();
    if (image.isEmpty())
        fail(QStringLiteral("%1 is empty").arg(context.words[1]));
    CGatewayList list(context.lanSetup, context.texts);
    list.search(context);
    NX_HANDLE handle = list.find(gatewayId(context, 2));
    CProgress progress(QStringLiteral("upgrade"));
    g_gatewayProgress = &progress;
    const int code = list.api().Upgrade(handle, reinterpret_cast<const uint8_t*>(image.constData()),
        static_cast<int>(image.size()), password(context).constData(), onUpgradeProgress, 0);
    // The global is cleared before progress goes out of scope, so onUpgradeProgress no longer
    // reaches that object.
    g_gatewayProgress = nullptr;
    // The bar's line is ended before check can print a failure, so the message starts on a fresh
    // line.
    progress.finish();
    list.check(code, QStringLiteral("upgrade failed"));
    printLine(QStringLiteral("upgrade done: %1").arg(context.words[1]));
    return kExitOk;
}

// Shared help text; its 2000 ms and 1000 ms match the two default timeouts above.
const char* const kSearchHelp = "The gateways are found by a search first: --range FIRST-LAST searches each address\n"
                                "(2000 ms each), otherwise a broadcast (1000 ms); --timeout MS changes the wait,\n"
                                "--bind IP the local address the searches leave from. ID is the MAC or IP address\n"
                                "that gateways search lists.";

} // namespace

const std::vector<CommandSpec>& gatewayCommands()
{
    // Built on the first call and shared afterwards. Each entry gives the command name, usage,
    // summary, the shared search help, the option names it accepts and its handler.
    static const std::vector<CommandSpec> commands = {
        { "gateways search", "[--range A-B] [--bind IP] [--json]", "Ethernet gateways that answer a search.",
            kSearchHelp, { "range=", "bind=", "timeout=", "json" }, false, runSearch },
        { "gateways show", "ID [NAME ...] [--json]", "A gateway's identity, and the settings named.", kSearchHelp,
            { "range=", "bind=", "timeout=", "json" }, false, runShow },
        { "gateways set", "ID NAME=VALUE ... [--password P]", "Changes a gateway's settings in one submit.",
            kSearchHelp, { "range=", "bind=", "timeout=", "password=" }, false, runSet },
        { "gateways reset", "ID [--password P]", "Restarts a gateway.", kSearchHelp,
            { "range=", "bind=", "timeout=", "password=" }, false, runReset },
        { "gateways factory-reset", "ID --yes [--password P]", "Restores a gateway's factory settings.", kSearchHelp,
            { "range=", "bind=", "timeout=", "password=", "yes" }, false, runFactoryReset },
        { "gateways upgrade", "ID FILE [--password P]", "Sends a firmware image to a gateway.", kSearchHelp,
            { "range=", "bind=", "timeout=", "password=" }, false, runUpgrade },
    };
    return commands;
}
