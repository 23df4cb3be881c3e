/*
 * Finds a listening socket of this process from the outside and sets an option on it. The
 * descriptors come from the process's own folder under /proc; each is asked whether it listens and
 * what it is bound to, and the scan ends at the first match. The result is true only if the option
 * was also accepted.
 */
#include "Platform/ListenerTuning.h"

#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "Network/NetAddress.h"

namespace Platform {

namespace {

bool IsListeningOn(int descriptor, const Network::NetAddress& localAddress)
{
    // Descriptors that are not sockets fail this call, so files and pipes drop out here; connected
    // sockets answer 0.
    int listening = 0;
    socklen_t length = sizeof(listening);
    if (getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || listening == 0)
        return false;
    sockaddr_storage address {};
    length = sizeof(address);
    if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    // The port is stored in network byte order and needs ntohs; the address bytes are compared as
    // they lie.
    if (address.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
        return localAddress.GetType() == Network::NetAddress::EIPv4 && ntohs(in->sin_port) == localAddress.GetPort()
            && std::memcmp(&in->sin_addr, localAddress.GetAddressBytes(), 4) == 0;
    }
    if (address.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
        return localAddress.GetType() == Network::NetAddress::EIPv6 && ntohs(in6->sin6_port) == localAddress.GetPort()
            && std::memcmp(&in6->sin6_addr, localAddress.GetAddressBytes(), 16) == 0;
    }
    return false;
}

} // namespace

bool SetNoDelayOnListener(const Network::NetAddress& localAddress)
{
    // The socket class keeps its descriptor to itself; the listener is found among
    // the descriptors of the process by what it is bound to.
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return false;
    bool done = false;
    // The scan's own folder descriptor is listed as well and is passed over.
    int own = dirfd(folder);
    while (dirent* entry = readdir(folder)) {
        char* end = nullptr;
        long descriptor = std::strtol(entry->d_name, &end, 10);
        // Skips names that are not wholly a number, such as "." and "..".
        if (end == entry->d_name || *end != '\0' || descriptor == own)
            continue;
        if (!IsListeningOn(static_cast<int>(descriptor), localAddress))
            continue;
        int on = 1;
        done = setsockopt(static_cast<int>(descriptor), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) == 0;
        break;
    }
    closedir(folder);
    return done;
}

} // namespace Platform
