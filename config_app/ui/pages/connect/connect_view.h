#pragma once

#include <QWidget>

#include "hub/hub_window.h"

struct CUiContext;
class CTabCtrlEx;
class CConnectDlg;
class CConnectNetDlg;

// The connection page (window 102): the serial page and the Ethernet page as two
// tabs. While a link is up the tab cannot be switched.
class CConnectView : public QWidget, public IHubWindow {
    Q_OBJECT
public:
    static constexpr int kMinStripSize = 460;

    CConnectView(CUiContext& ui, QWidget* parent = nullptr);

    void OnHubEvent(const HubEvent& event) override;

    CTabCtrlEx* Tabs() const { return m_tabs; }
    CConnectDlg* SerialPage() const { return m_serial; }
    CConnectNetDlg* EthernetPage() const { return m_ethernet; }
    bool IsConnected() const { return m_connected; }
    void SetConnected(bool connected) { m_connected = connected; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool refuseSwitch();

    CUiContext& m_ui;
    CTabCtrlEx* m_tabs;
    CConnectDlg* m_serial;
    CConnectNetDlg* m_ethernet;
    bool m_connected = false;
};
