// The temporary working mode that lets the module link reach the module behind a
// gateway, and putting the gateway back.
#include <QSettings>

#include "controllers/gateway/net_device_controller.h"
#include "foundation/config_document.h"
#include "foundation/log.h"
#include "hub/events/connection.h"
#include "hub/message_hub.h"
#include "services/lan_setup/gateway_session.h"

namespace {

// Channel 1 of the gateway, destination 1.
QString key(const char* format)
{
    // Both arguments fill the format's %d slots in order, so "C%d_DST_IP%d" becomes "C1_DST_IP1"
    // and "C%d_OP" becomes "C1_OP". A format with no slots, such as "IP", comes back unchanged.
    return QString::asprintf(format, 1, 1);
}

constexpr int kUdpMode = 3;
constexpr int kTcpServerMode = 0;
constexpr int kDefaultWorkPort = 4001;
constexpr int kTries = 3;
const char* const kPendingGroup = "GatewayRestore";

// Returns the number in `text` only when the read that filled it succeeded (`ok`) and the text
// parses as an integer. Otherwise it returns -1, which no compared setting equals, so the step
// that depends on it runs.
int readNumber(const QString& text, bool ok)
{
    bool number = false;
    const int value = text.toInt(&number);
    return ok && number ? value : -1;
}

} // namespace

// Leaves the gateway selected and m_current loaded with the values read before any change;
// restoreGateway later writes those values back. Clearing m_originals starts a fresh record of
// earlier values. The gateway's own password is read here and kept for the submits that follow.
bool CNetDeviceController::beginConnect(const NetDeviceInfo& info, QString& error)
{
    const auto found = m_descriptions.find(info.deviceType);
    if (found == m_descriptions.end()) {
        error = text("tip_dev_type_not_support");
        return false;
    }
    m_session.SetCurrentGateway(info.handle);
    m_currentInfo = info;
    m_current = found->second;
    m_originals.clear();
    const int code = loadNetDevice();
    if (code != NX_RESULT_SUCCESS) {
        error = text("tip_get_net_config_fail") + errorText(code);
        return false;
    }
    QString password;
    getProperty(info.handle, QStringLiteral("PASS"), password);
    m_password = password.toStdString();
    return true;
}

// The value is read first because an entry is recorded only when it could be read and the write
// then succeeded. If the name is already recorded, the earlier entry is kept, so changing a key
// twice still restores the value from before the first change.
int CNetDeviceController::changeProperty(const QString& name, const QString& value)
{
    NX_HANDLE handle = m_session.CurrentGateway();
    QString before;
    const bool known = getProperty(handle, name, before);
    const int code = setProperty(handle, name, value);
    if (code == NX_RESULT_SUCCESS && known) {
        const bool kept = std::any_of(
            m_originals.begin(), m_originals.end(), [&](const auto& entry) { return entry.first == name; });
        if (!kept)
            m_originals.emplace_back(name, before);
    }
    return code;
}

bool CNetDeviceController::submitChange(QString& error)
{
    // The values to put back are written to the settings store before the gateway is touched. An
    // exit during or after the submit therefore still leaves a record for RestorePending.
    keepPending();
    NX_HANDLE handle = m_session.CurrentGateway();
    int result = NX_RESULT_SUCCESS;
    // Up to three submits are made. Only a communication error is retried; any other result ends
    // the loop at once.
    for (int i = 0; i < kTries; ++i) {
        result = m_session.Api().SubmitInfo(handle, m_password.c_str());
        if (result != NX_RESULT_COMMUNICATION)
            break;
    }
    if (result != NX_RESULT_SUCCESS) {
        error = text("tip_submit_net_config_fail") + errorText(result);
        return false;
    }
    return true;
}

void CNetDeviceController::connectModule(const NetConnectParams& params, QString& error)
{
    QString linkError;
    // The device side reports failure only through linkError. An empty text means the link came
    // up, and the gateway stays in its working mode until disconnect.
    m_hub.Send<MSG_CONNECT_NET>(CTRL_DEVICE, params, linkError);
    if (!linkError.isEmpty()) {
        restoreGateway();
        error = linkError;
    }
}

