/*
 * Builds one DeviceHost per configured device. start opens each device's UDP sockets, the TCP
 * service, an optional cloud listener, the loopback broadcast socket, an optional serial line, the
 * console and a signal watch; run then enters the event loop. Datagrams on a device's own socket
 * go to that device, and those on the shared broadcast socket go to every device. Requests are
 * dispatched by port to search, JSON or page handling, where m_faults may silence them or alter
 * the reply. Replies wait in m_replies, and flushReplies sends at most m_options.burst of them per
 * round, kBurstGapMs apart.
 */
#include "simulator.h"

#include "console.h"
#include "net.h"
#include "serial_line.h"
#include "tcp_service.h"

#include <arpa/inet.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace gatewaysim {

namespace {

constexpr uint16_t kSearchPort = 8800;
constexpr uint16_t kConfigPort = 8801;
constexpr uint16_t kResetPort = 8810;
constexpr int kBurstGapMs = 1;

} // namespace

Simulator::Simulator(const Options& options, const std::vector<DeviceConfig>& devices, const CloudAccount& cloud)
    : m_options(options)
    , m_cloud(cloud)
    , m_logger(options.quiet, options.silent)
{
    // Faults are registered before any socket opens, so the very first request can meet them.
    for (const auto& fault : options.faults)
        m_faults.add(fault);
    for (const auto& config : devices) {
        auto host = std::make_unique<DeviceHost>(config);
        host->ipText = config.ip;
        // host->ip holds the address in network byte order. It is the form used in fault targets
        // and as a reply source.
        inet_pton(AF_INET, config.ip.c_str(), &host->ip);
        m_devices.push_back(std::move(host));
    }
}

Simulator::~Simulator() = default;

bool Simulator::start(std::string* error)
{
    if (!m_loop.ok()) {
        *error = "cannot create the event loop";
        return false;
    }
    // The limit is checked before any socket opens, so a low limit fails with a clear message
    // instead of a bind failing partway.
    if (!enoughDescriptors(error))
        return false;
    m_tcp = std::make_unique<TcpService>(*this);
    for (auto& device : m_devices) {
        // With searchOnly no device binds sockets or TCP listeners of its own.
        if (m_options.searchOnly)
            break;
        if (!bindDevice(*device, error) || !m_tcp->listen(*device, error))
            return false;
    }
    // One cloud listener on the first device's address serves every device that has a cloud id.
    if (!cloudDevices().empty() && !m_tcp->listenCloud(*m_devices.front(), m_cloud.port, error))
        return false;
    if (!m_options.anyAddress) {
        m_broadcast = openUdp("127.255.255.255", kSearchPort, true, error);
        if (!m_broadcast.valid() || !watchUdp(*m_devices.front(), m_broadcast.fd(), 0))
            return false;
    }
    if (!m_options.serial.empty() && !openSerialLine(error))
        return false;
    m_console = std::make_unique<Console>(*this);
    m_console->watch();
    if (!watchSignals()) {
        *error = "cannot watch SIGTERM and SIGINT";
        return false;
    }
    return true;
}

// UDP ports a device binds: 8800 for all, 8801 for the page families, 8810
// for the converter that takes its factory reset there.
std::vector<uint16_t> Simulator::udpPortsOf(const DeviceHost& device)
{
    // For example, a Json family device binds only 8800, an Rl device binds all three ports, and
    // every other family binds 8800 and 8801.
    switch (device.gateway.family().kind) {
    case FamilyKind::Json: return { kSearchPort };
    case FamilyKind::Rl: return { kSearchPort, kConfigPort, kResetPort };
    default: return { kSearchPort, kConfigPort };
    }
}

// Its UDP sockets, and for converters TCP 6854 and the AT port.
size_t Simulator::descriptorsOf(const DeviceHost& device)
{
    // For example, a converter whose family binds two UDP ports and has an AT service needs 1 + 1
    // + 2 = 4 descriptors.
    size_t tcp = isConverter(device.gateway.family()) ? 1 + (device.gateway.hasAtService() ? 1 : 0) : 0;
    return udpPortsOf(device).size() + tcp;
}

