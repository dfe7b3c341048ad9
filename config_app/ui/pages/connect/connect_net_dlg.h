#pragma once

#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "hub/events/gateway.h"
#include "hub/hub_window.h"

struct CUiContext;
class CTaskWorker;
class QLabel;
class QPushButton;
class QTreeWidget;

// One row of the device list: the device and whether the link goes through it.
struct CNetDeviceRecord {
    NetDeviceInfo info;
    bool highlighted = false;
};

// The Ethernet page: finds the gateways on the network (broadcast or an address
// range, in a worker), binds to one local adapter, opens the configuration dialog
// and reaches the module behind a gateway. It refuses closing while it searches or
// connects.
class CConnectNetDlg : public QWidget, public IHubWindow {
    Q_OBJECT
public:
    static constexpr uint32_t kDefaultRangeStart = 0xC0A800AF; // 192.168.0.175
    static constexpr uint32_t kDefaultRangeEnd = 0xC0A800B4; // 192.168.0.180

    CConnectNetDlg(CUiContext& ui, QWidget* parent = nullptr);
    ~CConnectNetDlg() override;

    void OnHubEvent(const HubEvent& event) override;

    // The two searches as the buttons start them (the range already chosen).
    void StartBroadcastSearch();
    void StartRangeSearch(uint32_t start, uint32_t end);
    // Ends a running search and waits for it (UI thread).
    void FinishSearch();
    // Connects through the selected row (type 34: the dialog's values), or disconnects.
    void ToggleConnection();
    void ConnectThrough(int row, const NetTcpConnectRequest* tcp);

    bool IsBusy() const { return m_busy; }
    bool IsConnected() const { return m_connected; }
    const std::vector<CNetDeviceRecord>& Records() const { return m_records; }
    QTreeWidget* List() const { return m_list; }
    QLabel* StatusLine() const { return m_status; }
    QPushButton* Button(int command) const;

signals:
    void configPageRequested(int command);
    void connectedChanged(bool connected);

private:
    enum class Mode { Broadcast, Range };

    void buildButtons();
    void onSearchButton(Mode mode);
    void startSearch(Mode mode);
    void runSearch(CTaskWorker& worker, Mode mode, uint32_t start, uint32_t end);
    // From the worker: on the UI thread, waiting for it.
    void post(const std::function<void()>& task);
    void addRecord(const NetDeviceInfo& info);
    void openConfiguration();
    void setBusy(bool busy);
    void setConnected(bool connected);
    void setStatus(const QString& text, bool error);
    void updateControls();
    void refreshRow(int row);
    int selectedRow() const;

    CUiContext& m_ui;
    std::unique_ptr<CTaskWorker> m_worker; // the search
    bool m_busy = false;
    bool m_searching = false; // from the start of a search to the worker's last step
    bool m_connected = false;
    Mode m_mode = Mode::Broadcast;
    uint32_t m_rangeStart = kDefaultRangeStart;
    uint32_t m_rangeEnd = kDefaultRangeEnd;
    std::vector<CNetDeviceRecord> m_records;
    QTreeWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
};
