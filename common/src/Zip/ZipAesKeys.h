#pragma once
// The keys of a WinZip AES member: PBKDF2-HMAC-SHA1 (1000 iterations) of the
// password in UTF-8 with the member's salt gives the AES key, the HMAC-SHA1 key
// (both as long as the AES key) and the 2-byte password verifier. The key
// material is overwritten with zeros when the object goes away.
#include <cstdint>
#include <string>

class ZipAesKeys {
public:
    static constexpr int Iterations = 1000;
    static constexpr int VerifierLength = 2;
    static constexpr int CodeLength = 10; // the authentication code after the data

    // Salt length of a key size: 8, 12 or 16 bytes for 128, 192 or 256 bits.
    static int SaltLength(int keyBits) { return keyBits / 16; }

    ZipAesKeys(const std::wstring& password, const std::string& salt, int keyBits);
    ~ZipAesKeys();
    ZipAesKeys(const ZipAesKeys&) = delete;
    ZipAesKeys& operator=(const ZipAesKeys&) = delete;

    int KeyLength() const { return m_keyLength; }
    const unsigned char* EncryptionKey() const;
    const unsigned char* AuthenticationKey() const;
    uint16_t Verifier() const;

private:
    int m_keyLength;
    std::string m_material;
};
