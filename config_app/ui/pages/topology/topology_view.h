#pragma once

#include <QScrollArea>

#include "hub/hub_window.h"

class CTopologyDlg;
struct CUiContext;

// The topology page (window 108): hosts the page's controls and scrolls them
// when the page is smaller than they need; hands the hub's events to them.
class CTopologyView : public QScrollArea, public IHubWindow {
    Q_OBJECT
public:
    explicit CTopologyView(CUiContext& ui, QWidget* parent = nullptr);

    void OnHubEvent(const HubEvent& event) override;
    CTopologyDlg* Dialog() const { return m_dialog; }

private:
    CTopologyDlg* m_dialog;
};
