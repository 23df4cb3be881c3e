// DHCP answers: any datagram is parsed for any option within its bounds.
#include <cstdint>
#include <cstring>
#include <string>

#include "Network/DhcpQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string datagram(reinterpret_cast<const char*>(data), size);
    uint32_t id = 0;
    if (size >= 8)
        std::memcpy(&id, data + 4, 4);
    ParseDhcpAnswer(datagram, id, 252);
    ParseDhcpAnswer(datagram, id, size > 0 ? data[size - 1] : 0);
    ParseDhcpAnswer(datagram, id + 1, 252);
    return 0;
}
