/*
 * Implements the Ethernet page: a list of gateways found on the network, five command buttons laid
 * out three per row, a configuration link and a status line. A search runs in a CTaskWorker thread
 * that broadcasts MSG_NET_SEARCH once per pass or per address, posting its status updates back
 * through the hub dispatcher. Found devices arrive as MSG_NET_DEVICE_FOUND and are added without
 * duplicates. Connecting broadcasts MSG_NET_CONNECT_UDP or, for device type 34,
 * MSG_NET_CONNECT_TCP with the values from CNetDevConnInfoDlg, then marks the row bold. m_busy,
 * m_searching, m_connected and m_mode together decide the buttons' texts and enabled states in
 * updateControls.
 */
#include "ui/pages/connect/connect_net_dlg.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/command_ids.h"
#include "foundation/messenger.h"
#include "hub/message_hub.h"
#include "models/shell/frame_commands.h"
#include "ui/pages/connect/ip_range_dlg.h"
#include "ui/pages/connect/net_dev_conn_info_dlg.h"
#include "ui/shell/ui_context.h"
#include "ui/shell/wait_cursor.h"
#include "ui/widgets/task_worker.h"

namespace {

const QColor kErrorColour(200, 0, 0);
// A broadcast search sends up to five passes, counted down from 5 to 1 in the status text, each
// waiting up to kBroadcastTimeoutMs.
constexpr int kPasses = 5;
constexpr int kBroadcastTimeoutMs = 1000;
constexpr int kRangeTimeoutMs = 2000;
// Devices of this type need the TCP dialog before connecting; every other type connects over UDP.
constexpr int kTcpServerType = 34;
const char* const kBroadcastTarget = "255.255.255.255";

struct ButtonSpec {
    int command;
    const char* key;
};
// Order sets the grid place: place 0 to 2 fill row 0 (search, specified search, bind) and 3 to 4
// fill row 1 (configuration, connect).
constexpr ButtonSpec kButtons[] = { { CMD_NET_SEARCH, "btn_search_net_dev" },
    { CMD_NET_SPECIFY_SEARCH, "btn_specify_search" }, { CMD_NET_BIND_ADAPTER, "bind_ip" },
    { CMD_NET_CONFIG, "btn_net_config" }, { CMD_NET_CONNECT, "btn_conn_zigbee" } };

} // namespace