bool Simulator::enoughDescriptors(std::string* error)
{
    constexpr size_t kSpare = 64; // standard streams, epoll, signals, clients' TCP connections
    size_t wanted = kSpare;
    for (const auto& device : m_devices)
        wanted += m_options.searchOnly ? 0 : descriptorsOf(*device);
    // raiseFileLimit returns the limit after trying to raise it. For example, 100 devices needing
    // 4 each want 464 descriptors and fail if the limit stays at 256.
    uint64_t limit = raiseFileLimit(wanted);
    if (limit >= wanted)
        return true;
    *error = std::to_string(m_devices.size()) + " devices need about " + std::to_string(wanted)
        + " descriptors and the limit is " + std::to_string(limit)
        + ": raise it (ulimit -n, as root beyond the hard limit) or play them with --search-only";
    return false;
}

bool Simulator::bindDevice(DeviceHost& device, std::string* error)
{
    std::string bindIp = m_options.anyAddress ? "0.0.0.0" : device.ipText;
    // Member pointers let one loop open each port the family uses and store the socket in the
    // matching DeviceHost member. Unused members stay invalid.
    const struct {
        platform::Socket DeviceHost::*socket;
        uint16_t port;
    } kPorts[] = { { &DeviceHost::search, kSearchPort }, { &DeviceHost::config, kConfigPort },
        { &DeviceHost::reset, kResetPort } };
    std::vector<uint16_t> ports = udpPortsOf(device);
    for (const auto& p : kPorts) {
        if (std::find(ports.begin(), ports.end(), p.port) == ports.end())
            continue;
        // openUdp fills error on failure; sockets opened earlier stay in their members.
        device.*p.socket = openUdp(bindIp, p.port, false, error);
        if (!(device.*p.socket).valid())
            return false;
        if (!watchUdp(device, (device.*p.socket).fd(), p.port)) {
            *error = "cannot watch a socket";
            return false;
        }
    }
    return true;
}

bool Simulator::watchUdp(DeviceHost& device, int fd, uint16_t port)
{
    // Port 0 marks the shared loopback broadcast socket: every device hears it.
    DeviceHost* owner = port == 0 ? nullptr : &device;
    return m_loop.add(fd, EPOLLIN, [this, fd, owner, port](uint32_t) { readDatagrams(fd, owner, port); });
}

bool Simulator::watchSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // The signals must be blocked first, or SIGTERM and SIGINT would take their default action
    // instead of reaching quit through the signalfd.
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0)
        return false;
    m_signals = platform::Socket(signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
    return m_signals.valid() && m_loop.add(m_signals.fd(), EPOLLIN, [this](uint32_t) { quit(); });
}

DeviceHost* Simulator::findCloudDevice(uint32_t id)
{
    // If two devices share a cloud id, the earlier one in the list is returned.
    for (auto& device : m_devices)
        if (device->gateway.config().cloudId == id)
            return device.get();
    return nullptr;
}

std::vector<DeviceHost*> Simulator::cloudDevices()
{
    std::vector<DeviceHost*> found;
    for (auto& device : m_devices)
        if (device->gateway.config().cloudId)
            found.push_back(device.get());
    return found;
}

bool Simulator::openSerialLine(std::string* error)
{
    // Only the first device that speaks the JSON protocol gets the serial line.
    auto device
        = std::find_if(m_devices.begin(), m_devices.end(), [](const auto& d) { return d->gateway.jsonProtocol(); });
    if (device == m_devices.end()) {
        *error = "--serial needs a CAN FD gateway in the scenario";
        return false;
    }
    m_serial = std::make_unique<SerialLine>(*this, **device);
    return m_serial->open(m_options.serial, error);
}

int Simulator::run()
{
    // The cloud address is printed only when some device has a cloud id. The loop's result becomes
    // the exit code: 0 on success, 1 otherwise.
    if (!cloudDevices().empty())
        m_logger.line("gatewaysim cloud " + m_devices.front()->ipText + ":" + std::to_string(m_cloud.port));
    m_logger.line("gatewaysim ready " + std::to_string(m_devices.size()));
    return m_loop.run() ? 0 : 1;
}

DeviceHost* Simulator::findDevice(const std::string& ip)
{
    for (auto& device : m_devices)
        if (device->ipText == ip)
            return device.get();
    return nullptr;
}

