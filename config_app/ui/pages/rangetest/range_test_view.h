#pragma once

#include <QScrollArea>

#include "hub/hub_window.h"

class CRangeTestDlg;
struct CUiContext;

// The range test page (window 107): hosts the range test and scrolls it when
// the page is smaller than the test needs.
class CRangeTestView : public QScrollArea, public IHubWindow {
    Q_OBJECT
public:
    CRangeTestView(CUiContext& ui, QWidget* parent = nullptr);

    void OnHubEvent(const HubEvent& event) override;
    CRangeTestDlg* Dialog() const { return m_dlg; }

private:
    CRangeTestDlg* m_dlg;
};
