/*
 * Builds a dialog in two parts: a manual-add group that broadcasts one remote module's details,
 * and a search group that sweeps the checked channels through CChannelSweep. applyModule fills
 * both channel lists from the same map and limits the controls to what the local module's kind and
 * work type allow. A search runs as three callbacks. The start callback switches the controls to
 * busy, and each channel's callback broadcasts a search request and adds its count to m_found. The
 * end callback restores the controls and reports the total. While a search runs, the search button
 * stops it and RefuseClose keeps the dialog open.
 */
#include "ui/tools/remote_search/dev_search_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "foundation/messenger.h"
#include "foundation/text_format.h"
#include "foundation/text_numbers.h"
#include "hub/events/remote.h"
#include "hub/message_hub.h"
#include "models/search/channel_sweep.h"
#include "models/search/search_rules.h"
#include "ui/shell/ui_context.h"
#include "ui/tools/remote_search/channel_sel_wnd.h"

CDevSearchDlg::CDevSearchDlg(CUiContext& ui, const QString& networkId, int channel, QWidget* parent)
    : CGuardedDialog(parent)
    , m_ui(ui)
    , m_networkId(networkId)
    , m_sweep(std::make_unique<CChannelSweep>(ui.hub.Workers(), ui.hub.Dispatcher()))
{
    setWindowTitle(ui.text("dev_add_remote"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildManualAdd(networkId));
    layout->addWidget(buildSearch(), 1);
    applyModule(channel);
    resize(480, 460);
}

CDevSearchDlg::~CDevSearchDlg()
{
    // The search's last hand-offs still reach this dialog.
    m_sweep->Terminate(0, &m_ui.hub.Dispatcher());
}

QWidget* CDevSearchDlg::buildManualAdd(const QString& networkId)
{
    auto* box = new QGroupBox(
        FormatText(QStringLiteral("%s (%s %s)"), { m_ui.text("dev_manual_add"), m_ui.text("dev_panid"), networkId }),
        this);
    auto* grid = new QGridLayout(box);
    m_channel = new QComboBox(box);
    m_rate = new QComboBox(box);
    for (int level = 1; level <= kRateLevels; ++level)
        m_rate->addItem(QString::number(level));
    // The item index is level - 1, which AddManually turns back into a level by adding 1.
    m_rate->setCurrentIndex(kDefaultRateLevel - 1);
    m_address = new QLineEdit(box);
    // Two bytes of hex.
    m_address->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,4}")), m_address));
    auto* add = new QPushButton(m_ui.text("btn_add"), box);
    grid->addWidget(new QLabel(m_ui.text("dev_channel"), box), 0, 0);
    grid->addWidget(m_channel, 0, 1);
    grid->addWidget(new QLabel(m_ui.text("dev_airyrate"), box), 0, 2);
    grid->addWidget(m_rate, 0, 3);
    grid->addWidget(new QLabel(m_ui.text("dev_addr"), box), 1, 0);
    grid->addWidget(m_address, 1, 1);
    grid->addWidget(add, 1, 3);
    connect(add, &QPushButton::clicked, this, &CDevSearchDlg::AddManually);
    return box;
}

QWidget* CDevSearchDlg::buildSearch()
{
    auto* box = new QGroupBox(m_ui.text("dev_search_remote"), this);
    auto* grid = new QGridLayout(box);
    m_selectAll = new QCheckBox(m_ui.text("select_all"), box);
    m_channels = new CChannelSelWnd(box);
    grid->addWidget(new QLabel(m_ui.text("dev_channel"), box), 0, 0);
    grid->addWidget(m_selectAll, 0, 1);
    grid->addWidget(m_channels, 1, 0, 1, 6);
    grid->setRowStretch(1, 1);
    grid->addWidget(new QLabel(m_ui.text("dev_airyrate"), box), 2, 0);
    auto* rates = new QButtonGroup(box);
    for (int level = 1; level <= kRateLevels; ++level) {
        auto* radio = new QRadioButton(QString::number(level), box);
        rates->addButton(radio);
        m_rateRadios[level - 1] = radio;
        // Five radios go in each row, starting at row 3 in columns 1 to 5; level 7 lands in row 4,
        // column 2.
        grid->addWidget(radio, 3 + (level - 1) / 5, (level - 1) % 5 + 1);
    }
    m_rateRadios[kDefaultRateLevel - 1]->setChecked(true);
    m_progress = new QProgressBar(box);
    // A 0..1 range at value 0 shows an empty bar while the dialog is idle.
    m_progress->setRange(0, 1);
    m_progress->setTextVisible(false);
    m_status = new QLabel(box);
    m_timeout = new QLineEdit(QString::number(kDefaultSearchTimeoutMs), box);
    m_search = new QPushButton(m_ui.text("btn_search"), box);
    grid->addWidget(m_progress, 5, 0, 1, 6);
    grid->addWidget(m_status, 6, 0, 1, 4);
    grid->addWidget(m_timeout, 6, 4);
    grid->addWidget(m_search, 6, 5);
    // Select all checks or unchecks every channel box at once; it is not updated when single boxes
    // change.
    connect(m_selectAll, &QCheckBox::toggled, m_channels, &CChannelSelWnd::CheckAll);
    connect(m_search, &QPushButton::clicked, this, &CDevSearchDlg::SearchOrStop);
    return box;
}

