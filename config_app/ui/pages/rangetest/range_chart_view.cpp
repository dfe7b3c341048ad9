/*
 * Draws three line series on one QChart, against a date-time x axis and two value axes: dBm on the
 * left and percent on the right. Callers either stream points with Append and trim them with
 * RemoveFront, or replace everything with ShowPoints. After each of these, fitTimeAxis takes the x
 * range from the first and last point of the Percentage series. Point x values are milliseconds
 * since the epoch, so the axis shows clock time.
 */
#include "ui/pages/rangetest/range_chart_view.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>

namespace {

struct SeriesLook {
    const char* name;
    QColor color;
};

// Names and colours are the ones the result box's values are drawn in.
const SeriesLook kLooks[CRangeChartView::SeriesCount] = {
    { "Local RSSI", QColor(0, 128, 255) },
    { "Remote RSSI", QColor(128, 64, 64) },
    { "Percentage", QColor(0, 128, 64) },
};

constexpr double kRssiMin = -130;
constexpr double kRssiMax = 130;
// With a top of 110, a success rate of 100 is drawn below the upper edge.
constexpr double kPercentMax = 110;
// The time axis always spans at least a minute, so a first point is not alone at an edge.
constexpr qint64 kMinSpanMs = 60 * 1000;

} // namespace

// The chart is handed over at construction: setChart() would release (not
// delete) the default chart a plain QChartView makes.
CRangeChartView::CRangeChartView(QWidget* parent)
    : QChartView(new QChart, parent)
    , m_timeAxis(new QDateTimeAxis)
    , m_rssiAxis(MakeRssiAxis())
    , m_percentAxis(MakePercentAxis())
{
    QChart* chart = this->chart();
    chart->legend()->hide();
    m_timeAxis->setFormat(QStringLiteral("HH:mm"));
    m_timeAxis->setTitleText(QStringLiteral("Time"));
    chart->addAxis(m_timeAxis, Qt::AlignBottom);
    chart->addAxis(m_rssiAxis, Qt::AlignLeft);
    chart->addAxis(m_percentAxis, Qt::AlignRight);
    // Every series shares the time axis. Only Percentage attaches to the right-hand axis; both
    // RSSI lines use the left one.
    for (int s = 0; s < SeriesCount; ++s) {
        auto* series = new QLineSeries;
        series->setName(QString::fromLatin1(kLooks[s].name));
        series->setColor(kLooks[s].color);
        series->setPointsVisible(false);
        series->setPointLabelsVisible(false);
        chart->addSeries(series);
        series->attachAxis(m_timeAxis);
        series->attachAxis(s == Percentage ? m_percentAxis : m_rssiAxis);
        m_series[s] = series;
    }
    setRenderHint(QPainter::Antialiasing);
    fitTimeAxis();
}

void CRangeChartView::Clear()
{
    for (QLineSeries* series : m_series)
        series->clear();
    // Resetting zoom before refitting keeps a rubber-band zoom on the old data from hiding the new
    // range.
    chart()->zoomReset();
    fitTimeAxis();
}

void CRangeChartView::Append(const RangeChartPoint& point)
{
    const auto x = static_cast<qreal>(point.timeMs);
    m_series[LocalRssi]->append(x, point.localRssi);
    m_series[RemoteRssi]->append(x, point.remoteRssi);
    m_series[Percentage]->append(x, point.successPercent);
    fitTimeAxis();
}

void CRangeChartView::RemoveFront(size_t count)
{
    if (count == 0)
        return;
    for (QLineSeries* series : m_series)
        series->removePoints(0, static_cast<int>(std::min<size_t>(count, series->count())));
    fitTimeAxis();
}

void CRangeChartView::ShowPoints(const std::deque<RangeChartPoint>& points)
{
    // All points are collected first and each series gets a single replace(), rather than one
    // append per point.
    QList<QPointF> lines[SeriesCount];
    for (const RangeChartPoint& point : points) {
        const auto x = static_cast<qreal>(point.timeMs);
        lines[LocalRssi].append({ x, static_cast<qreal>(point.localRssi) });
        lines[RemoteRssi].append({ x, static_cast<qreal>(point.remoteRssi) });
        lines[Percentage].append({ x, point.successPercent });
    }
    for (int s = 0; s < SeriesCount; ++s)
        m_series[s]->replace(lines[s]);
    chart()->zoomReset();
    fitTimeAxis();
}

void CRangeChartView::SetSeriesVisible(Series series, bool visible)
{
    m_series[series]->setVisible(visible);
    // Hiding the success rate also hides the right axis. The two RSSI series share the left axis,
    // which stays visible.
    if (series == Percentage)
        m_percentAxis->setVisible(visible);
}

void CRangeChartView::SetZoomEnabled(bool enabled)
{
    // The horizontal band zooms the time axis only; the value ranges stay fixed.
    setRubberBand(enabled ? QChartView::HorizontalRubberBand : QChartView::NoRubberBand);
}

int CRangeChartView::PointCount() const
{
    // All three series are appended, trimmed and replaced together, so the Percentage count stands
    // for each of them.
    return static_cast<int>(m_series[Percentage]->count());
}

QValueAxis* CRangeChartView::MakeRssiAxis()
{
    auto* axis = new QValueAxis;
    axis->setRange(kRssiMin, kRssiMax);
    axis->setLabelFormat(QStringLiteral("%d"));
    axis->setTitleText(QStringLiteral("RSSI(dBm)"));
    return axis;
}

QValueAxis* CRangeChartView::MakePercentAxis()
{
    auto* axis = new QValueAxis;
    axis->setRange(0, kPercentMax);
    // Ticks every 10 % (the default five ticks fall on 27.5, 55...); the grid is the dBm axis's.
    axis->setTickCount(static_cast<int>(kPercentMax / 10) + 1);
    axis->setLabelFormat(QStringLiteral("%d"));
    axis->setGridLineVisible(false);
    axis->setTitleText(QStringLiteral("Success(%)"));
    return axis;
}

QColor CRangeChartView::SeriesColor(Series series)
{
    return kLooks[series].color;
}

void CRangeChartView::fitTimeAxis()
{
    const QLineSeries* series = m_series[Percentage];
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // With no points, first and last are both now, so an empty chart shows the coming minute.
    const qint64 first = series->count() > 0 ? static_cast<qint64>(series->at(0).x()) : now;
    const qint64 last = series->count() > 0 ? static_cast<qint64>(series->at(series->count() - 1).x()) : now;
    // The end is at least a minute after the first point. Points at 10:00:00 and 10:00:20 give
    // 10:00–10:01, while points at 10:00 and 10:03 end at 10:03.
    m_timeAxis->setRange(
        QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(std::max(last, first + kMinSpanMs)));
}
