#pragma once
// Name look-ups through the system's resolver.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Library/DLLExport.h"

namespace Platform {

struct HostAddress {
    bool ipv6 = false;
    std::array<uint8_t, 16> bytes{}; // network byte order; IPv4 fills the first 4
};

// Every address of the name (dotted and colon forms are taken as they are), in the
// resolver's order without repeats; empty when the name does not resolve.
DLLExport std::vector<HostAddress> LookupHostAddresses(const std::string& name);

} // namespace Platform