bool Simulator::silenced(const DeviceHost& device, const JsonFrame* request)
{
    // A JSON request selects the JSON channel and anything else the stream channel. When
    // takeSilence says yes, no reply of any kind is produced.
    FaultTarget target { device.ip, request ? FaultTarget::Channel::Json : FaultTarget::Channel::Stream, request };
    if (!m_faults.takeSilence(target))
        return false;
    m_logger.diag(device.ipText + ": request dropped (silence)");
    return true;
}

void Simulator::readDatagrams(int fd, DeviceHost* device, uint16_t port)
{
    // The buffer is static, so 64 KiB is not placed on the stack per call. Each datagram is passed
    // to its handlers before the next recvfrom overwrites it.
    static uint8_t buffer[65536];
    for (;;) {
        sockaddr_in peer {};
        socklen_t peerLen = sizeof(peer);
        ssize_t n = recvfrom(fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&peer), &peerLen);
        // EINTR retries the read. EAGAIN means the socket is drained and ends this round quietly,
        // while other errors are logged and also end it.
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                m_logger.diag(std::string("receive failed: ") + std::strerror(errno));
            if (errno != EINTR)
                return;
            continue;
        }
        // The peer is checked once, before any device sees the datagram.
        if (!allowedPeer(peer, m_options.anyAddress)) {
            m_logger.diag("ignored a datagram from " + endpointText(peer) + ": outside the simulated networks");
            continue;
        }
        auto len = static_cast<size_t>(n);
        if (device) {
            handleDatagram(*device, port, buffer, len, peer, false);
            continue;
        }
        // Every device receives the shared datagram as a port-8800 request marked shared and
        // decides for itself whether it is addressed.
        for (auto& each : m_devices)
            handleDatagram(*each, kSearchPort, buffer, len, peer, true);
    }
}

void Simulator::handleDatagram(
    DeviceHost& device, uint16_t port, const uint8_t* data, size_t len, const sockaddr_in& peer, bool shared)
{
    bool search = port == kSearchPort && isSearchRequest(data, len);
    // A configuration request sent to the loopback broadcast address reaches
    // every device; only the one it names shows it.
    if (!shared || search)
        m_logger.traffic("rx", device.ipText, port, data, len);
    // Ports 8801 and 8810 go to page handling. On 8800, a search request is answered and anything
    // else is tried as a JSON package.
    if (port != kSearchPort)
        handleConfigRequest(device, port, data, len, peer);
    else if (search)
        answerSearch(device, peer);
    else
        handleJsonRequest(device, data, len, peer, shared);
}

void Simulator::answerSearch(DeviceHost& device, const sockaddr_in& peer)
{
    if (silenced(device))
        return;
    using Channel = FaultTarget::Channel;
    bool json = device.gateway.config().jsonReply;
    // Search reply faults are drawn on the channel that matches the reply format the device is
    // configured for.
    ReplyFault fault = m_faults.takeReplyFaults({ device.ip, json ? Channel::Json : Channel::Stream, nullptr });
    // Without sockets of its own a device answers through the shared one, from its own address.
    int fd = device.search.valid() ? device.search.fd() : m_broadcast.fd();
    // A source of zero lets the reply leave from the socket's bound address.
    in_addr_t source = device.search.valid() ? 0 : device.ip;
    queueReply({ fd, &device, kSearchPort, peer, device.gateway.searchReply(fault), source }, fault);
}

void Simulator::handleJsonRequest(
    DeviceHost& device, const uint8_t* data, size_t len, const sockaddr_in& peer, bool shared)
{
    std::string why;
    auto request = device.gateway.acceptJson(data, len, &why);
    if (!request) {
        // On the shared socket every device tries every package, so rejections there stay quiet.
        // Only the device that accepts a package logs it as received.
        if (!shared)
            m_logger.diag(device.ipText + ": ignored a datagram on port 8800 from " + endpointText(peer) + ": " + why);
        return;
    }
    if (shared)
        m_logger.traffic("rx", device.ipText, kSearchPort, data, len);
    ReplyFault fault;
    if (auto answer = answerJson(device, *request, &fault))
        queueReply({ device.search.fd(), &device, kSearchPort, peer, std::move(*answer) }, fault);
}

