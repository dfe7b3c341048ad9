/*
 * Builders and socket helpers that tests use to drive the gatewaysim program. Free functions
 * assemble request byte strings around a common head (fixed bytes, the MAC, 0xA1) and tail, and
 * also give checksums, hex text and per-process loopback addresses. UdpPeer and TcpPeer are thin
 * POSIX socket wrappers, each owning one descriptor that its destructor closes. Simulator runs
 * gatewaysim as a child and matches its printed lines: mark() records the current line count, and
 * waitNew only looks at lines after that. NetnsScope switches the calling thread's network
 * namespace for its lifetime and switches back on destruction.
 */
#include "gateway_peer.h"

#include "platform/clock.h"
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <json/json.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace gwtest {

namespace {

// Concatenates the parts in the order given.
Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Every request except the long factory reset starts with these four fixed bytes, the MAC and
// 0xA1.
Bytes head(const Mac& mac)
{
    return join({ { 0x00, 0x02, 0x00, 0x02 }, mac, { 0xA1 } });
}

const Bytes kTail = { 0x00, 0xFF };

} // namespace

Bytes readPage(const Mac& mac, uint8_t page)
{
    return join({ head(mac), { 0x14, 0x02, 0x00, page }, kTail });
}

// A restart is a page read of page 0x81.
Bytes restart(const Mac& mac)
{
    return readPage(mac, 0x81);
}

Bytes writeBrixa(const Mac& mac, const Bytes& page)
{
    return join({ head(mac), { 0xFE, 0x01, 0x03, 0x00, 0x00 }, page, kTail });
}

Bytes writeRa(const Mac& mac, uint8_t page, const Bytes& data)
{
    return join({ head(mac), { 0x14, 0x00, 0x06, page }, data, kTail });
}

// The data length goes in big-endian order: 300 bytes gives 01 2C. Lengths above 65535 are
// truncated by the uint16_t cast.
Bytes writeRl(const Mac& mac, uint8_t page, const Bytes& data)
{
    auto len = static_cast<uint16_t>(data.size());
    return join(
        { head(mac), { 0xFE, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len), page, 0x00 }, data, kTail });
}

// Does not use head or kTail: A1 25 06, the MAC, then sixteen 0xFF bytes.
Bytes factoryResetLong(const Mac& mac)
{
    return join({ { 0xA1, 0x25, 0x06 }, mac, Bytes(16, 0xFF) });
}

Bytes factoryResetRa(const Mac& mac)
{
    return join({ head(mac), { 0x14, 0x00, 0x04 }, kTail });
}

Bytes startUpgradeRa(const Mac& mac)
{
    return join({ head(mac), { 0x14, 0x00, 0x05 }, kTail });
}

// CRC-16/MODBUS: initial value 0xFFFF, reflected polynomial 0xA001, LSB first. Only the first len
// bytes are used, so len must not exceed bytes.size(). The result is returned as a number, without
// choosing a byte order.
uint16_t crc16Modbus(const Bytes& bytes, size_t len)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < len; ++i) {
        crc ^= bytes[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

// 64-bit FNV-1a with the standard offset basis and prime. Empty input returns the offset basis
// unchanged.
uint64_t fnv1a64(const Bytes& bytes)
{
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (uint8_t b : bytes)
        hash = (hash ^ b) * 0x100000001b3ULL;
    return hash;
}

// Upper-case hex. With spaced, a space goes before every byte but the first, so {0x0A, 0xFF} gives
// "0A FF" or "0AFF". The 4-byte buffer holds the longest piece, " XX", plus its NUL.
std::string hex(const Bytes& bytes, bool spaced)
{
    std::string text;
    char pair[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(pair, sizeof(pair), spaced && i ? " %02X" : "%02X", bytes[i]);
        text += pair;
    }
    return text;
}

// k = 0 gives last byte 01; the cast wraps at k = 255.
Mac defaultMac(int k)
{
    return { 0x02, 0x47, 0x53, 0x00, 0x00, static_cast<uint8_t>(k + 1) };
}

// For pid 12345: 12345 % 50 = 45, giving 245, and 12345 / 50 = 246, then 246 % 250 = 246. That
// yields "127.245.246.".
std::string testSubnet()
{
    int pid = static_cast<int>(getpid());
    return "127." + std::to_string(200 + pid % 50) + "." + std::to_string(pid / 50 % 250) + ".";
}

// Host numbers start at .2, so k = 0 is "<subnet>2".
std::string testIp(int k)
{
    return testSubnet() + std::to_string(2 + k);
}

UdpPeer::UdpPeer(const std::string& bindIp)
{
    // Socket setup results are not checked; a failure shows up later as failing send or receive
    // calls.
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof(one));
    // A 4 MiB receive buffer; the kernel may grant less.
    int buffer = 4 << 20; // room for a crowd's answers (the system caps it)
    setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
    sockaddr_in addr {};
    platform::makeAddress(bindIp, 0, &addr);
    bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
}

UdpPeer::~UdpPeer()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool UdpPeer::send(const std::string& ip, uint16_t port, const Bytes& bytes)
{
    sockaddr_in to {};
    return platform::makeAddress(ip, port, &to)
        && sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to))
        == static_cast<ssize_t>(bytes.size());
}

