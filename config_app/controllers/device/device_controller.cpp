/*
 * Handles module-related hub messages in one controller: links, loading and saving properties,
 * login-guarded settings, remote modules, nearby networks, data tests, routes, topology, group,
 * black and white lists, and file transfers. OnEvent finds the message id in kHandlers and calls
 * the member with both raw arguments, which each handler casts with argPtr to its request type.
 * Handlers share m_handle (-1 after disconnect), m_deviceType, and m_raw and m_items, which
 * loadPropertyLists fills in step. Most writes pass loginCheck first, and saves end in
 * submitAndReport, which reloads. The traffic thread starts in the constructor and stops in
 * OnClose or the destructor.
 */
#include "controllers/device/device_controller.h"

#include <cstring>

#include "foundation/config_document.h"
#include "foundation/log.h"
#include "foundation/text_format.h"
#include "foundation/text_numbers.h"
#include "hub/message_hub.h"
#include "services/radio_core/radio_core_api.h"
#include "services/radio_core/radio_core_rules.h"

namespace {

// Property ids that buildDeviceInfo reads and the save and network handlers match.
constexpr int kPropWorkType = 0;
constexpr int kPropPassword = 3;
constexpr int kPropNetworkId = 7;
constexpr int kPropAddress = 8;
// A channel may be stored under any of these ids. buildDeviceInfo uses the first one that reads,
// while onSetNetwork writes every one present in m_raw.
constexpr int kChannelProps[] = { 6, 47, 48 };
constexpr int kCommThreadStopMs = 2000;
constexpr uint32_t kWriteTimeoutMs = 1500;
constexpr int kUdpConnectTries = 3;
constexpr int kTcpConnectTries = 1;
constexpr int kNetLoadTries = 6;
// loadDevice calls LoadInfo up to this many times before it warns.
constexpr int kLoadInfoTries = 2;
// Node capacity of the broadcast topology search; it also bounds how many nodes are copied out.
constexpr int kTopologyCapacity = 255;

// Indexed by a list operation masked to 0..3 in listFailure.
const char* const kOperationKeys[] = { "get", "add", "clear", "delete" };

// Read and write texts of the three flag settings, and which calls serve them.
struct FlagRow {
    const char* readOk;
    const char* readFail;
    const char* writeOk;
    const char* writeFail;
};
// Rows are indexed by FlagRowIndex, and the row order must match the cases in flagCall's switch.
constexpr FlagRow kFlagRows[] = {
    { "tip_password_enable_get_ok", "tip_password_enable_get_fail", "tip_password_enable_set_ok",
        "tip_password_enable_set_fail" },
    { "tip_send_head_get_ok", "tip_send_head_get_fail", "tip_send_head_set_ok", "tip_send_head_set_fail" },
    { "tip_recv_head_get_ok", "tip_recv_head_get_fail", "tip_recv_head_set_ok", "tip_recv_head_set_fail" },
};
enum FlagRowIndex { kFlagPassword = 0, kFlagSendHead = 1, kFlagRecvHead = 2 };

QString kindName(int kind)
{
    switch (kind) {
    case DEV_KIND_ZIGBEE: return QStringLiteral("ZigBee");
    case DEV_KIND_TRM57X: return QStringLiteral("TRM57x");
    default: return QStringLiteral("LoRa");
    }
}

// Only the low 16 bits are printed: 0x12345 gives "0x2345".
QString hex4(unsigned value)
{
    return QString::asprintf("0x%04X", value & 0xFFFF);
}

// Eight bytes give eight two-digit upper-case hex groups joined by colons, 23 characters in all.
QString macText(const std::array<uint8_t, 8>& mac)
{
    QStringList parts;
    for (uint8_t b : mac)
        parts << QString::asprintf("%02X", b);
    return parts.join(QLatin1Char(':'));
}

// Writes only when argPtr yields a non-null pointer; otherwise the caller's value is left as it
// was.
template <class T> void setOut(EventArg arg, T value)
{
    if (auto* out = argPtr<T>(arg))
        *out = value;
}

TopologyNodeInfo convertNode(const TopologyNode& node)
{
    TopologyNodeInfo info;
    info.addr = node.address;
    info.type = node.nodeInfo;
    // The neighbour count is capped at the array's size, so a larger count from RadioCore cannot
    // read past the array.
    const uint32_t count = std::min<uint32_t>(node.neighbourCount, std::size(node.neighbours));
    for (uint32_t i = 0; i < count; ++i) {
        const auto& n = node.neighbours[i];
        // A neighbour with address 0 gets 2 as its second value and every other neighbour gets 1;
        // lqi is copied as is.
        info.neighbours.push_back({ n.address, static_cast<uint8_t>(n.address == 0 ? 2 : 1), n.lqi });
    }
    return info;
}

} // namespace

