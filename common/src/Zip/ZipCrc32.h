#pragma once
// The CRC-32 of zip members, computed by zlib (which the archives need anyway)
// with its table-sliced implementation: the member stages hash every byte, so the
// checksum must keep up with inflation and deflation. Same results as Crc32 with
// the standard polynomial.
#include <cstdint>

#include "Crypto/MHash.h"

class ZipCrc32 : public MHash {
public:
    ZipCrc32() = default;

    void Update(const unsigned char* data, unsigned int size) override;
    // Writes the checksum as 4 bytes, most significant first; more bytes may follow.
    void Finish(unsigned char* out, unsigned int outSize) override;
    void Reset() override { m_value = 0; }
    int GetBlockSize() const override { return 1; }
    int GetDigestSize() const override { return 4; }

    uint32_t Value() const { return m_value; }

private:
    uint32_t m_value = 0;
};
