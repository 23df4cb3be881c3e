/*
 * Connects the script environment to the real machine: the resolver, the network interfaces and
 * the system clock.
 */
#include "Network/PacEnvironment.h"

#include "Network/NetworkUtils.h"
#include "Platform/HostLookup.h"

namespace {

std::vector<Network::NetAddress> SystemLookup(const std::string& name)
{
    std::vector<Network::NetAddress> result;
    // Port 0 keeps a port out of the printed address.
    for (const Platform::HostAddress& address : Platform::LookupHostAddresses(name))
        result.emplace_back(address.bytes.data(), address.ipv6 ? Network::NetAddress::EIPv6 : Network::NetAddress::EIPv4, 0);
    return result;
}

} // namespace

PacEnvironment PacEnvironment::System()
{
    // The look-up budget keeps its defaults, 32 look-ups and 10 seconds.
    PacEnvironment environment;
    environment.lookup = SystemLookup;
    environment.localAddresses = [] { return Network::Utils::GetLocalAddresses(Network::NetAddress::ENone); };
    environment.now = [] { return std::chrono::system_clock::now(); };
    return environment;
}
