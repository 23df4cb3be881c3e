/*
 * Resolves a name with getaddrinfo and copies the IPv4 and IPv6 results into fixed 16-byte
 * records, skipping other families; a failed look-up gives an empty list.
 */
#include "Platform/HostLookup.h"

#include <algorithm>
#include <cstring>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace Platform {

std::vector<HostAddress> LookupHostAddresses(const std::string& name)
{
    std::vector<HostAddress> result;
    // An embedded NUL would silently shorten the name.
    if (name.empty() || name.find('\0') != std::string::npos)
        return result;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0)
        return result;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_addr == nullptr)
            continue;
        HostAddress address;
        if (entry->ai_family == AF_INET) {
            std::memcpy(address.bytes.data(), &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr, 4);
        } else if (entry->ai_family == AF_INET6) {
            address.ipv6 = true;
            std::memcpy(address.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr, 16);
        } else {
            continue;
        }
        // Comparing all 16 bytes works for IPv4 too, since its last 12 stay zero; the family flag
        // keeps it apart from an IPv6 address with the same bytes.
        const bool seen = std::any_of(result.begin(), result.end(),
            [&](const HostAddress& other) { return other.ipv6 == address.ipv6 && other.bytes == address.bytes; });
        if (!seen)
            result.push_back(address);
    }
    freeaddrinfo(found);
    return result;
}

} // namespace Platform
