#pragma once
// The machine's own unicast addresses with their on-link prefix lengths, read from
// the network interfaces. Tests replace the source with a list of their own.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "Library/DLLExport.h"

namespace Platform {

struct InterfaceAddress {
    bool ipv6 = false;
    std::array<uint8_t, 16> bytes{}; // network byte order; IPv4 fills the first 4
    int prefixLength = 0;
};

// Every IPv4 and IPv6 address of every interface, in the order the system lists
// them; empty when they cannot be read.
DLLExport std::vector<InterfaceAddress> LocalInterfaceAddresses();

// Replaces the source of LocalInterfaceAddresses (null restores the system's).
// Returns the previous replacement.
using InterfaceAddressSource = std::function<std::vector<InterfaceAddress>()>;
DLLExport InterfaceAddressSource SetInterfaceAddressSource(InterfaceAddressSource source);

} // namespace Platform