// OnEvent scans this table linearly and stops at the first match, so an id listed twice would only
// ever reach its first handler.
const CDeviceController::HandlerEntry CDeviceController::kHandlers[] = {
    { MSG_OPEN_COM, &CDeviceController::onOpenCom },
    { MSG_CLOSE_COM, &CDeviceController::onCloseCom },
    { MSG_NET_DISCONNECT, &CDeviceController::onNetDisconnect },
    { MSG_CONNECT_NET, &CDeviceController::onConnectNet },
    { MSG_CONNECT_LOCAL, &CDeviceController::onConnectLocal },
    { MSG_LOAD_DEVICE, &CDeviceController::onLoadDevice },
    { MSG_LOAD_SIMULATED, &CDeviceController::onLoadSimulated },
    { MSG_SAVE_CONFIG, &CDeviceController::onSaveConfig },
    { MSG_SET_NETWORK, &CDeviceController::onSetNetwork },
    { MSG_RESET_DEVICE, &CDeviceController::onResetDevice },
    { MSG_RESTORE_DEFAULT, &CDeviceController::onRestoreDefault },
    { MSG_LOGIN, &CDeviceController::onLogin },
    { MSG_PASSWORD_ENABLE, &CDeviceController::onPasswordEnable },
    { MSG_SEND_WITH_DEST, &CDeviceController::onSendWithDest },
    { MSG_RECV_WITH_SRC, &CDeviceController::onRecvWithSrc },
    { MSG_SECRET_KEY, &CDeviceController::onSecretKey },
    { MSG_ADHOC_NETWORK, &CDeviceController::onAdHocNetwork },
    { MSG_ADD_REMOTE, &CDeviceController::onAddRemote },
    { MSG_SEARCH_REMOTE, &CDeviceController::onSearchRemote },
    { MSG_CLEAR_REMOTE, &CDeviceController::onClearRemote },
    { MSG_DELETE_REMOTE, &CDeviceController::onDeleteRemote },
    { MSG_SEARCH_NEAR_NET, &CDeviceController::onSearchNearNet },
    { MSG_WRITE_DATA, &CDeviceController::onWriteData },
    { MSG_TMP_SET_DEST, &CDeviceController::onTmpSetDest },
    { MSG_TMP_RESTORE_DEST, &CDeviceController::onTmpRestoreDest },
    { MSG_LOOPBACK_TEST, &CDeviceController::onLoopbackTest },
    { MSG_GET_RSSI, &CDeviceController::onGetRssi },
    { MSG_SEND_TEST, &CDeviceController::onSendTest },
    { MSG_DETECT_ROUTE, &CDeviceController::onDetectRoute },
    { MSG_SET_ROUTE, &CDeviceController::onSetRoute },
    { MSG_TOPOLOGY_BY_ADDR, &CDeviceController::onTopologyByAddr },
    { MSG_TOPOLOGY_BROADCAST, &CDeviceController::onTopologyBroadcast },
    { MSG_TOPOLOGY_STOP, &CDeviceController::onTopologyStop },
    { MSG_ALTER_GROUP, &CDeviceController::onAlterGroup },
    { MSG_BLACKLIST_ENABLE, &CDeviceController::onBlacklistEnable },
    { MSG_WHITELIST_ENABLE, &CDeviceController::onWhitelistEnable },
    { MSG_ALTER_BLACKLIST, &CDeviceController::onAlterBlacklist },
    { MSG_ALTER_WHITELIST, &CDeviceController::onAlterWhitelist },
    { MSG_UPGRADE, &CDeviceController::onUpgrade },
    { MSG_BACKUP, &CDeviceController::onBackup },
    { MSG_RESTORE_BACKUP, &CDeviceController::onRestoreBackup },
};

CDeviceController::CDeviceController(
    CMessageHub& hub, IRadioCoreApi& api, const CConfigDocument& texts, CMessenger& messenger)
    : m_hub(hub)
    , m_api(api)
    , m_texts(texts)
    , m_messenger(messenger)
    , m_traffic(hub)
{
    // m_traffic is made current before it starts; the destructor clears it with nullptr before it
    // stops the thread.
    CommCallbackThread::MakeCurrent(&m_traffic);
    m_traffic.Start();
}

CDeviceController::~CDeviceController()
{
    CommCallbackThread::MakeCurrent(nullptr);
    // A thread still running at destruction is terminated, with the hub's dispatcher passed along.
    if (m_traffic.IsRunning())
        m_traffic.Terminate(0, &m_hub.Dispatcher());
}

void CDeviceController::OnClose()
{
    m_traffic.SetStop();
    // Asks the thread to stop, then waits up to 2000 ms.
    m_traffic.Wait(kCommThreadStopMs, &m_hub.Dispatcher());
}

bool CDeviceController::OnEvent(int id, EventArg arg1, EventArg arg2)
{
    for (const HandlerEntry& entry : kHandlers) {
        if (entry.id == id) {
            (this->*entry.handler)(arg1, arg2);
            return true;
        }
    }
    return false;
}

// ---- Texts -----------------------------------------------------------------------

QString CDeviceController::text(const char* key) const
{
    return m_texts.GetText(key);
}

QString CDeviceController::errorText() const
{
    // The key comes from RadioCore's most recent error, so this is read right after the failing
    // call.
    return text(ErrorKey(m_api.GetLastError()));
}

QString CDeviceController::failureA(const char* tip) const
{
    // failureA puts the error on its own line; failureB appends it after a space.
    return text(tip) + QStringLiteral("\r\n") + errorText();
}

QString CDeviceController::failureB(const char* tip) const
{
    return text(tip) + QLatin1Char(' ') + errorText();
}

QString CDeviceController::listFailure(const char* formatKey, int operation) const
{
    // operation & 3 keeps the index inside kOperationKeys: for example, 5 & 3 = 1 selects "add".
    return FormatText(text(formatKey), { text(kOperationKeys[operation & 3]), errorText() });
}

int CDeviceController::show(const QString& message, MessageIcon icon, IHubWindow* owner)
{
    return m_messenger.ShowMessage(message, {}, icon, owner);
}

int CDeviceController::deviceTypeOfKind() const
{
    const int kind = m_hub.GetDeviceKind();
    // Kinds outside the numeric range from ZigBee to TRM57x map to 0.
    return kind >= DEV_KIND_ZIGBEE && kind <= DEV_KIND_TRM57X ? kind : 0;
}

// ---- Shared steps ----------------------------------------------------------------

bool CDeviceController::loginCheck()
{
    int enabled = 0;
    int logged = 0;
    // If protection is off, or its query fails, the operation goes ahead.
    if (!m_api.GetPasswordEnable(m_handle, &enabled) || enabled == 0)
        return true;
    // If the module is already logged in, or that query fails, the operation also goes ahead.
    if (!m_api.GetLogined(m_handle, &logged) || logged != 0)
        return true;
    int loggedIn = 0;
    // loggedIn lives on this stack and is read as soon as Send returns, so the config window must
    // set it to 1 during that call. Any other value refuses the operation.
    m_hub.Send(WND_CONFIG, MSG_LOGIN_REQUIRED, toArg(&loggedIn), 0);
    return loggedIn == 1;
}

bool CDeviceController::connectLink(const ConnectParam& param, int tries)
{
    // m_linkMutex serializes connecting, disconnecting, raw writes, the loopback test and RSSI
    // reads on the link.
    std::lock_guard lock(m_linkMutex);
    bool connected = false;
    for (int i = 0; i < tries && !connected; ++i)
        connected = m_api.ConnectDev(&param) != 0;
    if (connected)
        m_api.RegisterRWCb(&CommCallbackThread::RwCallback);
    return connected;
}

