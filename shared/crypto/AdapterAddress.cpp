#include <shared/crypto/AdapterAddress.h>

#include <algorithm>

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

bool PickAdapterAddress(std::vector<NetworkInterfaceEntry> interfaces, AdapterAddress& address)
{
    std::stable_sort(interfaces.begin(), interfaces.end(),
                     [](const auto& a, const auto& b) { return a.index < b.index; });
    for (const auto& entry : interfaces) {
        if (entry.loopback || entry.hardwareAddress.size() != kAdapterAddressSize)
            continue;
        if (std::all_of(entry.hardwareAddress.begin(), entry.hardwareAddress.end(), [](auto b) { return b == 0; }))
            continue;
        std::copy(entry.hardwareAddress.begin(), entry.hardwareAddress.end(), address.begin());
        return true;
    }
    return false;
}

bool ReadAdapterAddress(AdapterAddress& address)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    std::vector<NetworkInterfaceEntry> interfaces;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        const std::size_t length = std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
        interfaces.push_back({static_cast<unsigned>(link->sll_ifindex), (it->ifa_flags & IFF_LOOPBACK) != 0,
                              std::vector<win::BYTE>(link->sll_addr, link->sll_addr + length)});
    }
    freeifaddrs(list);
    return PickAdapterAddress(std::move(interfaces), address);
}
