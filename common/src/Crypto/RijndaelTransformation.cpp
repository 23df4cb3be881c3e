#include "Crypto/RijndaelTransformation.h"

#include <mbedtls/aes.h>
#include <mbedtls/platform_util.h>

#include <algorithm>
#include <cstring>

#include "exceptions.h"

RijndaelTransformation::RijndaelTransformation(bool encrypt, int mode, const unsigned char* key, int keyLength)
    : m_mode(mode)
    , m_encrypt(encrypt)
    , m_counter{}
    , m_initialVector{}
    , m_key(std::make_unique<mbedtls_aes_context>())
{
    mbedtls_aes_init(m_key.get());
    if (keyLength != 16 && keyLength != 24 && keyLength != 32)
        throw KXException(0, "Invalid AES block size");
    if (mode != CounterMode)
        throw KXException(0, "Unsupported AES mode");
    // Counter mode runs the block cipher forwards in both directions.
    const int result = mbedtls_aes_setkey_enc(m_key.get(), key, static_cast<unsigned int>(keyLength) * 8);
    if (result != 0)
        throw KXException(result, "Invalid AES block size");
}

RijndaelTransformation::~RijndaelTransformation()
{
    mbedtls_aes_free(m_key.get());
    mbedtls_platform_zeroize(m_counter, sizeof m_counter);
}

int RijndaelTransformation::ProcessBlock(const unsigned char* in, unsigned char* out)
{
    return mbedtls_aes_crypt_ecb(m_key.get(), MBEDTLS_AES_ENCRYPT, in, out);
}

void RijndaelTransformation::IncrementCounter()
{
    for (unsigned char& byte : m_counter)
        if (++byte != 0)
            break;
}

int RijndaelTransformation::Transform(const unsigned char* in, int inSize, unsigned char* out, int* outSize)
{
    if (*outSize < BlockLength) {
        *outSize = 0;
        return ErrorOutputTooSmall;
    }
    const int count = std::max(0, std::min(inSize, *outSize));
    unsigned char keystream[BlockLength];
    for (int offset = 0; offset < count; offset += BlockLength) {
        IncrementCounter();
        const int result = ProcessBlock(m_counter, keystream);
        if (result != 0) {
            mbedtls_platform_zeroize(keystream, sizeof keystream);
            *outSize = 0;
            return result;
        }
        const int length = std::min(BlockLength, count - offset);
        for (int i = 0; i < length; ++i)
            out[offset + i] = in[offset + i] ^ keystream[i];
    }
    mbedtls_platform_zeroize(keystream, sizeof keystream);
    *outSize = count;
    return count;
}

void RijndaelTransformation::Reset()
{
    std::memcpy(m_counter, m_initialVector, sizeof m_counter);
}
