/*
 * Holds the serial and Ethernet pages in a centred tab strip, keeps the connected state they
 * report and refuses tab switches while connected. Hub events numbered above 1024 go only to the
 * page shown.
 */
#include "ui/pages/connect/connect_view.h"

#include <QResizeEvent>

#include <algorithm>

#include "foundation/messenger.h"
#include "ui/pages/connect/connect_dlg.h"
#include "ui/pages/connect/connect_net_dlg.h"
#include "ui/shell/ui_context.h"
#include "ui/widgets/tab_ctrl_ex.h"

namespace {

// An event with id 1024 is dropped here; 1025 is passed to the page shown.
constexpr int kFirstPageEvent = 1024; // events above this go to the active page

} // namespace

CConnectView::CConnectView(CUiContext& ui, QWidget* parent)
    : QWidget(parent)
    , m_ui(ui)
    , m_tabs(new CTabCtrlEx(this))
    , m_serial(new CConnectDlg(ui, this))
    , m_ethernet(new CConnectNetDlg(ui, this))
{
    m_tabs->resize(kMinStripSize, kMinStripSize);
    m_tabs->AddPage(m_ui.text("serial_dev"), m_serial);
    m_tabs->AddPage(m_ui.text("ethernet_dev"), m_ethernet);
    // A true result from refuseSwitch blocks the switch to the requested tab.
    m_tabs->SetSwitchGuard([this](int) { return refuseSwitch(); });
    connect(m_serial, &CConnectDlg::connectedChanged, this, &CConnectView::SetConnected);
    connect(m_serial, &CConnectDlg::configPageRequested, &m_ui.shell, &CShellSignals::commandRequested);
    connect(m_ethernet, &CConnectNetDlg::connectedChanged, this, &CConnectView::SetConnected);
    connect(m_ethernet, &CConnectNetDlg::configPageRequested, &m_ui.shell, &CShellSignals::commandRequested);
}

bool CConnectView::refuseSwitch()
{
    if (!m_connected)
        return false;
    // The warning names the link type of the page shown: a connected device on Ethernet, an open
    // port on serial.
    const bool ethernetActive = m_tabs->CurrentPage() == m_ethernet;
    m_ui.messenger.ShowMessage(
        m_ui.text(ethernetActive ? "tip_cannot_switch_when_dev_conn" : "tip_cannot_switch_when_com_open"), {},
        MessageIcon::Warning, this);
    return true;
}

void CConnectView::OnHubEvent(const HubEvent& event)
{
    if (event.Id() <= kFirstPageEvent)
        return;
    if (auto* page = dynamic_cast<IHubWindow*>(m_tabs->CurrentPage()))
        page->OnHubEvent(event);
}

void CConnectView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The strip is centred at half the width and two thirds of the height; with sizes above
    // kMinStripSize, an 800×600 view gives a 400×400 strip at (200, 100).
    const int width = std::max(event->size().width() / 2, kMinStripSize);
    const int height = std::max(event->size().height() * 2 / 3, kMinStripSize);
    m_tabs->setGeometry((event->size().width() - width) / 2, (event->size().height() - height) / 2, width, height);
}
