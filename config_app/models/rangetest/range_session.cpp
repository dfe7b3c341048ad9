/*
 * A new series is opened with start, and each tested packet then goes through add, which updates
 * the counters, the stored packets and the chart together.
 */
#include "models/rangetest/range_session.h"

void RangeSession::start(int intervalMs)
{
    m_statistics.reset();
    m_chart.clear();
    // For example, an interval of 500 ms turns averaging on, and 1000 ms turns it off.
    m_chart.setAveragePerSecond(intervalMs < 1000);
    m_run.clear();
}

RangeChartUpdate RangeSession::add(const RangePacket& packet)
{
    m_statistics.add(packet);
    m_run.push_back(packet);
    // The sample is taken only after the packet has been counted, so the plotted figures already
    // include it.
    return m_chart.addSample(chartSampleOf(m_statistics), packet.timeMs);
}
