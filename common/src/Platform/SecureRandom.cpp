/*
 * Both forms of SecureRandomBelow draw raw 32-bit values through SecureRandomBytes, which asks
 * getrandom until the buffer is full.
 */
#include "Platform/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Platform {

void SecureRandomBytes(void* buffer, size_t size)
{
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        ssize_t got = getrandom(out, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error(std::string("secure random source failed: ") + std::strerror(errno));
        }
        // getrandom may give fewer bytes than asked for; the next pass fills the rest.
        out += got;
        size -= static_cast<size_t>(got);
    }
}

uint32_t SecureRandomBelow(uint32_t bound)
{
    uint32_t value = 0;
    SecureRandomBelow(bound, std::span<uint32_t>(&value, 1));
    return value;
}

void SecureRandomBelow(uint32_t bound, std::span<uint32_t> values)
{
    if (bound == 0)
        throw std::invalid_argument("SecureRandomBelow: bound is 0");
    // Reject values from the incomplete last block, so every result is equally likely.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    SecureRandomBytes(values.data(), values.size_bytes());
    for (uint32_t& value : values) {
        // For bound 10, limit is 4294967290: the six values from there up would favour the
        // remainders 0 to 5, so they are drawn again.
        while (value >= limit)
            SecureRandomBytes(&value, sizeof value);
        value %= bound;
    }
}

} // namespace Platform
