/*
 * Builds, compares and prints one IP address held as a type, a 16-byte buffer and a number that
 * callers use either as a port or as a prefix length. Equality looks only at the bytes that the
 * type uses, while the network test walks a bit prefix byte by byte. ToString prints a number
 * above 0 as a port, whichever meaning it has.
 */
#include "Network/NetAddress.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace Network {

NetAddress::NetAddress() : m_type(ENone), m_address{}, m_port(0)
{
}

NetAddress::NetAddress(const void* address, AddressType type, int port) : m_type(type), m_address{}, m_port(port)
{
    if (address == nullptr)
        return;
    if (type == EIPv4)
        std::memcpy(m_address, address, 4);
    else if (type == EIPv6)
        std::memcpy(m_address, address, 16);
}

int NetAddress::AddressLength() const
{
    switch (m_type) {
    case EIPv4: return 4;
    case EIPv6: return 16;
    default: return 0;
    }
}

bool NetAddress::Equals(const NetAddress& other, bool withPort) const
{
    if (m_type != other.m_type)
        return false;
    // An unset address has length 0, so two unset ones agree here whatever the buffer holds.
    if (std::memcmp(m_address, other.m_address, AddressLength()) != 0)
        return false;
    return !withPort || m_port == other.m_port;
}

bool NetAddress::IsSameNetwork(const NetAddress& other, const NetAddress* mask) const
{
    if (m_type != other.m_type)
        return false;
    const int length = m_type == EIPv4 ? 4 : 16;
    int bits = m_port;
    if (mask != nullptr) {
        bits = 0;
        int index = 0;
        while (index < length && mask->m_address[index] == 0xFF) {
            bits += 8;
            ++index;
        }
        if (index < length)
            bits += std::popcount(static_cast<unsigned>(mask->m_address[index]));
    }
    for (int index = 0; bits > 0 && index < length; ++index, bits -= 8) {
        // With 20 bits, 4 are left at the third byte and the mask is 0xF0; the fourth byte is not
        // compared.
        unsigned char byteMask = bits >= 8 ? 0xFF : static_cast<unsigned char>(0xFF << (8 - bits));
        if ((m_address[index] & byteMask) != (other.m_address[index] & byteMask))
            return false;
    }
    return true;
}

std::string NetAddress::ToString() const
{
    // The longest text is IPv6, 39 characters plus a colon and at most 8 hex digits, so it fits.
    char text[64];
    int used = 0;
    const unsigned char* a = m_address;
    if (m_type == EIPv4) {
        used = std::snprintf(text, sizeof(text), "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
        if (m_port > 0)
            std::snprintf(text + used, sizeof(text) - used, ":%d", m_port);
    } else if (m_type == EIPv6) {
        for (int group = 0; group < 8; ++group)
            used += std::snprintf(text + used, sizeof(text) - used, group == 0 ? "%02x%02x" : ":%02x%02x", a[2 * group],
                a[2 * group + 1]);
        if (m_port > 0)
            std::snprintf(text + used, sizeof(text) - used, ":%x", static_cast<unsigned>(m_port));
    } else {
        return "Unknown Address Type";
    }
    return text;
}

std::wstring NetAddress::ToWString() const
{
    // The text is plain ASCII, so widening it character by character keeps it intact.
    std::string text = ToString();
    return std::wstring(text.begin(), text.end());
}

} // namespace Network
