// Extension frames (DE DF EF): temporary settings, signal strength, nearby
// networks and topology reports.
#include "zigbee_responder.h"

#include <algorithm>
#include <bit>
#include <set>

namespace radiosim {

namespace {

constexpr uint32_t kMaxScanMs = 10000;
constexpr size_t kReportBytesPerWrite = 1024; // the reader takes 1024 bytes at a time
constexpr size_t kMaxNeighboursReported = 255;

} // namespace

Response ZigbeeResponder::tempDestination(Request request, ZigbeeModule&)
{
    m_tempDestination = be16(request, 4);
    return echoReply(request, 4, kStatusOk);
}

Response ZigbeeResponder::tempSendMode(Request request, ZigbeeModule&)
{
    m_tempSendMode = request[4];
    return echoReply(request, 4, kStatusOk);
}

Response ZigbeeResponder::tempRecvFormat(Request request, ZigbeeModule&)
{
    m_tempRecvFormat = request[6];
    return echoReply(request, 6, kStatusOk);
}

// One raw byte from which the reader takes raw / 3 - 95 as the RSSI.
Response ZigbeeResponder::signalSwiftBee(Request request, ZigbeeModule& target)
{
    Bytes reply = extensionHead(0xDA);
    append(reply, request.subspan(4, 2));
    reply.push_back(static_cast<uint8_t>(std::clamp((remoteRssi(target, 0) + 95) * 3, 0, 255)));
    return Response::reply(std::move(reply));
}

Response ZigbeeResponder::signalQorMesh(Request request, ZigbeeModule& target)
{
    Bytes reply = extensionHead(0xDE);
    append(reply, request.subspan(4, 2));
    reply.push_back(static_cast<uint8_t>(std::clamp(remoteRssi(target, 0), -128, 127)));
    reply.push_back(static_cast<uint8_t>(std::clamp(remoteRssi(target, 1), -128, 127)));
    return Response::reply(std::move(reply));
}

// The module scans each channel of the mask (bit 0 = channel 11) for the given
// time, then answers with the networks it heard.
Response ZigbeeResponder::nearbyNetworks(Request request, ZigbeeModule&)
{
    uint16_t mask = be16(request, 6);
    uint32_t perChannelMs = be16(request, 8);
    std::vector<const NearbyNetwork*> heard;
    for (const auto& n : m_nearby) {
        if (mask & (1u << (n.channel - kFirstChannel)))
            heard.push_back(&n);
    }
    Bytes reply = extensionHead(0xDD);
    append(reply, request.subspan(4, 2));
    reply.push_back(static_cast<uint8_t>(heard.size()));
    for (const NearbyNetwork* n : heard) {
        appendBe16(reply, n->network);
        appendBe16(reply, n->panId);
        reply.push_back(n->channel);
        reply.push_back(static_cast<uint8_t>(n->rssi));
        reply.push_back(n->allowJoin ? 1 : 0);
    }
    Response response = Response::reply(std::move(reply));
    response.writes.front().gapMs = std::min(kMaxScanMs, perChannelMs * std::popcount(mask));
    return response;
}

// Bytes 7 and 8 carry the node's parent (00 00 when it has none, as for the
// coordinator); neighbours that are switched off are left out.
Bytes ZigbeeResponder::nodeReport(const ZigbeeModule& module, const std::set<uint16_t>& absent) const
{
    Bytes report = extensionHead(0xF5);
    appendBe16(report, module.address());
    report.push_back(module.role);
    appendBe16(report, module.parent.value_or(0x0000));
    report.push_back(0);
    size_t count = 0;
    for (const Neighbour& n : module.neighbours) {
        if (count == kMaxNeighboursReported || absent.count(n.address))
            continue;
        appendBe16(report, n.address);
        report.push_back(n.lqi);
        ++count;
    }
    report[9] = static_cast<uint8_t>(count);
    return report;
}

std::set<uint16_t> ZigbeeResponder::absentAddresses() const
{
    std::set<uint16_t> absent;
    for (const auto& m : m_modules) {
        if (!m.present)
            absent.insert(m.address());
    }
    return absent;
}

// FF FF 01: every node on the channel reports, a few reports per write, and
// the stream just ends. Ah Al 00: that one node reports.
Response ZigbeeResponder::topology(Request request, ZigbeeModule&)
{
    uint16_t address = be16(request, 4);
    std::set<uint16_t> absent = absentAddresses();
    std::string what = hexText(request.first(4));
    if (address != 0xFFFF || request[6] != 0x01) {
        ZigbeeModule* node = request[6] == 0x00 ? reachable(address) : nullptr;
        if (!node)
            return Response::none();
        auto answer = [&] { return Response::reply(nodeReport(*node, absent)); };
        return isLocal(*node) ? answer() : overTheAir(*node, address, pathTo(*node), what, answer);
    }
    Response response;
    size_t inWrite = 0;
    for (const ZigbeeModule* node : answering(onCurrentChannel(true), what)) {
        Bytes report = nodeReport(*node, absent);
        bool full = inWrite == m_options.topologyBatch
            || (!response.writes.empty() && response.writes.back().bytes.size() + report.size() > kReportBytesPerWrite);
        if (response.writes.empty() || full) {
            response.writes.push_back(ReplyWrite::after(response.writes.empty() ? 0 : kStreamGapMs));
            inWrite = 0;
        }
        append(response.writes.back().bytes, report);
        ++inWrite;
    }
    return response;
}

} // namespace radiosim
