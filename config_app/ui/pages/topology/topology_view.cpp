/*
 * Puts the topology page in a frameless, resizable scroll area and passes three hub events to it:
 * topology results, a loaded device's info and the closing notice. Any other event is ignored.
 */
#include "ui/pages/topology/topology_view.h"

#include "hub/events/module.h"
#include "hub/events/topology.h"
#include "ui/pages/topology/topology_dlg.h"

CTopologyView::CTopologyView(CUiContext& ui, QWidget* parent)
    : QScrollArea(parent)
    , m_dialog(new CTopologyDlg(ui))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(m_dialog);
}

void CTopologyView::OnHubEvent(const HubEvent& event)
{
    if (const auto* result = event.As<MSG_TOPOLOGY_RESULT>())
        m_dialog->OnResult(result->arg1);
    else if (const auto* loaded = event.As<MSG_DEVICE_LOADED>())
        m_dialog->OnDeviceLoaded(loaded->arg1);
    else if (event.As<MSG_CLOSING>() != nullptr)
        m_dialog->OnClosing();
}
