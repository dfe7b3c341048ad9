/*
 * The range-test page: settings and result figures on the left, the chart on the right. Starting
 * and stopping go through a CRangeTestWorker made from the hub and this object. The worker reports
 * back through SeriesStarted, PacketTested and SeriesEnded, which switch m_running, the button
 * text and the controls. Every packet goes into m_session, whose chart model decides what the
 * chart appends or drops and whose statistics fill the figure labels. Saved runs are reopened by
 * feeding their packets into a fresh session, and the selected remote device follows hub events.
 */
#include "ui/pages/rangetest/range_test_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "foundation/messenger.h"
#include "hub/message_hub.h"
#include "models/rangetest/range_run_file.h"
#include "models/rangetest/range_test_rules.h"
#include "ui/pages/rangetest/range_chart_view.h"
#include "ui/pages/rangetest/range_compare_dlg.h"
#include "ui/shell/ui_context.h"

namespace {

// Captions of the result box's figures, by FigureId.
const char* const kFigureKeys[] = { "title_send_pkgs", "title_recv_pkgs", "title_lost_pkgs", "title_lost_percent" };
// Check boxes of the three series, by CRangeChartView::Series.
const char* const kSeriesKeys[] = { "local_rssi", "remote_rssi", "success_percent" };
// Maps each chart series to its figure label, so its order must follow CRangeChartView::Series.
const int kSeriesFigure[] = { CRangeTestDlg::LocalRssi, CRangeTestDlg::RemoteRssi, CRangeTestDlg::Success };
// The same colours as the chart's series, so each value label matches its line.
const char* const kSeriesColours[] = { "#0080ff", "#804040", "#008040" };
const QString kCsvFilter = QStringLiteral("CSV (*.csv)");

QLineEdit* numberEdit(int value, int minimum, QWidget* parent)
{
    auto* edit = new QLineEdit(QString::number(value), parent);
    edit->setValidator(new QIntValidator(minimum, INT_MAX, edit));
    return edit;
}

bool sameModule(const DeviceInfo& a, const DeviceInfo& b)
{
    // Handle and role are not compared, so a reload of the same address, network and channel
    // counts as the same module.
    return a.address == b.address && a.networkId == b.networkId && a.channel == b.channel;
}

} // namespace

CRangeTestDlg::CRangeTestDlg(CUiContext& ui, QWidget* parent)
    : QWidget(parent)
    , m_ui(ui)
    , m_worker(std::make_unique<CRangeTestWorker>(ui.hub, *this))
{
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);

    m_chart = new CRangeChartView(this);
    auto* left = new QVBoxLayout;
    left->addWidget(buildSettings());
    left->addWidget(buildResults());
    left->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(m_chart, 1);
    m_chart->setMinimumSize(360, 260);

    // connectControls runs first so the mode and series signals are wired before rebuildModes sets
    // the check boxes. selectModule({}) then shows the prompt text.
    connectControls();
    rebuildModes();
    selectModule({});
    showFigures();
    m_chart->SetZoomEnabled(true);
}

CRangeTestDlg::~CRangeTestDlg()
{
    // The worker was given *this, so its thread is stopped and waited for before the page is
    // destroyed.
    StopAndWait();
}

QWidget* CRangeTestDlg::buildSettings()
{
    auto* box = new QGroupBox(m_ui.text("range_test"), this);
    auto* form = new QFormLayout(box);
    m_remoteText = new QLabel(box);
    form->addRow(m_ui.text("title_remote_dev"), m_remoteText);
    m_mode = new QComboBox(box);
    form->addRow(m_ui.text("title_test_mode"), m_mode);
    m_sendTimes = new QRadioButton(m_ui.text("send_times"), box);
    m_sendTimes->setChecked(true);
    m_count = numberEdit(kDefaultSendCount, 0, box);
    form->addRow(m_sendTimes, m_count);
    m_continuous = new QRadioButton(m_ui.text("send_infinite"), box);
    form->addRow(m_continuous);
    m_interval = numberEdit(kDefaultIntervalMs, 0, box);
    form->addRow(m_ui.text("title_send_interval"), m_interval);
    m_timeout = numberEdit(kDefaultTimeoutMs, 0, box);
    form->addRow(m_ui.text("title_recv_timeout"), m_timeout);
    m_payload = new QLineEdit(QString::fromLatin1(kDefaultPayloadText), box);
    form->addRow(m_ui.text("title_payload"), m_payload);
    m_payloadLength = new QLabel(payloadLengthText(m_payload->text()), box);
    // An empty caption puts the payload length on its own row under the payload field.
    form->addRow(QString(), m_payloadLength);
    auto* window = new QWidget(box);
    auto* windowRow = new QHBoxLayout(window);
    windowRow->setContentsMargins(0, 0, 0, 0);
    m_minutesRadio = new QRadioButton(m_ui.text("time_minutes"), window);
    m_minutesRadio->setChecked(true);
    // No validator here; the textChanged handler in connectControls rewrites the text into a valid
    // form.
    m_minutes = new QLineEdit(QString::number(kDefaultWindowMinutes), window);
    m_showAll = new QRadioButton(m_ui.text("show_all"), window);
    windowRow->addWidget(m_minutesRadio);
    windowRow->addWidget(m_minutes);
    windowRow->addWidget(m_showAll);
    form->addRow(m_ui.text("title_time_window"), window);
    m_start = new QPushButton(m_ui.text("start_test"), box);
    form->addRow(m_start);
    return box;
}

