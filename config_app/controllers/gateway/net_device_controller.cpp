/*
 * Serves the gateway events of the hub. The constructor reads the description file and ties each
 * event type to a handler in m_events, which OnEvent dispatches through. onLoad selects a gateway
 * and copies its type's description into m_current, and loadNetDevice fills it with values turned
 * into display form. onSubmit copies the edited values back, and submitNetDevice turns them into
 * raw values and sends them. Each property read or write goes through getProperty and setProperty,
 * which pack names and values into fixed-size records for the LanSetup API reached through the
 * session. Reset, factory reset and upgrade act on the session's current gateway, so a gateway
 * must be loaded or connected first.
 */
#include "controllers/gateway/net_device_controller.h"

#include <QFile>

#include "foundation/config_document.h"
#include "foundation/log.h"
#include "foundation/messenger.h"
#include "hub/message_hub.h"
#include "services/lan_setup/gateway_session.h"

namespace {

constexpr int kTries = 3;

// Up to three calls; only a communication error is worth another try.
template <class Fn> int withRetry(Fn&& call)
{
    int result = NX_RESULT_SUCCESS;
    for (int i = 0; i < kTries; ++i) {
        result = call();
        if (result != NX_RESULT_COMMUNICATION)
            break;
    }
    return result;
}

PropertyRecord makeRecord(const QString& key, const QString& value)
{
    // The record starts zeroed, and each text is cut to one byte less than its field, so both
    // fields always end in a terminator. Longer names or values are cut without notice.
    PropertyRecord record {};
    const QByteArray name = key.toUtf8().left(sizeof(record.name) - 1);
    const QByteArray text = value.toUtf8().left(sizeof(record.value) - 1);
    std::copy(name.begin(), name.end(), record.name);
    std::copy(text.begin(), text.end(), record.value);
    return record;
}

bool onlyStars(const QString& value)
{
    // An empty value also counts, since zero stars equals zero length. "***" gives true and "a**"
    // gives false.
    return value.count(QLatin1Char('*')) == value.size();
}

} // namespace

CNetDeviceController::CNetDeviceController(CGatewaySession& session, CMessageHub& hub, const CConfigDocument& texts,
    CMessenger& messenger, QSettings* settings, const QString& descriptionFile)
    : m_session(session)
    , m_hub(hub)
    , m_texts(texts)
    , m_messenger(messenger)
    , m_settings(settings)
{
    QString error;
    const TextLookup translate = [this](const QString& key) { return m_texts.GetText(key.toStdString()); };
    // On a read or parse failure the map is emptied, so every device type then counts as
    // unsupported in onLoad and in connect.
    if (!ReadNetDeviceFile(descriptionFile, translate, m_descriptions, error)) {
        m_descriptions.clear();
        m_messenger.ShowMessage(QStringLiteral("Load failed！\n") + descriptionFile, {}, MessageIcon::Error);
    }
    // Each event type is tied to one handler, and OnEvent hands each event to this table.
    m_events.On<MSG_NET_SEARCH>(&CNetDeviceController::onSearch);
    m_events.On<MSG_NET_CONNECT_UDP>(&CNetDeviceController::onConnectUdp);
    m_events.On<MSG_NET_CONNECT_TCP>(&CNetDeviceController::onConnectTcp);
    m_events.On<MSG_NET_DISCONNECT>(&CNetDeviceController::onDisconnect);
    m_events.On<MSG_NET_LOAD>(&CNetDeviceController::onLoad);
    m_events.On<MSG_NET_SUBMIT>(&CNetDeviceController::onSubmit);
    m_events.On<MSG_NET_RESET>(&CNetDeviceController::onReset);
    m_events.On<MSG_NET_FACTORY_RESET>(&CNetDeviceController::onFactoryReset);
    m_events.On<MSG_NET_UPGRADE>(&CNetDeviceController::onUpgrade);
    m_events.On<MSG_NET_CLEAR>(&CNetDeviceController::onClear);
    m_events.On<MSG_NET_SET_BIND_IP>(&CNetDeviceController::onSetBindIp);
}

bool CNetDeviceController::CanClose()
{
    // Closing always restores a temporarily switched gateway first and never refuses. A failed
    // restore leaves the record for RestorePending.
    onDisconnect();
    return true;
}

QString CNetDeviceController::text(const char* key) const
{
    return m_texts.GetText(key);
}

QString CNetDeviceController::errorText(int code) const
{
    return text(NetErrorKey(code));
}

bool CNetDeviceController::getProperty(NX_HANDLE handle, const QString& key, QString& value, int* code)
{
    PropertyRecord record {};
    const QByteArray name = key.toUtf8();
    const int result = m_session.Api().GetProperty(handle, name.constData(), &record);
    // The raw result is reported even on failure so callers can log it. `value` is left untouched
    // unless the read succeeds.
    if (code != nullptr)
        *code = result;
    if (result != NX_RESULT_SUCCESS)
        return false;
    // A terminator is forced into the last byte so a full-length value cannot run past the field.
    record.value[sizeof(record.value) - 1] = '\0';
    value = QString::fromUtf8(record.value);
    return true;
}

