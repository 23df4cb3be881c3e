#pragma once
// CRC-32 (reflected, as in zip and zlib) and its CRC-32C (Castagnoli) variant.
#include <cstdint>

#include "Crypto/MHash.h"
#include "Library/DLLExport.h"

class DLLExport Crc32 : public MHash {
public:
    // The polynomial selects the variant: CastagnoliPolynomial gives CRC-32C,
    // every other value the standard CRC-32.
    static constexpr unsigned int StandardPolynomial = 0xEDB88320u;
    static constexpr unsigned int CastagnoliPolynomial = 0x1EDC6F41u;

    Crc32() : Crc32(StandardPolynomial) {}
    explicit Crc32(unsigned int polynomial);

    void Update(const unsigned char* data, unsigned int size) override;
    // Writes the checksum as 4 bytes, most significant first; for CRC-32C the
    // byte order is reversed, so its result lands little-endian. Does not end the
    // computation: more bytes may follow.
    void Finish(unsigned char* out, unsigned int outSize) override;
    void Reset() override;
    int GetBlockSize() const override { return 1; }
    int GetDigestSize() const override { return 4; }

    // The checksum of the bytes so far (for CRC-32C with its byte order reversed).
    uint32_t Value() const;

    // One step with the standard table, without complementing.
    static uint32_t UpdateCRC(uint32_t crc, unsigned char byte);

private:
    uint32_t m_value;
    bool m_castagnoli;
    const uint32_t* m_table;
};
