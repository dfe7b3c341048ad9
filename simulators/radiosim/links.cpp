/*
 * Implements the three Link kinds behind one interface: a pseudo-terminal master with an optional
 * symbolic link to its slave, a loopback TCP listener holding one client, and a UDP socket bound
 * to a multicast group that answers the last loopback sender. Each public open function builds its
 * link through openLink, which returns null and leaves the message in *error when any setup step
 * fails. All descriptors are non-blocking, so receive drains what is ready and returns, and send
 * goes through writeAll, which waits at most kSendWaitMs per stall before dropping the rest. close
 * and reopen switch serving off and on without destroying the object: the PTY and TCP links
 * release and recreate descriptors, while UDP only stops hearing.
 */
#include "links.h"

#include "diagnostics.h"

#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace radiosim {

namespace {

// Upper bound on one wait for a full peer buffer in writeAll; a stall that lasts longer drops the
// unsent remainder.
constexpr int kSendWaitMs = 200;
// Size of readAvailable's stack buffer; a larger backlog is read in several passes of the same
// loop.
constexpr size_t kReadSize = 4096;

// Reads errno at call time, so it must be called right after the failing call, before anything
// else can overwrite errno.
std::string errorText(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Keeps the existing status flags and adds O_NONBLOCK; false if either fcntl call fails.
bool setNonBlocking(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Writes everything, waiting a little when the peer's buffer is full; what it
// still will not take is dropped, so a stalled peer never stalls the network.
template <typename WriteFn> void writeAll(int fd, std::span<const uint8_t> bytes, WriteFn write)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // The write function returns the byte count taken, which may be less than asked; the loop
        // resumes from the first unsent byte.
        ssize_t n = write(bytes.subspan(done));
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // Interrupted by a signal before writing: retry at once without waiting.
        if (n < 0 && errno == EINTR)
            continue;
        pollfd pfd { fd, POLLOUT, 0 };
        // Only EAGAIN earns a wait; a zero return, any other error, or a poll that times out falls
        // through to dropping. For example, if the first write of 100 bytes takes 60 and the peer
        // then stays full for 200 ms, the other 40 are lost.
        if (n < 0 && errno == EAGAIN && poll(&pfd, 1, kSendWaitMs) > 0)
            continue;
        diagnostic("the peer does not take data: " + std::to_string(bytes.size() - done) + " bytes dropped");
        return;
    }
}

// Reads until nothing is left. Returns false on end of stream or an error.
bool readAvailable(int fd, Bytes& out)
{
    uint8_t buffer[kReadSize];
    for (;;) {
        // Loops until read reports nothing more, so one ready event drains everything queued.
        ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n > 0) {
            out.insert(out.end(), buffer, buffer + n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Only EAGAIN means the descriptor was drained and is still usable; 0 (end of stream) and
        // any other error give false. Bytes appended before that stay in out either way.
        return n < 0 && errno == EAGAIN;
    }
}

// Owns the master side the simulator talks through, a slave descriptor it keeps open itself, and
// the symbolic link if one was asked for.
class PtyLink : public Link {
public:
    ~PtyLink() override { close(); }

    bool open(const std::string& symlinkPath, std::string* error)
    {
        // Remembered before anything can fail, so reopen asks for the same link even after a
        // failed open.
        m_wantedSymlink = symlinkPath;
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        // On failure returns false with descriptors possibly still open; close, which the
        // destructor also runs, releases them.
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0
            || ptsname_r(m_master, name, sizeof(name)) != 0 || !setNonBlocking(m_master)) {
            *error = errorText("cannot create a pseudo-terminal");
            return false;
        }
        m_slavePath = name;
        // Holding the slave open keeps the pair alive while clients come and go,
        // and raw mode keeps the terminal from echoing or translating bytes.
        m_keeper = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio;
        if (m_keeper < 0 || tcgetattr(m_keeper, &tio) != 0) {
            *error = errorText("cannot open the pseudo-terminal's slave side");
            return false;
        }
        cfmakeraw(&tio);
        tcsetattr(m_keeper, TCSANOW, &tio);
        // An empty path means no link; endpoint then reports the slave path itself.
        return symlinkPath.empty() || makeSymlink(symlinkPath, error);
    }

    std::string endpoint() const override { return m_symlinkPath.empty() ? m_slavePath : m_symlinkPath; }
    void addPollFds(std::vector<pollfd>& fds) const override
    {
        if (m_master >= 0)
            fds.push_back({ m_master, POLLIN, 0 });
    }
    // True when closed (nothing to read), when drained, or when the read stopped with EIO; any
    // other failure is reported as unrecoverable.
    bool receive(Bytes& out) override { return m_master < 0 || readAvailable(m_master, out) || errno == EIO; }

    void send(std::span<const uint8_t> bytes) override
    {
        if (m_master >= 0)
            writeAll(m_master, bytes,
                [this](std::span<const uint8_t> rest) { return ::write(m_master, rest.data(), rest.size()); });
    }

    void close() override
    {
        removeSymlink();
        // The link is removed first; each descriptor is set to -1 after closing, so a second
        // close, the destructor, addPollFds and send all treat the link as closed.
        for (int* fd : { &m_keeper, &m_master }) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

    // Makes a new pseudo-terminal, whose slave path may differ, and points the same symbolic link
    // at it.
    bool reopen(std::string* error) override { return open(m_wantedSymlink, error); }

private:
    // Replaces an old symbolic link (never any other kind of file) in one step.
    bool makeSymlink(const std::string& path, std::string* error)
    {
        struct stat info;
        // lstat examines the link itself, not its target; a missing path is fine, while a regular
        // file or directory there is refused.
        if (lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
            *error = path + " exists and is not a symbolic link";
            return false;
        }
        // The temporary name carries the process id so two simulators replacing the same link do
        // not collide; rename then puts it over the old link in one step, so the path never goes
        // missing.
        std::string temporary = path + ".radiosim-" + std::to_string(getpid());
        ::unlink(temporary.c_str());
        if (symlink(m_slavePath.c_str(), temporary.c_str()) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
            *error = errorText(("cannot make the link " + path).c_str());
            ::unlink(temporary.c_str());
            return false;
        }
        // Recorded only after success, so removeSymlink never deletes a link this object did not
        // make.
        m_symlinkPath = path;
        return true;
    }

    void removeSymlink()
    {
        if (m_symlinkPath.empty())
            return;
        char target[256] = {};
        // The link is deleted only while it still points at this slave, so a link another process
        // has since repointed is left alone.
        ssize_t n = readlink(m_symlinkPath.c_str(), target, sizeof(target) - 1);
        if (n > 0 && m_slavePath == std::string(target, static_cast<size_t>(n)))
            ::unlink(m_symlinkPath.c_str());
        m_symlinkPath.clear();
    }

    int m_master = -1;
    // Slave descriptor held by the simulator itself; see open.
    int m_keeper = -1;
    // Device path from ptsname_r; set anew by each open.
    std::string m_slavePath;
    std::string m_wantedSymlink; // as asked for at the start
    std::string m_symlinkPath; // made and not yet removed
};

// Listens on loopback only and keeps at most one connected client.
class TcpLink : public Link {
public:
    bool open(uint16_t port, std::string* error)
    {
        sockaddr_in address;
        platform::makeAddress("127.0.0.1", port, &address);
        m_listener = platform::Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        // SO_REUSEADDR lets reopen bind the same port again while earlier connections on it linger
        // in TIME_WAIT.
        int yes = 1;
        socklen_t length = sizeof(address);
        if (!m_listener.valid() || setsockopt(m_listener.fd(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes)) != 0
            || bind(m_listener.fd(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
            || listen(m_listener.fd(), 4) != 0
            || getsockname(m_listener.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            *error = errorText(("cannot listen on 127.0.0.1:" + std::to_string(port)).c_str());
            return false;
        }
        // Port read back from getsockname: with port 0 the system chooses one, and storing it
        // makes endpoint show the real port and reopen bind that same one.
        m_port = ntohs(address.sin_port);
        return true;
    }

    std::string endpoint() const override { return "tcp 127.0.0.1:" + std::to_string(m_port); }

    void addPollFds(std::vector<pollfd>& fds) const override
    {
        if (m_listener.valid())
            fds.push_back({ m_listener.fd(), POLLIN, 0 });
        if (m_client.valid())
            fds.push_back({ m_client.fd(), POLLIN, 0 });
    }

    // A new client takes the place of the old one: one link at a time.
    bool receive(Bytes& out) override
    {
        // Closed link: nothing to read, and still no error.
        if (!m_listener.valid())
            return true;
        // Takes at most one waiting connection per call; another pending one is accepted on a
        // later call and replaces this one.
        int fd = ::accept4(m_listener.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            if (m_client.valid())
                diagnostic("a new client replaces the connected one");
            m_client = platform::Socket(fd);
        }
        // End of stream or a read error drops the client but not the link, so receive reports true
        // in every case and a later client can connect.
        if (m_client.valid() && !readAvailable(m_client.fd(), out))
            m_client.close();
        return true;
    }

    void send(std::span<const uint8_t> bytes) override
    {
        if (!m_client.valid()) {
            diagnostic("no client connected: reply dropped");
            return;
        }
        int fd = m_client.fd();
        writeAll(fd, bytes,
            [fd](std::span<const uint8_t> rest) { return platform::sendNoSignal(fd, rest.data(), rest.size()); });
    }

    // The client gets a reset (not an orderly end), and connecting is refused.
    void close() override
    {
        if (m_client.valid()) {
            // l_onoff 1 with l_linger 0 makes close discard unsent data and send a reset.
            linger reset { 1, 0 };
            setsockopt(m_client.fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
            m_client.close();
        }
        // With the listener closed, connection attempts are refused until reopen.
        m_listener.close();
    }

    // m_port holds the port actually bound, so a link started with port 0 comes back on the port
    // the system first gave it.
    bool reopen(std::string* error) override { return open(m_port, error); }

private:
    platform::Socket m_listener;
    platform::Socket m_client;
    uint16_t m_port = 0;
};

// One datagram socket bound to the group's port; replies go unicast to the last accepted loopback
// sender.
class UdpLink : public Link {
public:
    bool open(const std::string& group, uint16_t port, std::string* error)
    {
        sockaddr_in address;
        ip_mreq membership {};
        if (!platform::makeAddress(group, port, &address) || !IN_MULTICAST(ntohl(address.sin_addr.s_addr))) {
            *error = group + " is not a multicast group address";
            return false;
        }
        membership.imr_multiaddr = address.sin_addr;
        // Membership is taken on the loopback interface, so only multicast traffic on this machine
        // arrives.
        membership.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
        m_socket = platform::Socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        int yes = 1;
        socklen_t length = sizeof(address);
        // SO_REUSEADDR lets several processes bind the same group and port at once.
        if (!m_socket.valid() || setsockopt(m_socket.fd(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes)) != 0
            || bind(m_socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
            || setsockopt(m_socket.fd(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) != 0
            || getsockname(m_socket.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            *error = errorText(("cannot join " + group + ":" + std::to_string(port)).c_str());
            return false;
        }
        m_group = group;
        m_port = ntohs(address.sin_port);
        return true;
    }

    std::string endpoint() const override { return "udp " + m_group + ":" + std::to_string(m_port); }
    void addPollFds(std::vector<pollfd>& fds) const override { fds.push_back({ m_socket.fd(), POLLIN, 0 }); }

    // Replies go to whoever sent the last request, and only on this machine.
    bool receive(Bytes& out) override
    {
        // 64 KiB holds any datagram IPv4 can carry, so none is cut short.
        uint8_t buffer[65536];
        for (;;) {
            sockaddr_in from {};
            socklen_t length = sizeof(from);
            ssize_t n = recvfrom(m_socket.fd(), buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
            // EAGAIN means drained and EINTR is left for the next poll; any other error is
            // reported as unrecoverable.
            if (n < 0)
                return errno == EAGAIN || errno == EINTR;
            if ((ntohl(from.sin_addr.s_addr) >> 24) != 127) {
                diagnostic("datagram from " + platform::addressText(from.sin_addr) + " ignored (loopback only)");
                continue;
            }
            // When closed, datagrams are still read to empty the socket, so poll stops reporting
            // it, but they are thrown away.
            if (m_deaf)
                continue;
            // Each accepted datagram moves the reply target to its sender.
            m_peer = from;
            m_hasPeer = true;
            out.insert(out.end(), buffer, buffer + n);
        }
    }

    // The socket and group membership stay; only hearing stops, which is why reopen cannot fail.
    void close() override { m_deaf = true; }
    bool reopen(std::string*) override
    {
        m_deaf = false;
        return true;
    }

    void send(std::span<const uint8_t> bytes) override
    {
        if (!m_hasPeer || m_deaf) {
            diagnostic("no request seen yet: reply dropped");
            return;
        }
        // A datagram goes whole or not at all; a short count or -1 is reported and not retried.
        if (sendto(m_socket.fd(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&m_peer),
                sizeof(m_peer))
            != static_cast<ssize_t>(bytes.size()))
            diagnostic(errorText("reply datagram not sent"));
    }

private:
    platform::Socket m_socket;
    std::string m_group;
    uint16_t m_port = 0;
    sockaddr_in m_peer {};
    bool m_hasPeer = false;
    bool m_deaf = false; // closed: requests are read and not heard
};

// The open arguments come first and error last, matching every open signature; on failure the
// half-built link is destroyed here and null is returned.
template <typename LinkType, typename... Args> std::unique_ptr<Link> openLink(std::string* error, Args&&... args)
{
    auto link = std::make_unique<LinkType>();
    if (!link->open(std::forward<Args>(args)..., error))
        return nullptr;
    return link;
}

} // namespace

std::unique_ptr<Link> openPtyLink(const std::string& symlinkPath, std::string* error)
{
    return openLink<PtyLink>(error, symlinkPath);
}

std::unique_ptr<Link> openTcpLink(uint16_t port, std::string* error)
{
    return openLink<TcpLink>(error, port);
}

std::unique_ptr<Link> openUdpLink(const std::string& group, uint16_t port, std::string* error)
{
    return openLink<UdpLink>(error, group, port);
}

} // namespace radiosim
