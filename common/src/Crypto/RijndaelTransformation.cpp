/*
 * Encrypts or decrypts a byte stream by XORing it with a keystream made from an encrypted counter.
 * The constructor expands the key; Transform then draws bytes from the current keystream block
 * and, once that is used up, has IncrementCounter and ProcessBlock make the next one. Reset goes
 * back to the first block under the same key, so the same keystream comes again.
 */
#include "Crypto/RijndaelTransformation.h"

#include <mbedtls/aes.h>
#include <mbedtls/platform_util.h>

#include <algorithm>
#include <cstring>

#include "Diagnostics/exceptions.h"

RijndaelTransformation::RijndaelTransformation(bool encrypt, int mode, const unsigned char* key, int keyLength)
    : m_mode(mode)
    , m_encrypt(encrypt)
    , m_counter{}
    , m_initialVector{}
    , m_keystream{}
    , m_keystreamUsed(BlockLength)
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
    mbedtls_platform_zeroize(m_keystream, sizeof m_keystream);
}

int RijndaelTransformation::ProcessBlock(const unsigned char* in, unsigned char* out)
{
    return mbedtls_aes_crypt_ecb(m_key.get(), MBEDTLS_AES_ENCRYPT, in, out);
}

void RijndaelTransformation::IncrementCounter()
{
    // Byte 0 is the lowest: a byte that wraps to 0 carries into the next, so FF 00 becomes 00 01.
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
    // A negative size counts as no input. With 20 bytes of input and room for 16, 16 are consumed
    // and the caller must offer the other 4 again.
    const int count = std::max(0, std::min(inSize, *outSize));
    for (int i = 0; i < count; ++i) {
        if (m_keystreamUsed == BlockLength) {
            IncrementCounter();
            const int result = ProcessBlock(m_counter, m_keystream);
            if (result != 0) {
                *outSize = 0;
                return result;
            }
            m_keystreamUsed = 0;
        }
        out[i] = in[i] ^ m_keystream[m_keystreamUsed++];
    }
    *outSize = count;
    return count;
}

void RijndaelTransformation::Reset()
{
    std::memcpy(m_counter, m_initialVector, sizeof m_counter);
    mbedtls_platform_zeroize(m_keystream, sizeof m_keystream);
    // Marks the block as used up; otherwise the zeroed keystream would be XORed in and leave the
    // data unchanged.
    m_keystreamUsed = BlockLength;
}
