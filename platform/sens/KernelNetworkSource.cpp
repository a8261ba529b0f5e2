// Connectivity from the kernel's routing tables over rtnetlink: one socket joined to the link,
// address and route groups wakes the watcher; the state itself is read with fresh dumps each
// time, so that a burst of notices costs one reading and nothing is worked out from the notices.

#include <platform/sens/NetworkSource.h>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace win::sens {

namespace {

constexpr std::size_t kReceiveBuffer = 32768;

struct Link {
    unsigned flags = 0;
    std::string name;
};

int OpenRoute(unsigned groups)
{
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = groups;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends one dump request and hands every message of the answer to each.
template <typename Each>
bool Dump(int fd, unsigned short type, Each each)
{
    struct {
        nlmsghdr header;
        rtgenmsg body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = type;
    request.body.rtgen_family = AF_UNSPEC;
    if (send(fd, &request, sizeof request, 0) < 0)
        return false;
    std::vector<char> buffer(kReceiveBuffer);
    for (;;) {
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            return false;
        int left = static_cast<int>(n);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_type == NLMSG_DONE)
                return true;
            if (h->nlmsg_type == NLMSG_ERROR)
                return false;
            each(h);
        }
    }
}

std::map<int, Link> Links(int fd)
{
    std::map<int, Link> links;
    Dump(fd, RTM_GETLINK, [&](nlmsghdr* h) {
        auto* info = static_cast<ifinfomsg*>(NLMSG_DATA(h));
        Link link{info->ifi_flags, {}};
        int length = static_cast<int>(IFLA_PAYLOAD(h));
        for (auto* a = IFLA_RTA(info); RTA_OK(a, length); a = RTA_NEXT(a, length))
            if (a->rta_type == IFLA_IFNAME)
                link.name.assign(static_cast<const char*>(RTA_DATA(a)), strnlen(static_cast<const char*>(RTA_DATA(a)), RTA_PAYLOAD(a)));
        links[info->ifi_index] = link;
    });
    return links;
}

std::set<int> Addressed(int fd)
{
    std::set<int> addressed;
    Dump(fd, RTM_GETADDR, [&](nlmsghdr* h) { addressed.insert(static_cast<int>(static_cast<ifaddrmsg*>(NLMSG_DATA(h))->ifa_index)); });
    return addressed;
}

// The interfaces that default routes of the main table leave through.
std::vector<int> DefaultRouteInterfaces(int fd)
{
    std::vector<int> out;
    Dump(fd, RTM_GETROUTE, [&](nlmsghdr* h) {
        auto* route = static_cast<rtmsg*>(NLMSG_DATA(h));
        if (route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST)
            return;
        int table = route->rtm_table, oif = 0;
        int length = static_cast<int>(RTM_PAYLOAD(h));
        for (auto* a = RTM_RTA(route); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
            if (a->rta_type == RTA_OIF)
                std::memcpy(&oif, RTA_DATA(a), sizeof oif);
            else if (a->rta_type == RTA_TABLE)
                std::memcpy(&table, RTA_DATA(a), sizeof table);
        }
        if (table == RT_TABLE_MAIN && oif > 0)
            out.push_back(oif);
    });
    return out;
}

class KernelNetworkSource final : public NetworkSource {
public:
    ~KernelNetworkSource() override { Stop(); }

    bool Start(std::function<void()> changed) override
    {
        Stop();
        m_notices = OpenRoute(RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE |
                              RTMGRP_IPV6_ROUTE);
        m_stop = eventfd(0, EFD_CLOEXEC);
        if (m_notices < 0 || m_stop < 0) {
            Stop();
            return false;
        }
        m_thread = std::thread([this, changed = std::move(changed)] { Watch(changed); });
        return true;
    }

    void Stop() override
    {
        if (m_thread.joinable()) {
            const uint64_t one = 1;
            [[maybe_unused]] ssize_t n = write(m_stop, &one, sizeof one);
            m_thread.join();
        }
        for (int* fd : {&m_notices, &m_stop})
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
    }

    Connectivity Current() override
    {
        const int fd = OpenRoute(0);
        if (fd < 0)
            return {};
        const std::map<int, Link> links = Links(fd);
        const std::set<int> addressed = Addressed(fd);
        Connectivity now;
        for (int index : DefaultRouteInterfaces(fd)) {
            auto it = links.find(index);
            if (it == links.end() || (it->second.flags & IFF_LOOPBACK) || !(it->second.flags & IFF_UP) ||
                !(it->second.flags & IFF_RUNNING) || !addressed.count(index))
                continue;
            now = {true, it->second.name};
            break;
        }
        close(fd);
        return now;
    }

private:
    void Watch(const std::function<void()>& changed)
    {
        std::vector<char> buffer(kReceiveBuffer);
        for (;;) {
            pollfd fds[2] = {{m_notices, POLLIN, 0}, {m_stop, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents)
                return;
            // Drain the burst, then read the state once. An overrun (ENOBUFS) only means some
            // notices were lost: the reading below is whole anyway.
            while (recv(m_notices, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0 || errno == ENOBUFS) {
            }
            changed();
        }
    }

    int m_notices = -1;
    int m_stop = -1;
    std::thread m_thread;
};

} // namespace

std::unique_ptr<NetworkSource> MakeKernelNetworkSource() { return std::make_unique<KernelNetworkSource>(); }

} // namespace win::sens