DeviceInfo CDeviceController::buildDeviceInfo(int handle)
{
    DeviceInfo info;
    info.handle = handle;
    info.role = text(m_api.IsRemoteDev(handle) ? "dev_remote" : "dev_local");
    // One heap record is reused for every read. valueOf zeroes it first, so a shorter value leaves
    // no bytes from the previous one.
    auto record = std::make_unique<PropertyItem>();
    auto valueOf = [&](int id) -> std::optional<QString> {
        std::memset(record.get(), 0, sizeof *record);
        if (!m_api.GetPropertyById(handle, id, record.get()))
            return std::nullopt;
        // strnlen bounds the text by the field size even when the value has no terminating zero.
        return QString::fromUtf8(record->value, static_cast<qsizetype>(strnlen(record->value, sizeof record->value)));
    };
    if (auto workType = valueOf(kPropWorkType)) {
        info.workType = text(workType->toUtf8().constData());
        // The work type is taken from the record just read, so this must run before the next
        // valueOf overwrites *record.
        m_hub.SetWorkType(WorkTypeFrom(*record, m_hub.GetDeviceKind()));
    }
    info.address = valueOf(kPropAddress).value_or(QString());
    info.networkId = valueOf(kPropNetworkId).value_or(QString());
    // Only the first channel property that reads counts. If its text yields no number, channel
    // stays empty and the remaining ids are not tried.
    for (int id : kChannelProps) {
        if (auto channel = valueOf(id)) {
            if (auto number = ChannelNumberFromText(*channel))
                info.channel = QString::number(*number);
            break;
        }
    }
    return info;
}

void CDeviceController::sendDeviceAdded(DeviceInfo& info)
{
    m_hub.Send(WND_DEVICE, MSG_DEVICE_ADDED, toArg(&info), 0);
}

void CDeviceController::sendDeviceLoaded(DeviceInfo& info, bool toRangeTest)
{
    // The windows receive pointers to info and to m_items, not copies.
    m_hub.Send(WND_CONFIG, MSG_DEVICE_LOADED, toArg(&info), toArg(&m_items));
    if (toRangeTest)
        m_hub.Send(WND_RANGE_TEST, MSG_DEVICE_LOADED, toArg(&info), toArg(&m_items));
}

void CDeviceController::loadPropertyLists(bool updateWorkType)
{
    // Both lists are cleared together and an unreadable index is skipped in both, so they stay
    // aligned. Position i may therefore differ from RadioCore's index i.
    m_raw.clear();
    m_items.clear();
    const int count = m_api.GetPropertyCount(m_handle);
    for (int i = 0; i < count; ++i) {
        PropertyItem record;
        std::memset(&record, 0, sizeof record);
        if (!m_api.GetPropertyByIndex(m_handle, i, &record)) {
            CLog::Instance().Write(
                QStringLiteral("property index %1 of device %2 unreadable").arg(i).arg(m_handle), LOG_DEBUG);
            continue;
        }
        m_items.push_back(BuildPropItem(record, m_texts));
        // The work type is updated only when the caller asks; the offline set passes false.
        if (updateWorkType && record.id == kPropWorkType)
            m_hub.SetWorkType(WorkTypeFrom(record, m_hub.GetDeviceKind()));
        m_raw.push_back(record);
    }
}

void CDeviceController::disconnect()
{
    {
        std::lock_guard lock(m_linkMutex);
        m_api.DisConnectDev();
    }
    // Called with zero arguments to delete every remote module. It checks m_handle, so it must run
    // before m_handle becomes -1.
    onClearRemote(0, 0);
    m_hub.Broadcast(MSG_DISCONNECTED, 0, 0);
    m_handle = -1;
    m_hub.SetWorkType(WORK_TYPE_NONE);
}

bool CDeviceController::connectLocal(QString* resultText)
{
    // If LoadInfo fails, m_handle stays unchanged and nothing is announced.
    const int handle = m_api.GetLocalDev(m_deviceType);
    if (!m_api.LoadInfo(handle)) {
        *resultText = failureB("tip_dev_conn_fail");
        return false;
    }
    m_handle = handle;
    DeviceInfo info = buildDeviceInfo(handle);
    sendDeviceAdded(info);
    loadPropertyLists(true);
    // With empty lists, neither MSG_DEVICE_LOADED nor MSG_LOCAL_LOADED is sent, but the call still
    // reports success.
    if (!m_items.empty()) {
        sendDeviceLoaded(info, true);
        m_hub.Send(WND_DEVICE, MSG_LOCAL_LOADED, toArg(&m_handle), 0);
    }
    *resultText = QStringLiteral("%1 %2").arg(text("tip_dev_conn_ok"), info.workType);
    return true;
}

void CDeviceController::loadDevice(DeviceInfo& info)
{
    m_raw.clear();
    m_items.clear();
    // The handle is set before the retries, so even after a failed LoadInfo, whatever properties
    // can be read are still loaded and sent.
    m_handle = info.handle;
    bool loaded = false;
    for (int i = 0; i < kLoadInfoTries && !loaded; ++i)
        loaded = m_api.LoadInfo(m_handle) != 0;
    if (!loaded)
        show(text("tip_dev_get_prop_fail"), MessageIcon::Warning);
    loadPropertyLists(true);
    DeviceInfo fresh = buildDeviceInfo(m_handle);
    // The fresh info, built from the module, keeps the caller's owner window.
    fresh.owner = info.owner;
    sendDeviceAdded(fresh);
    sendDeviceLoaded(fresh, true);
}

void CDeviceController::reload()
{
    // The device tree gets current info here, and then loadDevice rebuilds it after reloading and
    // sends it again.
    DeviceInfo info = buildDeviceInfo(m_handle);
    sendDeviceAdded(info);
    loadDevice(info);
}

// ---- Connection --------------------------------------------------------------------

void CDeviceController::onOpenCom(EventArg arg1, EventArg)
{
    auto* request = argPtr<SerialRequest>(arg1);
    m_deviceType = deviceTypeOfKind();
    ConnectParam param {};
    param.type = QVWL_LINK_SERIAL;
    // The port name is cut to 31 UTF-16 units. The {} initialisation leaves the rest of portName
    // zero.
    const std::u16string port = request->portName.left(31).toStdU16String();
    std::copy(port.begin(), port.end(), param.serial.portName);
    param.serial.baudRate = request->baudRate;
    param.serial.dataBits = request->dataBits;
    param.serial.parity = request->parity;
    param.serial.stopBits = request->stopBits;
    param.serial.timeoutMs = request->timeoutMs;
    param.serial.charTimeoutMs = request->charTimeoutMs;
    if (!connectLink(param, 1)) {
        QString empty;
        // An empty status text with 0 reports the failed open.
        m_hub.Broadcast(MSG_STATUS_TEXT, toArg(&empty), 0);
        return;
    }
    QString status = QStringLiteral(" %1, %2 %3, %4:%5bps")
                         .arg(kindName(m_hub.GetDeviceKind()), request->portName, text("opened"), text("com_baudrate"),
                             QString::number(request->baudRate));
    m_hub.Broadcast(MSG_STATUS_TEXT, toArg(&status), 1);
    // The local module is announced with a placeholder work type; a later load replaces it.
    DeviceInfo info;
    info.handle = m_api.GetLocalDev(m_deviceType);
    info.role = text("dev_local");
    info.workType = text("tip_dbclick");
    sendDeviceAdded(info);
}

