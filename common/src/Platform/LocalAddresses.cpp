/*
 * Lists the interface addresses either from an installed replacement or from the system. The
 * replacement is shared by all threads and guarded by one lock, which is held only while it is
 * copied or swapped, not while a source runs.
 */
#include "Platform/LocalAddresses.h"

#include <bit>
#include <cstring>
#include <mutex>
#include <utility>

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace Platform {
namespace {

std::mutex sourceLock;
InterfaceAddressSource replacement;

int PrefixLength(const unsigned char* mask, size_t length)
{
    int bits = 0;
    for (size_t i = 0; i < length; ++i)
        bits += std::popcount(static_cast<unsigned>(mask[i]));
    return bits;
}

std::vector<InterfaceAddress> SystemInterfaceAddresses()
{
    std::vector<InterfaceAddress> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return result;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs may list an interface without an address.
        if (entry->ifa_addr == nullptr)
            continue;
        InterfaceAddress address;
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            std::memcpy(address.bytes.data(), &in->sin_addr, 4);
            // Without a netmask the prefix length stays 0.
            if (entry->ifa_netmask != nullptr)
                address.prefixLength = PrefixLength(
                    reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr), 4);
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            address.ipv6 = true;
            std::memcpy(address.bytes.data(), &in6->sin6_addr, 16);
            if (entry->ifa_netmask != nullptr)
                address.prefixLength = PrefixLength(
                    reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in6*>(entry->ifa_netmask)->sin6_addr), 16);
        } else {
            // Other families, such as link-layer entries, are left out.
            continue;
        }
        result.push_back(address);
    }
    freeifaddrs(list);
    return result;
}

} // namespace

std::vector<InterfaceAddress> LocalInterfaceAddresses()
{
    // The source is called on a copy after the lock is released, so it may itself call
    // SetInterfaceAddressSource without a deadlock, and a swap meanwhile does not destroy the
    // function being run.
    InterfaceAddressSource source;
    {
        std::lock_guard<std::mutex> guard(sourceLock);
        source = replacement;
    }
    return source ? source() : SystemInterfaceAddresses();
}

InterfaceAddressSource SetInterfaceAddressSource(InterfaceAddressSource source)
{
    std::lock_guard<std::mutex> guard(sourceLock);
    return std::exchange(replacement, std::move(source));
}

} // namespace Platform
