#pragma once

// The machine's network adapter address, which binds a credential record to the machine it was
// sealed on. It stands in for the adapter status of the first LAN adapter that answers: here the
// hardware address of the first network interface that is not the loopback and has a non-zero
// address, in interface-index order so that the answer does not depend on enumeration order.
// Whether the interface is up does not matter: taking a cable out must not forget a password.

#include <platform/base/Types.h>

#include <array>
#include <cstddef>
#include <vector>

inline constexpr std::size_t kAdapterAddressSize = 6;
using AdapterAddress = std::array<win::BYTE, kAdapterAddressSize>;

// Where the credential store asks for the address; false when the machine has no adapter.
using AdapterAddressSource = bool (*)(AdapterAddress& address);

struct NetworkInterfaceEntry {
    unsigned index = 0;
    bool loopback = false;
    std::vector<win::BYTE> hardwareAddress;
};

// The rule above applied to a list of interfaces; only 6-byte hardware addresses qualify.
bool PickAdapterAddress(std::vector<NetworkInterfaceEntry> interfaces, AdapterAddress& address);

// The rule applied to this machine's interfaces (getifaddrs, packet-family entries).
bool ReadAdapterAddress(AdapterAddress& address);