QWidget* CRangeTestDlg::buildResults()
{
    auto* box = new QGroupBox(m_ui.text("group_test_result"), this);
    auto* form = new QFormLayout(box);
    for (int f = 0; f < FigureCount; ++f)
        m_figures[f] = new QLabel(box);
    // Only Sent through LossRate get text captions; the other three figures get the series check
    // boxes as captions.
    for (int f = Sent; f <= LossRate; ++f)
        form->addRow(m_ui.text(kFigureKeys[f]), m_figures[f]);
    for (int s = 0; s < CRangeChartView::SeriesCount; ++s) {
        m_seriesBoxes[s] = new QCheckBox(m_ui.text(kSeriesKeys[s]), box);
        QLabel* value = m_figures[kSeriesFigure[s]];
        value->setStyleSheet(QStringLiteral("color: %1").arg(QLatin1String(kSeriesColours[s])));
    }
    // The success rate first, as the series table has it last.
    for (int s :
        { int(CRangeChartView::Percentage), int(CRangeChartView::LocalRssi), int(CRangeChartView::RemoteRssi) })
        form->addRow(m_seriesBoxes[s], m_figures[kSeriesFigure[s]]);
    // Only the success rate starts checked; applyMode then sets the two RSSI boxes for the current
    // mode.
    m_seriesBoxes[CRangeChartView::Percentage]->setChecked(true);

    auto* files = new QHBoxLayout;
    m_save = new QPushButton(m_ui.text("btn_save_run"), box);
    m_open = new QPushButton(m_ui.text("btn_open_run"), box);
    m_compare = new QPushButton(m_ui.text("btn_compare_runs"), box);
    for (QPushButton* button : { m_save, m_open, m_compare })
        files->addWidget(button);
    form->addRow(files);
    // Stays disabled until a finished or opened run has packets to save.
    m_save->setEnabled(false);
    return box;
}

void CRangeTestDlg::connectControls()
{
    connect(m_start, &QPushButton::clicked, this, &CRangeTestDlg::StartOrStop);
    connect(m_mode, &QComboBox::currentIndexChanged, this, &CRangeTestDlg::applyMode);
    connect(m_payload, &QLineEdit::textChanged, this,
        [this](const QString& text) { m_payloadLength->setText(payloadLengthText(text)); });
    connect(m_minutes, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The text is set only when it differs, since setText emits textChanged again and would
        // otherwise loop.
        const QString fixed = normalizedWindowText(text);
        if (fixed != text)
            m_minutes->setText(fixed);
        applyWindow();
    });
    connect(m_minutesRadio, &QRadioButton::toggled, this, &CRangeTestDlg::applyWindow);
    // The count is editable only while "send N times" is chosen and no test is running.
    connect(m_sendTimes, &QRadioButton::toggled, this, [this](bool on) { m_count->setEnabled(on && !m_running); });
    for (int s = 0; s < CRangeChartView::SeriesCount; ++s) {
        connect(m_seriesBoxes[s], &QCheckBox::toggled, this,
            [this, s](bool on) { m_chart->SetSeriesVisible(static_cast<CRangeChartView::Series>(s), on); });
        // Applies each box's current state once, so the chart matches the boxes from the start.
        m_chart->SetSeriesVisible(static_cast<CRangeChartView::Series>(s), m_seriesBoxes[s]->isChecked());
    }
    connect(m_save, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, m_ui.text("btn_save_run"), {}, kCsvFilter);
        if (!path.isEmpty())
            SaveRun(path);
    });
    connect(m_open, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, m_ui.text("btn_open_run"), {}, kCsvFilter);
        if (!path.isEmpty())
            OpenRun(path);
    });
    connect(m_compare, &QPushButton::clicked, this, &CRangeTestDlg::openCompare);
}

