#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

#include "RadioCore.h"
#include "foundation/messenger.h"
#include "hub/base_controller.h"
#include "hub/hub_records.h"
#include "services/radio_core/comm_callback_thread.h"

class CMessageHub;
class CConfigDocument;
class IRadioCoreApi;

// The only caller of RadioCore: opens links, loads and saves module settings and
// serves the module operations of the tool dialogs, one hub event each. Runs on the
// raiser's thread; replies through the request records, events and message boxes.
class CDeviceController : public CBaseController {
public:
    CDeviceController(CMessageHub& hub, IRadioCoreApi& api, const CConfigDocument& texts, CMessenger& messenger);
    ~CDeviceController() override;

    void OnUpdate(const QString&) override { }
    bool OnEvent(int id, EventArg arg1, EventArg arg2) override;
    void OnClose() override;

    int CurrentHandle() const { return m_handle; }
    int DeviceType() const { return m_deviceType; }
    const std::vector<PropItem>& Items() const { return m_items; }
    std::vector<PropItem>& Items() { return m_items; }
    CommCallbackThread& TrafficThread() { return m_traffic; }

private:
    using Handler = void (CDeviceController::*)(EventArg, EventArg);
    struct HandlerEntry {
        int id;
        Handler handler;
    };
    static const HandlerEntry kHandlers[];

    // Connection.
    void onOpenCom(EventArg arg1, EventArg arg2);
    void onCloseCom(EventArg arg1, EventArg arg2);
    void onNetDisconnect(EventArg arg1, EventArg arg2);
    void onConnectNet(EventArg arg1, EventArg arg2);
    void onConnectLocal(EventArg arg1, EventArg arg2);
    void onLoadDevice(EventArg arg1, EventArg arg2);
    void onLoadSimulated(EventArg arg1, EventArg arg2);
    // Configuration.
    void onSaveConfig(EventArg arg1, EventArg arg2);
    void onSetNetwork(EventArg arg1, EventArg arg2);
    void onResetDevice(EventArg arg1, EventArg arg2);
    void onRestoreDefault(EventArg arg1, EventArg arg2);
    void onLogin(EventArg arg1, EventArg arg2);
    void onPasswordEnable(EventArg arg1, EventArg arg2);
    void onSendWithDest(EventArg arg1, EventArg arg2);
    void onRecvWithSrc(EventArg arg1, EventArg arg2);
    void onSecretKey(EventArg arg1, EventArg arg2);
    void onAdHocNetwork(EventArg arg1, EventArg arg2);
    // Remote modules.
    void onAddRemote(EventArg arg1, EventArg arg2);
    void onSearchRemote(EventArg arg1, EventArg arg2);
    void onClearRemote(EventArg arg1, EventArg arg2);
    void onDeleteRemote(EventArg arg1, EventArg arg2);
    void onSearchNearNet(EventArg arg1, EventArg arg2);
    // Data and tests.
    void onWriteData(EventArg arg1, EventArg arg2);
    void onTmpSetDest(EventArg arg1, EventArg arg2);
    void onTmpRestoreDest(EventArg arg1, EventArg arg2);
    void onLoopbackTest(EventArg arg1, EventArg arg2);
    void onGetRssi(EventArg arg1, EventArg arg2);
    void onSendTest(EventArg arg1, EventArg arg2);
    // Routes and topology.
    void onDetectRoute(EventArg arg1, EventArg arg2);
    void onSetRoute(EventArg arg1, EventArg arg2);
    void onTopologyByAddr(EventArg arg1, EventArg arg2);
    void onTopologyBroadcast(EventArg arg1, EventArg arg2);
    void onTopologyStop(EventArg arg1, EventArg arg2);
    // Lists.
    void onAlterGroup(EventArg arg1, EventArg arg2);
    void onListEnable(EventArg arg1, EventArg arg2, bool blacklist);
    void onBlacklistEnable(EventArg arg1, EventArg arg2);
    void onWhitelistEnable(EventArg arg1, EventArg arg2);
    void onAlterBlacklist(EventArg arg1, EventArg arg2);
    void onAlterWhitelist(EventArg arg1, EventArg arg2);
    // Files.
    void onUpgrade(EventArg arg1, EventArg arg2);
    void onBackup(EventArg arg1, EventArg arg2);
    void onRestoreBackup(EventArg arg1, EventArg arg2);

    // Shared steps.
    using TransferCall = int (IRadioCoreApi::*)(int, const char*, ProgressCallback);
    void transfer(const FileRequest& request, TransferCall call, const char* okKey, const char* failKey, int doneEvent);
    void disconnect();
    bool connectLocal(QString* text);
    void loadDevice(DeviceInfo& info);
    void reload();
    void loadPropertyLists(bool updateWorkType);
    DeviceInfo buildDeviceInfo(int handle);
    void sendDeviceAdded(DeviceInfo& info);
    void sendDeviceLoaded(DeviceInfo& info, bool toRangeTest);
    // Opens the link (up to `tries` times) and registers the traffic callback.
    bool connectLink(const ConnectParam& param, int tries);
    bool loginCheck();
    void submitAndReport(const QStringList& notWritten, MessageIcon successIcon);
    void flagOperation(FlagRequest& request, int* ok, int row, bool passwordSetting);
    int flagCall(int row, bool write, int* value);
    int deviceTypeOfKind() const;

    // Texts.
    QString text(const char* key) const;
    QString errorText() const;
    QString failureA(const char* tip) const; // tip + "\r\n" + error
    QString failureB(const char* tip) const; // tip + " " + error
    QString listFailure(const char* formatKey, int operation) const;
    int show(const QString& message, MessageIcon icon, IHubWindow* owner = nullptr);

    CMessageHub& m_hub;
    IRadioCoreApi& m_api;
    const CConfigDocument& m_texts;
    CMessenger& m_messenger;
    CommCallbackThread m_traffic;
    // Held while RadioCore closes or replaces the link, and while a call runs through
    // it (workers write, loop back and read signal strength): a link is never closed
    // or freed under another thread's call. Never held across a hub delivery.
    std::mutex m_linkMutex;

    int m_handle = -1;
    int m_deviceType = QVWL_DEV_LORA;
    std::vector<PropertyItem> m_raw; // raw record i belongs to item i
    std::vector<PropItem> m_items;
};
