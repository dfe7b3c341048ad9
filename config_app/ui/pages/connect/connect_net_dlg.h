#pragma once

#include <QWidget>

#include "hub/hub_window.h"

struct CUiContext;

// The Ethernet page: gateways found on the network, binding, configuration and
// the connection to the module behind a gateway. Its buttons stay disabled until
// the gateway controller is part of the program.
class CConnectNetDlg : public QWidget, public IHubWindow {
    Q_OBJECT
public:
    CConnectNetDlg(CUiContext& ui, QWidget* parent = nullptr);

    void OnHubEvent(const HubEvent&) override { }

signals:
    void configPageRequested(int command);

private:
    CUiContext& m_ui;
};
