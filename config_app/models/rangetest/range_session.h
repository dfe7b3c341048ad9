#pragma once

#include "models/rangetest/range_chart.h"
#include "models/rangetest/range_packet.h"
#include "models/rangetest/range_statistics.h"

// What the page (on its UI thread) or the command-line tool keeps of the
// series being run: the counters, the chart and the packets for saving.
class RangeSession {
public:
    // A new series: counters zeroed, chart and packets emptied. Tests less
    // than a second apart are averaged per second on the chart.
    void start(int intervalMs);
    // Counts a tested packet and plots its sample; the update says what to
    // mirror into the chart's series.
    RangeChartUpdate add(const RangePacket& packet);

    const RangeStatistics& statistics() const { return m_statistics; }
    RangeChart& chart() { return m_chart; }
    const RangeChart& chart() const { return m_chart; }
    const RangeRun& run() const { return m_run; }

private:
    RangeStatistics m_statistics;
    RangeChart m_chart;
    RangeRun m_run;
};