void CDeviceController::onCloseCom(EventArg arg1, EventArg)
{
    auto* request = argPtr<SerialRequest>(arg1);
    disconnect();
    QString status = QStringLiteral(" %1 %2").arg(request->portName, text("closed"));
    m_hub.Broadcast(MSG_STATUS_TEXT, toArg(&status), 0);
}

void CDeviceController::onNetDisconnect(EventArg, EventArg)
{
    disconnect();
    QString status = QStringLiteral(" %1, %2").arg(text("ethernet_dev"), text("disconnected"));
    m_hub.Broadcast(MSG_STATUS_TEXT, toArg(&status), 1);
}

void CDeviceController::onConnectNet(EventArg arg1, EventArg arg2)
{
    auto* params = argPtr<NetConnectParams>(arg1);
    auto* error = argPtr<QString>(arg2);
    ConnectParam param {};
    param.type = params->tcp ? QVWL_LINK_TCP : QVWL_LINK_UDP;
    CopyTextField(param.net.remoteIp, sizeof param.net.remoteIp, params->remoteAddress);
    param.net.remotePort = static_cast<uint16_t>(params->remotePort);
    CopyTextField(param.net.localIp, sizeof param.net.localIp, params->localAddress);
    param.net.localPort = static_cast<uint16_t>(params->localPort);
    param.net.timeoutMs = params->timeoutMs;
    if (!connectLink(param, params->tcp ? kTcpConnectTries : kUdpConnectTries)) {
        *error = QStringLiteral(" %1:%2 %3")
                     .arg(params->remoteAddress, QString::number(params->remotePort), text("tip_comm_fail"));
        return;
    }
    // A network link is always treated as a ZigBee module.
    m_deviceType = QVWL_DEV_ZIGBEE;
    m_hub.SetDeviceKind(DEV_KIND_ZIGBEE);
    DeviceInfo info;
    info.handle = m_api.GetLocalDev(m_deviceType);
    info.role = text("dev_local");
    info.workType = text("tip_dbclick");
    sendDeviceAdded(info);
    QString resultText;
    bool ok = false;
    // Up to kNetLoadTries attempts; on failure, the error gets the text of the last attempt.
    for (int i = 0; i < kNetLoadTries && !ok; ++i)
        ok = connectLocal(&resultText);
    if (!ok) {
        *error = resultText;
        return;
    }
    QString status = QStringLiteral(" %1:%2 %3")
                         .arg(params->remoteAddress, QString::number(params->remotePort), text("connected"));
    m_hub.Broadcast(MSG_STATUS_TEXT, toArg(&status), 1);
}

void CDeviceController::onConnectLocal(EventArg arg1, EventArg arg2)
{
    auto* ok = argPtr<int>(arg1);
    auto* resultText = argPtr<QString>(arg2);
    QString textOut;
    *ok = connectLocal(&textOut) ? 1 : 0;
    // The text out-value is optional; ok is always written.
    if (resultText != nullptr)
        *resultText = textOut;
}

void CDeviceController::onLoadDevice(EventArg arg1, EventArg)
{
    loadDevice(*argPtr<DeviceInfo>(arg1));
}

void CDeviceController::onLoadSimulated(EventArg, EventArg)
{
    static const char* const kKindTexts[] = { "Unknown", "ZigBee", "LoRa", "TRM57x" };
    m_deviceType = deviceTypeOfKind();
    DeviceInfo info;
    info.workType = QString::fromLatin1(kKindTexts[m_deviceType]);
    m_raw.clear();
    m_items.clear();
    // The simulated handle replaces m_handle. Its lists are read without touching the work type
    // and are sent only to the config window.
    m_handle = m_api.GetSimulateDev(m_deviceType);
    loadPropertyLists(false);
    sendDeviceLoaded(info, false);
}

// ---- Configuration -----------------------------------------------------------------

void CDeviceController::submitAndReport(const QStringList& notWritten, MessageIcon successIcon)
{
    // SubmitInfo commits the properties set before. On failure, an error is shown and nothing is
    // reloaded.
    if (!m_api.SubmitInfo(m_handle)) {
        show(failureA("tip_prop_save_fail"), MessageIcon::Error);
        return;
    }
    if (notWritten.isEmpty())
        show(text("tip_prop_save_success"), successIcon);
    else
        show(text("tip_prop_save_partial") + QStringLiteral("\r\n") + notWritten.join(QStringLiteral(", ")),
            MessageIcon::Warning);
    // The reload also runs after a partial save, so the grid shows what the module actually holds.
    reload();
}

namespace {

// The password row as typed: trimmed; "*" only means unchanged.
struct PasswordEntry {
    QString value;
    bool onlyStars;
    bool mixedStars;
};

PasswordEntry passwordEntry(const PropItem& item)
{
    PasswordEntry entry { item.value.trimmed(), false, false };
    // For example, "***" is onlyStars, "a*b" is mixedStars, and "" is neither.
    entry.onlyStars = !entry.value.isEmpty() && entry.value.count(QLatin1Char('*')) == entry.value.size();
    entry.mixedStars = entry.value.contains(QLatin1Char('*')) && !entry.onlyStars;
    return entry;
}

} // namespace

