/*
 * Keeps two FrameStreamDecoders, one per direction. Sent bytes are matched only against commands
 * and received bytes only against responses, both limited to m_protocols and m_maxPending. feed
 * sends the bytes to one decoder, flush drains both, and each resulting match becomes one line.
 * Changing the protocols rebuilds both decoders, so any bytes still waiting are dropped.
 */
#include "traffic_decoder.h"

#include "frame_decoder.h"

namespace frames {

TrafficDecoder::TrafficDecoder(const FrameCatalog& catalog, size_t maxPending)
    : m_catalog(catalog)
    , m_maxPending(maxPending)
{
    // Building both decoders here keeps m_sent and m_received non-null for feed, flush, reset and
    // pending.
    rebuild();
}

void TrafficDecoder::rebuild()
{
    m_sent = std::make_unique<FrameStreamDecoder>(
        m_catalog, MatchFilter { MatchFilter::Commands, m_protocols }, m_maxPending);
    m_received = std::make_unique<FrameStreamDecoder>(
        m_catalog, MatchFilter { MatchFilter::Responses, m_protocols }, m_maxPending);
}

void TrafficDecoder::setProtocols(uint32_t protocols)
{
    // The same protocols keep the current decoders and the bytes they are waiting on.
    if (protocols == m_protocols)
        return;
    m_protocols = protocols;
    rebuild();
}

QStringList TrafficDecoder::feed(const uint8_t* data, size_t size, bool received, const TextLookup& tr)
{
    // Null or empty input returns no lines and leaves the decoders untouched.
    if (data == nullptr || size == 0)
        return {};
    return lines((received ? m_received : m_sent)->feed(data, size), tr);
}

QStringList TrafficDecoder::flush(const TextLookup& tr)
{
    // Lines from sent frames come before lines from received frames.
    QStringList out = lines(m_sent->flush(), tr);
    out += lines(m_received->flush(), tr);
    return out;
}

void TrafficDecoder::reset()
{
    m_sent->reset();
    m_received->reset();
}

QString TrafficDecoder::line(const FrameMatch& match, const FrameCatalog& catalog, const TextLookup& tr)
{
    return QStringLiteral("  \u21B3 ") + frameSummary(match, catalog, tr);
}

QStringList TrafficDecoder::lines(const std::vector<StreamItem>& items, const TextLookup& tr) const
{
    QStringList out;
    // One stream item can carry several matches, and each match gives its own line.
    for (const StreamItem& item : items)
        for (const FrameMatch& match : item.matches)
            out << line(match, m_catalog, tr);
    return out;
}

} // namespace frames
