/*
 * Opens a pseudo-terminal master, grants and unlocks it, and sets raw mode on both sides. It keeps
 * the slave open so the pair stays usable between opens by the code under test. writeMaster loops
 * over partial writes; readMaster polls against one deadline.
 */
#include "pty_pair.h"

#include "platform/clock.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

PtyPair::PtyPair()
{
    int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // On any failure in the constructor m_master stays -1, so ok() reports false.
    if (fd < 0)
        return;
    if (grantpt(fd) != 0 || unlockpt(fd) != 0) {
        close(fd);
        return;
    }
    char name[128];
    if (ptsname_r(fd, name, sizeof(name)) != 0) {
        close(fd);
        return;
    }
    termios tio;
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
    // The master is stored only after every earlier step has succeeded.
    m_master = fd;
    m_slavePath = name;
    // If this open fails, slaveFd() is -1 while ok() can still be true.
    m_slaveKeeper = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveKeeper >= 0 && tcgetattr(m_slaveKeeper, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(m_slaveKeeper, TCSANOW, &tio);
    }
}

PtyPair::~PtyPair()
{
    if (m_slaveKeeper >= 0)
        close(m_slaveKeeper);
    if (m_master >= 0)
        close(m_master);
}

bool PtyPair::writeMaster(const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::vector<uint8_t> PtyPair::readMaster(size_t expected, int timeoutMs)
{
    std::vector<uint8_t> out;
    uint64_t start = platform::monotonicMs();
    while (out.size() < expected) {
        // The time left is computed again on every pass; the whole call waits at most timeoutMs.
        int64_t left = timeoutMs - static_cast<int64_t>(platform::monotonicMs() - start);
        if (left <= 0)
            break;
        pollfd pfd { m_master, POLLIN, 0 };
        // A time-out or a poll error ends the read with whatever has arrived. Reads take up to
        // 4096 bytes, so more than `expected` may be returned.
        if (poll(&pfd, 1, static_cast<int>(left)) <= 0)
            break;
        uint8_t buf[4096];
        ssize_t n = read(m_master, buf, sizeof(buf));
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

} // namespace testsupport
