/*
 * Derives all key material once, in the constructor, into one buffer that the accessors point
 * into; their pointers are valid only while the object lives.
 */
#include "Zip/ZipAesKeys.h"

#include <mbedtls/platform_util.h>

#include "Crypto/KXCrypt.h"
#include "Crypto/SecretWipe.h"
#include "Library/utils.h"

ZipAesKeys::ZipAesKeys(const std::wstring& password, const std::string& salt, int keyBits)
    : m_keyLength(keyBits / 8)
{
    std::string utf8 = CUtils::WstringToStringUTF8(password);
    try {
        // For 256 bits this gives 32 + 32 + 2 = 66 bytes, with the verifier at offset 64.
        m_material = KXCrypt::DeriveKey_PBKDF2_HMAC_SHA1(utf8, salt, Iterations, 2 * m_keyLength + VerifierLength);
    } catch (...) {
        // The UTF-8 copy of the password must be wiped on failure too.
        SecretWipe::Wipe(utf8);
        throw;
    }
    SecretWipe::Wipe(utf8);
}

ZipAesKeys::~ZipAesKeys()
{
    mbedtls_platform_zeroize(m_material.data(), m_material.size());
}

const unsigned char* ZipAesKeys::EncryptionKey() const
{
    return reinterpret_cast<const unsigned char*>(m_material.data());
}

const unsigned char* ZipAesKeys::AuthenticationKey() const
{
    return EncryptionKey() + m_keyLength;
}

uint16_t ZipAesKeys::Verifier() const
{
    return CUtils::GetLittleEndian16(EncryptionKey() + 2 * m_keyLength);
}