void CDeviceController::onSaveConfig(EventArg, EventArg)
{
    // Login comes first; then every writable password row in m_items is checked before anything is
    // written.
    if (!loginCheck())
        return;
    // A bad password refuses the whole save before anything reaches RadioCore's table.
    for (const PropItem& item : m_items) {
        if (item.id != kPropPassword || item.readOnly)
            continue;
        const PasswordEntry entry = passwordEntry(item);
        if ((m_deviceType != QVWL_DEV_TRM57X && entry.value.isEmpty()) || entry.mixedStars) {
            show(text("tip_password_input_error") + QStringLiteral("\r\n"), MessageIcon::Error);
            return;
        }
    }
    QStringList notWritten;
    // Stops at the shorter of m_items and m_raw, so row i always has its record i.
    for (size_t i = 0; i < m_items.size() && i < m_raw.size(); ++i) {
        const PropItem& item = m_items[i];
        if (item.readOnly)
            continue;
        QString value = item.value;
        // A caption that matches an option is replaced by that option's raw text; other values
        // pass through.
        for (const PropOption& option : item.options) {
            if (option.caption == item.value) {
                value = option.raw;
                break;
            }
        }
        if (item.id == kPropPassword) {
            const PasswordEntry entry = passwordEntry(item);
            int enabled = 0;
            // An empty password is written only while protection is reported on; a failed query
            // skips the row.
            if (entry.value.isEmpty() && !(m_api.GetPasswordEnable(m_handle, &enabled) && enabled != 0))
                continue;
            if (entry.onlyStars)
                continue; // unchanged
            value = entry.value;
        }
        // Starts from a copy of the loaded record, so only its value text changes.
        PropertyItem record = m_raw[i];
        CopyTextField(record.value, sizeof record.value, value);
        if (!m_api.SetProperty(m_handle, &record)) {
            CLog::Instance().Write(QStringLiteral("property %1 not written").arg(item.id), LOG_DEBUG);
            notWritten << item.name;
        }
    }
    submitAndReport(notWritten, MessageIcon::Information);
}

void CDeviceController::onSetNetwork(EventArg arg1, EventArg arg2)
{
    if (!loginCheck())
        return;
    const QString networkId = *argPtr<QString>(arg1);
    // The channel text is parsed leniently as a decimal number and matched against the option
    // values of each channel property.
    const int channel = ParseDecimalLenient(*argPtr<QString>(arg2));
    QStringList notWritten;
    // Every record is visited, but only the network id and the channel properties are written; all
    // others are skipped.
    for (size_t i = 0; i < m_raw.size(); ++i) {
        PropertyItem record = m_raw[i];
        const bool isChannel
            = std::find(std::begin(kChannelProps), std::end(kChannelProps), record.id) != std::end(kChannelProps);
        if (record.id == kPropNetworkId) {
            CopyTextField(record.value, sizeof record.value, networkId);
        } else if (isChannel) {
            // optionCount is clamped to [0, QVWL_MAX_OPTIONS] before the options are searched.
            const int count = std::clamp(record.optionCount, 0, QVWL_MAX_OPTIONS);
            const auto* option = std::find_if(
                record.options, record.options + count, [&](const PropertyOption& o) { return o.value == channel; });
            // A channel property with no option for this number is skipped and is not reported as
            // unwritten.
            if (option == record.options + count)
                continue;
            std::memcpy(record.value, option->text, sizeof record.value);
        } else {
            continue;
        }
        if (!m_api.SetProperty(m_handle, &record))
            notWritten << (i < m_items.size() ? m_items[i].name : QString::number(record.id));
    }
    // Even a full success is shown with a warning icon here.
    submitAndReport(notWritten, MessageIcon::Warning);
}

void CDeviceController::onResetDevice(EventArg, EventArg)
{
    if (!loginCheck())
        return;
    if (m_api.ResetDev(m_handle))
        show(text("tip_dev_reset_success"), MessageIcon::Warning);
    else
        show(failureA("tip_dev_reset_fail"), MessageIcon::Error);
}

void CDeviceController::onRestoreDefault(EventArg, EventArg)
{
    if (!loginCheck())
        return;
    if (!m_api.ResetToDefault(m_handle)) {
        show(failureA("tip_dev_restore_fail"), MessageIcon::Error);
        return;
    }
    show(text("tip_dev_restore_success"), MessageIcon::Warning);
    reload();
}

void CDeviceController::onLogin(EventArg arg1, EventArg arg2)
{
    const QByteArray password = argPtr<QString>(arg1)->toUtf8();
    setOut<int>(arg2, m_api.Login(m_handle, password.constData()) ? 1 : 0);
}

int CDeviceController::flagCall(int row, bool write, int* value)
{
    switch (row) {
    case kFlagPassword:
        // value is an input for writes and an output for reads.
        return write ? m_api.SetPasswordEnable(m_handle, *value) : m_api.GetPasswordEnable(m_handle, value);
    case kFlagSendHead:
        return write ? m_api.SetSendWithDestAddr(m_handle, *value) : m_api.GetSendWithDestAddr(m_handle, value);
    default: return write ? m_api.SetRecvWithSrcAddr(m_handle, *value) : m_api.GetRecvWithSrcAddr(m_handle, value);
    }
}

void CDeviceController::flagOperation(FlagRequest& request, int* ok, int row, bool passwordSetting)
{
    const FlagRow& texts = kFlagRows[row];
    // A refused login ends the call without a message; for the send and receive head flags, ok is
    // then set to 0.
    if (request.write && !loginCheck()) {
        if (!passwordSetting && ok != nullptr)
            *ok = 0;
        return;
    }
    int value = request.value;
    const int result = flagCall(row, request.write, &value) ? 1 : 0;
    // The value read is copied back only on success, so a failed read leaves request.value as it
    // was.
    if (result && !request.write)
        request.value = value;
    if (ok != nullptr)
        *ok = result;
    if (result)
        show(text(request.write ? texts.writeOk : texts.readOk), MessageIcon::Information);
    else
        show(failureA(request.write ? texts.writeFail : texts.readFail), MessageIcon::Error);
}

void CDeviceController::onPasswordEnable(EventArg arg1, EventArg arg2)
{
    flagOperation(*argPtr<FlagRequest>(arg1), argPtr<int>(arg2), kFlagPassword, true);
}

void CDeviceController::onSendWithDest(EventArg arg1, EventArg arg2)
{
    flagOperation(*argPtr<FlagRequest>(arg1), argPtr<int>(arg2), kFlagSendHead, false);
}

void CDeviceController::onRecvWithSrc(EventArg arg1, EventArg arg2)
{
    flagOperation(*argPtr<FlagRequest>(arg1), argPtr<int>(arg2), kFlagRecvHead, false);
}

