/*
 * Runs the topology page. A search row starts or stops a network search on a CTopologySearch
 * worker, and each result is turned into a scan and fed to both the graph tab and the table tab.
 * View controls change how the graph shows addresses, LQI, highlights, routes and layout. The
 * worker's end is queued back to this widget, which stops the repeated stop broadcast and resets
 * the search button. The two latest scans are kept, and saved node positions are looked up by a
 * network key taken from the local device's information.
 */
#include "ui/pages/topology/topology_dlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/messenger.h"
#include "foundation/text_numbers.h"
#include "hub/events/module.h"
#include "hub/message_hub.h"
#include "topology/position_store.h"
#include "topology/topology_table_model.h"
#include "ui/pages/topology/hex_edit.h"
#include "ui/pages/topology/lqi_levels_dlg.h"
#include "ui/pages/topology/topology_graph_view.h"
#include "ui/pages/topology/topology_search.h"
#include "ui/shell/ui_context.h"

namespace {

// The gap between repeated stop broadcasts while a stop waits for the search to end.
constexpr int kStopRepeatMs = 200;
constexpr int kMinimumHeight = 400;
constexpr int kRightMargin = 12;

// Copies each node, with its neighbours' address, type and LQI, into the scan shape used by the
// graph and the table, keeping their order.
TopologyScan scanFromResult(const std::vector<TopologyNodeInfo>& nodes)
{
    TopologyScan scan;
    scan.reserve(nodes.size());
    for (const TopologyNodeInfo& node : nodes) {
        ScanNode out { node.addr, node.type, 0, {} };
        for (const TopologyNeighbourInfo& n : node.neighbours)
            out.neighbours.push_back({ n.addr, n.type, n.lqi });
        scan.push_back(std::move(out));
    }
    return scan;
}

} // namespace

CTopologyDlg::CTopologyDlg(CUiContext& ui, QWidget* parent)
    : QWidget(parent)
    , m_ui(ui)
{
    // Queuing the end notice makes onSearchEnded run later on this widget's thread, whichever
    // thread calls the callback.
    m_worker = std::make_unique<CTopologySearch>(ui.hub, [this] {
        QMetaObject::invokeMethod(
            this, [this] { onSearchEnded(); }, Qt::QueuedConnection);
    });
    m_stopRepeat.setInterval(kStopRepeatMs);
    // Each tick repeats the stop broadcast until onSearchEnded stops the timer.
    connect(&m_stopRepeat, &QTimer::timeout, this, [this] { m_ui.hub.Broadcast<MSG_TOPOLOGY_STOP>(); });
    buildControls();
    buildMenus();
    connectControls();
    // Starts as the page starts: addresses on, LQI off, broadcast search, 3500 ms.
    m_graph->SetShowAddress(true);
    m_graph->SetShowLqi(false);
    m_graph->SetLqiLevels(m_levels);
    // Hides the progress bar and labels the button as search before any search runs.
    setSearching(false);
}

CTopologyDlg::~CTopologyDlg()
{
    // A running search is told to stop both through the worker and by broadcast, then waited on
    // for up to 10 s while the hub dispatcher keeps serving.
    if (m_worker->IsRunning()) {
        m_worker->Stop();
        m_ui.hub.Broadcast<MSG_TOPOLOGY_STOP>();
        m_ui.hub.Dispatcher().WaitUntil([this] { return !m_worker->IsRunning(); }, 10000);
    }
}

void CTopologyDlg::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buildSearchRow());
    layout->addLayout(buildViewRow());
    m_tabs = new QTabWidget(this);
    // The graph and the table are children of the tab widget, and the table is built before both
    // tabs are added.
    m_graph = new CTopologyGraph(m_tabs);
    buildTable();
    m_tabs->addTab(m_graph, m_ui.text("topology_map"));
    m_tabs->addTab(m_tableView, m_ui.text("topology_table"));
    layout->addWidget(m_tabs, 1);
    // The minimum width is what both rows need plus a right margin, so no control is clipped; the
    // height has a fixed floor.
    const int width = layout->minimumSize().width() + kRightMargin;
    setMinimumSize(width, kMinimumHeight);
}

QLayout* CTopologyDlg::buildSearchRow()
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(m_ui.text("title_search_topology"), this));
    m_broadcast = new QRadioButton(m_ui.text("radio_broadcast"), this);
    m_broadcast->setChecked(true);
    m_byAddress = new QRadioButton(m_ui.text("radio_addr"), this);
    m_address = new CHexEdit(2, this);
    m_timeout = new QLineEdit(QStringLiteral("3500"), this);
    m_timeout->setMaximumWidth(70);
    m_search = new QPushButton(m_ui.text("btn_search"), this);
    m_clear = new QPushButton(m_ui.text("btn_clear"), this);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0); // marquee
    m_progress->setMaximumWidth(120);
    for (QWidget* w : std::initializer_list<QWidget*> { m_broadcast, m_byAddress, m_address })
        row->addWidget(w);
    row->addWidget(new QLabel(m_ui.text("title_search_timeout"), this));
    for (QWidget* w : std::initializer_list<QWidget*> { m_timeout, m_search, m_clear, m_progress })
        row->addWidget(w);
    row->addStretch(1);
    return row;
}