CConnectNetDlg::CConnectNetDlg(CUiContext& ui, QWidget* parent)
    : QWidget(parent)
    , m_ui(ui)
    , m_worker(std::make_unique<CTaskWorker>(ui.hub.Workers()))
{
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("list1539"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({ m_ui.text("device_type"), QStringLiteral("IP"), QStringLiteral("MAC"),
        QStringLiteral("FirwVer"), QString() });
    const int widths[] = { 100, 100, 100, 60, 60 };
    for (int i = 0; i < 5; ++i)
        m_list->setColumnWidth(i, widths[i]);
    m_list->header()->setSectionsMovable(false);
    m_list->setSortingEnabled(false);
    layout->addWidget(m_list, 1);
    // buildButtons adds its grid through layout(), so the QVBoxLayout must already be installed on
    // this widget, as it is above.
    buildButtons();
    auto* link
        = new QLabel(QStringLiteral("<a href=\"config\">%1</a>").arg(m_ui.text("menu_config").toHtmlEscaped()), this);
    connect(link, &QLabel::linkActivated, this, [this] { emit configPageRequested(CMD_PAGE_CONFIG); });
    layout->addWidget(link);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status1049"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    // Runs after buildButtons because updateControls looks up every button by its object name.
    updateControls();
}

CConnectNetDlg::~CConnectNetDlg()
{
    // Stops and waits for a running search so the worker no longer posts tasks to this widget.
    FinishSearch();
}

void CConnectNetDlg::buildButtons()
{
    auto* grid = new QGridLayout;
    int place = 0;
    for (const ButtonSpec& spec : kButtons) {
        auto* button = new QPushButton(m_ui.text(spec.key), this);
        // Button() finds buttons by this "button<command>" name, for example "button" followed by
        // the CMD_NET_SEARCH value.
        button->setObjectName(QStringLiteral("button%1").arg(spec.command));
        grid->addWidget(button, place / 3, place % 3);
        ++place;
    }
    static_cast<QVBoxLayout*>(layout())->addLayout(grid);
    connect(Button(CMD_NET_SEARCH), &QPushButton::clicked, this, [this] { onSearchButton(Mode::Broadcast); });
    connect(Button(CMD_NET_SPECIFY_SEARCH), &QPushButton::clicked, this, [this] { onSearchButton(Mode::Range); });
    connect(Button(CMD_NET_BIND_ADAPTER), &QPushButton::clicked, this,
        [this] { m_ui.OpenTool(CMD_NET_BIND_ADAPTER, this); });
    connect(Button(CMD_NET_CONFIG), &QPushButton::clicked, this, &CConnectNetDlg::openConfiguration);
    connect(Button(CMD_NET_CONNECT), &QPushButton::clicked, this, &CConnectNetDlg::ToggleConnection);
}

QPushButton* CConnectNetDlg::Button(int command) const
{
    // Returns null when no child has that name, for a command outside kButtons.
    return findChild<QPushButton*>(QStringLiteral("button%1").arg(command));
}

void CConnectNetDlg::OnHubEvent(const HubEvent& event)
{
    if (const auto* found = event.As<MSG_NET_DEVICE_FOUND>()) {
        addRecord(found->arg1);
    } else if (const auto* query = event.As<MSG_QUERY_CLOSE>()) {
        if (m_busy) {
            // Setting arg1 to 0 vetoes the close while a search or connection is under way.
            query->arg1 = 0;
            m_ui.messenger.ShowMessage(m_ui.text("tip_stop_search_first"), {}, MessageIcon::Warning, this);
        }
    } else if (event.As<MSG_CLOSING>() != nullptr) {
        FinishSearch();
    }
}

void CConnectNetDlg::onSearchButton(Mode mode)
{
    // While a search runs, either search button stops it; updateControls leaves only the button
    // showing the stop text enabled.
    if (m_worker->IsRunning()) {
        m_worker->Stop();
        return;
    }
    if (mode == Mode::Range) {
        CIpRangeDlg range(m_ui, m_rangeStart, m_rangeEnd, this);
        if (range.exec() != QDialog::Accepted)
            return;
        StartRangeSearch(range.Start(), range.End());
        return;
    }
    StartBroadcastSearch();
}

void CConnectNetDlg::StartBroadcastSearch()
{
    startSearch(Mode::Broadcast);
}

void CConnectNetDlg::StartRangeSearch(uint32_t start, uint32_t end)
{
    m_rangeStart = start;
    m_rangeEnd = end;
    startSearch(Mode::Range);
}

void CConnectNetDlg::startSearch(Mode mode)
{
    // A previous search is ended and awaited before the list is cleared, so no late result from it
    // lands in the new list.
    FinishSearch();
    m_records.clear();
    m_list->clear();
    m_ui.hub.Broadcast<MSG_NET_CLEAR>();
    m_mode = mode;
    // The bounds are copied so the worker lambda never reads the members while the UI thread may
    // change them.
    const uint32_t start = m_rangeStart;
    const uint32_t end = m_rangeEnd;
    // An inverted range still clears the list and the hub, but never sets busy or starts the
    // worker.
    if (mode == Mode::Range && end < start)
        return; // nothing to search
    m_searching = true;
    setBusy(true);
    m_worker->Start([this, mode, start, end](CTaskWorker& worker) { runSearch(worker, mode, start, end); });
}

void CConnectNetDlg::runSearch(CTaskWorker& worker, Mode mode, uint32_t start, uint32_t end)
{
    const QString searching = m_ui.text("searching");
    QString error;
    // Runs on the worker thread; error is shared by all calls and stays set after the first
    // failure, which ends either loop.
    auto searchOnce = [&](const QString& target, const QString& shown, int timeoutMs) {
        post([&] { setStatus(searching + shown, false); });
        const NetSearchRequest request { target, timeoutMs };
        m_ui.hub.Broadcast<MSG_NET_SEARCH>(request, error);
        return error.isEmpty();
    };
    if (mode == Mode::Broadcast) {
        for (int pass = kPasses; pass >= 1 && !worker.StopRequested(); --pass)
            if (!searchOnce(QLatin1String(kBroadcastTarget), QStringLiteral(" %1 ...").arg(pass), kBroadcastTimeoutMs))
                break;
    } else {
        for (uint64_t address = start; address <= end && !worker.StopRequested(); ++address) {
            const QString dotted = QHostAddress(static_cast<quint32>(address)).toString();
            if (!searchOnce(dotted, QStringLiteral(" %1 ...").arg(dotted), kRangeTimeoutMs))
                break;
        }
    }
    // The last step shows the first error in red, or clears the status, then ends the searching
    // and busy state on the UI thread.
    post([&] {
        setStatus(error, !error.isEmpty());
        m_searching = false;
        setBusy(false);
    });
}

void CConnectNetDlg::post(const std::function<void()>& task)
{
    // The lambdas in runSearch capture locals by reference, which needs Run to return only after
    // the task has run, as the header says.
    m_ui.hub.Dispatcher().Run(task);
}

void CConnectNetDlg::FinishSearch()
{
    m_worker->Finish(m_ui.hub.Dispatcher());
}

void CConnectNetDlg::addRecord(const NetDeviceInfo& info)
{
    // A device counts as a duplicate when model, IP and MAC all match; a differing firmware or
    // status does not add a second row.
    for (const CNetDeviceRecord& record : m_records)
        if (record.info.model == info.model && record.info.ip == info.ip && record.info.mac == info.mac)
            return;
    // The record and its list row are appended and cleared together, and sorting is off, so a row
    // index means the same device in both.
    m_records.push_back({ info, false });
    new QTreeWidgetItem(m_list, { info.model, info.ip, info.mac, info.firmware, info.status });
}

int CConnectNetDlg::selectedRow() const
{
    const QModelIndex current = m_list->currentIndex();
    // Returns -1 when there is no valid current index or nothing is selected, because a current
    // index can remain without a selection.
    return current.isValid() && !m_list->selectedItems().isEmpty() ? current.row() : -1;
}

void CConnectNetDlg::ToggleConnection()
{
    CWaitCursor wait;
    if (m_connected) {
        m_ui.hub.Broadcast<MSG_NET_DISCONNECT>();
        setConnected(false);
        setStatus(m_ui.text("tip_dev_disconnect"), false);
        return;
    }
    const int row = selectedRow();
    if (row < 0) {
        setStatus(m_ui.text("tip_select_dev_first"), true);
        return;
    }
    // Any device type other than 34 connects over UDP at once; type 34 first needs the dialog's
    // parameters, and cancelling it does nothing.
    if (m_records[static_cast<size_t>(row)].info.deviceType != kTcpServerType) {
        ConnectThrough(row, nullptr);
        return;
    }
    CNetDevConnInfoDlg dialog(m_records[static_cast<size_t>(row)].info.ip, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    NetTcpConnectRequest request;
    request.params = dialog.Params();
    request.baudRate = dialog.BaudRate();
    ConnectThrough(row, &request);
}

void CConnectNetDlg::ConnectThrough(int row, const NetTcpConnectRequest* tcp)
{
    // at() throws std::out_of_range for a row past the records; the device fields are copied into
    // the TCP request here.
    const NetDeviceInfo info = m_records.at(static_cast<size_t>(row)).info;
    // Busy is set around the synchronous broadcast, which disables connect and the list, and
    // blocks closing through MSG_QUERY_CLOSE.
    setBusy(true);
    setStatus(m_ui.text("connecting") + QStringLiteral("..."), false);
    QString error;
    if (tcp != nullptr) {
        NetTcpConnectRequest request = *tcp;
        request.device = info;
        m_ui.hub.Broadcast<MSG_NET_CONNECT_TCP>(request, error);
    } else {
        m_ui.hub.Broadcast<MSG_NET_CONNECT_UDP>(info, error);
    }
    if (error.isEmpty()) {
        // The connected row is marked and shown bold; updateControls clears the mark once the page
        // is disconnected.
        m_records[static_cast<size_t>(row)].highlighted = true;
        setConnected(true);
        refreshRow(row);
        setStatus(m_ui.text("tip_net_dev_conn_success"), false);
    } else {
        setStatus(error, true);
    }
    setBusy(false);
}

void CConnectNetDlg::openConfiguration()
{
    const int row = selectedRow();
    if (row < 0) {
        setStatus(m_ui.text("tip_select_dev_first"), true);
        return;
    }
    m_ui.OpenTool(CMD_NET_CONFIG, this, NetDeviceInfoToArgs(m_records[static_cast<size_t>(row)].info));
}

void CConnectNetDlg::setBusy(bool busy)
{
    m_busy = busy;
    updateControls();
}

void CConnectNetDlg::setConnected(bool connected)
{
    m_connected = connected;
    updateControls();
    // The signal lets CConnectView block tab switches while a device is connected.
    emit connectedChanged(connected);
}

void CConnectNetDlg::setStatus(const QString& text, bool error)
{
    m_status->setText(text);
    m_status->setStyleSheet(error ? QStringLiteral("color: %1;").arg(kErrorColour.name()) : QString());
}

void CConnectNetDlg::updateControls()
{
    const bool searching = m_searching;
    // In a broadcast search, the search button becomes the stop button and the range button is
    // disabled; in a range search it is the other way round.
    const bool broadcast = searching && m_mode == Mode::Broadcast;
    const bool range = searching && m_mode == Mode::Range;
    Button(CMD_NET_SEARCH)->setEnabled(!m_connected && !range);
    Button(CMD_NET_SEARCH)->setText(m_ui.text(broadcast ? "btn_stop_search" : "btn_search_net_dev"));
    Button(CMD_NET_SPECIFY_SEARCH)->setEnabled(!m_connected && !broadcast);
    Button(CMD_NET_SPECIFY_SEARCH)->setText(m_ui.text(range ? "btn_stop_search" : "btn_specify_search"));
    Button(CMD_NET_CONNECT)->setEnabled(!m_busy);
    Button(CMD_NET_CONNECT)->setText(m_ui.text(m_connected ? "btn_disconnect" : "btn_conn_zigbee"));
    // Configuration is offered only when the page is neither busy nor connected.
    m_ui.ApplyTool(CMD_NET_CONFIG, Button(CMD_NET_CONFIG), !m_busy && !m_connected);
    m_ui.ApplyTool(CMD_NET_BIND_ADAPTER, Button(CMD_NET_BIND_ADAPTER));
    m_list->setEnabled(!m_busy);
    // After a disconnect, every bold row goes back to the normal font.
    if (!m_connected)
        for (size_t row = 0; row < m_records.size(); ++row)
            if (m_records[row].highlighted) {
                m_records[row].highlighted = false;
                refreshRow(static_cast<int>(row));
            }
}

void CConnectNetDlg::refreshRow(int row)
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    // A row without a list item, for example after the list was cleared, is skipped.
    if (item == nullptr)
        return;
    QFont font = m_list->font();
    font.setBold(m_records[static_cast<size_t>(row)].highlighted);
    for (int column = 0; column < item->columnCount(); ++column)
        item->setFont(column, font);
}