void CNetDeviceController::onConnectUdp(const NetDeviceInfo& info, QString& error)
{
    if (!beginConnect(info, error))
        return;
    NX_HANDLE handle = info.handle;
    // These defaults apply where the gateway gives no value. The remote address and both ports are
    // replaced below by the gateway's own settings when they can be read.
    NetConnectParams params;
    params.tcp = 0;
    params.remoteAddress = QStringLiteral("224.0.0.3");
    params.remotePort = kDefaultWorkPort;
    params.localAddress = m_bindAddress;
    params.localPort = 10000;
    params.timeoutMs = 3000;
    QString value;
    if (getProperty(handle, key("C%d_DB_IP"), value))
        params.remoteAddress = value;
    if (getProperty(handle, key("C%d_DB_PORT"), value))
        params.localPort = value.toInt();
    if (getProperty(handle, key("C%d_PORT"), value))
        params.remotePort = value.toInt();
    // `value` is bound by reference, so readNumber reads it only after getProperty has filled it.
    // A failed read gives -1 and forces the matching step.
    const int mode = readNumber(value, getProperty(handle, key("C%d_OP"), value));
    const int multicast = readNumber(value, getProperty(handle, key("C%d_DB_SWITCH"), value));

    struct Step {
        bool needed;
        const char* key;
        QString value;
        QString failTip;
    };
    // Each step runs only when the gateway's setting differs. For example, if mode 0, port 4001
    // and multicast 1 are read back, only the first step runs and writes C1_OP = 3.
    const Step steps[] = {
        { mode != kUdpMode, "C%d_OP", QString::number(kUdpMode), text("tip_set_work_mode_udp_fail") },
        { params.remotePort == 0, "C%d_PORT", QString::number(kDefaultWorkPort),
            QStringLiteral("Set work port failed! ") },
        { multicast != 1, "C%d_DB_SWITCH", QStringLiteral("1"), text("tip_enable_multicast_fail") },
    };
    for (const Step& step : steps) {
        if (!step.needed)
            continue;
        const int code = changeProperty(key(step.key), step.value);
        if (code != NX_RESULT_SUCCESS) {
            error = step.failTip + errorText(code);
            return;
        }
        // Each successful write marks the gateway as changed. If no step runs and nothing was
        // marked before, the submit below is skipped and the gateway is left as found.
        m_changed = true;
    }
    // A port that read as 0 was set to 4001 on the gateway above, so the link must use that port
    // too.
    if (params.remotePort == 0)
        params.remotePort = kDefaultWorkPort;
    if (m_changed && !submitChange(error))
        return;
    connectModule(params, error);
}

void CNetDeviceController::onConnectTcp(const NetTcpConnectRequest& request, QString& error)
{
    if (!beginConnect(request.device, error))
        return;
    const NetConnectParams& params = request.params;
    // All six settings are written whatever their current values, so a TCP connect always submits
    // the gateway and always leaves it to be restored.
    const std::pair<const char*, QString> changes[] = {
        { "C%d_OP", QString::number(kTcpServerMode) },
        { "IP", params.remoteAddress },
        { "C%d_PORT", QString::number(params.remotePort) },
        { "C%d_DST_IP%d", params.localAddress },
        { "C%d_DST_PORT%d", QString::number(params.localPort) },
        { "C%d_BAUD", QString::number(request.baudRate) },
    };
    for (const auto& [format, value] : changes) {
        const int code = changeProperty(key(format), value);
        if (code != NX_RESULT_SUCCESS) {
            // The error names the formatted key, such as "C1_DST_PORT1", followed by the error
            // text, rather than a translated tip.
            error = key(format) + QLatin1Char(' ') + errorText(code);
            return;
        }
    }
    m_changed = true;
    if (!submitChange(error))
        return;
    connectModule(params, error);
}

void CNetDeviceController::onDisconnect()
{
    // The restore runs before the handle is dropped because restoreGateway works on the current
    // gateway.
    restoreGateway();
    m_session.SetCurrentGateway(nullptr);
}

void CNetDeviceController::restoreGateway()
{
    if (!m_changed)
        return;
    NX_HANDLE handle = m_session.CurrentGateway();
    int result = NX_RESULT_SUCCESS;
    // The gateway is reloaded first so the writes below start from its present state. If the load
    // fails, m_changed and the stored record are kept, so a later disconnect, a close or the next
    // start can still restore it.
    for (int i = 0; i < kTries; ++i) {
        result = m_session.Api().LoadInfo(handle);
        if (result != NX_RESULT_COMMUNICATION)
            break;
    }
    if (result != NX_RESULT_SUCCESS)
        return;
    // What the temporary change touched goes back even when the description does
    // not list it; the description's own properties follow with their loaded values.
    for (const auto& [name, value] : m_originals) {
        const bool described = std::any_of(m_current.properties.begin(), m_current.properties.end(),
            [&](const NetPropDesc& prop) { return prop.key == name && prop.loaded && prop.readOnly == 0; });
        if (!described)
            setProperty(handle, name, value);
    }
    // submitNetDevice writes the loaded, writable properties of m_current, which still hold the
    // values read at beginConnect, and then submits with the gateway's own password.
    const QString failure = submitNetDevice(QString::fromStdString(m_password));
    // On failure all state is kept so the restore can be tried again.
    if (!failure.isEmpty()) {
        CLog::Instance().Write(QStringLiteral("恢复设备透传配置失败！") + failure, LOG_ERROR);
        return;
    }
    m_changed = false;
    m_password.clear();
    m_originals.clear();
    clearPending();
}