QLayout* CTopologyDlg::buildViewRow()
{
    auto* row = new QHBoxLayout;
    m_showAddress = new QCheckBox(m_ui.text("show_addr"), this);
    m_showAddress->setChecked(true);
    m_showLqi = new QCheckBox(m_ui.text("show_lqi"), this);
    m_lqiLevels = new QPushButton(m_ui.text("btn_lqi_cfg"), this);
    m_links = new QPushButton(m_ui.text("btn_link_filter"), this);
    m_background = new QPushButton(m_ui.text("btn_map_bkg"), this);
    m_export = new QPushButton(m_ui.text("btn_export"), this);
    m_compare = new QPushButton(m_ui.text("btn_compare"), this);
    m_highlightAddress = new CHexEdit(2, this);
    m_highlight = new QPushButton(m_ui.text("btn_highlight"), this);
    m_route = new QPushButton(m_ui.text("btn_route"), this);
    m_layout = new QPushButton(m_ui.text("btn_auto_layout"), this);
    m_help = new QPushButton(m_ui.text("btn_help"), this);
    for (QWidget* w : std::initializer_list<QWidget*> { m_showAddress, m_showLqi, m_lqiLevels, m_links, m_background,
             m_export, m_compare, m_highlightAddress, m_highlight, m_route, m_layout, m_help })
        row->addWidget(w);
    row->addStretch(1);
    return row;
}

void CTopologyDlg::buildTable()
{
    // The model gets its header and group texts by key through the UI text lookup.
    m_table = new CTopologyTableModel([this](const char* key) { return m_ui.text(key); }, this);
    m_tableView = new QTreeView(m_tabs);
    m_tableView->setModel(m_table);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setSortingEnabled(false);
    m_tableView->setAlternatingRowColors(true);
    m_tableView->header()->setSectionsMovable(false);
    // Initial widths come from CTopologyTable, for the table column that each shown column maps
    // to.
    for (int column = 0; column < CTopologyTableModel::kShownColumns; ++column)
        m_tableView->setColumnWidth(column, CTopologyTable::columnWidth(CTopologyTableModel::tableColumn(column)));
    // Group headings span the row; groups open as they come.
    connect(m_table, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        // A child row opens its group, so new neighbours are visible at once.
        if (parent.isValid())
            m_tableView->expand(parent);
        // Only top-level rows are group headings; for child rows this loop does nothing.
        for (int row = first; row <= last && !parent.isValid(); ++row) {
            m_tableView->setFirstColumnSpanned(row, {}, true);
            m_tableView->expand(m_table->index(row, 0));
        }
        // The set widths suit the original face; a wider one must not cut "Coordinator".
        for (int column = 1; column < CTopologyTableModel::kShownColumns; ++column) {
            const int set = m_tableView->columnWidth(column);
            m_tableView->resizeColumnToContents(column);
            // Widths only grow: the larger of the set width and the content width is kept.
            m_tableView->setColumnWidth(column, std::max(set, m_tableView->columnWidth(column)));
        }
    });
}

void CTopologyDlg::connectControls()
{
    connect(m_search, &QPushButton::clicked, this, &CTopologyDlg::SearchOrStop);
    connect(m_clear, &QPushButton::clicked, this, &CTopologyDlg::ClearAll);
    connect(m_layout, &QPushButton::clicked, this, &CTopologyDlg::AutoLayout);
    connect(m_highlight, &QPushButton::clicked, this, &CTopologyDlg::HighlightAddress);
    connect(m_highlightAddress, &CHexEdit::enterPressed, this, &CTopologyDlg::HighlightAddress);
    connect(m_route, &QPushButton::clicked, this, &CTopologyDlg::HighlightRoute);
    connect(m_lqiLevels, &QPushButton::clicked, this, &CTopologyDlg::OpenLqiLevels);
    // The checkboxes drive the graph directly; their starting states match the constructor's graph
    // settings.
    connect(m_showAddress, &QCheckBox::toggled, m_graph, &CTopologyGraph::SetShowAddress);
    connect(m_showLqi, &QCheckBox::toggled, m_graph, &CTopologyGraph::SetShowLqi);
    connect(m_help, &QPushButton::clicked, this,
        [this] { m_ui.messenger.ShowMessage(m_ui.text("tip_topology_help"), {}, MessageIcon::Question); });
    connect(m_graph, &CTopologyGraph::positionsChanged, this, &CTopologyDlg::rememberPositions);
    // These buttons open their menus when pressed.
    m_background->setMenu(m_backgroundMenu);
    m_export->setMenu(m_exportMenu);
    m_compare->setMenu(m_compareMenu);
    m_links->setMenu(m_linksMenu);
}

