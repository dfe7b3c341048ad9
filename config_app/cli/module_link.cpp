/*
 * Turns command-line connection options into a ConnectionOptions value and drives one RadioCore
 * module through CModuleLink. connectionFromArgs walks the known option names,
 * applyConnectionOption checks each text and fills the struct, and open stores the result and
 * connects over serial, TCP or UDP. loadModule then loads the local module, adds and loads a
 * remote one through it when asked (using the local module's channel and air rate), and logs in
 * when a password was given; reload rebuilds the row lists the device session holds. Calls must
 * follow the order open, loadModule, then the row queries, which read those lists.
 */
#include "cli/module_link.h"

#include <QJsonValue>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "cli/cli_args.h"
#include "cli/cli_failure.h"
#include "cli/cli_output.h"
#include "cli/module_values.h"
#include "foundation/config_document.h"
#include "foundation/property_ids.h"
#include "foundation/text_numbers.h"
#include "models/module/property_grid_model.h"
#include "services/radio_core/radio_core_rules.h"

namespace {

constexpr int kCharTimeoutMs = 20; // the serial page's default
// LoadInfo is tried at most this many times, stopping at the first success.
constexpr int kLoadAttempts = 2; // as the program loads a module
constexpr int kPropAiryRate = 43;
constexpr int kPropFirmwareCommon = 50; // the TRM57x firmware version

// Indexed directly by the device type number in typeFrom and deviceJson, so each name must sit at
// its type's value.
const char* const kTypeNames[] = { "", "zigbee", "lora", "trm57x" };

struct HostPort {
    QString host;
    int port = 0;
};

HostPort parseHostPort(const QString& text, const QString& option)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        usageError(QStringLiteral("%1 takes HOST:PORT, not \"%2\"").arg(option, text));
    return { text.left(colon), parseIntArgument(text.mid(colon + 1), option + QStringLiteral(" port"), 1, 65535) };
}

int parityFrom(const QString& text)
{
    // The position of the matching name is the value stored in options.parity, so "Even" or "even"
    // gives 2.
    const QString names[] = { QStringLiteral("none"), QStringLiteral("odd"), QStringLiteral("even"),
        QStringLiteral("mark"), QStringLiteral("space") };
    for (int i = 0; i < 5; ++i)
        if (text.compare(names[i], Qt::CaseInsensitive) == 0)
            return i;
    usageError(QStringLiteral("--parity takes none, odd, even, mark or space, not \"%1\"").arg(text));
}

int stopBitsFrom(const QString& text)
{
    // Only these exact texts are taken; "1.50" or "one" is a usage error.
    if (text == QLatin1String("1"))
        return QVWL_STOPBITS_ONE;
    if (text == QLatin1String("1.5"))
        return QVWL_STOPBITS_ONE_HALF;
    if (text == QLatin1String("2"))
        return QVWL_STOPBITS_TWO;
    usageError(QStringLiteral("--stop-bits takes 1, 1.5 or 2, not \"%1\"").arg(text));
}

int typeFrom(const QString& text)
{
    // Only the types from QVWL_DEV_ZIGBEE through QVWL_DEV_TRM57X can be named, matched without
    // regard to case.
    for (int type = QVWL_DEV_ZIGBEE; type <= QVWL_DEV_TRM57X; ++type)
        if (text.compare(QLatin1String(kTypeNames[type]), Qt::CaseInsensitive) == 0)
            return type;
    usageError(QStringLiteral("--type takes zigbee, lora or trm57x, not \"%1\"").arg(text));
}

// The option value of an option record's current text, else its decimal value.
int recordNumber(const PropertyItem& record)
{
    // Clamping keeps a negative or oversized count from the library from reading past the options
    // array; with no option matching the value text, the text itself is parsed as a decimal
    // number.
    const int count = std::clamp(record.optionCount, 0, QVWL_MAX_OPTIONS);
    for (int i = 0; i < count; ++i)
        if (std::strncmp(record.options[i].text, record.value, sizeof record.value) == 0)
            return record.options[i].value;
    return ParseDecimalLenient(QString::fromUtf8(record.value));
}

} // namespace

// connectionFromArgs applies the options in this order, and the count follows the array through
// std::size.
const char* const kConnectionOptionNames[]
    = { "port", "baud", "data-bits", "stop-bits", "parity", "tcp", "udp", "type", "remote", "password", "timeout" };
const size_t kConnectionOptionCount = std::size(kConnectionOptionNames);

bool isConnectionOption(const QString& name)
{
    // Names are compared exactly, with no leading dashes and no case folding.
    for (const char* known : kConnectionOptionNames)
        if (name == QLatin1String(known))
            return true;
    return false;
}

