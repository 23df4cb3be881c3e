#include "Crypto/Crc32.h"

#include <array>

#include <zlib.h>

#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

namespace {

constexpr std::array<uint32_t, 256> MakeTable(uint32_t reflectedPolynomial)
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ reflectedPolynomial : value >> 1;
        table[i] = value;
    }
    return table;
}

constexpr std::array<uint32_t, 256> StandardTable = MakeTable(0xEDB88320u);
constexpr std::array<uint32_t, 256> CastagnoliTable = MakeTable(0x82F63B78u);

uint32_t ReverseBytes(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

} // namespace

Crc32::Crc32(unsigned int polynomial)
    : m_value(0xFFFFFFFFu)
    , m_castagnoli(polynomial == CastagnoliPolynomial)
    , m_table(m_castagnoli ? CastagnoliTable.data() : StandardTable.data())
{
}

void Crc32::Update(const unsigned char* data, unsigned int size)
{
    if (data == nullptr)
        return;
    if (!m_castagnoli) {
        // zlib's table-sliced CRC-32 keeps up with inflation and deflation, which
        // hash every byte of zip members. It works on the finished value.
        m_value = ~static_cast<uint32_t>(crc32(~m_value, data, size));
        return;
    }
    uint32_t value = m_value;
    for (unsigned int i = 0; i < size; ++i)
        value = (value >> 8) ^ m_table[(value ^ data[i]) & 0xFF];
    m_value = value;
}

uint32_t Crc32::Value() const
{
    const uint32_t value = ~m_value;
    return m_castagnoli ? ReverseBytes(value) : value;
}

void Crc32::Finish(unsigned char* out, unsigned int outSize)
{
    if (outSize < 4)
        throw KXException(0, "Ivalid CRC output buffer length");
    CUtils::PutBigEndian32(out, Value());
}

void Crc32::Reset()
{
    m_value = 0xFFFFFFFFu;
}

uint32_t Crc32::UpdateCRC(uint32_t crc, unsigned char byte)
{
    return (crc >> 8) ^ StandardTable[(crc ^ byte) & 0xFF];
}
