/*
 * Scans the chosen ZigBee channels for nearby networks and lets the user join one. SearchOrStop
 * collects the checked channels and hands them to CChannelSweep. The sweep's callbacks run
 * searchStarted, broadcast MSG_SEARCH_NEAR_NET for each channel, and run searchEnded. Results come
 * back as hub events in OnHubEvent, which updates the status line or adds a record under its PAN
 * ID and channel heading. m_searching decides whether the button starts or stops a scan and,
 * through RefuseClose, whether the dialog may close.
 */
#include "ui/tools/near_networks/near_network_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "foundation/messenger.h"
#include "foundation/text_numbers.h"
#include "hub/events/remote.h"
#include "hub/message_hub.h"
#include "models/search/channel_sweep.h"
#include "models/search/search_rules.h"
#include "ui/shell/ui_context.h"

namespace {

// Index of the row's record in the records found (group rows have none).
constexpr int kRecordRole = Qt::UserRole + 1;
// Boxes fill grid rows four at a time. Channel offset k goes to row 1 + k / 4 and column k % 4, so
// k = 5 lands on row 2, column 1.
constexpr int kChannelColumns = 4;

} // namespace

CNearNetworkDlg::CNearNetworkDlg(CUiContext& ui, QWidget* parent)
    : CGuardedDialog(parent)
    , m_ui(ui)
    , m_sweep(std::make_unique<CChannelSweep>(ui.hub.Workers(), ui.hub.Dispatcher()))
{
    setWindowTitle(ui.text("dev_near_net"));
    auto* grid = new QGridLayout(this);
    m_selectAll = new QCheckBox(ui.text("select_all"), this);
    grid->addWidget(new QLabel(ui.text("dev_channel"), this), 0, 0);
    grid->addWidget(m_selectAll, 0, 1);
    for (int channel = kFirstZigbeeChannel; channel <= kLastZigbeeChannel; ++channel) {
        const int k = channel - kFirstZigbeeChannel;
        m_channelBoxes[k] = new QCheckBox(channelLabel(channel), this);
        grid->addWidget(m_channelBoxes[k], 1 + k / kChannelColumns, k % kChannelColumns);
        // Select all drives every box, so unchecking it also unchecks every channel.
        connect(m_selectAll, &QCheckBox::toggled, m_channelBoxes[k], &QCheckBox::setChecked);
    }
    m_scanTime = new QComboBox(this);
    for (const int ms : nearNetScanTimesMs())
        m_scanTime->addItem(scanTimeText(ms));
    m_scanTime->setCurrentIndex(kDefaultScanTimeIndex);
    m_search = new QPushButton(ui.text("btn_search"), this);
    m_status = new QLabel(this);
    grid->addWidget(new QLabel(ui.text("search_time_per_channel"), this), 5, 0);
    grid->addWidget(m_scanTime, 5, 1);
    grid->addWidget(m_search, 5, 3);
    grid->addWidget(m_status, 6, 0, 1, kChannelColumns);

    m_list = new QTreeWidget(this);
    m_list->setHeaderLabels(
        { ui.text("dev_panid"), ui.text("dev_channel"), ui.text("dev_rssi"), ui.text("allow_join_net") });
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSortingEnabled(false);
    m_list->header()->setSectionsMovable(false);
    m_list->setMinimumHeight(180);
    // The tip is a child of the viewport so that it sits over the empty list. It is hidden when
    // the first record arrives and shown again when a new search starts.
    m_emptyTip = new QLabel(ui.text("network_report_tip"), m_list->viewport());
    m_emptyTip->setAlignment(Qt::AlignCenter);
    m_emptyTip->setWordWrap(true);
    grid->addWidget(m_list, 7, 0, 1, kChannelColumns);
    grid->setRowStretch(7, 1);
    m_join = new QPushButton(ui.text("join_network"), this);
    grid->addWidget(m_join, 8, kChannelColumns - 1);
    connect(m_search, &QPushButton::clicked, this, &CNearNetworkDlg::SearchOrStop);
    connect(m_join, &QPushButton::clicked, this, &CNearNetworkDlg::Join);
    resize(520, 480);
    m_emptyTip->resize(m_list->viewport()->size());
}

CNearNetworkDlg::~CNearNetworkDlg()
{
    // The sweep is terminated with the hub dispatcher when the dialog goes away.
    m_sweep->Terminate(0, &m_ui.hub.Dispatcher());
}