int CNetDeviceController::setProperty(NX_HANDLE handle, const QString& key, const QString& value)
{
    const PropertyRecord record = makeRecord(key, value);
    return m_session.Api().SetProperty(handle, &record);
}

void CNetDeviceController::onSearch(const NetSearchRequest& request, QString& error)
{
    ILanSetupApi& api = m_session.Api();
    const QByteArray target = request.targetAddress.toUtf8();
    const int result = api.SearchDevice(request.timeoutMs, target.constData());
    if (result != NX_RESULT_SUCCESS) {
        // When the search fails, nothing is listed and only the error is returned.
        error = text("tip_topology_search_fail") + errorText(result);
        return;
    }
    const int count = api.GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        NX_HANDLE handle = api.GetDeviceAt(i);
        // Null entries are skipped. Of the rest, only listed gateway types reach the connect
        // window, with one MSG_NET_DEVICE_FOUND each.
        if (handle == nullptr)
            continue;
        const NetDeviceInfo info = readInfo(handle);
        if (IsListedGatewayType(info.deviceType))
            m_hub.Send<MSG_NET_DEVICE_FOUND>(WND_CONNECT, info);
    }
}

NetDeviceInfo CNetDeviceController::readInfo(NX_HANDLE handle)
{
    NetDeviceInfo info;
    info.handle = handle;
    QString value;
    // Any property that cannot be read leaves its field at the default. The model is set only when
    // the type was read, and it is "unknown" for unlisted types.
    if (getProperty(handle, QStringLiteral("DEV_TYPE"), value)) {
        info.deviceType = value.toInt();
        info.model = NetModelName(info.deviceType);
    }
    getProperty(handle, QStringLiteral("IP"), info.ip);
    getProperty(handle, QStringLiteral("MAC"), info.mac);
    getProperty(handle, QStringLiteral("FIRMWARE_VER"), info.firmware);
    getProperty(handle, QStringLiteral("SERIES_NUM"), info.serialNumber);
    // A listed gateway whose configuration port reads 0 is shown as being in upgrade mode.
    if (getProperty(handle, QStringLiteral("TCP_CFG_PORT"), value) && IsListedGatewayType(info.deviceType)
        && value.toInt() == 0)
        info.status = QStringLiteral("Upgrade Mode");
    return info;
}

int CNetDeviceController::loadNetDevice()
{
    NX_HANDLE handle = m_session.CurrentGateway();
    // Properties are read from the gateway's loaded state, so the load must succeed first. It is
    // retried only on communication errors.
    const int result = withRetry([&] { return m_session.Api().LoadInfo(handle); });
    if (result != NX_RESULT_SUCCESS)
        return result;
    for (NetPropDesc& prop : m_current.properties) {
        QString value;
        int code = NX_RESULT_SUCCESS;
        // A property that cannot be read is never written back: the file's value
        // is a placeholder, not the gateway's setting.
        prop.loaded = getProperty(handle, prop.key, value, &code);
        if (!prop.loaded) {
            CLog::Instance().Write(QStringLiteral("属性值获取失败！") + errorText(code) + QLatin1Char(' ') + prop.name
                    + QLatin1Char(' ') + prop.key,
                LOG_ERROR);
            continue;
        }
        // A password is shown as one star per character, so "abc" becomes "***" and the real text
        // never reaches the dialog.
        if (prop.type == NetPropDesc::Password)
            value = QString(value.size(), QLatin1Char('*'));
        // An option value is shown by its caption. With options ("On", "1") and ("Off", "0"), a
        // raw "1" becomes "On". A raw value with no matching option stays as read.
        for (const auto& [caption, optionValue] : prop.options)
            if (prop.type == NetPropDesc::Option && optionValue == value) {
                value = caption;
                break;
            }
        prop.value = value;
    }
    return NX_RESULT_SUCCESS;
}

