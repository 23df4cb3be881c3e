#pragma once
// The machine's own addresses and host-name look-ups.
#include <string>
#include <vector>

#include "Library/DLLExport.h"
#include "Network/NetAddress.h"

namespace Network {

class DLLExport Utils {
public:
    // The local unicast addresses (only those of one type unless the filter is
    // ENone), longest prefix first; the port field holds the prefix length.
    static std::vector<NetAddress> GetLocalAddresses(NetAddress::AddressType filter);
    // The first IPv4 address of the name with port 0; unset when there is none.
    static NetAddress DnsResolve(std::string& host);
};

} // namespace Network