// Used by both the UDP path and the serial line. It returns nothing when the request is silenced
// or applyJson gives no reply, and fault is written only when a reply exists.
std::optional<std::vector<uint8_t>> Simulator::answerJson(
    DeviceHost& device, const JsonFrame& request, ReplyFault* fault)
{
    if (silenced(device, &request))
        return std::nullopt;
    JsonDevice::Outcome outcome = device.gateway.applyJson(request);
    if (!outcome.problem.empty())
        m_logger.diag(device.ipText + ": " + outcome.problem);
    if (!outcome.note.empty())
        m_logger.diag(device.ipText + ": " + outcome.note);
    if (!outcome.reply)
        return std::nullopt;
    *fault = m_faults.takeReplyFaults({ device.ip, FaultTarget::Channel::Json, &request });
    return encodeAnswer(*outcome.reply, *fault);
}

void Simulator::handleConfigRequest(
    DeviceHost& device, uint16_t port, const uint8_t* data, size_t len, const sockaddr_in& peer)
{
    std::string why;
    auto request = device.gateway.accept(port, data, len, &why);
    if (!request) {
        m_logger.diag(device.ipText + ": ignored a datagram on port " + std::to_string(port) + ": " + why);
        return;
    }
    // Silence is checked only after the request is accepted, so a malformed datagram never reaches
    // takeSilence.
    if (silenced(device))
        return;
    Gateway::Outcome outcome = device.gateway.apply(*request);
    if (!outcome.problem.empty())
        m_logger.diag(device.ipText + ": " + outcome.problem);
    if (!outcome.reply)
        return;
    ReplyFault fault = m_faults.takeReplyFaults({ device.ip, FaultTarget::Channel::Stream, nullptr });
    // The wrong fault sends the page reply one byte short.
    if (fault.wrong)
        outcome.reply->pop_back(); // shorter than the page plus its frame
    // The answer leaves from the socket on the port where the request came in.
    int fd = port == kResetPort ? device.reset.fd() : device.config.fd();
    queueReply({ fd, &device, port, peer, std::move(*outcome.reply) }, fault);
}

void Simulator::queueReply(PendingReply reply, const ReplyFault& fault)
{
    if (fault.drop) {
        m_logger.diag(reply.device->ipText + ": answer dropped (drop)");
        return;
    }
    if (fault.delayMs > 0) {
        // The delayed reply carries only the duplicate flag, so drop and delay are not applied a
        // second time when the timer fires.
        ReplyFault later;
        later.duplicate = fault.duplicate;
        m_loop.addTimer(
            fault.delayMs, [this, reply = std::move(reply), later]() mutable { queueReply(std::move(reply), later); });
        return;
    }
    reply.copies = fault.duplicate ? 2 : 1;
    m_replies.push_back(std::move(reply));
    // Only one flush timer is pending at a time. A 0 ms timer lets replies produced in the current
    // event round join the queue before sending starts.
    if (!m_flushScheduled) {
        m_flushScheduled = true;
        m_loop.addTimer(0, [this] { flushReplies(); });
    }
}

void Simulator::flushReplies()
{
    m_flushScheduled = false;
    // For example, with burst 3 and five queued replies, three go now and a 1 ms timer sends the
    // other two.
    for (int sent = 0; sent < m_options.burst && !m_replies.empty(); ++sent) {
        PendingReply& r = m_replies.front();
        // sendFrom returns the number of copies sent, or a negative value with errno set.
        int n = sendFrom(r.fd, r.bytes.data(), r.bytes.size(), r.peer, r.source, r.copies);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS || errno == EINTR))
            break; // the system is busy: the same answer goes again with the next burst
        if (n < 0)
            m_logger.diag(r.device->ipText + ": send to " + endpointText(r.peer) + " failed: " + std::strerror(errno));
        for (int i = 0; i < n; ++i)
            m_logger.traffic("tx", r.device->ipText, r.port, r.bytes.data(), r.bytes.size());
        // If only some copies left, the rest stay on the front entry and the burst ends. For
        // example, copies 2 with n 1 leaves one copy for the next round.
        if (n > 0 && n < r.copies) {
            r.copies -= n;
            break;
        }
        // A reply that failed for a reason other than a busy system is logged above and discarded
        // without a retry.
        m_replies.pop_front();
    }
    if (!m_replies.empty()) {
        m_flushScheduled = true;
        m_loop.addTimer(kBurstGapMs, [this] { flushReplies(); });
    }
}

} // namespace gatewaysim