void CDevSearchDlg::applyModule(int channel)
{
    const DeviceKind kind = m_ui.hub.GetDeviceKind();
    const std::map<int, QString> channels = remoteSearchChannels(kind, m_ui.hub.GetWorkType());
    // The combo gets the labels in ascending channel order, so its index picks the same entry of
    // the map; AddManually hands that index to manualAddChannel.
    for (const auto& [number, label] : channels)
        m_channel->addItem(label);
    m_channels->SetChannels(channels);
    const bool rated = rateLevelApplies(kind);
    m_rate->setEnabled(rated);
    for (QRadioButton* radio : m_rateRadios)
        radio->setEnabled(rated);
    // Only the local module's channel stays checked, and no box can be changed. If that channel
    // has no box, nothing is checked, and any search stops at the no-channel warning.
    if (searchLimitedToOwnChannel(m_ui.hub.GetWorkType())) {
        m_selectAll->setEnabled(false);
        m_channels->CheckChannels({ channel });
        m_channels->EnableAll(false);
    }
}

void CDevSearchDlg::AddManually()
{
    DeviceInfo info;
    info.address = m_address->text();
    info.networkId = m_networkId;
    info.channel = QString::number(manualAddChannel(m_ui.hub.GetDeviceKind(), m_channel->currentIndex()));
    info.extra = QString::number(m_rate->currentIndex() + 1);
    info.owner = this;
    m_ui.hub.Broadcast<MSG_ADD_REMOTE>(info);
}

int CDevSearchDlg::rateLevel() const
{
    for (int level = 1; level <= kRateLevels; ++level) {
        if (m_rateRadios[level - 1]->isChecked())
            return level;
    }
    // Falls back to level 1 when no radio is checked.
    return 1;
}

void CDevSearchDlg::SearchOrStop()
{
    // A stop only asks the sweep to stop; searchEnded, run by the end callback, puts the dialog
    // back to idle.
    if (m_searching) {
        m_sweep->Stop();
        m_status->setText(m_ui.text("tip_stoping"));
        return;
    }
    m_searchTimeoutMs = ParseDecimalLenient(m_timeout->text());
    // The edit is rewritten with the parsed value, so it shows the timeout actually used.
    m_timeout->setText(QString::number(m_searchTimeoutMs));
    // Rate and timeout are copied into members because the per-channel callback reads them for the
    // whole search, not the live controls.
    m_searchRate = rateLevel();
    const std::vector<int> channels = m_channels->CheckedChannels();
    if (channels.empty()) {
        m_ui.messenger.ShowMessage(m_ui.text("tip_search_no_channel"), {}, MessageIcon::Warning, this);
        return;
    }
    // m_found is reset before the sweep because every channel's callback adds its count to it.
    m_found = 0;
    m_searching = true;
    const bool started = m_sweep->Sweep(channels,
        { [this] { searchStarted(); },
            [this](int channel) {
                const SearchRemoteRequest request { channel, m_searchRate, m_searchTimeoutMs, this };
                int count = 0;
                // The receivers fill count with the number of modules found on this channel.
                m_ui.hub.Broadcast<MSG_SEARCH_REMOTE>(request, count);
                m_found += count;
                return true;
            },
            [this] { searchEnded(); } });
    // If Sweep refuses to start, the dialog stays idle and can be closed.
    m_searching = started;
}

void CDevSearchDlg::searchStarted()
{
    m_progress->setRange(0, 0); // marquee
    m_status->clear();
    m_search->setText(m_ui.text("btn_stop"));
}

void CDevSearchDlg::searchEnded()
{
    m_searching = false;
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    // The end text carries the total found over all searched channels.
    m_status->setText(searchEndText(m_ui.text("tip_search_end"), m_ui.text("tip_find_devices_fmt"), m_found));
    m_search->setText(m_ui.text("btn_search"));
}

void CDevSearchDlg::OnHubEvent(const HubEvent& event)
{
    if (const auto* searching = event.As<MSG_SEARCH_CHANNEL>())
        m_status->setText(channelSearchingText(m_ui.text("tip_channel_searching"), searching->arg1));
}

bool CDevSearchDlg::RefuseClose()
{
    // Returning true keeps the dialog open; a running search has to end first.
    if (!m_searching)
        return false;
    m_ui.messenger.ShowMessage(m_ui.text("tip_search_no_exit"), {}, MessageIcon::Warning, this);
    return true;
}