void applyConnectionOption(ConnectionOptions& options, const QString& name, const QString& value)
{
    using Link = ConnectionOptions::Link;
    // Used only in error messages, so they show the option as it is typed.
    const QString option = QStringLiteral("--") + name;
    if (name == QLatin1String("port")) {
        options.link = Link::Serial;
        options.port = value;
    } else if (name == QLatin1String("baud")) {
        options.baudRate = parseIntArgument(value, option, 50, 4000000);
    } else if (name == QLatin1String("data-bits")) {
        options.dataBits = parseIntArgument(value, option, 5, 8);
    } else if (name == QLatin1String("stop-bits")) {
        options.stopBits = stopBitsFrom(value);
    } else if (name == QLatin1String("parity")) {
        options.parity = parityFrom(value);
    } else if (name == QLatin1String("tcp")) {
        // The text is parsed before any field changes, so a bad value leaves the link, host and
        // port as they were.
        const HostPort target = parseHostPort(value, option);
        options.link = Link::Tcp;
        options.host = target.host;
        options.hostPort = target.port;
    } else if (name == QLatin1String("udp")) {
        const QString group = value.section(QLatin1Char(','), 0, 0);
        const HostPort target = parseHostPort(group, option);
        options.link = Link::Udp;
        options.host = target.host;
        options.hostPort = target.port;
        options.localIp = value.section(QLatin1Char(','), 1);
    } else if (name == QLatin1String("type")) {
        options.deviceType = typeFrom(value);
    } else if (name == QLatin1String("remote")) {
        options.remote = parseAddressArgument(value, option);
    } else if (name == QLatin1String("password")) {
        options.password = value;
    } else if (name == QLatin1String("timeout")) {
        options.timeoutMs = parseIntArgument(value, option, 100, 100000);
    }
}

ConnectionOptions connectionFromArgs(const CCliArgs& args)
{
    ConnectionOptions options;
    int links = 0;
    for (const char* name : kConnectionOptionNames) {
        if (const auto value = args.value(name)) {
            applyConnectionOption(options, QString::fromLatin1(name), *value);
            // Counts how many of the three link options were given, so that giving both --port and
            // --tcp ends in a usage error.
            links += std::strcmp(name, "port") == 0 || std::strcmp(name, "tcp") == 0 || std::strcmp(name, "udp") == 0;
        }
    }
    if (links > 1)
        usageError(QStringLiteral("give one of --port, --tcp and --udp"));
    return options;
}

QString ConnectionOptions::describe() const
{
    QString text;
    switch (link) {
    case Link::Serial: text = QStringLiteral("port ") + port; break;
    case Link::Tcp: text = QStringLiteral("tcp %1:%2").arg(host).arg(hostPort); break;
    case Link::Udp: text = QStringLiteral("udp %1:%2").arg(host).arg(hostPort); break;
    case Link::None: text = QStringLiteral("no link"); break;
    }
    // The remote address is shown as four lowercase hex digits, so 2 becomes " remote 0x0002".
    if (remote)
        text += QStringLiteral(" remote 0x%1").arg(*remote, 4, 16, QLatin1Char('0'));
    return text;
}

CModuleLink::CModuleLink(IRadioCoreApi& library, const CConfigDocument& texts)
    : m_session(library, nullptr)
    , m_texts(texts)
{
}

CModuleLink::~CModuleLink()
{
    // Only a link whose connect was attempted is taken down: remote modules are forgotten first,
    // then the link is closed.
    if (!m_opened)
        return;
    api().DeleteAllRemoteDev();
    api().DisConnectDev();
}

void CModuleLink::open(const ConnectionOptions& options)
{
    m_options = options;
    // The device type reaches the session before the link check, and a missing link ends in a
    // usage error before the library is asked to connect.
    m_session.SetDeviceType(options.deviceType);
    if (options.link == ConnectionOptions::Link::None)
        usageError(QStringLiteral("say how to reach the module: --port PATH, --tcp HOST:PORT or --udp GROUP:PORT"));
    connect();
}

void CModuleLink::connect()
{
    // A zero-filled parameter block; the serial branch fails only when the request cannot be
    // packed into it, and the network branch passes 1 for TCP and 0 for UDP.
    ConnectParam param {};
    if (m_options.link == ConnectionOptions::Link::Serial) {
        const SerialRequest request { m_options.port, m_options.baudRate, m_options.dataBits, m_options.parity,
            m_options.stopBits, m_options.timeoutMs, kCharTimeoutMs };
        if (!SerialConnectParam(request, &param))
            usageError(QStringLiteral("the port path is too long: %1").arg(m_options.port));
    } else {
        param = NetConnectParam({ m_options.link == ConnectionOptions::Link::Tcp ? 1 : 0, m_options.host,
            m_options.hostPort, m_options.localIp, 0, m_options.timeoutMs });
    }
    // Set before ConnectDev, so the destructor also disconnects when the connect fails and fail
    // leaves this method.
    m_opened = true;
    if (!api().ConnectDev(&param))
        fail(QStringLiteral("cannot open %1: %2").arg(m_options.describe(), errorText()));
    // The session is marked open only after ConnectDev succeeds.
    m_session.SetLinkOpen(true);
}

void CModuleLink::loadModule()
{
    loadHandle(api().GetLocalDev(m_options.deviceType), QStringLiteral("the module does not answer"));
    // The remote module comes after the local one because addRemote reads the channel and air rate
    // from the local module's rows; afterwards the session handle is the remote module's, so login
    // goes to it.
    if (m_options.remote)
        addRemote();
    if (m_options.password)
        login(*m_options.password);
}

