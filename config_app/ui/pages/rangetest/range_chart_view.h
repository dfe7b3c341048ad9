#pragma once

#include <QChartView>

#include <deque>

#include "models/rangetest/range_chart.h"

class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

// The range test's chart: local and remote signal strength on the dBm axis,
// the success rate on the percent axis, over the time of day. It mirrors the
// points the model decides on and draws nothing of its own.
class CRangeChartView : public QChartView {
    Q_OBJECT
public:
    enum Series { LocalRssi, RemoteRssi, Percentage, SeriesCount };

    explicit CRangeChartView(QWidget* parent = nullptr);

    void Clear();
    void Append(const RangeChartPoint& point);
    // The first points of every series left the time window.
    void RemoveFront(size_t count);
    // A saved run, every point at once.
    void ShowPoints(const std::deque<RangeChartPoint>& points);
    // The success rate's axis goes with its series.
    void SetSeriesVisible(Series series, bool visible);
    // The time axis can be zoomed with the mouse while no test runs.
    void SetZoomEnabled(bool enabled);

    QLineSeries* LineSeries(Series series) const { return m_series[series]; }
    int PointCount() const;

    // The value axes and line colours, shared with the comparison of saved runs.
    static QValueAxis* MakeRssiAxis();
    static QValueAxis* MakePercentAxis();
    static QColor SeriesColor(Series series);

private:
    void fitTimeAxis();

    QLineSeries* m_series[SeriesCount] {};
    QDateTimeAxis* m_timeAxis;
    QValueAxis* m_rssiAxis;
    QValueAxis* m_percentAxis;
};