void CDeviceController::onSecretKey(EventArg arg1, EventArg arg2)
{
    auto& request = *argPtr<SecretKeyRequest>(arg1);
    SecretKeyParam key {};
    key.keyType = request.keyIndex;
    // The key buffer is copied in full for both reading and writing; a read copies it back only on
    // success.
    std::memcpy(key.key, request.key.data(), sizeof key.key);
    int result = 0;
    if (request.write) {
        if (!loginCheck()) {
            setOut<int>(arg2, 0);
            return;
        }
        result = m_api.SetDeviceSecretKey(m_handle, &key);
    } else {
        result = m_api.GetDeviceSecretKey(m_handle, &key);
        if (result)
            std::memcpy(request.key.data(), key.key, sizeof key.key);
    }
    setOut<int>(arg2, result ? 1 : 0);
    if (result) {
        show(text(request.write ? "tip_setting_ok" : "tip_getting_ok"), MessageIcon::Information, request.owner);
        return;
    }
    const QString reason
        = m_api.GetLastError() == QVWL_ERR_RESPONSE_FAILED ? text("tip_leave_net_then_set_key") : errorText();
    show(text(request.write ? "tip_setting_fail" : "tip_getting_fail") + QStringLiteral("\r\n") + reason,
        MessageIcon::Error, request.owner);
}

void CDeviceController::onAdHocNetwork(EventArg arg1, EventArg)
{
    auto& request = *argPtr<AdHocRequest>(arg1);
    // master maps to option 0 and slave to 1, and a read maps back the same way.
    AdHocParam param { request.enabled, request.master ? 0 : 1 };
    if (request.write) {
        if (!loginCheck()) {
            request.ok = false;
            return;
        }
        request.ok = m_api.SetAdHocNetwork(m_handle, &param) != 0;
        request.resultText = request.ok ? text("tip_self_net_ok") : failureB("tip_self_net_fail");
        return;
    }
    request.ok = m_api.GetAdHocNetwork(m_handle, &param) != 0;
    if (request.ok) {
        request.enabled = param.enable;
        request.master = param.option == 0;
    }
    request.resultText = request.ok ? text("tip_self_net_get_ok") : failureB("tip_self_net_get_fail");
}

// ---- Remote modules ----------------------------------------------------------------

void CDeviceController::onAddRemote(EventArg arg1, EventArg)
{
    auto& info = *argPtr<DeviceInfo>(arg1);
    // The address is parsed as hex, and the channel and extra fields as decimal; a handle of 0
    // means failure.
    const int handle = m_api.ManualAddRemoteDev(m_deviceType, static_cast<int>(ParseHexLenient(info.address)),
        ParseDecimalLenient(info.channel), ParseDecimalLenient(info.extra));
    if (handle == 0) {
        show(failureA("tip_manual_add_dev_fail"), MessageIcon::Error, info.owner);
        return;
    }
    info.handle = handle;
    info.role = text("dev_remote");
    info.workType = text("unknown");
    sendDeviceAdded(info);
}

void CDeviceController::onSearchRemote(EventArg arg1, EventArg arg2)
{
    auto& request = *argPtr<SearchRemoteRequest>(arg1);
    // ok starts at 0 and becomes the count only when the search finds at least one module.
    setOut<int>(arg2, 0);
    // The owner window learns the channel before the search starts.
    m_hub.DeliverToWindow(request.owner, MSG_SEARCH_CHANNEL, request.channel, 0);
    const int count
        = m_api.SearchRemoteDev(m_deviceType, request.channel & 0xFF, request.airRate & 0xFF, request.timeoutMs);
    if (count <= 0)
        return;
    setOut<int>(arg2, count);
    for (int i = 0; i < count; ++i) {
        // buildDeviceInfo also sets the hub's work type from each found module's work-type
        // property, so the last readable one wins.
        DeviceInfo info = buildDeviceInfo(m_api.GetSerchedRemoteDev(i));
        sendDeviceAdded(info);
    }
}

void CDeviceController::onClearRemote(EventArg, EventArg)
{
    // Whether the current module is remote is checked before deletion, since afterwards the handle
    // no longer refers to a remote module.
    const bool wasRemote = m_handle != -1 && m_api.IsRemoteDev(m_handle) != 0;
    m_api.DeleteAllRemoteDev();
    if (wasRemote)
        m_hub.Send(WND_CONFIG, MSG_DEVICE_CLEARED, 0, 0);
}

void CDeviceController::onDeleteRemote(EventArg arg1, EventArg)
{
    // arg1 carries the handle itself, not a pointer.
    const int handle = static_cast<int>(arg1);
    m_api.DeleteRemoteDev(handle);
    if (handle == m_handle)
        m_hub.Send(WND_CONFIG, MSG_DEVICE_CLEARED, 0, 0);
}

void CDeviceController::onSearchNearNet(EventArg arg1, EventArg arg2)
{
    auto& request = *argPtr<NearNetRequest>(arg1);
    m_hub.DeliverToWindow(request.owner, MSG_SEARCH_CHANNEL, request.channel, 0);
    // Channels 11 to 26 map to bits 0 to 15; any other channel selects none.
    const int shift = request.channel - 11;
    const int mask = shift >= 0 && shift < 16 ? (1 << shift) : 0;
    // For example, channel 15 gives shift 4 and mask 0x10.
    const int count = m_api.SearchNearNetwork(m_handle, mask, request.timePerChannelMs);
    if (count < 0) {
        show(failureA("tip_search_network_fail"), MessageIcon::Error, request.owner);
        setOut<int>(arg2, 0);
        return;
    }
    for (int i = 0; i < count; ++i) {
        NearNetworkInfo network {};
        // An entry that cannot be read is skipped, and the result is still 1.
        if (m_api.GetNearNetworkByIndex(m_handle, i, &network) != 1)
            continue;
        NearNetRecord record { hex4(network.network), QString::number(network.channel), hex4(network.panId),
            QStringLiteral("%1 dBm").arg(network.rssi), network.allowJoin };
        m_hub.DeliverToWindow(request.owner, MSG_NEAR_NET_FOUND, toArg(&record), 0);
    }
    setOut<int>(arg2, 1);
}

// ---- Data and tests ------------------------------------------------------------------

void CDeviceController::onWriteData(EventArg arg1, EventArg arg2)
{
    const auto& request = *argPtr<WriteRequest>(arg1);
    uint32_t written = 0;
    // The lock is held for the whole write, so it cannot overlap a connect or a disconnect.
    std::lock_guard lock(m_linkMutex);
    const bool ok = m_api.IsConnected()
        && m_api.Write(request.bytes, static_cast<uint32_t>(std::max(request.length, 0)), &written, kWriteTimeoutMs);
    setOut<int>(arg2, ok ? 1 : 0);
}

