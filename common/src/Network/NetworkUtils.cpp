/*
 * Lists the machine's interface addresses and resolves a host name to one IPv4 address, handing
 * both out as NetAddress values.
 */
#include "Network/NetworkUtils.h"

#include <algorithm>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "Platform/LocalAddresses.h"

namespace Network {

std::vector<NetAddress> Utils::GetLocalAddresses(NetAddress::AddressType filter)
{
    std::vector<NetAddress> result;
    for (const Platform::InterfaceAddress& entry : Platform::LocalInterfaceAddresses()) {
        NetAddress::AddressType type = entry.ipv6 ? NetAddress::EIPv6 : NetAddress::EIPv4;
        if (filter == NetAddress::ENone || filter == type)
            result.emplace_back(entry.bytes.data(), type, entry.prefixLength);
    }
    // Stable, so addresses with equal prefixes keep the order of the system's list.
    std::stable_sort(result.begin(), result.end(),
        [](const NetAddress& a, const NetAddress& b) { return a.GetPort() > b.GetPort(); });
    return result;
}

NetAddress Utils::DnsResolve(std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type the resolver may list each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return NetAddress();
    NetAddress address;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        // The cast below is valid only for AF_INET entries.
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
            address = NetAddress(&reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr, NetAddress::EIPv4, 0);
            break;
        }
    }
    // The NetAddress constructor has copied the bytes, so the list can go.
    freeaddrinfo(found);
    return address;
}

} // namespace Network
