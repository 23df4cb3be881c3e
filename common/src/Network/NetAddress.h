#pragma once
// One IPv4 or IPv6 address with a port. In the lists of local addresses the port
// field holds the address's on-link prefix length instead.
#include <string>

#include "Library/DLLExport.h"

namespace Network {

class DLLExport NetAddress {
public:
    enum AddressType : int { ENone = 0, EIPv4 = 2, EIPv6 = 3 };

    // Unset: no type, zero address, port 0.
    NetAddress();
    // Copies 4 address bytes for EIPv4, 16 for EIPv6 (network byte order), none
    // for other types or a null pointer.
    NetAddress(const void* address, AddressType type, int port);

    bool Equals(const NetAddress& other, bool withPort) const;
    // Whether both addresses lie in one network: the prefix length comes from the
    // mask (leading 0xFF bytes and the set bits of the next byte) or, without a
    // mask, from this address's port field.
    bool IsSameNetwork(const NetAddress& other, const NetAddress* mask = nullptr) const;
    bool IsValid() const { return m_type != ENone; }
    int GetPort() const { return m_port; }
    AddressType GetType() const { return m_type; }
    // The 16 address bytes (an IPv4 address fills the first 4).
    const unsigned char* GetAddressBytes() const { return m_address; }

    // 192.168.1.5, 192.168.1.5:8080; IPv6 as eight four-digit hex groups, a port
    // as hex after a colon.
    std::string ToString() const;
    std::wstring ToWString() const;

private:
    int AddressLength() const;

    AddressType m_type;
    unsigned char m_address[16];
    int m_port;
};

} // namespace Network