void CDeviceController::onTmpSetDest(EventArg arg1, EventArg arg2)
{
    // The low 16 bits of arg1 are the destination address.
    setOut<int>(arg2, m_api.TmpSetDestAddr(m_deviceType, static_cast<uint16_t>(arg1 & 0xFFFF)) ? 1 : 0);
}

void CDeviceController::onTmpRestoreDest(EventArg, EventArg)
{
    m_api.TmpRestoreDestAddr(m_deviceType);
}

void CDeviceController::onLoopbackTest(EventArg arg1, EventArg arg2)
{
    const auto& request = *argPtr<LoopbackRequest>(arg1);
    std::lock_guard lock(m_linkMutex);
    setOut<int>(arg2,
        m_api.LoopbackTest(request.bytes, static_cast<uint32_t>(std::max(request.length, 0)),
            static_cast<uint32_t>(std::max(request.timeoutMs, 0)))
            ? 1
            : 0);
}

void CDeviceController::onGetRssi(EventArg arg1, EventArg arg2)
{
    auto& request = *argPtr<RssiRequest>(arg1);
    std::lock_guard lock(m_linkMutex);
    // first and second are filled in by RadioCore; the result is 1 or 0.
    setOut<int>(arg2, m_api.GetDeviceRssi(m_handle, &request.first, &request.second, request.timeoutMs) ? 1 : 0);
}

void CDeviceController::onSendTest(EventArg arg1, EventArg)
{
    const auto& request = *argPtr<SendTestRequest>(arg1);
    // The destination hex text is parsed and cut to 16 bits.
    const auto destination = static_cast<uint16_t>(ParseHexLenient(request.destination));
    const int ok = request.unicast ? m_api.SendUnicast(m_deviceType, destination, request.bytes, request.length)
                                   : m_api.SendBroadcast(m_deviceType, request.bytes, request.length);
    if (ok)
        show(text("tip_router_send_data_ok"), MessageIcon::Information, request.owner);
    else
        show(failureA("tip_router_send_data_fail"), MessageIcon::Error, request.owner);
}

// ---- Routes and topology --------------------------------------------------------------

void CDeviceController::onDetectRoute(EventArg arg1, EventArg)
{
    auto& request = *argPtr<RouteRequest>(arg1);
    RouteTable table {};
    const auto destination = static_cast<uint16_t>(ParseHexLenient(request.destination));
    const int ok = request.local ? m_api.DetectRouteTableLocal(m_deviceType, destination, &table)
                                 : m_api.DetectRouteTable(m_deviceType, destination, &table);
    if (!ok) {
        show(failureA("tip_router_search_fail"), MessageIcon::Error, request.owner);
        return;
    }
    QStringList hops;
    // The hop count is clamped to the array size before the hops are printed.
    for (size_t i = 0; i < std::min<size_t>(table.count, std::size(table.hops)); ++i)
        hops << hex4(table.hops[i]);
    request.resultPath = hops.join(QStringLiteral(" -> "));
    // resultPath is stored in the request before the request goes to the window.
    m_hub.DeliverToWindow(request.owner, MSG_ROUTE_DETECTED, toArg(&request), 0);
}

void CDeviceController::onSetRoute(EventArg arg1, EventArg)
{
    const auto& request = *argPtr<RouteTableRequest>(arg1);
    if (!loginCheck())
        return;
    RouteTable table {};
    // Parsing is limited to the table's hop capacity; an empty result means invalid input, and
    // nothing is sent.
    const auto hops = ParseRouteHops(request.hops, std::size(table.hops));
    if (!hops) {
        show(text("tip_router_input_err"), MessageIcon::Error, request.owner);
        return;
    }
    table.count = static_cast<uint8_t>(hops->size());
    std::copy(hops->begin(), hops->end(), table.hops);
    const auto destination = static_cast<uint16_t>(ParseHexLenient(request.destination));
    if (m_api.SetRouteTable(m_deviceType, destination, &table))
        show(text("tip_router_set_ok"), MessageIcon::Information, request.owner);
    else
        show(failureA("tip_router_set_fail"), MessageIcon::Error, request.owner);
}

void CDeviceController::onTopologyByAddr(EventArg arg1, EventArg arg2)
{
    // status starts at 1, and a failed call forces it back to 1, so only a call that succeeds with
    // status 0 adds the node.
    int status = 1;
    auto node = std::make_unique<TopologyNode>();
    std::memset(node.get(), 0, sizeof *node);
    if (!m_api.SearchTopologyByAddr(
            static_cast<uint16_t>(arg1 & 0xFFFF), node.get(), static_cast<int>(arg2), &status)) {
        show(failureA("tip_topology_search_fail"), MessageIcon::Error);
        status = 1;
    }
    std::vector<TopologyNodeInfo> nodes;
    if (status == 0)
        nodes.push_back(convertNode(*node));
    // The topology window always gets a result, possibly an empty list.
    m_hub.Send(WND_TOPOLOGY, MSG_TOPOLOGY_RESULT, toArg(&nodes), 0);
}

void CDeviceController::onTopologyBroadcast(EventArg arg1, EventArg)
{
    // Room for the full capacity is allocated up front, and the reported count is clamped to it.
    std::vector<TopologyNode> found(kTopologyCapacity);
    int count = 0;
    if (!m_api.SearchTopologyByBroadcast(found.data(), kTopologyCapacity, static_cast<int>(arg1), &count))
        show(failureA("tip_topology_search_fail"), MessageIcon::Error);
    std::vector<TopologyNodeInfo> nodes;
    for (int i = 0; i < std::clamp(count, 0, kTopologyCapacity); ++i)
        nodes.push_back(convertNode(found[static_cast<size_t>(i)]));
    m_hub.Send(WND_TOPOLOGY, MSG_TOPOLOGY_RESULT, toArg(&nodes), 0);
}

void CDeviceController::onTopologyStop(EventArg, EventArg)
{
    m_api.StopGetTopology();
}

// ---- Lists ------------------------------------------------------------------------------

