// Linked into a test program whose cases need a network namespace of their own (fixed ports such
// as 80, which only a namespace's root may bind and another run may hold): run from ctest or by
// hand alike, the program enters a fresh user and network namespace, with its loopback up, before
// any case runs, as `unshare -rn` would.

#include "NetworkNamespace.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool WriteFile(const char* path, const std::string& text)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

bool LoopbackUp()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP | IFF_RUNNING;
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return up;
}

// Before main, while the program has one thread: a user namespace can only be entered then.
struct EnterOwnNetworkNamespace {
    EnterOwnNetworkNamespace()
    {
        if (testsupport::InFreshNamespace())
            return;
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0 || !WriteFile("/proc/self/setgroups", "deny") ||
            !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") || !LoopbackUp())
            std::fprintf(stderr, "could not enter a network namespace of this test's own: its cases that "
                                 "bind fixed ports will fail\n");
    }
} enter_own_network_namespace;

} // namespace
