/*
 * Builds three independent groups on one dialog: route detection, static route writing and test
 * data sending. Each action checks its input, then broadcasts one request that names this dialog
 * as its owner, with a wait cursor shown throughout. Detected routes come back as hub events and
 * are appended to the result list. No button is auto-default and keyPressEvent swallows Enter, so
 * pressing Enter in an edit never triggers an action or closes the dialog.
 */
#include "ui/tools/routes/router_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/messenger.h"
#include "foundation/text_format.h"
#include "hub/events/network.h"
#include "hub/message_hub.h"
#include "models/network/net_input.h"
#include "ui/shell/ui_context.h"
#include "ui/shell/wait_cursor.h"
#include "ui/widgets/hex_number_edit.h"

namespace {

QPushButton* plainButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false); // Enter does nothing in this dialog
    return button;
}

} // namespace

CRouterDlg::CRouterDlg(CUiContext& ui, QWidget* parent)
    : QDialog(parent)
    , m_ui(ui)
{
    setWindowTitle(ui.text("btn_router"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeSearchGroup());
    layout->addWidget(makeRouteGroup());
    layout->addWidget(makeSendGroup());
    resize(460, 560);
}

QWidget* CRouterDlg::makeSearchGroup()
{
    auto* group = new QGroupBox(m_ui.text("group_search_route"), this);
    auto* grid = new QGridLayout(group);
    m_searchAddress = new CHexNumberEdit(2, group);
    m_remote = new QRadioButton(m_ui.text("radio_remote_search"), group);
    m_local = new QRadioButton(m_ui.text("radio_local_search"), group);
    // Remote search is the default; only the local radio's state goes into the request.
    m_remote->setChecked(true);
    m_results = new QTreeWidget(group);
    m_results->setHeaderLabels({ m_ui.text("router_dev_addr"), m_ui.text("router_detail") });
    m_results->setRootIsDecorated(false);
    m_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Column widths in pixels: 80 for the address and 280 for the detail.
    m_results->header()->resizeSection(0, 80);
    m_results->header()->resizeSection(1, 280);
    auto* search = plainButton(m_ui.text("btn_search_route"), group);
    m_clear = plainButton(m_ui.text("btn_clear_list"), group);
    grid->addWidget(new QLabel(m_ui.text("title_dev_addr"), group), 0, 0);
    grid->addWidget(m_searchAddress, 0, 1, 1, 2);
    grid->addWidget(new QLabel(m_ui.text("title_search_mode"), group), 1, 0);
    grid->addWidget(m_remote, 1, 1);
    grid->addWidget(m_local, 1, 2);
    grid->addWidget(new QLabel(m_ui.text("title_route_table"), group), 2, 0);
    grid->addWidget(m_results, 2, 1, 1, 2);
    grid->addWidget(search, 3, 1);
    grid->addWidget(m_clear, 3, 2);
    connect(search, &QPushButton::clicked, this, &CRouterDlg::SearchRoute);
    // Clear removes every result row; otherwise rows pile up over repeated searches.
    connect(m_clear, &QPushButton::clicked, m_results, &QTreeWidget::clear);
    return group;
}

QWidget* CRouterDlg::makeRouteGroup()
{
    auto* group = new QGroupBox(m_ui.text("group_set_route"), this);
    auto* grid = new QGridLayout(group);
    m_routeAddress = new CHexNumberEdit(2, group);
    m_hops = new QLineEdit(group);
    auto* set = plainButton(m_ui.text("btn_set_route"), group);
    grid->addWidget(new QLabel(m_ui.text("title_dev_addr"), group), 0, 0);
    grid->addWidget(m_routeAddress, 0, 1);
    grid->addWidget(new QLabel(m_ui.text("title_route_table"), group), 1, 0);
    grid->addWidget(m_hops, 1, 1);
    grid->addWidget(new QLabel(m_ui.text("tip_input_route"), group), 2, 1);
    grid->addWidget(set, 3, 1, Qt::AlignRight);
    connect(set, &QPushButton::clicked, this, &CRouterDlg::SetRoute);
    return group;
}

QWidget* CRouterDlg::makeSendGroup()
{
    auto* group = new QGroupBox(m_ui.text("group_data_send"), this);
    auto* grid = new QGridLayout(group);
    m_broadcast = new QRadioButton(m_ui.text("radio_broadcast"), group);
    m_unicast = new QRadioButton(m_ui.text("radio_Unicast"), group);
    // Unicast is checked before the toggled connection below is made, so the address edit simply
    // keeps its default enabled state.
    m_unicast->setChecked(true);
    m_sendAddress = new CHexNumberEdit(2, group);
    m_data = new QLineEdit(group);
    auto* send = plainButton(m_ui.text("send"), group);
    grid->addWidget(new QLabel(m_ui.text("title_dest_addr"), group), 0, 0);
    grid->addWidget(m_broadcast, 0, 1);
    grid->addWidget(m_unicast, 0, 2);
    grid->addWidget(m_sendAddress, 1, 1, 1, 2);
    grid->addWidget(new QLabel(m_ui.text("title_data_content"), group), 2, 0);
    grid->addWidget(m_data, 2, 1, 1, 2);
    grid->addWidget(new QLabel(m_ui.text("tip_input_hex_data"), group), 3, 1, 1, 2);
    grid->addWidget(send, 4, 2, Qt::AlignRight);
    // The destination address can be edited only for unicast; choosing broadcast unchecks unicast
    // and so disables the edit.
    connect(m_unicast, &QRadioButton::toggled, m_sendAddress, &QWidget::setEnabled);
    connect(send, &QPushButton::clicked, this, &CRouterDlg::Send);
    return group;
}

bool CRouterDlg::checkAddress(const QString& text)
{
    // Accepts only text that ParseHex16 can read and warns otherwise, so no request goes out with
    // an unreadable address.
    if (ParseHex16(text))
        return true;
    m_ui.messenger.ShowMessage(m_ui.text("tip_input_dev_addr"), {}, MessageIcon::Warning, this);
    return false;
}

void CRouterDlg::SearchRoute()
{
    if (!checkAddress(m_searchAddress->text()))
        return;
    // The wait cursor is held for the rest of the method, across the broadcast.
    CWaitCursor wait;
    RouteRequest request { this, m_searchAddress->text(), m_local->isChecked(), {} };
    m_ui.hub.Broadcast<MSG_DETECT_ROUTE>(request);
}

void CRouterDlg::OnHubEvent(const HubEvent& event)
{
    const auto* detected = event.As<MSG_ROUTE_DETECTED>();
    if (detected == nullptr)
        return;
    // Each detected-route event adds one row with the destination and path, then scrolls to that
    // row and selects it, so the latest result stays visible.
    auto* row = new QTreeWidgetItem(m_results, { detected->arg1.destination, detected->arg1.resultPath });
    m_results->scrollToItem(row);
    m_results->setCurrentItem(row);
}

void CRouterDlg::SetRoute()
{
    if (!checkAddress(m_routeAddress->text()))
        return;
    CWaitCursor wait;
    const RouteTableRequest request { this, m_routeAddress->text(), m_hops->text() };
    m_ui.hub.Broadcast<MSG_SET_ROUTE>(request);
}

void CRouterDlg::Send()
{
    const bool unicast = m_unicast->isChecked();
    // Parsing depends on the mode, since ParseTestData is told whether the data is for unicast.
    const TestData data = ParseTestData(m_data->text(), unicast);
    switch (data.error) {
    // Empty data is ignored without a message.
    case TestData::Error::Empty: return;
    case TestData::Error::BadToken:
        m_ui.messenger.ShowMessage(m_ui.text("tip_send_err_hex"), {}, MessageIcon::Warning, this);
        return;
    case TestData::Error::TooLong:
        // The warning names the length limit that ParseTestData reported.
        m_ui.messenger.ShowMessage(FormatText(m_ui.text("tip_send_data_too_long"), { QString::number(data.limit) }), {},
            MessageIcon::Warning, this);
        return;
    case TestData::Error::None: break;
    }
    // The address is checked only after the data is valid, and only for unicast; broadcast ignores
    // the address field.
    if (unicast && !checkAddress(m_sendAddress->text()))
        return;
    CWaitCursor wait;
    // The request points into data.bytes, which lives until the method returns and so outlasts the
    // broadcast.
    const SendTestRequest request { this, unicast, m_sendAddress->text(), data.bytes.data(),
        static_cast<uint8_t>(data.bytes.size()) };
    m_ui.hub.Broadcast<MSG_SEND_TEST>(request);
}

void CRouterDlg::keyPressEvent(QKeyEvent* event)
{
    // Both the main Return key and the keypad Enter are swallowed; every other key, Escape
    // included, still goes to QDialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
