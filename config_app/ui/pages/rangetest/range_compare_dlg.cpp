/*
 * Compares two runs loaded from CSV files, one for Before and one for After. Each successful load
 * replaces one side and calls refresh, which rebuilds the figures table and the overlay chart from
 * scratch out of whichever sides are present. The table rows come from compareRuns over both
 * sides' summaries. The chart plots each side's replayed chart points over the seconds since that
 * run's first point, Before in solid lines and After in dashed ones, using the page chart's
 * colours.
 */
#include "ui/pages/rangetest/range_compare_dlg.h"

#include <QChartView>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QValueAxis>
#include <algorithm>

#include "foundation/messenger.h"
#include "models/rangetest/range_chart.h"
#include "models/rangetest/range_run_file.h"
#include "models/rangetest/range_run_summary.h"
#include "ui/pages/rangetest/range_chart_view.h"
#include "ui/shell/ui_context.h"

namespace {

// Captions of the figures by key prefix; the rest of the key (min, p90...) is shown as it is.
struct FigureName {
    const char* prefix;
    const char* textKey;
};
// Entries ending in '_' match as a prefix; the others must equal the key. So "local_rssi_min" gets
// the local_rssi caption followed by " min", while "loss_percent" matches only exactly.
const FigureName kFigureNames[] = {
    { "sent", "title_send_pkgs" },
    { "received", "title_recv_pkgs" },
    { "lost", "title_lost_pkgs" },
    { "loss_percent", "title_lost_percent" },
    { "local_rssi_", "local_rssi" },
    { "remote_rssi_", "remote_rssi" },
    { "round_trip_ms_", "cmp_round_trip_ms" },
};

// Both arrays are indexed by Side: Before is 0, After is 1.
const char* const kSideKeys[] = { "cmp_before", "cmp_after" };
const Qt::PenStyle kSidePens[] = { Qt::SolidLine, Qt::DashLine };

// The three lines of a run, in the page chart's colours.
struct Line {
    const char* name;
    CRangeChartView::Series series;
    // Picks the value that this line plots from a chart point.
    double (*value)(const RangeChartPoint&);
};
const Line kLines[] = {
    { "Local RSSI", CRangeChartView::LocalRssi, [](const RangeChartPoint& p) { return double(p.localRssi); } },
    { "Remote RSSI", CRangeChartView::RemoteRssi, [](const RangeChartPoint& p) { return double(p.remoteRssi); } },
    { "Percentage", CRangeChartView::Percentage, [](const RangeChartPoint& p) { return p.successPercent; } },
};

// Packet counts are whole numbers; rates, signal strengths and times get two decimals.
bool isCount(const QString& key)
{
    // Only these three exact keys count as whole numbers; "loss_percent" still gets two decimals.
    return key == QLatin1String("sent") || key == QLatin1String("received") || key == QLatin1String("lost");
}

QString figureText(const std::optional<double>& value, bool count)
{
    // A missing value is shown as "--".
    return value ? QString::number(*value, 'f', count ? 0 : 2) : QStringLiteral("--");
}

QString withoutColon(QString text)
{
    // Strips trailing ASCII and full-width colons that the label texts may end with, so the
    // caption reads cleanly in a table cell.
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
        text.chop(1);
    return text;
}

} // namespace

CRangeCompareDlg::CRangeCompareDlg(CUiContext& ui, QWidget* parent)
    : QDialog(parent)
    , m_ui(ui)
    , m_table(new QTableWidget(this))
    , m_chart(new QChart)
    , m_timeAxis(new QValueAxis)
    , m_rssiAxis(CRangeChartView::MakeRssiAxis())
    , m_percentAxis(CRangeChartView::MakePercentAxis())
{
    setWindowTitle(ui.text("btn_compare_runs"));
    auto* layout = new QGridLayout(this);
    // The side is used both as the array index and as the grid row: Before on row 0, After on row
    // 1, with the table below on row 2.
    for (int side : { Before, After }) {
        auto* open = new QPushButton(ui.text(kSideKeys[side]), this);
        m_paths[side] = new QLabel(this);
        layout->addWidget(open, side, 0);
        layout->addWidget(m_paths[side], side, 1);
        // The side is captured by value. A cancelled file dialog returns an empty path, and then
        // nothing changes.
        connect(open, &QPushButton::clicked, this, [this, side] {
            const QString path
                = QFileDialog::getOpenFileName(this, m_ui.text(kSideKeys[side]), {}, QStringLiteral("CSV (*.csv)"));
            if (!path.isEmpty())
                LoadRun(static_cast<Side>(side), path);
        });
    }
    // The columns are caption, Before, After and change, matching the cells built in fillTable.
    m_table->setColumnCount(4);
    m_table->setHorizontalHeaderLabels(
        { ui.text("cmp_figure"), ui.text("cmp_before"), ui.text("cmp_after"), ui.text("cmp_change") });
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_timeAxis->setTitleText(QStringLiteral("Time(s)"));
    m_timeAxis->setLabelFormat(QStringLiteral("%d"));
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_rssiAxis, Qt::AlignLeft);
    m_chart->addAxis(m_percentAxis, Qt::AlignRight);
    auto* chartView = new QChartView(m_chart, this);
    chartView->setMinimumSize(480, 320);
    layout->addWidget(m_table, 2, 0, 1, 2);
    // The chart spans rows 0 to 2 in column 2, the only column that stretches.
    layout->addWidget(chartView, 0, 2, 3, 1);
    layout->setColumnStretch(2, 1);
    // Fills the table and chart with no run loaded yet.
    refresh();
}