QString CNetDeviceController::submitNetDevice(const QString& password)
{
    NX_HANDLE handle = m_session.CurrentGateway();
    // Without a selected gateway nothing is written.
    if (handle == nullptr)
        return text("tip_select_dev_first");
    for (const NetPropDesc& prop : m_current.properties) {
        // Read-only properties and properties that could not be loaded are never written.
        if (prop.readOnly != 0 || !prop.loaded)
            continue;
        QString value = prop.value;
        if (prop.type == NetPropDesc::Password) {
            // A value made only of stars, the form loadNetDevice gave it, means the password was
            // not edited. Stars mixed with other characters are rejected, which ends the submit
            // before SubmitInfo is called.
            if (onlyStars(value))
                continue; // unchanged
            if (value.contains(QLatin1Char('*')))
                return text("tip_password_input_error");
        }
        // Captions are turned back into raw option values, the reverse of loadNetDevice.
        for (const auto& [caption, optionValue] : prop.options)
            if (prop.type == NetPropDesc::Option && caption == value) {
                value = optionValue;
                break;
            }
        const int code = setProperty(handle, prop.key, value);
        // A failed write is only logged. The remaining properties are still written and submitted.
        if (code != NX_RESULT_SUCCESS)
            CLog::Instance().Write(QStringLiteral("属性值设置失败！") + errorText(code) + QLatin1Char(' ') + prop.name
                    + QLatin1Char(' ') + prop.key,
                LOG_ERROR);
    }
    const QByteArray secret = password.toUtf8();
    const int result = withRetry([&] { return m_session.Api().SubmitInfo(handle, secret.constData()); });
    // The submit uses the caller's password. An empty string means success.
    return result == NX_RESULT_SUCCESS ? QString() : errorText(result);
}

void CNetDeviceController::onLoad(const NetDeviceInfo& info, NetLoadResult& result)
{
    const auto found = m_descriptions.find(info.deviceType);
    if (found == m_descriptions.end()) {
        result.error = text("tip_dev_type_not_support");
        return;
    }
    // Selecting the gateway here makes it the target of later submit, reset, factory reset and
    // upgrade calls.
    m_session.SetCurrentGateway(info.handle);
    m_currentInfo = info;
    m_current = found->second;
    const int code = loadNetDevice();
    if (code != NX_RESULT_SUCCESS) {
        result.error = errorText(code);
        return;
    }
    // The dialog gets a copy that holds display values, and onSubmit later matches it back by key.
    result.description = m_current;
}

void CNetDeviceController::onSubmit(const NetSubmitRequest& request, QString& error)
{
    const std::vector<NetPropDesc>& edited = request.description.properties;
    // The edit must list the same keys in the same order as m_current; otherwise it was made
    // against a different load.
    const bool fits = edited.size() == m_current.properties.size()
        && std::equal(edited.begin(), edited.end(), m_current.properties.begin(),
            [](const NetPropDesc& a, const NetPropDesc& b) { return a.key == b.key; });
    if (!fits) {
        error = text("tip_grid_out_of_date");
        return;
    }
    // Only values are taken over. Loaded flags, types and options stay those of m_current.
    for (size_t i = 0; i < edited.size(); ++i)
        m_current.properties[i].value = edited[i].value;
    error = submitNetDevice(request.password);
}

void CNetDeviceController::onReset(const QString& password, QString& error)
{
    const QByteArray secret = password.toUtf8();
    const int code = m_session.Api().Reset(m_session.CurrentGateway(), secret.constData());
    if (code != NX_RESULT_SUCCESS)
        error = errorText(code);
}

void CNetDeviceController::onFactoryReset(const QString& password, QString& error)
{
    const QByteArray secret = password.toUtf8();
    const int code = m_session.Api().FactoryReset(m_session.CurrentGateway(), secret.constData());
    if (code != NX_RESULT_SUCCESS)
        error = errorText(code);
}

void CNetDeviceController::onUpgrade(const NetUpgradeRequest& request, QString& error)
{
    QFile file(request.path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = text("tip_case_open_fail");
        return;
    }
    // Empty files are refused. So are files larger than an int can hold, because the upgrade call
    // takes the length as an int.
    if (file.size() == 0) {
        error = text("tip_empty_file");
        return;
    }
    if (file.size() > INT32_MAX) {
        error = text("tip_file_read_fail");
        return;
    }
    const QByteArray image = file.readAll();
    // A short read is refused rather than sending a cut-off image.
    if (image.size() != file.size()) {
        error = text("tip_file_read_fail");
        return;
    }
    const QByteArray secret = request.password.toUtf8();
    const int code
        = m_session.Api().Upgrade(m_session.CurrentGateway(), reinterpret_cast<const uint8_t*>(image.constData()),
            static_cast<int>(image.size()), secret.constData(), request.progress, request.userValue);
    if (code != NX_RESULT_SUCCESS)
        error = errorText(code);
}

void CNetDeviceController::onClear()
{
    m_session.Api().ClearDevice();
}

void CNetDeviceController::onSetBindIp(const QString& address)
{
    // The adapter dialog asks; the library call stays with the one caller of LanSetup.
    QByteArray text = address.toUtf8();
    // An empty address clears the binding; any other address is bound.
    if (address.isEmpty())
        m_session.Api().ExecCmd(NX_CMD_CLEAR_BIND_IP, nullptr, nullptr, nullptr, 0, 0, 0);
    else
        m_session.Api().ExecCmd(NX_CMD_BIND_IP, nullptr, text.data(), nullptr, 0, 0, 0);
    // The address is kept as the UDP connect's local address and for the restore record.
    m_bindAddress = address;
}
