#pragma once

#include <QString>

#include <string>
#include <utility>
#include <vector>

#include "controllers/gateway/net_device_file.h"
#include "hub/base_controller.h"
#include "hub/event_table.h"
#include "hub/events/gateway.h"
#include "services/lan_setup/lan_setup_api.h"

class CConfigDocument;
class CGatewaySession;
class CMessageHub;
class CMessenger;
class QSettings;

// The gateway side of the hub (controller id 4): finds the Ethernet gateways, loads
// and writes their settings for the configuration dialog, and reaches the module
// behind a gateway by switching the gateway into a working mode the module link can
// use, putting its earlier settings back on disconnect, on a failed connect and on
// close. Every LanSetup call goes through the gateway session.
//
// A temporary switch changes a real device, so what must be put back is kept in
// the settings store (without the password) before the switch is sent, and cleared
// once it is restored: a program that ended without restoring restores at the next
// start (RestorePending).
class CNetDeviceController : public CBaseController {
public:
    CNetDeviceController(CGatewaySession& session, CMessageHub& hub, const CConfigDocument& texts,
        CMessenger& messenger, QSettings* settings, const QString& descriptionFile);

    bool OnEvent(const HubEvent& event) override { return m_events.Dispatch(*this, event); }
    bool CanClose() override;

    // Restores a gateway whose restore was still pending when the program last
    // ended: searches it at its address, loads it and writes the kept values back.
    // True when nothing was pending or the restore succeeded.
    bool RestorePending();

    bool Changed() const { return m_changed; }
    const NetDeviceDescMap& Descriptions() const { return m_descriptions; }

private:
    void onSearch(const NetSearchRequest& request, QString& error);
    void onConnectUdp(const NetDeviceInfo& info, QString& error);
    void onConnectTcp(const NetTcpConnectRequest& request, QString& error);
    void onDisconnect();
    void onLoad(const NetDeviceInfo& info, NetLoadResult& result);
    void onSubmit(const NetSubmitRequest& request, QString& error);
    void onReset(const QString& password, QString& error);
    void onFactoryReset(const QString& password, QString& error);
    void onUpgrade(const NetUpgradeRequest& request, QString& error);
    void onClear();
    void onSetBindIp(const QString& address);

    NetDeviceInfo readInfo(NX_HANDLE handle);
    // Selects the gateway and loads it; false with `error` set to `failTip` + code.
    bool beginConnect(const NetDeviceInfo& info, QString& error);
    int loadNetDevice();
    QString submitNetDevice(const QString& password);
    void restoreGateway();
    // Sets one property now and remembers its earlier value for the restore.
    int changeProperty(const QString& key, const QString& value);
    // Sends the temporary change; error text when it failed.
    bool submitChange(QString& error);
    // Hands the link parameters to the device side; on failure undoes the change.
    void connectModule(const NetConnectParams& params, QString& error);

    bool getProperty(NX_HANDLE handle, const QString& key, QString& value, int* code = nullptr);
    int setProperty(NX_HANDLE handle, const QString& key, const QString& value);
    QString errorText(int code) const;
    QString text(const char* key) const;
    void keepPending();
    void clearPending();

    CGatewaySession& m_session;
    CMessageHub& m_hub;
    const CConfigDocument& m_texts;
    CMessenger& m_messenger;
    QSettings* m_settings;
    CEventTable<CNetDeviceController> m_events;
    NetDeviceDescMap m_descriptions;
    // State of the current gateway; the UI thread's (the search only reads LanSetup).
    NetDeviceDesc m_current;
    NetDeviceInfo m_currentInfo;
    std::string m_password; // the gateway's own "PASS", held only while a change is pending
    bool m_changed = false;
    std::vector<std::pair<QString, QString>> m_originals; // (key, value before the change)
    QString m_bindAddress;
};
