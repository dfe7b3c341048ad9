/*
 * Serves the devices' TCP connections on the simulator's event loop: firmware uploads and AT
 * commands on converters, and a line-based cloud service. Listeners accept each pending connection
 * into a Connection keyed by an increasing id; event callbacks and timers capture that id rather
 * than a pointer and look it up again, so a connection closed in the meantime is skipped. Received
 * bytes are dispatched by kind, and answers pass through reply, which can postpone them by timer,
 * into an out buffer that flush drains. The simulator's fault set supplies silences, wrong
 * answers, delays and upload stalls.
 */
#include "tcp_service.h"

#include "hex.h"
#include "net.h"
#include "simulator.h"

#include <sys/epoll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace gatewaysim {

namespace {

constexpr uint16_t kUploadPort = 6854;
const std::string kUploadDone = "Firmware upgrade successful\r\n";
const std::string kUploadFailed = "Firmware upgrade failed\r\n";

} // namespace

// Takes every connection and listener off the loop so that no callback capturing this object stays
// registered.
TcpService::~TcpService()
{
    for (auto& [id, c] : m_connections)
        m_sim.loop().remove(c->socket.fd());
    for (auto& l : m_listeners)
        m_sim.loop().remove(l.fd());
}

bool TcpService::listen(DeviceHost& device, std::string* error)
{
    // Devices that are not converters get no TCP listener, which still counts as success.
    if (!isConverter(device.gateway.family()))
        return true; // only converters take firmware over TCP
    if (!addListener(device, kUploadPort, Kind::Upload, error))
        return false;
    // The AT listener is added only when the gateway has an AT service; if it fails, the upload
    // listener already added stays.
    return !device.gateway.hasAtService() || addListener(device, device.gateway.config().configPort, Kind::At, error);
}

bool TcpService::listenCloud(DeviceHost& host, uint16_t port, std::string* error)
{
    return addListener(host, port, Kind::Cloud, error);
}

bool TcpService::addListener(DeviceHost& device, uint16_t port, Kind kind, std::string* error)
{
    platform::Socket sock = openTcpListener(m_sim.anyAddress() ? "0.0.0.0" : device.ipText, port, error);
    int fd = sock.fd();
    if (!sock.valid())
        return false;
    // The callback holds the device by reference, so the DeviceHost must outlive the listener.
    if (!m_sim.loop().add(
            fd, EPOLLIN, [this, fd, &device, port, kind](uint32_t) { acceptAll(fd, device, port, kind); })) {
        *error = "cannot watch a listening socket";
        return false;
    }
    // The socket is kept only once the loop watches it; otherwise it is dropped with the local.
    m_listeners.push_back(std::move(sock));
    return true;
}

void TcpService::acceptAll(int listenFd, DeviceHost& device, uint16_t port, Kind kind)
{
    // Loops until accept4 yields no socket, so one readiness event takes in the whole backlog.
    for (;;) {
        sockaddr_in peer {};
        socklen_t len = sizeof(peer);
        platform::Socket sock(
            accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!sock.valid())
            return;
        // A refused peer is logged and dropped, and the loop goes on to the next pending
        // connection.
        if (!allowedPeer(peer, m_sim.anyAddress())) {
            m_sim.logger().diag("refused a connection from " + endpointText(peer) + ": outside the simulated networks");
            continue;
        }
        auto c = std::make_unique<Connection>();
        c->id = m_nextId++;
        c->kind = kind;
        c->device = &device;
        c->port = port;
        c->peer = endpointText(peer);
        // Only upload connections take a stall fault, and they take it when accepted.
        if (kind == Kind::Upload)
            c->stallAfter = m_sim.faults().takeStall(device.ip);
        int fd = sock.fd();
        c->socket = std::move(sock);
        uint64_t id = c->id;
        // When the loop cannot watch the socket, the connection is dropped without a log and never
        // enters m_connections.
        if (!m_sim.loop().add(fd, EPOLLIN | EPOLLRDHUP, [this, id](uint32_t events) { onEvents(id, events); }))
            continue;
        m_sim.logger().diag(device.ipText + ":" + std::to_string(port) + ": connection from " + c->peer);
        m_connections[id] = std::move(c);
    }
}