void CNetDeviceController::keepPending()
{
    if (m_settings == nullptr)
        return;
    // Keys and values are stored as two parallel lists in m_originals order. The password is never
    // stored.
    QStringList keys;
    QStringList values;
    for (const auto& [name, value] : m_originals) {
        keys << name;
        values << value;
    }
    // The list holds the current address and, when the change rewrote "IP", the earlier one as
    // well, so RestorePending searches at both.
    QStringList addresses { m_currentInfo.ip };
    for (const auto& [name, value] : m_originals)
        if (name == QLatin1String("IP"))
            addresses << value;
    m_settings->beginGroup(QLatin1String(kPendingGroup));
    m_settings->setValue(QStringLiteral("Type"), m_currentInfo.deviceType);
    m_settings->setValue(QStringLiteral("Mac"), m_currentInfo.mac);
    m_settings->setValue(QStringLiteral("Addresses"), addresses);
    m_settings->setValue(QStringLiteral("Bind"), m_bindAddress);
    m_settings->setValue(QStringLiteral("Keys"), keys);
    m_settings->setValue(QStringLiteral("Values"), values);
    m_settings->endGroup();
    // The store is flushed at once so the record survives an abrupt end.
    m_settings->sync();
}

void CNetDeviceController::clearPending()
{
    if (m_settings == nullptr)
        return;
    // Removing the whole group also removes the MAC, which RestorePending reads as "nothing
    // pending".
    m_settings->remove(QLatin1String(kPendingGroup));
    m_settings->sync();
}

bool CNetDeviceController::RestorePending()
{
    if (m_settings == nullptr)
        return true;
    m_settings->beginGroup(QLatin1String(kPendingGroup));
    const int type = m_settings->value(QStringLiteral("Type")).toInt();
    const QString mac = m_settings->value(QStringLiteral("Mac")).toString();
    const QStringList addresses = m_settings->value(QStringLiteral("Addresses")).toStringList();
    const QString bind = m_settings->value(QStringLiteral("Bind")).toString();
    const QStringList keys = m_settings->value(QStringLiteral("Keys")).toStringList();
    const QStringList values = m_settings->value(QStringLiteral("Values")).toStringList();
    m_settings->endGroup();
    // An empty stored MAC means no restore is pending.
    if (mac.isEmpty())
        return true;
    ILanSetupApi& api = m_session.Api();
    // The adapter binding is restored first so the search goes out the same way as when the change
    // was made.
    onSetBindIp(bind);
    for (const QString& address : addresses)
        api.SearchDevice(2000, address.toUtf8().constData());
    NX_HANDLE handle = nullptr;
    // The first device that matches both the stored type and the stored MAC is used. If none
    // matches, result starts as a communication error so the failure is logged below.
    for (int i = 0, count = api.GetDeviceCount(); i < count && handle == nullptr; ++i) {
        const NetDeviceInfo info = readInfo(api.GetDeviceAt(i));
        if (info.handle != nullptr && info.deviceType == type && info.mac == mac)
            handle = info.handle;
    }
    int result = handle == nullptr ? NX_RESULT_COMMUNICATION : NX_RESULT_SUCCESS;
    for (int i = 0; handle != nullptr && i < kTries; ++i) {
        result = api.LoadInfo(handle);
        if (result != NX_RESULT_COMMUNICATION)
            break;
    }
    if (result == NX_RESULT_SUCCESS) {
        QString password;
        // The password comes from the device itself because none was stored.
        getProperty(handle, QStringLiteral("PASS"), password);
        // Pairs are written up to the length of the shorter list. Write failures are not checked;
        // only the result of the submit counts.
        for (qsizetype i = 0; i < keys.size() && i < values.size(); ++i)
            setProperty(handle, keys[i], values[i]);
        const QByteArray secret = password.toUtf8();
        result = api.SubmitInfo(handle, secret.constData());
    }
    // On failure the stored record stays, so the next start tries again.
    if (result != NX_RESULT_SUCCESS) {
        CLog::Instance().Write(
            QStringLiteral("恢复设备透传配置失败！") + mac + QLatin1Char(' ') + errorText(result), LOG_ERROR);
        return false;
    }
    clearPending();
    return true;
}