// Returns nullopt on timeout or on a failed recvfrom. The 64 KiB buffer fits any UDP datagram and
// is cut back to the received length.
std::optional<Datagram> UdpPeer::receive(int timeoutMs)
{
    if (platform::waitReadable(m_fd, timeoutMs) != 1)
        return std::nullopt;
    Bytes buffer(65536);
    sockaddr_in from {};
    socklen_t len = sizeof(from);
    ssize_t n = recvfrom(m_fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0)
        return std::nullopt;
    buffer.resize(static_cast<size_t>(n));
    return Datagram { buffer, platform::addressText(from.sin_addr) };
}

TcpPeer::~TcpPeer()
{
    if (m_fd >= 0)
        close(m_fd);
}

// Opens a fresh socket each time and stores it in m_fd before the address is checked, so the
// destructor closes it even if the connect fails.
bool TcpPeer::connect(const std::string& ip, uint16_t port)
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to {};
    return platform::makeAddress(ip, port, &to) && ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0;
}

bool TcpPeer::send(const Bytes& bytes)
{
    return platform::sendNoSignal(m_fd, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
}

// The deadline is absolute, so several short reads together still stop at timeoutMs. All received
// text is returned, including anything past the needle. On timeout the partial text comes back and
// *closed stays false. A recv of 0 or an error sets *closed.
std::string TcpPeer::receiveUntil(const std::string& needle, int timeoutMs, bool* closed)
{
    std::string text;
    uint64_t end = platform::monotonicMs() + static_cast<uint64_t>(timeoutMs);
    if (closed)
        *closed = false;
    while (text.find(needle) == std::string::npos) {
        uint64_t now = platform::monotonicMs();
        if (now >= end || platform::waitReadable(m_fd, static_cast<int>(end - now)) != 1)
            break;
        char buffer[4096];
        ssize_t n = recv(m_fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            if (closed)
                *closed = true;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

bool Simulator::start(const std::vector<std::string>& args)
{
    // Puts the program name first so args holds only the options.
    std::vector<std::string> argv = { "gatewaysim" };
    argv.insert(argv.end(), args.begin(), args.end());
    return startCommand(argv);
}

bool Simulator::startCommand(const std::vector<std::string>& argv)
{
    // Start succeeds only once the child prints "gatewaysim ready" within 10 s, so the tests that
    // follow can rely on the scenario being loaded.
    return m_process.start(argv) && m_process.waitForLine("gatewaysim ready", 10000);
}

void Simulator::mark()
{
    m_mark = m_process.lines().size();
}

// Polls every 2 ms and checks all lines from m_mark onward on each pass, so a matching line
// printed before the call but after mark() still counts. A line matches only if it contains every
// needle. The wait returns false on timeout, or as soon as the child has stopped with no match.
bool Simulator::waitNew(const std::vector<std::string>& needles, int timeoutMs)
{
    uint64_t end = platform::monotonicMs() + static_cast<uint64_t>(timeoutMs);
    auto matches = [&](const std::string& line) {
        for (const auto& n : needles)
            if (line.find(n) == std::string::npos)
                return false;
        return true;
    };
    for (;;) {
        auto lines = m_process.lines();
        for (size_t i = m_mark; i < lines.size(); ++i)
            if (matches(lines[i]))
                return true;
        if (platform::monotonicMs() >= end || !m_process.running())
            return false;
        platform::sleepMs(2);
    }
}

// Only lines printed after the write are searched. The first line that starts with the command's
// first word and a space, is exactly "ok", or starts with "error " is the answer. For "state
// 127.x.y.2" that is a line starting with "state ". A failed write or 5 s without an answer gives
// "".
std::string Simulator::command(const std::string& line)
{
    size_t from = m_process.lines().size();
    if (!m_process.writeLine(line))
        return "";
    // With no space in the line, find gives npos and the whole line becomes the word.
    std::string word = line.substr(0, line.find(' '));
    uint64_t end = platform::monotonicMs() + 5000;
    while (platform::monotonicMs() < end) {
        auto lines = m_process.lines();
        for (size_t i = from; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            if (l.rfind(word + " ", 0) == 0 || l == "ok" || l.rfind("error ", 0) == 0)
                return l;
        }
        platform::sleepMs(2);
    }
    return "";
}

// Expects "state <ip> <json>". Any other answer gives a null Value. Parse errors are not reported,
// so the caller sees whatever parseFromStream left in value.
Json::Value Simulator::state(const std::string& ip)
{
    std::string answer = command("state " + ip);
    std::string prefix = "state " + ip + " ";
    Json::Value value;
    if (answer.rfind(prefix, 0) != 0)
        return value;
    std::istringstream in(answer.substr(prefix.size()));
    Json::CharReaderBuilder builder;
    std::string errors;
    Json::parseFromStream(builder, in, &value, &errors);
    return value;
}

NetnsScope::NetnsScope(const std::string& name)
{
    // The thread's own namespace is saved first so the destructor can return to it;
    // /proc/thread-self is used because setns acts on the calling thread only.
    m_home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    int target = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    // Entered only if both descriptors opened and setns worked; ok() reports this.
    m_entered = m_home >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
    if (target >= 0)
        close(target);
}

NetnsScope::~NetnsScope()
{
    // Switches back only if the switch happened, so a failed scope never touches the thread's
    // namespace.
    if (m_entered)
        setns(m_home, CLONE_NEWNET);
    if (m_home >= 0)
        close(m_home);
}

std::string writeTempFile(const std::string& text)
{
    // mkstemp replaces the XXXXXX in place and creates the file exclusively, so each call gets a
    // new name. The caller must unlink the file.
    char path[] = "/tmp/gatewaysim_test_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return "";
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    // A short or failed write returns "", but the file is left on disk.
    return ok ? path : "";
}

} // namespace gwtest
