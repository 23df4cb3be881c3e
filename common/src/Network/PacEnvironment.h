#pragma once
// What a proxy auto-config script may ask of the machine: name look-ups, the
// local addresses and the clock, and the budget of look-ups that one run may make.
// The system's environment uses the resolver, the network interfaces and the
// system clock; tests give their own.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Library/DLLExport.h"
#include "Network/NetAddress.h"

struct DLLExport PacEnvironment {
    using Lookup = std::function<std::vector<Network::NetAddress>(const std::string& name)>;
    using LocalAddresses = std::function<std::vector<Network::NetAddress>()>;
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Every address of a name (IPv4 and IPv6); empty when it does not resolve.
    Lookup lookup;
    // The local addresses, longest prefix first (the port field holds the prefix).
    LocalAddresses localAddresses;
    Clock now;
    // One run makes at most this many look-ups and stops looking up once they have
    // taken this long together: a script cannot stall a resolution indefinitely.
    int maxLookups = 32;
    std::chrono::milliseconds lookupTime{std::chrono::seconds(10)};

    static PacEnvironment System();
};