void CRangeTestDlg::OnHubEvent(const HubEvent& event)
{
    // A loaded device becomes the selection, a disconnect clears it, and closing stops the worker
    // and waits for it.
    if (const auto* loaded = event.As<MSG_DEVICE_LOADED>())
        selectModule(loaded->arg1);
    else if (event.As<MSG_DISCONNECTED>() != nullptr)
        selectModule({});
    else if (event.As<MSG_CLOSING>() != nullptr)
        StopAndWait();
}

void CRangeTestDlg::selectModule(const DeviceInfo& info)
{
    // Compared before overwriting, so the modes are rebuilt only for a different module.
    const bool same = sameModule(info, m_selected);
    m_selected = info;
    if (!same) {
        rebuildModes();
        // Changing module during a run asks the worker to stop and tells the user why.
        if (m_running) {
            m_worker->Stop();
            warn(m_ui.text("tip_dev_changed_on_range_test"));
        }
    }
    // Only a loaded device in the Remote role is shown, as its work type and address; otherwise a
    // prompt to pick one from the tree.
    m_remoteText->setText(m_selected.handle != 0 && m_selected.role == DeviceRole::Remote
            ? m_selected.workType + QLatin1Char(' ') + m_selected.address
            : m_ui.text("select_remote_dev_from_the_tree"));
}

void CRangeTestDlg::rebuildModes()
{
    // Blocks currentIndexChanged while the list is cleared and refilled; applyMode is called once
    // at the end instead.
    const QSignalBlocker quiet(m_mode);
    m_mode->clear();
    for (const RangeTestMode mode : rangeTestModes(m_ui.hub.GetWorkType(), m_ui.hub.GetDeviceKind())) {
        const bool loopback = mode == RangeTestMode::Loopback;
        m_mode->addItem(loopback ? m_ui.text("loopback") : QStringLiteral("RSSI"), static_cast<int>(mode));
    }
    m_mode->setCurrentIndex(0);
    applyMode();
}

RangeTestMode CRangeTestDlg::mode() const
{
    // The mode is read from the visible text, not the item data: any entry other than the
    // translated loopback caption counts as RSSI.
    return m_mode->currentText() == m_ui.text("loopback") ? RangeTestMode::Loopback : RangeTestMode::Rssi;
}

void CRangeTestDlg::applyMode()
{
    const RangeTestMode current = mode();
    // Each RSSI box is both checked and enabled only when the mode shows that value, so an
    // unavailable series is also hidden.
    const bool local = showsLocalRssi(current);
    const bool remote = showsRemoteRssi(current, m_ui.hub.GetWorkType());
    m_seriesBoxes[CRangeChartView::LocalRssi]->setChecked(local);
    m_seriesBoxes[CRangeChartView::LocalRssi]->setEnabled(local);
    m_seriesBoxes[CRangeChartView::RemoteRssi]->setChecked(remote);
    m_seriesBoxes[CRangeChartView::RemoteRssi]->setEnabled(remote);
    // The payload only matters to a loopback series.
    m_payload->setEnabled(!m_running && current == RangeTestMode::Loopback);
}

void CRangeTestDlg::StartOrStop()
{
    // A press during a run only asks the worker to stop. The button says "stopping" until
    // SeriesEnded resets it.
    if (m_running) {
        m_start->setText(m_ui.text("btn_stopping"));
        m_worker->Stop();
        return;
    }
    RangeTestSettings settings;
    // The session restarts with the typed interval, and the window setting is reapplied to its new
    // chart model. The chart, figures and save button are then reset.
    m_session.start(m_interval->text().toInt());
    applyWindow();
    m_chart->Clear();
    showFigures();
    m_save->setEnabled(false);
    if (!readSettings(settings))
        return;
    // Waits for the previous series' thread before starting a new one.
    m_worker->StopAndWait(); // the previous series has ended; collect its thread
    m_worker->StartSeries(settings);
}

bool CRangeTestDlg::readSettings(RangeTestSettings& settings)
{
    const std::optional<uint16_t> address = parseRemoteAddress(m_selected.address);
    // Needs a loaded device, in the Remote role, whose address parses.
    if (m_selected.handle == 0 || m_selected.role != DeviceRole::Remote || !address) {
        warn(m_ui.text("tip_select_remote_dev_first"));
        return false;
    }
    settings.mode = mode();
    settings.remoteAddress = *address;
    settings.count = m_count->text().toInt();
    settings.continuous = m_continuous->isChecked();
    settings.intervalMs = m_interval->text().toInt();
    settings.timeoutMs = m_timeout->text().toInt();
    if (settings.mode == RangeTestMode::Loopback) {
        // The payload is parsed only in loopback mode. An invalid one gets a warning with focus on
        // the payload field.
        const std::optional<std::vector<uint8_t>> payload = parsePayload(m_payload->text());
        if (!payload) {
            warn(m_ui.text("tip_send_err_hex"), m_payload);
            return false;
        }
        settings.payload = *payload;
    }
    // checkRangeSettings has the final say; anything but Ok keeps the test from starting.
    return checkRangeSettings(settings) == RangeSettingsCheck::Ok;
}

