#pragma once
// Feeds a byte range of any length to a hash (whose Update takes 32-bit sizes).
#include <climits>
#include <cstddef>

#include "Crypto/MHash.h"

inline void FeedHash(MHash& hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const unsigned int part = size > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(size);
        hash.Update(bytes, part);
        bytes += part;
        size -= part;
    }
}