void TcpService::onEvents(uint64_t id, uint32_t events)
{
    auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Connection& c = *it->second;
    // A stalled connection watches only EPOLLRDHUP, so any event now means the client hung up.
    if (c.stalled) {
        close(id, "closed while the upload was stalled");
        return;
    }
    // flush may close the connection on a send error, so the map is checked again before c is
    // used.
    if (events & EPOLLOUT) {
        flush(c);
        if (!m_connections.count(id))
            return;
    }
    // An event carrying only EPOLLOUT ends here.
    if (!(events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
        return;
    uint8_t buffer[65536];
    for (;;) {
        // The limit can stop a read exactly at the stall point; 0 means the connection has just
        // stalled and reading ends.
        size_t limit = readLimit(c, sizeof(buffer));
        if (limit == 0)
            return;
        ssize_t n = recv(c.socket.fd(), buffer, limit, 0);
        if (n > 0) {
            onData(c, buffer, static_cast<size_t>(n));
            // onData can close the connection (an over-long cloud line or a failed send), leaving
            // c dangling.
            if (!m_connections.count(id))
                return;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n < 0 && errno == EINTR)
            continue;
        // recv returning 0 is the client's orderly close.
        close(id, n == 0 ? "closed by the client" : std::string("receive failed: ") + std::strerror(errno));
        return;
    }
}

size_t TcpService::readLimit(Connection& c, size_t capacity)
{
    if (!c.stallAfter)
        return capacity;
    // With stallAfter 1000 and 900 bytes read, at most 100 are read next; the following call finds
    // 0 left and stalls.
    uint64_t left = *c.stallAfter > c.uploadSize ? *c.stallAfter - c.uploadSize : 0;
    if (left > 0)
        return static_cast<size_t>(std::min<uint64_t>(left, capacity));
    // Stop reading: the client's sends block once the buffers are full. Only
    // the client closing the connection is still noticed.
    c.stalled = true;
    if (c.quietTimer)
        m_sim.loop().cancelTimer(c.quietTimer);
    c.quietTimer = 0;
    m_sim.loop().modify(c.socket.fd(), EPOLLRDHUP);
    m_sim.logger().diag(c.device->ipText + ": upload stalled after " + std::to_string(c.uploadSize) + " bytes (stall)");
    return 0;
}

void TcpService::onData(Connection& c, const uint8_t* data, size_t len)
{
    if (c.kind == Kind::Cloud) {
        onCloudData(c, data, len);
        return;
    }
    // AT and upload bytes are logged here; cloud traffic is logged in neither direction.
    m_sim.logger().traffic("rx", c.device->ipText, c.port, data, len, true);
    if (c.kind == Kind::At)
        onAtData(c, data, len);
    else
        onUploadData(c, data, len);
}

void TcpService::onCloudData(Connection& c, const uint8_t* data, size_t len)
{
    // pending carries an unfinished line over to the next read.
    c.pending.append(reinterpret_cast<const char*>(data), len);
    uint64_t id = c.id;
    size_t nl;
    while ((nl = c.pending.find('\n')) != std::string::npos) {
        std::string line = c.pending.substr(0, nl);
        c.pending.erase(0, nl + 1);
        // Each complete line, without its newline, is handled with this connection's own
        // CloudSession.
        CloudService::Answer answer = m_cloud.handle(line, c.cloud);
        if (!answer.silent)
            reply(id, answer.line + "\n", answer.delayMs);
        // An immediate answer is flushed at once, and a failed send closes the connection.
        if (!m_connections.count(id))
            return; // the answer could not be sent
    }
    // Only the unterminated remainder is measured, so a client sending over 8 MiB with no newline
    // is cut off.
    if (c.pending.size() > kMaxCloudLine)
        close(c.id, "a cloud request longer than " + std::to_string(kMaxCloudLine) + " bytes");
}

void TcpService::onAtData(Connection& c, const uint8_t* data, size_t len)
{
    Gateway& gateway = c.device->gateway;
    AtSession::Result result = c.at.feed(data, len, gateway.password());
    // The session has already consumed the input, so a silenced command is gone rather than
    // retried.
    if (!result.commands || m_sim.silenced(*c.device))
        return;
    // A wrong-answer fault sends ERROR instead and skips entering the bootloader.
    ReplyFault fault = m_sim.faults().takeReplyFaults({ c.device->ip, FaultTarget::Channel::Tcp, nullptr });
    if (fault.wrong) {
        reply(c.id, "ERROR\r\n", fault.delayMs);
        return;
    }
    if (result.bootloader)
        gateway.enterBootloader();
    reply(c.id, result.reply, fault.delayMs);
}

void TcpService::onUploadData(Connection& c, const uint8_t* data, size_t len)
{
    // Once the upload is answered, or refused, later bytes never reach the hash or the head.
    if (c.answered) {
        m_sim.logger().diag(c.device->ipText + ": data after the upload was answered, ignored");
        return;
    }
    // The hash is seeded at the first chunk and carried across chunks, giving FNV-1a over the
    // whole stream.
    if (c.uploadSize == 0)
        c.uploadHash = kFnvOffset;
    c.uploadHash = fnv1a64(data, len, c.uploadHash);
    c.uploadSize += len;
    // Keeps at most kUploadHexLimit leading bytes: with h bytes kept, a chunk adds min(len, limit
    // - h); the inner min keeps the subtraction from wrapping.
    size_t keep = std::min(len, Gateway::kUploadHexLimit - std::min(c.uploadHead.size(), Gateway::kUploadHexLimit));
    c.uploadHead.insert(c.uploadHead.end(), data, data + keep);
    // Each chunk restarts the quiet timer, so finishUpload runs kUploadQuietMs after the last
    // data.
    if (c.quietTimer)
        m_sim.loop().cancelTimer(c.quietTimer);
    uint64_t id = c.id;
    c.quietTimer = m_sim.loop().addTimer(kUploadQuietMs, [this, id] { finishUpload(id); });
}

void TcpService::finishUpload(uint64_t id)
{
    auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Connection& c = *it->second;
    // The timer has fired, so its id is cleared and close will not cancel it.
    c.quietTimer = 0;
    // Set before any return, so data arriving after a refusal or a silence are ignored too.
    c.answered = true;
    Gateway& gateway = c.device->gateway;
    std::string size = std::to_string(c.uploadSize) + " bytes";
    // A device not waiting for firmware closes the connection without an answer.
    if (!gateway.acceptsUpload()) {
        close(id, "upload of " + size + " refused: the device is not waiting for firmware");
        return;
    }
    // A silenced upload leaves the connection open with no answer.
    if (m_sim.silenced(*c.device))
        return;
    ReplyFault fault = m_sim.faults().takeReplyFaults({ c.device->ip, FaultTarget::Channel::Tcp, nullptr });
    // A wrong-answer fault neither records the upload nor reports success.
    if (!fault.wrong)
        gateway.recordUpload(c.uploadSize, c.uploadHash, c.uploadHead);
    m_sim.logger().diag(c.device->ipText + ": upload of " + size + (fault.wrong ? " answered as failed" : " taken"));
    reply(id, fault.wrong ? kUploadFailed : kUploadDone, fault.delayMs);
}

void TcpService::reply(uint64_t id, const std::string& text, int delayMs)
{
    // Empty text sends nothing, e.g. an AT result without reply text.
    if (text.empty())
        return;
    if (delayMs > 0) {
        // The delayed call re-enters with delay 0 and captures the text by value; the id lookup
        // drops it if the connection closed meanwhile.
        m_sim.loop().addTimer(delayMs, [this, id, text] { reply(id, text, 0); });
        return;
    }
    auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Connection& c = *it->second;
    c.out.insert(c.out.end(), text.begin(), text.end());
    flush(c);
}

void TcpService::flush(Connection& c)
{
    while (!c.out.empty()) {
        long n = platform::sendNoSignal(c.socket.fd(), c.out.data(), c.out.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            close(c.id, std::string("send failed: ") + std::strerror(errno));
            return;
        }
        // EAGAIN: the socket buffer is full, and the rest waits for EPOLLOUT.
        if (n < 0)
            break;
        if (c.kind != Kind::Cloud)
            m_sim.logger().traffic("tx", c.device->ipText, c.port, c.out.data(), static_cast<size_t>(n), true);
        c.out.erase(c.out.begin(), c.out.begin() + n);
    }
    // EPOLLOUT is asked for only while bytes remain, so an idle connection is not woken for
    // writability.
    m_sim.loop().modify(c.socket.fd(), EPOLLIN | EPOLLRDHUP | (c.out.empty() ? 0u : static_cast<uint32_t>(EPOLLOUT)));
}

void TcpService::close(uint64_t id, const std::string& why)
{
    auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Connection& c = *it->second;
    // Only an upload with bytes that never got an answer is reported as aborted.
    if (c.kind == Kind::Upload && c.uploadSize > 0 && !c.answered)
        m_sim.logger().diag(c.device->ipText + ": upload aborted after " + std::to_string(c.uploadSize) + " bytes");
    // Cancels a pending quiet timer so that no finishUpload stays scheduled for this id.
    if (c.quietTimer)
        m_sim.loop().cancelTimer(c.quietTimer);
    m_sim.logger().diag(
        c.device->ipText + ":" + std::to_string(c.port) + ": connection from " + c.peer + " ended, " + why);
    m_sim.loop().remove(c.socket.fd());
    // Erasing destroys the Connection, so c must not be used after this.
    m_connections.erase(it);
}

} // namespace gatewaysim
