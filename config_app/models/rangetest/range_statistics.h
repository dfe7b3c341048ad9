#pragma once

#include "models/rangetest/range_packet.h"

#include <QString>

#include <cstdint>

// The figures of the result box: sent, received and lost tests, loss and
// success rates and the last signal strengths. Counters are 64-bit so that a
// night of tests at the shortest interval never wraps them.
class RangeStatistics {
public:
    struct Texts {
        QString sent; // "%ld"
        QString received;
        QString lost;
        QString lossPercent; // "%.2f%%"
        QString successPercent;
        QString localRssi; // "%d dBm", or "--" without a value
        QString remoteRssi;
    };

    void reset();
    // Counts one test. The signal strengths shown are the packet's when it was
    // received, otherwise none.
    void add(const RangePacket& packet);

    uint64_t sent() const { return m_sent; }
    uint64_t received() const { return m_received; }
    uint64_t lost() const { return m_sent - m_received; }
    // (sent - received) / sent; 0 while nothing was sent.
    double lossRatio() const;
    double lossPercent() const { return lossRatio() * 100; }
    double successPercent() const { return (1 - lossRatio()) * 100; }
    int localRssi() const { return m_localRssi; }
    int remoteRssi() const { return m_remoteRssi; }

    Texts texts() const;

private:
    uint64_t m_sent = 0;
    uint64_t m_received = 0;
    int m_localRssi = kNoRssi;
    int m_remoteRssi = kNoRssi;
};

// "%d dBm", or "--" for the no-value marker.
QString formatRssi(int rssi);