bool CRangeCompareDlg::LoadRun(Side side, const QString& path)
{
    QString error;
    std::optional<RangeRun> run = loadRangeRun(path, &error);
    // On failure, this side keeps its previous run and file label.
    if (!run) {
        m_ui.messenger.ShowMessage(
            m_ui.text("tip_run_open_fail") + QStringLiteral("\r\n") + error, {}, MessageIcon::Warning);
        return false;
    }
    // The new run is stored and the file name shown before refresh, so refresh sees the new side.
    m_runs[side] = std::move(run);
    m_paths[side]->setText(QFileInfo(path).fileName());
    refresh();
    return true;
}

void CRangeCompareDlg::refresh()
{
    fillTable();
    fillChart();
}

QString CRangeCompareDlg::figureCaption(const QString& key) const
{
    for (const FigureName& name : kFigureNames) {
        const QLatin1String prefix(name.prefix);
        if (key == prefix)
            return withoutColon(m_ui.text(name.textKey));
        if (prefix.endsWith(QLatin1Char('_')) && key.startsWith(prefix))
            return withoutColon(m_ui.text(name.textKey)) + QLatin1Char(' ') + key.mid(prefix.size());
    }
    return key;
}

void CRangeCompareDlg::fillTable()
{
    // An empty run is summarised for a side not loaded, so compareRuns always gets two summaries.
    const RangeRun none;
    const std::vector<RangeComparisonRow> rows = compareRuns(
        summarizeRun(m_runs[Before] ? *m_runs[Before] : none), summarizeRun(m_runs[After] ? *m_runs[After] : none));
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const RangeComparisonRow& row = rows[r];
        // A side not loaded yet has no figures at all.
        const std::optional<double> before = m_runs[Before] ? row.before : std::nullopt;
        const std::optional<double> after = m_runs[After] ? row.after : std::nullopt;
        // The change is After minus Before, and only when both sides exist. For example, lost 12
        // before and 5 after gives -7.
        const std::optional<double> change = before && after ? std::optional<double>(*after - *before) : std::nullopt;
        // The figure's key decides the decimals for all three value cells of the row.
        const bool count = isCount(row.key);
        const QString cells[] = { figureCaption(row.key), figureText(before, count), figureText(after, count),
            figureText(change, count) };
        for (int c = 0; c < 4; ++c)
            m_table->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // Wide enough for every column, so the change is never scrolled away.
    m_table->resizeColumnsToContents();
    // The minimum width is the header length plus a vertical scroll bar's width plus the frame on
    // both sides.
    m_table->setMinimumWidth(m_table->horizontalHeader()->length() + m_table->verticalScrollBar()->sizeHint().width()
        + 2 * m_table->frameWidth());
}

void CRangeCompareDlg::fillChart()
{
    // Removes and deletes the previous series; the three axes stay on the chart and are reattached
    // below.
    m_chart->removeAllSeries();
    // The time axis spans at least 60 s and grows to the longest run.
    double longest = 60;
    for (int side : { Before, After }) {
        // A side that is missing or has no packets adds no lines.
        if (!m_runs[side] || m_runs[side]->empty())
            continue;
        const std::deque<RangeChartPoint> points = replayChart(*m_runs[side]);
        // Time is measured from each run's own first point, so both runs start at 0 s.
        const int64_t startMs = points.empty() ? 0 : points.front().timeMs;
        for (const Line& line : kLines) {
            // A line the run never measured (no RSSI in a loopback run) would only lie flat at the bottom.
            const bool percent = line.series == CRangeChartView::Percentage;
            const bool measured = percent || std::any_of(points.begin(), points.end(), [&](const RangeChartPoint& p) {
                // kNoRssi marks a point without a reading; a line with no other value is left out.
                // The success rate is always drawn.
                return line.value(p) != kNoRssi;
            });
            if (!measured)
                continue;
            auto* series = new QLineSeries;
            series->setName(m_ui.text(kSideKeys[side]) + QStringLiteral(": ") + QLatin1String(line.name));
            series->setPen(QPen(CRangeChartView::SeriesColor(line.series), 2, kSidePens[side]));
            for (const RangeChartPoint& p : points) {
                // For example, a point 90500 ms after the first becomes x = 90.5.
                const double seconds = static_cast<double>(p.timeMs - startMs) / 1000.0;
                series->append(seconds, line.value(p));
                longest = std::max(longest, seconds);
            }
            m_chart->addSeries(series);
            series->attachAxis(m_timeAxis);
            series->attachAxis(percent ? m_percentAxis : m_rssiAxis);
        }
    }
    // Set after all series are added, so the range covers the longest line.
    m_timeAxis->setRange(0, longest);
}