void CRangeTestDlg::SeriesStarted()
{
    m_running = true;
    m_start->setText(m_ui.text("stop_test"));
    // Settings stay locked and zoom is off while the series runs.
    setControlsEnabled(false);
    m_chart->SetZoomEnabled(false);
}

void CRangeTestDlg::PacketTested(const RangePacket& packet)
{
    // The session decides whether a point is appended and how many old points leave the time
    // window.
    const RangeChartUpdate update = m_session.add(packet);
    if (update.appended)
        m_chart->Append(*update.appended);
    m_chart->RemoveFront(update.removedFromFront);
    showFigures();
}

void CRangeTestDlg::SeriesEnded(RangeTestEnd end)
{
    m_running = false;
    m_start->setText(m_ui.text("start_test"));
    setControlsEnabled(true);
    m_chart->SetZoomEnabled(true);
    // Save is offered only when the session recorded any packet.
    m_save->setEnabled(!m_session.run().empty());
    // Only these two end reasons show a warning.
    if (end == RangeTestEnd::NoPayload)
        warn(m_ui.text("tip_send_err_hex"));
    else if (end == RangeTestEnd::DestinationFailed)
        warn(m_ui.text("test_start_error"));
}

void CRangeTestDlg::setControlsEnabled(bool enabled)
{
    for (QWidget* control :
        std::initializer_list<QWidget*> { m_mode, m_sendTimes, m_continuous, m_interval, m_timeout, m_open, m_compare })
        control->setEnabled(enabled);
    // The count and payload edits are not simply enabled: they also depend on the radio choice and
    // the mode.
    m_count->setEnabled(enabled && m_sendTimes->isChecked());
    m_payload->setEnabled(enabled && mode() == RangeTestMode::Loopback);
}

void CRangeTestDlg::applyWindow()
{
    // With the minutes option the window is the parsed number of minutes; with "show all" it is
    // nullopt, so no points are dropped.
    m_session.chart().setWindowMinutes(
        m_minutesRadio->isChecked() ? std::optional<int>(windowMinutesOf(m_minutes->text())) : std::nullopt);
}

void CRangeTestDlg::showFigures()
{
    const RangeStatistics::Texts texts = m_session.statistics().texts();
    // The array order must follow the FigureId order used to index m_figures.
    const QString* values[FigureCount] = { &texts.sent, &texts.received, &texts.lost, &texts.lossPercent,
        &texts.successPercent, &texts.localRssi, &texts.remoteRssi };
    for (int f = 0; f < FigureCount; ++f)
        m_figures[f]->setText(*values[f]);
}

void CRangeTestDlg::StopAndWait()
{
    m_worker->StopAndWait();
}

bool CRangeTestDlg::SaveRun(const QString& path)
{
    QString error;
    if (saveRangeRun(path, m_session.run(), &error))
        return true;
    warn(m_ui.text("tip_run_save_fail") + QStringLiteral("\r\n") + error);
    return false;
}

bool CRangeTestDlg::OpenRun(const QString& path)
{
    // Refused while a test runs, so a saved run is never mixed into a live session.
    if (m_running)
        return false;
    QString error;
    const std::optional<RangeRun> run = loadRangeRun(path, &error);
    if (!run) {
        warn(m_ui.text("tip_run_open_fail") + QStringLiteral("\r\n") + error);
        return false;
    }
    // Runs that need per-second averaging restart the session with interval 0; others use the
    // default interval.
    m_session.start(runNeedsPerSecondAveraging(*run) ? 0 : kDefaultIntervalMs);
    // No window, so the whole saved run stays in view.
    m_session.chart().setWindowMinutes(std::nullopt);
    // The packets rebuild the statistics and the run to save. The chart updates that add() returns
    // are not used; ShowPoints draws the replayed points all at once.
    for (const RangePacket& packet : *run)
        m_session.add(packet);
    m_chart->ShowPoints(replayChart(*run));
    showFigures();
    m_save->setEnabled(!run->empty());
    return true;
}

void CRangeTestDlg::openCompare()
{
    // A modal dialog on the stack, destroyed when exec() returns.
    CRangeCompareDlg compare(m_ui, this);
    compare.exec();
}

void CRangeTestDlg::warn(const QString& text, QWidget* focus)
{
    m_ui.messenger.ShowMessage(text, {}, MessageIcon::Warning);
    // After the box, focus moves to the field at fault, if one was given.
    if (focus != nullptr)
        focus->setFocus();
}