void CTopologyDlg::setSearching(bool searching)
{
    m_searching = searching;
    m_search->setText(m_ui.text(searching ? "btn_stop" : "btn_search"));
    m_progress->setVisible(searching);
}

void CTopologyDlg::SearchOrStop()
{
    if (m_searching) {
        // The library forgets a stop that comes before its search begins: ask
        // again until the search has ended.
        m_worker->Stop();
        m_ui.hub.Broadcast<MSG_TOPOLOGY_STOP>();
        m_stopRepeat.start();
        return;
    }
    // Lenient parsing always yields a number; writing it back shows the value that is actually
    // used.
    const int timeout = ParseDecimalLenient(m_timeout->text());
    m_timeout->setText(QString::number(timeout));
    std::optional<uint16_t> address;
    if (m_byAddress->isChecked()) {
        // Normalising first pads the box, so Value reads the same digits the user now sees.
        m_address->Normalise();
        address = static_cast<uint16_t>(m_address->Value());
    }
    // The previous worker has ended: its end notice cleared m_searching.
    m_worker->Wait(10000, &m_ui.hub.Dispatcher());
    // If the worker refuses to start, the page stays idle.
    if (m_worker->StartSearch(address, timeout))
        setSearching(true);
}

void CTopologyDlg::onSearchEnded()
{
    // Stopping the repeat here ends the stop broadcasts once the search is over.
    m_stopRepeat.stop();
    setSearching(false);
}

void CTopologyDlg::OnResult(const std::vector<TopologyNodeInfo>& nodes)
{
    TopologyScan scan = scanFromResult(nodes);
    // Saved positions for the current network let known nodes keep their places.
    const NodePositions saved = positionStore().positions(m_network);
    m_graph->AddScan(scan, &saved);
    m_table->addScan(scan);
    // Only two scans are kept: the last becomes the previous, and the new one becomes the last.
    if (m_haveLastScan) {
        m_previousScan = std::move(m_lastScan);
        m_havePreviousScan = true;
    }
    m_lastScan = std::move(scan);
    m_haveLastScan = true;
}

void CTopologyDlg::OnDeviceLoaded(const DeviceInfo& info)
{
    // Only the local device sets the network key that positions are stored under.
    if (info.role != DeviceRole::Local)
        return;
    m_network = QStringLiteral("PAN %1 channel %2").arg(info.networkId, info.channel);
}

void CTopologyDlg::OnClosing()
{
    // Closing only asks for a stop; unlike the destructor, it does not wait.
    if (!m_worker->IsRunning())
        return;
    m_worker->Stop();
    m_ui.hub.Broadcast<MSG_TOPOLOGY_STOP>();
}

void CTopologyDlg::ClearAll()
{
    m_table->clear();
    m_graph->Clear();
}

void CTopologyDlg::AutoLayout()
{
    // Search, clear and a second layout stay blocked until StartLayout calls back at the end of
    // the layout.
    for (QPushButton* b : { m_search, m_clear, m_layout })
        b->setEnabled(false);
    m_layout->setText(m_ui.text("btn_layouting"));
    m_graph->StartLayout([this] {
        for (QPushButton* b : { m_search, m_clear, m_layout })
            b->setEnabled(true);
        m_layout->setText(m_ui.text("btn_auto_layout"));
    });
}

void CTopologyDlg::HighlightAddress()
{
    m_highlightAddress->Normalise();
    // The box holds two bytes, so its value fits the 16-bit address.
    m_graph->Highlight(static_cast<uint16_t>(m_highlightAddress->Value()));
}

void CTopologyDlg::HighlightRoute()
{
    m_highlightAddress->Normalise();
    // A false return means no route to that address was found, and this is reported as a warning.
    if (!m_graph->HighlightRoute(static_cast<uint16_t>(m_highlightAddress->Value())))
        m_ui.messenger.ShowMessage(m_ui.text("tip_no_route"), {}, MessageIcon::Warning);
}

void CTopologyDlg::OpenLqiLevels()
{
    // The dialog writes m_levels only on OK, and only then is the graph refreshed.
    CTopologyLqiCfgDlg dialog(m_ui, m_levels, this);
    if (dialog.exec() == QDialog::Accepted)
        m_graph->SetLqiLevels(m_levels);
}

void CTopologyDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape and Enter never close or trigger anything on the page.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    // All other keys go to the base handler as usual.
    QWidget::keyPressEvent(event);
}
