/*
 * Plays a JSON-protocol gateway inside the test process, with no sockets. GatewayFrame writes and
 * parses the frame layout, including its CRC. FakeJsonGateway answers each decoded request from
 * the tables that serve, answer and acknowledgeWith fill, then passes the answer through an
 * optional Fault. FakeLink hands every sent datagram straight to the gateway and queues the
 * replies for Recv. FakeLinkFactory installs itself, so every link lansetup creates while the
 * factory lives is a FakeLink to one gateway.
 */
#include "FakeJsonGateway.h"

#include "FakeUdpPeer.h"

#include <platform/clock.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace lansetuptest {

namespace {

// Frames store 16-bit numbers high byte first.
void put16(Bytes& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

uint16_t get16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

} // namespace

Bytes GatewayFrame::encode() const
{
    // Layout: lead at 0, MAC at 1 to 6, command, sub, session, end and status at 7 to 11, total at
    // 12, index at 14, data length at 16, data from 18, then the CRC. Two data bytes give 18 + 2 +
    // 2 = 22 bytes.
    Bytes out { lead };
    out.insert(out.end(), mac, mac + 6);
    out.insert(out.end(), { command, sub, session, end, status });
    put16(out, total);
    put16(out, index);
    put16(out, static_cast<uint16_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers every byte before it and is stored high byte first.
    put16(out, crc16Modbus(out.data(), out.size()));
    return out;
}

bool GatewayFrame::decode(const Bytes& bytes, GatewayFrame& frame)
{
    // 20 bytes is the smallest frame: an 18-byte header and the CRC with no data.
    if (bytes.size() < 20)
        return false;
    size_t count = get16(&bytes[16]);
    // The frame must hold the stated data length plus the CRC, and the CRC must match. Bytes after
    // the CRC are ignored.
    if (bytes.size() < 20 + count || crc16Modbus(bytes.data(), 18 + count) != get16(&bytes[18 + count]))
        return false;
    frame.lead = bytes[0];
    std::memcpy(frame.mac, &bytes[1], 6);
    frame.command = bytes[7];
    frame.sub = bytes[8];
    frame.session = bytes[9];
    frame.end = bytes[10];
    frame.status = bytes[11];
    frame.total = get16(&bytes[12]);
    frame.index = get16(&bytes[14]);
    frame.data.assign(bytes.begin() + 18, bytes.begin() + 18 + static_cast<std::ptrdiff_t>(count));
    return true;
}

FakeJsonGateway::FakeJsonGateway(uint8_t lead)
    : m_lead(lead)
{
}

void FakeJsonGateway::serve(Key key, const std::string& document, size_t packageSize)
{
    std::vector<Bytes> packages;
    // Cuts the document into pieces of `packageSize` bytes, the last one shorter. 2500 bytes at
    // 1024 give 1024, 1024 and 452. An empty document gives no packages at all.
    for (size_t offset = 0; offset < document.size(); offset += packageSize)
        packages.emplace_back(document.begin() + static_cast<std::ptrdiff_t>(offset),
            document.begin() + static_cast<std::ptrdiff_t>(std::min(document.size(), offset + packageSize)));
    std::lock_guard lock(m_mutex);
    // A later serve for the same key replaces the earlier document.
    m_documents[key] = std::move(packages);
}

void FakeJsonGateway::answer(Key key, uint8_t status, Bytes data)
{
    std::lock_guard lock(m_mutex);
    m_answers[key] = { status, std::move(data) };
}

void FakeJsonGateway::acknowledgeWith(Key key, uint8_t status)
{
    std::lock_guard lock(m_mutex);
    m_acknowledgements[key] = status;
}

void FakeJsonGateway::setFault(Fault fault)
{
    std::lock_guard lock(m_mutex);
    m_fault = std::move(fault);
}

GatewayFrame FakeJsonGateway::reply(const GatewayFrame& request) const
{
    // The reply copies MAC, command, sub, session, index and total from the request, then sets its
    // own lead, a zero status and no data.
    GatewayFrame out = request;
    out.lead = m_lead;
    out.status = 0;
    out.data.clear();
    Key key { request.command, request.sub };
    // A served document wins over an acknowledgement, and an acknowledgement wins over a single
    // answer. A key in none of the three gets status 0 and no data.
    if (auto doc = m_documents.find(key); doc != m_documents.end()) {
        const auto& packages = doc->second;
        out.total = static_cast<uint16_t>(packages.size());
        // The last package, or any index past it, is marked as the end. With 3 packages, index 0
        // gets end 0 and index 2 gets end 1.
        out.end = request.index + 1u >= packages.size() ? 1 : 0;
        // An index past the last package gets the end mark but no data.
        if (request.index < packages.size())
            out.data = packages[request.index];
    } else if (auto ack = m_acknowledgements.find(key); ack != m_acknowledgements.end()) {
        out.status = ack->second;
    } else if (auto single = m_answers.find(key); single != m_answers.end()) {
        out.status = single->second.first;
        out.data = single->second.second;
    }
    return out;
}

std::vector<Bytes> FakeJsonGateway::handle(const Bytes& datagram)
{
    GatewayFrame request;
    std::unique_lock lock(m_mutex);
    // A frame that fails to decode or carries another lead byte is neither recorded nor answered.
    if (!GatewayFrame::decode(datagram, request) || request.lead != m_lead)
        return {};
    m_requests.push_back(request);
    m_arrived.notify_all();
    Key key { request.command, request.sub };
    // Packages of a sent transfer carry a total; the empty closing one completes it.
    if (!m_documents.count(key) && (request.end == 0 || request.index > 0)) {
        // A request for a served key is a download. Any other request with end 0 or an index above
        // 0 is a package of an upload. A lone request at index 0 with end 1 stays a single
        // request. Parts are kept by index, so a repeated package overwrites its earlier copy.
        auto& parts = m_incoming[key];
        parts[request.index] = request.data;
        if (request.end == 1) {
            // The map keeps parts in index order, so the joined transfer follows the indexes, not
            // the arrival order.
            Bytes joined;
            for (const auto& [index, part] : parts)
                joined.insert(joined.end(), part.begin(), part.end());
            m_transfers[key] = joined;
            parts.clear();
        }
        // Upload packages are acknowledged with status 0 by default. The acknowledgement also
        // takes precedence over any answer() set for the same key.
        if (!m_acknowledgements.count(key))
            m_acknowledgements[key] = 0;
    }
    GatewayFrame answer = reply(request);
    // The Fault is copied while locked and called after unlocking, because std::mutex is not
    // recursive and a Fault that calls back into the gateway would otherwise deadlock.
    Fault fault = m_fault;
    // The fault may ask the gateway about itself (or stop the device).
    lock.unlock();
    if (fault)
        return fault(request, answer);
    return { answer.encode() };
}

std::vector<GatewayFrame> FakeJsonGateway::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

Bytes FakeJsonGateway::transfer(Key key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_transfers.find(key);
    return it == m_transfers.end() ? Bytes {} : it->second;
}

size_t FakeJsonGateway::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

bool FakeJsonGateway::waitForRequests(size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // Returns false only if the time-out passes with fewer than `count` requests recorded.
    return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= count; });
}

