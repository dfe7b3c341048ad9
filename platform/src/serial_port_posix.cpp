/*
 * Drives a tty as a raw serial line over nonblocking descriptors: open configures it through
 * termios, and through termios2 for rates outside the speed table. write and readChunk loop over
 * nonblocking calls and wait in poll against one overall deadline. A pipe lets wake interrupt a
 * waiting read; the port descriptor and the pipe are created in open and released together in
 * close.
 */
#include "platform/serial_port.h"

#include "platform/clock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Reads errno, so it must run before any other call that could change it, as open does before
// closing the descriptor.
void setError(std::string* error, const std::string& what)
{
    if (error)
        *error = what + ": " + std::strerror(errno);
}

tcflag_t dataBitsFlag(int bits)
{
    switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

void applyParity(termios& tio, Parity parity)
{
    // Clearing all three bits first lets a port be reconfigured from any earlier parity; with
    // CMSPAR set, PARODD selects a parity bit that is always 1 (mark) and its absence one that is
    // always 0 (space).
    tio.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (parity) {
    case Parity::None: break;
    case Parity::Odd: tio.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: tio.c_cflag |= PARENB; break;
    case Parity::Mark: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case Parity::Space: tio.c_cflag |= PARENB | CMSPAR; break;
    }
}

// The classic speed table; other rates go through setSerialBaud.
speed_t standardSpeed(uint32_t baud)
{
    static const struct {
        uint32_t rate;
        speed_t code;
    } table[] = {
        { 50, B50 },
        { 75, B75 },
        { 110, B110 },
        { 134, B134 },
        { 150, B150 },
        { 200, B200 },
        { 300, B300 },
        { 600, B600 },
        { 1200, B1200 },
        { 1800, B1800 },
        { 2400, B2400 },
        { 4800, B4800 },
        { 9600, B9600 },
        { 19200, B19200 },
        { 38400, B38400 },
        { 57600, B57600 },
        { 115200, B115200 },
        { 230400, B230400 },
        { 460800, B460800 },
        { 500000, B500000 },
        { 576000, B576000 },
        { 921600, B921600 },
        { 1000000, B1000000 },
        { 1152000, B1152000 },
        { 1500000, B1500000 },
        { 2000000, B2000000 },
        { 3000000, B3000000 },
        { 4000000, B4000000 },
    };
    for (const auto& entry : table)
        if (entry.rate == baud)
            return entry.code;
    return B0;
}

// Pseudo-terminals and some adapters have no modem lines; they answer ENOTTY or
// EINVAL, which is not a failure for us.
void lowerModemLines(int fd)
{
    int bits = TIOCM_DTR | TIOCM_RTS;
    (void)ioctl(fd, TIOCMBIC, &bits);
}

bool configure(int fd, const SerialSettings& settings, std::string* error)
{
    termios tio;
    if (tcgetattr(fd, &tio) != 0) {
        setError(error, "tcgetattr");
        return false;
    }
    cfmakeraw(&tio);
    // CLOCAL ignores carrier detect and CREAD enables the receiver; clearing HUPCL keeps close
    // from dropping the modem lines, and clearing CRTSCTS turns off hardware flow control.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSIZE | CRTSCTS | HUPCL);
    tio.c_cflag |= dataBitsFlag(settings.dataBits);
    applyParity(tio, settings.parity);
    // termios knows one or two stop bits; the line drivers send 1.5 when two are
    // asked for with 5 data bits, so "one and a half" maps onto two.
    if (settings.stopBits == StopBits::One)
        tio.c_cflag &= ~CSTOPB;
    else
        tio.c_cflag |= CSTOPB;
    // No software flow control and no input parity checking; IGNPAR ignores framing and parity
    // errors.
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    tio.c_iflag |= IGNPAR;
    // VMIN and VTIME of 0 make read return at once with whatever is buffered; all waiting happens
    // in poll.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;

    speed_t speed = standardSpeed(settings.baudRate);
    bool custom = speed == B0;
    // A custom rate first gets the B38400 placeholder so tcsetattr succeeds, then setSerialBaud
    // overwrites it; the reverse order would let tcsetattr reset the real rate.
    cfsetispeed(&tio, custom ? B38400 : speed);
    cfsetospeed(&tio, custom ? B38400 : speed);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        setError(error, "tcsetattr");
        return false;
    }
    if (custom && !setSerialBaud(fd, settings.baudRate)) {
        setError(error, "baud rate " + std::to_string(settings.baudRate));
        return false;
    }
    lowerModemLines(fd);
    return true;
}

} // namespace

SerialPort::SerialPort() = default;

SerialPort::~SerialPort()
{
    close();
}

