/*
 * Keeps a running CRC-32, so data may arrive in pieces, and Finish leaves the value unchanged.
 */
#include "Zip/ZipCrc32.h"

#include <zlib.h>

#include "exceptions.h"
#include "utils.h"

void ZipCrc32::Update(const unsigned char* data, unsigned int size)
{
    // For a null buffer zlib's crc32 returns its initial value, which would discard the running
    // checksum.
    if (data != nullptr && size > 0)
        m_value = static_cast<uint32_t>(crc32(m_value, data, size));
}

void ZipCrc32::Finish(unsigned char* out, unsigned int outSize)
{
    if (outSize < 4)
        throw KXException(0, "Ivalid CRC output buffer length");
    CUtils::PutBigEndian32(out, m_value);
}