bool FakeLink::Send(const uint8_t* data, size_t length, int)
{
    // The gateway answers inside Send, and its replies are queued before Send returns.
    auto replies = m_gateway.handle(Bytes(data, data + length));
    std::lock_guard lock(m_mutex);
    m_pending.insert(m_pending.end(), replies.begin(), replies.end());
    // Sending never fails, even when the gateway gives no reply.
    return true;
}

long FakeLink::Recv(uint8_t* buffer, size_t capacity, int timeoutMs)
{
    uint64_t start = platform::monotonicMs();
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_pending.empty()) {
                Bytes next = std::move(m_pending.front());
                m_pending.pop_front();
                // Each call takes one whole queued datagram. Bytes beyond `capacity` are dropped,
                // not kept for the next call.
                size_t count = std::min(capacity, next.size());
                std::memcpy(buffer, next.data(), count);
                return static_cast<long>(count);
            }
        }
        // Returns 0 at once in instant mode. Otherwise it returns 0 on a stop request or once the
        // time-out has passed.
        if (m_instant || stopRequested() || platform::monotonicMs() - start >= static_cast<uint64_t>(timeoutMs))
            return 0;
        // Checks the queue again every millisecond until a reply arrives or it gives up.
        platform::sleepMs(1);
    }
}

void FakeLink::ClearRecvBuffer()
{
    std::lock_guard lock(m_mutex);
    m_pending.clear();
}

FakeLinkFactory::FakeLinkFactory(FakeJsonGateway& gateway, bool instant)
    : m_gateway(gateway)
    , m_instant(instant)
{
    // Installs this factory for lansetup. The destructor takes it out again, so the factory must
    // outlive every link it creates.
    lansetup::setLinkFactory(this);
}

FakeLinkFactory::~FakeLinkFactory()
{
    lansetup::setLinkFactory(nullptr);
}

std::unique_ptr<lansetup::Communication> FakeLinkFactory::udp(const std::string&, uint16_t, const std::string&)
{
    // Addresses and ports are ignored. Each link is new, with its own queue, but talks to the same
    // gateway.
    return std::make_unique<FakeLink>(m_gateway, m_instant);
}

std::unique_ptr<lansetup::Communication> FakeLinkFactory::tcp(const std::string&, uint16_t, const std::string&)
{
    return std::make_unique<FakeLink>(m_gateway, m_instant);
}

std::unique_ptr<lansetup::Communication> FakeLinkFactory::serial(const lansetup::SerialLineSettings&)
{
    return std::make_unique<FakeLink>(m_gateway, m_instant);
}

} // namespace lansetuptest
