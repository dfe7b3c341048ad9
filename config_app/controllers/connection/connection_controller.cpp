/*
 * Opens and closes the link to a module, over a serial port or over UDP/TCP, and writes the
 * terminal's raw bytes, all through the RadioCore API held by the device context. A successful
 * open records the link in the session and announces the local module through the loader. A
 * network open also fixes the device kind to ZigBee and retries loading the local module. Both
 * link kinds close through one teardown in disconnect. Status texts reach the windows as
 * MSG_STATUS_TEXT broadcasts whose second value is 1 or 0.
 */
#include "controllers/connection/connection_controller.h"

#include <algorithm>

#include "controllers/common/device_context.h"
#include "controllers/common/module_loader.h"
#include "hub/events/gateway.h"
#include "hub/events/module.h"
#include "hub/message_hub.h"
#include "services/radio_core/comm_callback_thread.h"
#include "services/radio_core/device_session.h"
#include "services/radio_core/radio_core_rules.h"

namespace {

constexpr uint32_t kWriteTimeoutMs = 1500;
constexpr int kUdpConnectTries = 3;
constexpr int kTcpConnectTries = 1;
// UDP gets three connection tries and TCP one; after connecting, a network link gets up to six
// tries to load its local module.
constexpr int kNetLoadTries = 6;

QString kindName(int kind)
{
    switch (kind) {
    case DEV_KIND_ZIGBEE: return QStringLiteral("ZigBee");
    case DEV_KIND_TRM57X: return QStringLiteral("TRM57x");
    // Every kind other than ZigBee and TRM57x is named LoRa.
    default: return QStringLiteral("LoRa");
    }
}

} // namespace

CConnectionController::CConnectionController(CDeviceContext& device, CModuleLoader& loader)
    : m_device(device)
    , m_loader(loader)
{
    m_events.On<MSG_OPEN_COM>(&CConnectionController::onOpenCom);
    m_events.On<MSG_CLOSE_COM>(&CConnectionController::onCloseCom);
    m_events.On<MSG_NET_DISCONNECT>(&CConnectionController::onNetDisconnect);
    m_events.On<MSG_CONNECT_NET>(&CConnectionController::onConnectNet);
    m_events.On<MSG_CONNECT_LOCAL>(&CConnectionController::onConnectLocal);
    m_events.On<MSG_WRITE_DATA>(&CConnectionController::onWriteData);
}

bool CConnectionController::connectLink(const ConnectParam& param, int tries)
{
    IRadioCoreApi& api = m_device.Api();
    bool connected = false;
    for (int i = 0; i < tries && !connected; ++i)
        connected = api.ConnectDev(&param) != 0;
    // The read/write callback is registered only after a successful connect.
    if (connected)
        api.RegisterRWCb(&CommCallbackThread::RwCallback);
    // A failed attempt never marks an already open link as closed; LinkOpen stays true if it was
    // true.
    m_device.Session().SetLinkOpen(connected || m_device.Session().LinkOpen());
    return connected;
}

void CConnectionController::disconnect()
{
    m_device.Api().DisConnectDev();
    m_device.Session().SetLinkOpen(false);
    // Remote modules are forgotten before MSG_DISCONNECTED goes out, and the handle becomes -1
    // only after that broadcast.
    m_loader.ForgetRemotes();
    m_device.Hub().Broadcast<MSG_DISCONNECTED>();
    m_device.Session().SetHandle(-1);
    m_device.Hub().SetWorkType(WORK_TYPE_NONE);
}

void CConnectionController::onOpenCom(const SerialRequest& request)
{
    CMessageHub& hub = m_device.Hub();
    // The device type is taken from the hub's kind before the link opens, so AnnounceLocal works
    // with the kind chosen for this port.
    m_device.Session().SetDeviceType(m_device.DeviceTypeOfKind());
    ConnectParam param {};
    // A name too long for the record would open another port: refused as a failed open.
    if (!SerialConnectParam(request, &param) || !connectLink(param, 1)) {
        // An empty status text with 0 tells the windows that the port did not open.
        hub.Broadcast<MSG_STATUS_TEXT>(QString(), 0);
        return;
    }
    const QString status = QStringLiteral(" %1, %2 %3, %4:%5bps")
                               .arg(kindName(hub.GetDeviceKind()), request.portName, m_device.Text("opened"),
                                   m_device.Text("com_baudrate"), QString::number(request.baudRate));
    hub.Broadcast<MSG_STATUS_TEXT>(status, 1);
    m_loader.AnnounceLocal();
}

void CConnectionController::onCloseCom(const SerialRequest& request)
{
    disconnect();
    m_device.Hub().Broadcast<MSG_STATUS_TEXT>(
        QStringLiteral(" %1 %2").arg(request.portName, m_device.Text("closed")), 0);
}

void CConnectionController::onNetDisconnect()
{
    disconnect();
    m_device.Hub().Broadcast<MSG_STATUS_TEXT>(
        QStringLiteral(" %1, %2").arg(m_device.Text("ethernet_dev"), m_device.Text("disconnected")), 1);
}

void CConnectionController::onConnectNet(const NetConnectParams& params, QString& error)
{
    const ConnectParam param = NetConnectParam(params);
    const QString where = QStringLiteral(" %1:%2 ").arg(params.remoteAddress, QString::number(params.remotePort));
    if (!connectLink(param, params.tcp ? kTcpConnectTries : kUdpConnectTries)) {
        error = where + m_device.Text("tip_comm_fail");
        return;
    }
    m_device.Session().SetDeviceType(QVWL_DEV_ZIGBEE);
    m_device.Hub().SetDeviceKind(DEV_KIND_ZIGBEE);
    // The local module is announced before loading, so the device tree has its entry even if every
    // load try fails.
    m_loader.AnnounceLocal();
    QString resultText;
    bool ok = false;
    // Each try calls ConnectLocal again. resultText keeps the text of the last try, which becomes
    // the error if all six fail.
    for (int i = 0; i < kNetLoadTries && !ok; ++i)
        ok = m_loader.ConnectLocal(&resultText);
    if (!ok) {
        error = resultText;
        return;
    }
    m_device.Hub().Broadcast<MSG_STATUS_TEXT>(where + m_device.Text("connected"), 1);
}

void CConnectionController::onConnectLocal(int& ok, QString& resultText)
{
    ok = m_loader.ConnectLocal(&resultText) ? 1 : 0;
}

void CConnectionController::onWriteData(const WriteRequest& request, int& ok)
{
    IRadioCoreApi& api = m_device.Api();
    uint32_t written = 0;
    // std::max turns a negative length into 0 bytes. Write is not called while RadioCore reports
    // no connection, and ok is then 0.
    ok = api.IsConnected()
            && api.Write(request.bytes, static_cast<uint32_t>(std::max(request.length, 0)), &written, kWriteTimeoutMs)
        ? 1
        : 0;
}
