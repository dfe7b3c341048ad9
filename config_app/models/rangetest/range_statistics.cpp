/*
 * Keeps running counters and the latest strengths, updated one packet at a time by add. texts
 * formats them for display.
 */
#include "models/rangetest/range_statistics.h"

void RangeStatistics::reset()
{
    *this = RangeStatistics();
}

void RangeStatistics::add(const RangePacket& packet)
{
    ++m_sent;
    if (packet.received) {
        ++m_received;
        m_localRssi = packet.localRssi;
        m_remoteRssi = packet.remoteRssi;
    } else {
        // Clearing the strengths on a lost test makes the box show "--" instead of the last good
        // reading.
        m_localRssi = kNoRssi;
        m_remoteRssi = kNoRssi;
    }
}

double RangeStatistics::lossRatio() const
{
    // This guard avoids dividing by zero. For example, 100 sent with 97 received gives 0.03, shown
    // as "3.00%" lost and "97.00%" success.
    if (m_sent == 0)
        return 0;
    return static_cast<double>(m_sent - m_received) / static_cast<double>(m_sent);
}

RangeStatistics::Texts RangeStatistics::texts() const
{
    return {
        QString::number(m_sent),
        QString::number(m_received),
        QString::number(lost()),
        QString::asprintf("%.2f%%", lossPercent()),
        QString::asprintf("%.2f%%", successPercent()),
        formatRssi(m_localRssi),
        formatRssi(m_remoteRssi),
    };
}

QString formatRssi(int rssi)
{
    if (rssi == kNoRssi)
        return QStringLiteral("--");
    return QString::asprintf("%d dBm", rssi);
}