void CModuleLink::loadHandle(int handle, const QString& what)
{
    // The handle is set first, so LoadInfo retries and reload all work on this module.
    m_session.SetHandle(handle);
    bool loaded = false;
    for (int attempt = 0; attempt < kLoadAttempts && !loaded; ++attempt)
        loaded = api().LoadInfo(handle) != 0;
    if (!loaded)
        failCall(QStringLiteral("%1 (%2)").arg(what, m_options.describe()));
    reload();
}

void CModuleLink::reload()
{
    // New lists are filled and swapped in at the end, so a caller still holding the old shared
    // pointer keeps a whole snapshot. A record the library cannot return is skipped, and raw and
    // items are pushed together so they keep the same order.
    auto lists = std::make_shared<CModuleLists>();
    const int handle = m_session.Handle();
    const int count = api().GetPropertyCount(handle);
    for (int i = 0; i < count; ++i) {
        PropertyItem record {};
        if (!api().GetPropertyByIndex(handle, i, &record))
            continue;
        PropItem item = BuildPropItem(record, m_texts);
        // Values are normalized as the property grid does, so command output matches the grid.
        item.value = CPropertyGridModel::NormalizeValue(item, item.value);
        lists->raw.push_back(record);
        lists->items.push_back(std::move(item));
    }
    m_session.SetLists(std::move(lists));
}

void CModuleLink::addRemote()
{
    // A module with no channel setting passes channel 0; a returned handle of 0 counts as failure.
    const int handle
        = api().ManualAddRemoteDev(m_options.deviceType, *m_options.remote, channel().value_or(0), airRate());
    if (handle == 0)
        failCall(QStringLiteral("cannot add the remote module 0x%1").arg(*m_options.remote, 4, 16, QLatin1Char('0')));
    loadHandle(handle, QStringLiteral("the remote module does not answer"));
}

void CModuleLink::login(const QString& password)
{
    const QByteArray text = password.toUtf8();
    if (!api().Login(handle(), text.constData()))
        failCall(QStringLiteral("login refused"));
}

void CModuleLink::requireLogin()
{
    int enabled = 0;
    int loggedIn = 0;
    // Nothing is asked when the password state cannot be read or protection is off, nor when the
    // login state cannot be read or the module is already logged in.
    if (!api().GetPasswordEnable(handle(), &enabled) || enabled == 0)
        return;
    if (!api().GetLogined(handle(), &loggedIn) || loggedIn != 0)
        return;
    const std::optional<QString> typed = readSecretOnTerminal(QStringLiteral("Password of the module: "));
    // Without a password typed at a terminal the command fails and asks for --password.
    if (!typed)
        fail(QStringLiteral("the module protects its settings with a password: give --password"));
    login(*typed);
}

QString CModuleLink::errorText()
{
    const int code = api().GetLastError();
    // Gives, for example, "<text for the code> (RadioCore error 5)", looking the text up in the
    // loaded texts by error code.
    return QStringLiteral("%1 (RadioCore error %2)").arg(m_texts.GetText(ErrorKey(code))).arg(code);
}

void CModuleLink::failCall(const QString& what)
{
    fail(what + QStringLiteral(": ") + errorText());
}

std::optional<PropItem> CModuleLink::row(int id) const
{
    // Returns a copy of the first row with that id from the current lists.
    for (const PropItem& item : lists()->items)
        if (item.id == id)
            return item;
    return std::nullopt;
}

std::optional<int> CModuleLink::channel() const
{
    // The first property in kChannelProperties that the module has decides, and its value text is
    // turned into a channel number.
    for (PropertyId id : kChannelProperties)
        if (const auto item = row(id))
            return ChannelNumberFromText(item->value);
    return std::nullopt;
}

int CModuleLink::airRate() const
{
    // Reads the raw record rather than the grid row, so recordNumber can map an option text back
    // to its option value.
    for (const PropertyItem& record : lists()->raw)
        if (record.id == kPropAiryRate)
            return recordNumber(record);
    return 0;
}

QJsonObject CModuleLink::deviceJson() const
{
    // A missing row becomes JSON null; the firmware version falls back to the common firmware
    // property when the first one is absent.
    const auto text = [this](int id) { return row(id) ? QJsonValue(shownValue(*row(id))) : QJsonValue(); };
    const std::optional<int> number = channel();
    QJsonValue firmware = text(PROP_FIRMWARE_VERSION);
    if (firmware.isNull())
        firmware = text(kPropFirmwareCommon);
    return QJsonObject { { QStringLiteral("type"), QString::fromLatin1(kTypeNames[m_options.deviceType]) },
        { QStringLiteral("workType"), text(PROP_DEV_TYPE) }, { QStringLiteral("address"), text(PROP_MY_ADDR) },
        { QStringLiteral("channel"), number ? QJsonValue(*number) : QJsonValue() },
        { QStringLiteral("firmware"), firmware }, { QStringLiteral("name"), text(PROP_DEV_NAME) } };
}