bool SerialPort::open(const std::string& path, const SerialSettings& settings, std::string* error)
{
    close();
    // O_NONBLOCK keeps open from waiting on carrier and makes every later read and write return at
    // once, which the poll loops rely on; O_NOCTTY stops the port becoming the controlling
    // terminal.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setError(error, "open " + path);
        return false;
    }
    // Exclusive use, as far as the driver supports it (pseudo-terminals may not).
    (void)ioctl(fd, TIOCEXCL);
    if (!configure(fd, settings, error)) {
        ::close(fd);
        return false;
    }
    // A fresh pipe per open is what ends wake's effect: the byte wake writes is never read, so it
    // stays pending until close discards the pipe.
    if (pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        setError(error, "pipe");
        ::close(fd);
        m_wakePipe[0] = m_wakePipe[1] = -1;
        return false;
    }
    // Discards bytes queued before the port was configured, so the first read sees only new
    // traffic.
    tcflush(fd, TCIOFLUSH);
    // The descriptor is stored only after every step succeeded, so isOpen stays false on any
    // failure.
    m_fd = fd;
    m_path = path;
    return true;
}

void SerialPort::close()
{
    if (m_fd >= 0) {
        (void)ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
        m_fd = -1;
    }
    for (int& end : m_wakePipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void SerialPort::wake()
{
    // The write end is nonblocking, so a full pipe cannot stall the caller; the result is ignored
    // because one pending byte is enough.
    if (m_wakePipe[1] >= 0) {
        char byte = 1;
        (void)!::write(m_wakePipe[1], &byte, 1);
    }
}

long SerialPort::write(const uint8_t* data, size_t len, int timeoutMs)
{
    if (m_fd < 0)
        return -1;
    size_t done = 0;
    uint64_t start = monotonicMs();
    while (done < len) {
        ssize_t n = ::write(m_fd, data + done, len - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return -1;
        // The time left counts from the call's start, not from each attempt: with timeoutMs 100
        // and 60 ms spent, poll waits at most 40. A zero or negative timeout returns after the
        // first attempt.
        int64_t left = static_cast<int64_t>(timeoutMs) - static_cast<int64_t>(monotonicMs() - start);
        if (left <= 0)
            break;
        pollfd pfd { m_fd, POLLOUT, 0 };
        if (poll(&pfd, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return -1;
    }
    return static_cast<long>(done);
}

long SerialPort::readChunk(uint8_t* buffer, size_t capacity, int timeoutMs, int gapMs,
    const std::function<void(const uint8_t*, size_t)>& onPiece, int limitMs)
{
    if (m_fd < 0)
        return -1;
    size_t got = 0;
    uint64_t firstByteAt = 0;
    while (got < capacity) {
        int wait = got == 0 ? timeoutMs : gapMs;
        if (got > 0 && limitMs >= 0) {
            int64_t left = static_cast<int64_t>(limitMs) - static_cast<int64_t>(monotonicMs() - firstByteAt);
            if (left <= 0)
                break;
            // Example: limitMs 50, gapMs 20, first byte at 0 and now at 40 leaves 10, so the wait
            // shrinks to 10; a negative gapMs, which poll treats as forever, is replaced by what
            // is left.
            wait = static_cast<int>(std::min<int64_t>(wait < 0 ? left : wait, left));
        }
        pollfd pfds[2] = { { m_fd, POLLIN, 0 }, { m_wakePipe[0], POLLIN, 0 } };
        int ready = poll(pfds, 2, wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return got > 0 ? static_cast<long>(got) : -1;
        }
        // The wake pipe is checked before the data, so a wake ends the chunk even when bytes are
        // waiting; what was already gathered is returned, which is 0 only if nothing came.
        if (ready == 0 || (pfds[1].revents & POLLIN))
            break;
        if (pfds[0].revents & (POLLERR | POLLNVAL))
            return got > 0 ? static_cast<long>(got) : -1;
        ssize_t n = ::read(m_fd, buffer + got, capacity - got);
        if (n > 0) {
            // The limit clock starts when the first read returns, not when poll woke.
            if (got == 0)
                firstByteAt = monotonicMs();
            // onPiece sees each piece in place in the caller's buffer as soon as it arrives,
            // before the chunk is complete.
            if (onPiece)
                onPiece(buffer + got, static_cast<size_t>(n));
            got += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // 0 bytes from a readable tty, or EIO: the other side is gone.
        return got > 0 ? static_cast<long>(got) : -1;
    }
    return static_cast<long>(got);
}

bool SerialPort::flush(bool input, bool output)
{
    if (m_fd < 0)
        return false;
    int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
    return tcflush(m_fd, which) == 0;
}

} // namespace platform
