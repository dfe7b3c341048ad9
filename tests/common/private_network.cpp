/*
 * Gives the calling process a network namespace of its own. It first tries unshare directly, which
 * needs privilege, and if that fails it makes a user namespace in which the current user is root.
 * It then sets the loopback interface up with two ioctl calls.
 */
#include "private_network.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

bool writeFile(const char* path, const std::string& text)
{
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A short write counts as a failure.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Without CAP_SYS_ADMIN a user namespace in which we are root grants the
// right to make the network namespace.
bool enterAsUser(std::string* why)
{
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        *why = std::string("cannot make a network namespace: ") + std::strerror(errno);
        return false;
    }
    // The result is ignored; an unprivileged process must deny setgroups before the kernel lets it
    // write gid_map.
    writeFile("/proc/self/setgroups", "deny");
    if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
        || !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        *why = "cannot map the user into the new namespace";
        return false;
    }
    return true;
}

bool bringLoopbackUp(std::string* why)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    // The flags just read are kept, and UP and RUNNING are added to them.
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    if (!ok)
        *why = std::string("cannot bring the loopback interface up: ") + std::strerror(errno);
    if (fd >= 0)
        ::close(fd);
    return ok;
}

} // namespace

bool enterPrivateNetwork(std::string* why)
{
    // The fallback runs only when the direct unshare fails; `why` is filled in only on failure.
    if (::unshare(CLONE_NEWNET) != 0 && !enterAsUser(why))
        return false;
    return bringLoopbackUp(why);
}

} // namespace testsupport
