/*
 * Tells whether the process already has a namespace with only loopback, runs the ip command
 * through the shell, and uses that command to make the test link zt0.
 */
#include "NetworkNamespace.h"

#include <net/if.h>

#include <cstdlib>

namespace testsupport {

bool InFreshNamespace()
{
    struct if_nameindex* names = if_nameindex();
    if (!names)
        return false;
    bool only_loopback = true;
    for (struct if_nameindex* n = names; n->if_index != 0; ++n)
        only_loopback &= std::string(n->if_name) == "lo";
    if_freenameindex(names);
    return only_loopback;
}

int Ip(const std::string& args)
{
    return std::system(("ip " + args + " 2>/dev/null").c_str());
}

bool MakeTestLink()
{
    if (Ip("link add zt0 type dummy") == 0)
        return true;
    return Ip("link add zt0 type veth peer name zt1") == 0 && Ip("link set zt1 up") == 0;
}

} // namespace testsupport