void CNearNetworkDlg::SearchOrStop()
{
    if (m_searching) {
        m_sweep->Stop();
        m_status->setText(m_ui.text("tip_stoping"));
        return;
    }
    // The scan time is parsed back from the combo's displayed text.
    m_scanTimeMs = ParseDecimalLenient(m_scanTime->currentText());
    std::vector<int> channels;
    for (int channel = kFirstZigbeeChannel; channel <= kLastZigbeeChannel; ++channel) {
        if (ChannelBox(channel)->isChecked())
            channels.push_back(channel);
    }
    if (channels.empty()) {
        m_ui.messenger.ShowMessage(m_ui.text("tip_search_no_channel"), {}, MessageIcon::Warning, this);
        return;
    }
    // Sweep's return value replaces this, so if Sweep returns false the dialog is left not
    // searching.
    m_searching = true;
    m_searching = m_sweep->Sweep(channels,
        { [this] { searchStarted(); },
            [this](int channel) {
                // Each channel request carries the channel, the scan time in milliseconds, and the
                // dialog as owner.
                const NearNetRequest request { channel, m_scanTimeMs, this };
                int ok = 0;
                m_ui.hub.Broadcast<MSG_SEARCH_NEAR_NET>(request, ok);
                return ok != 0; // a failed channel ends the scan
            },
            [this] { searchEnded(); } });
}

void CNearNetworkDlg::searchStarted()
{
    // Records are cleared along with the rows, so stored record indices start again from 0.
    m_list->clear();
    m_records.clear();
    m_emptyTip->show();
    m_status->clear();
    m_search->setText(m_ui.text("btn_stop"));
    m_join->setEnabled(false);
}

void CNearNetworkDlg::searchEnded()
{
    // Join stays disabled for the whole scan and is enabled again here.
    m_searching = false;
    m_status->setText(m_ui.text("tip_search_end"));
    m_search->setText(m_ui.text("btn_search"));
    m_join->setEnabled(true);
}

void CNearNetworkDlg::OnHubEvent(const HubEvent& event)
{
    if (const auto* searching = event.As<MSG_SEARCH_CHANNEL>())
        m_status->setText(channelSearchingText(m_ui.text("tip_channel_searching"), searching->arg1));
    else if (const auto* found = event.As<MSG_NEAR_NET_FOUND>())
        addRecord(found->arg1);
}

void CNearNetworkDlg::addRecord(const NearNetRecord& record)
{
    // Records with the same network ID and channel share one heading, which is found by a linear
    // search of the headings' text.
    const QString group = QStringLiteral("PanId=%1, Channel=%2").arg(record.networkId, record.channel);
    QTreeWidgetItem* heading = nullptr;
    for (int i = 0; i < m_list->topLevelItemCount() && heading == nullptr; ++i) {
        if (m_list->topLevelItem(i)->text(0) == group)
            heading = m_list->topLevelItem(i);
    }
    if (heading == nullptr) {
        heading = new QTreeWidgetItem(m_list, { group });
        heading->setFirstColumnSpanned(true);
        heading->setBackground(0, m_list->palette().alternateBase());
    }
    auto* row = new QTreeWidgetItem(
        heading, { record.networkId, record.channel, record.rssi, m_ui.text(record.allowJoin != 0 ? "Yes" : "No") });
    // The index is stored before push_back, so it equals the record's position in m_records.
    row->setData(0, kRecordRole, static_cast<int>(m_records.size()));
    m_records.push_back(record);
    m_emptyTip->hide();
    // Every addition collapses all headings, so only the groups stay visible as results arrive.
    m_list->collapseAll();
}

void CNearNetworkDlg::Join()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    QTreeWidgetItem* item = selected.isEmpty() ? nullptr : selected.front();
    // A group heading stands for its first network.
    if (item != nullptr && item->parent() == nullptr)
        item = item->childCount() > 0 ? item->child(0) : nullptr;
    if (item == nullptr) {
        m_ui.messenger.ShowMessage(m_ui.text("tip_search_no_sel_network"), {}, MessageIcon::Warning, this);
        m_list->setFocus();
        return;
    }
    // The index comes from the row's kRecordRole data, which only child rows carry.
    const NearNetRecord record = m_records[item->data(0, kRecordRole).toInt()];
    // The chosen network's ID and channel are broadcast as they are; no result is checked.
    m_ui.hub.Broadcast<MSG_SET_NETWORK>(record.networkId, record.channel);
    m_list->setFocus();
}

bool CNearNetworkDlg::RefuseClose()
{
    // The dialog may close only when no search is running; otherwise a warning is shown and the
    // close is refused.
    if (!m_searching)
        return false;
    m_ui.messenger.ShowMessage(m_ui.text("tip_search_no_exit"), {}, MessageIcon::Warning, this);
    return true;
}
