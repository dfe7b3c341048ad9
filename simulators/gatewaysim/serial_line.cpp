/*
 * Serves one device's JSON packages over a pseudo-terminal. open creates the terminal pair, links
 * the slave's name at the chosen path and registers the master with the simulator's event loop.
 * Each readable event drains the master into m_pending, and splitSerialStream cuts complete
 * packages out of it. Each package is answered through the simulator's answerJson, whose reply
 * faults decide whether the answer is dropped, written twice or written after a delay.
 */
#include "serial_line.h"

#include "json_frame.h"
#include "simulator.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace gatewaysim {

// Removes the loop watch, whose callback captures this, before m_master closes. The link is
// deleted only if open got as far as creating it.
SerialLine::~SerialLine()
{
    if (m_master.valid())
        m_sim.loop().remove(m_master.fd());
    if (!m_link.empty())
        ::unlink(m_link.c_str());
}

bool SerialLine::open(const std::string& path, std::string* error)
{
    struct stat st { };
    // lstat judges the path itself rather than its target. Only an absent path or an existing
    // symlink may be replaced, so the unlink below never removes a regular file.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        *error = "--serial " + path + ": exists and is not a link";
        return false;
    }
    m_master = platform::Socket(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    // ptsname is only called when both grantpt and unlockpt succeed. Any failure leaves slaveName
    // null and m_slave invalid, and the next check reports all of these with one message.
    const char* slaveName = m_master.valid() && grantpt(m_master.fd()) == 0 && unlockpt(m_master.fd()) == 0
        ? ptsname(m_master.fd())
        : nullptr;
    if (slaveName)
        m_slave = platform::Socket(::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios raw {};
    if (!m_slave.valid() || tcgetattr(m_slave.fd(), &raw) != 0) {
        *error = std::string("--serial: cannot make a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    // Raw from the start, so that nothing is echoed or translated before the client sets the line up.
    cfmakeraw(&raw);
    tcsetattr(m_slave.fd(), TCSANOW, &raw);
    ::unlink(path.c_str());
    if (::symlink(slaveName, path.c_str()) != 0) {
        *error = "--serial " + path + ": " + std::strerror(errno);
        return false;
    }
    m_link = path;
    if (!m_sim.loop().add(m_master.fd(), EPOLLIN, [this](uint32_t) { readAll(); })) {
        *error = "--serial: cannot watch the pseudo-terminal";
        return false;
    }
    m_sim.logger().diag(m_device.ipText + ": JSON packages also on " + path + " (" + slaveName + ")");
    return true;
}

void SerialLine::readAll()
{
    uint8_t buffer[4096];
    for (;;) {
        // The master is nonblocking, so this reads until the kernel has nothing left. All bytes of
        // one event reach m_pending before any package is cut out.
        ssize_t n = ::read(m_master.fd(), buffer, sizeof(buffer));
        if (n <= 0)
            break; // EAGAIN, or EIO while no client has the line open
        m_sim.logger().traffic("rx", m_device.ipText + ":serial", buffer, static_cast<size_t>(n), true);
        m_pending.insert(m_pending.end(), buffer, buffer + n);
    }
    takeFrames();
    // What remains after cutting is unfinished or junk. Past 64 KiB it is all discarded, so a
    // stream with no valid packages cannot grow the buffer without bound.
    if (m_pending.size() > kMaxPending)
        m_pending.clear();
}

size_t splitSerialStream(
    const Gateway& gateway, const std::vector<uint8_t>& bytes, const std::function<void(const JsonFrame&)>& take)
{
    uint8_t lead = gateway.family().jsonLead;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t left = bytes.size() - at;
        if (bytes[at] != lead) {
            ++at;
            continue;
        }
        if (left < kJsonHeader + 2)
            break;
        // The data length is big-endian in header bytes 16 and 17. A whole package spans n +
        // kJsonHeader + 2 bytes.
        size_t n = static_cast<size_t>(bytes[at + 16] << 8 | bytes[at + 17]);
        // A length above kJsonMaxData marks a false lead, so nothing is waited for. A short
        // package with a plausible length stops the scan and stays in the buffer.
        if (n <= kJsonMaxData && left < n + kJsonHeader + 2)
            break; // the rest is still on its way
        std::string why;
        auto request
            = n <= kJsonMaxData ? gateway.acceptJson(bytes.data() + at, n + kJsonHeader + 2, &why, true) : std::nullopt;
        if (!request) {
            // A rejected candidate is skipped by only one byte, so a real lead byte inside it can
            // still be found.
            ++at;
            continue;
        }
        at += n + kJsonHeader + 2;
        take(*request);
    }
    return at;
}

void SerialLine::takeFrames()
{
    size_t used = splitSerialStream(m_device.gateway, m_pending, [this](const JsonFrame& request) {
        ReplyFault fault;
        // drop discards the answer, duplicate writes it twice and delayMs postpones it.
        if (auto bytes = m_sim.answerJson(m_device, request, &fault); bytes && !fault.drop)
            answer(std::move(*bytes), fault.duplicate ? 2 : 1, fault.delayMs);
    });
    // Only the bytes consumed are erased; an unfinished tail waits for the next read.
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(used));
}

void SerialLine::answer(std::vector<uint8_t> bytes, int copies, int delayMs)
{
    if (delayMs > 0) {
        // The timer keeps its own copy of the bytes and calls answer again with no delay.
        m_sim.loop().addTimer(delayMs, [this, bytes, copies] { answer(bytes, copies, 0); });
        return;
    }
    for (int i = 0; i < copies; ++i) {
        if (::write(m_master.fd(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            m_sim.logger().diag(m_device.ipText + ": serial answer not written: " + std::strerror(errno));
            return;
        }
        m_sim.logger().traffic("tx", m_device.ipText + ":serial", bytes.data(), bytes.size(), true);
    }
}

} // namespace gatewaysim