void CDeviceController::onAlterGroup(EventArg arg1, EventArg arg2)
{
    auto& request = *argPtr<GroupRequest>(arg1);
    request.result.clear();
    GroupList list {};
    if (!m_api.AlterDeviceGroup(m_handle, request.operation, request.group, &list)) {
        show(listFailure("tip_alter_group", request.operation), MessageIcon::Warning, request.owner);
        setOut<int>(arg2, 0);
        return;
    }
    // list.count is clamped to the array size before the groups are copied.
    const int count = std::clamp(list.count, 0, static_cast<int>(std::size(list.groups)));
    request.result.assign(list.groups, list.groups + count);
    setOut<int>(arg2, 1);
}

void CDeviceController::onListEnable(EventArg arg1, EventArg arg2, bool blacklist)
{
    // The two requests share their first fields; read them through the matching type.
    int& getField = blacklist ? argPtr<BlacklistRequest>(arg1)->get : argPtr<WhitelistRequest>(arg1)->get;
    int& value = blacklist ? argPtr<BlacklistRequest>(arg1)->enableValue : argPtr<WhitelistRequest>(arg1)->enableValue;
    IHubWindow* owner = blacklist ? argPtr<BlacklistRequest>(arg1)->owner : argPtr<WhitelistRequest>(arg1)->owner;
    // A nonzero get means a read, and reading needs no login.
    const bool read = getField != 0;
    int ok = 0;
    if (read) {
        int current = 0;
        ok = blacklist ? m_api.GetBlacklistEnable(m_handle, &current) : m_api.GetWhitelistEnable(m_handle, &current);
        if (ok)
            value = current;
    } else {
        if (!loginCheck()) {
            setOut<int>(arg2, 0);
            return;
        }
        ok = blacklist ? m_api.SetBlacklistEnable(m_handle, value) : m_api.SetWhitelistEnable(m_handle, value);
    }
    setOut<int>(arg2, ok ? 1 : 0);
    if (ok)
        show(text(read ? "tip_getting_ok" : "tip_setting_ok"), MessageIcon::Information, owner);
    else
        show(failureB(read ? "tip_getting_fail" : "tip_setting_fail"), MessageIcon::Warning, owner);
}

void CDeviceController::onBlacklistEnable(EventArg arg1, EventArg arg2)
{
    onListEnable(arg1, arg2, true);
}

void CDeviceController::onWhitelistEnable(EventArg arg1, EventArg arg2)
{
    onListEnable(arg1, arg2, false);
}

void CDeviceController::onAlterBlacklist(EventArg arg1, EventArg arg2)
{
    auto& request = *argPtr<BlacklistRequest>(arg1);
    // Operation 0 ("get" in kOperationKeys) needs no login; every other operation does.
    if (request.operation != 0 && !loginCheck()) {
        setOut<int>(arg2, 0);
        return;
    }
    request.result.clear();
    auto table = std::make_unique<BlacklistTable>();
    std::memset(table.get(), 0, sizeof *table);
    if (!m_api.AlterBlacklist(m_handle, request.operation, request.panId, request.channelMask, table.get())) {
        show(listFailure("tip_alter_blacklist", request.operation), MessageIcon::Warning, request.owner);
        setOut<int>(arg2, 0);
        return;
    }
    const int count = std::clamp(table->count, 0, static_cast<int>(std::size(table->entries)));
    for (int i = 0; i < count; ++i)
        request.result.emplace_back(table->entries[i].first, table->entries[i].second);
    setOut<int>(arg2, 1);
}

void CDeviceController::onAlterWhitelist(EventArg arg1, EventArg arg2)
{
    auto& request = *argPtr<WhitelistRequest>(arg1);
    if (!loginCheck()) {
        setOut<int>(arg2, 0);
        return;
    }
    request.result.clear();
    auto table = std::make_unique<WhitelistTable>();
    std::memset(table.get(), 0, sizeof *table);
    if (!m_api.AlterWhitelist(m_handle, request.operation, request.mac.data(), table.get())) {
        QString message;
        // The MAC is shown only for operations 1 and 3, "add" and "delete" in kOperationKeys.
        if (request.operation == 1 || request.operation == 3)
            message = QStringLiteral("MAC = ") + macText(request.mac) + QLatin1Char('\n');
        show(message + listFailure("tip_alter_whitelist", request.operation), MessageIcon::Warning, request.owner);
        setOut<int>(arg2, 0);
        return;
    }
    const int count = std::clamp(table->count, 0, static_cast<int>(std::size(table->entries)));
    for (int i = 0; i < count; ++i) {
        std::array<uint8_t, 8> mac {};
        // Each entry is copied as eight bytes.
        std::memcpy(mac.data(), table->entries[i], mac.size());
        request.result.push_back(mac);
    }
    setOut<int>(arg2, 1);
}

// ---- Files ------------------------------------------------------------------------------

void CDeviceController::transfer(
    const FileRequest& request, TransferCall call, const char* okKey, const char* failKey, int doneEvent)
{
    const QByteArray path = request.path.toUtf8();
    // Calls the chosen IRadioCoreApi member through its pointer; path keeps the UTF-8 bytes alive
    // for the call, and progress is passed through.
    const int ok = (m_api.*call)(m_handle, path.constData(), request.progress) ? 1 : 0;
    QString result = ok ? text(okKey) : failureB(failKey);
    // The done event carries a pointer to the result text, with ok as its second value.
    m_hub.DeliverToWindow(request.owner, doneEvent, toArg(&result), ok);
}

void CDeviceController::onUpgrade(EventArg arg1, EventArg)
{
    if (!loginCheck())
        return;
    transfer(
        *argPtr<FileRequest>(arg1), &IRadioCoreApi::UpgradeDev, "tip_ugrade_ok", "tip_ugrade_fail", MSG_UPGRADE_DONE);
}

// A backup only reads the module, so no login is asked for.
void CDeviceController::onBackup(EventArg arg1, EventArg)
{
    transfer(
        *argPtr<FileRequest>(arg1), &IRadioCoreApi::BackupDev, "tip_backup_ok", "tip_backup_fail", MSG_BACKUP_DONE);
}

void CDeviceController::onRestoreBackup(EventArg arg1, EventArg)
{
    const auto& request = *argPtr<FileRequest>(arg1);
    if (!loginCheck()) {
        QString empty;
        // A refused login still delivers the done event, with empty text and 0, so the window gets
        // an answer.
        m_hub.DeliverToWindow(request.owner, MSG_RESTORE_BACKUP_DONE, toArg(&empty), 0);
        return;
    }
    transfer(request, &IRadioCoreApi::RestoreDev, "tip_restore_backup_ok", "tip_restore_backup_fail",
        MSG_RESTORE_BACKUP_DONE);
}
