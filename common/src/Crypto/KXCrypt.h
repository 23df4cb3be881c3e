#pragma once
// Cryptographic conveniences: random data, one-shot digests, a keyed SHA-512
// digest, PBKDF2, an authenticated AES envelope and files encrypted with it (or
// with protected data) that begin with "ENC ".
//
// The AES envelope: 64 bytes HMAC-SHA-512 of the plain text keyed with the AES
// key, 16 random bytes of IV, then the AES-CBC encryption of the plain text with
// PKCS#7 padding.
#include <cstdint>
#include <string>

#include "Library/DLLExport.h"

class DLLExport KXCrypt {
public:
    enum EncryptionMethod {
        EDefaultEncryption = 0, // written as the AES method
        EOSEncryption = 1,      // protected data, machine scope
        EAESEncryption = 2,
    };

    struct EncryptionResult {
        int method = -1;       // -1 not encrypted, 1 protected data, 2 AES
        int verification = 2;  // 2 nothing checked, 1 the envelope's code matched, 0 it did not
    };

    // AES_Decrypt results besides mbed TLS's own codes.
    static constexpr int ErrorEnvelopeTooShort = 1546;
    static constexpr int ErrorNotWholeBlocks = 445646;
    // The code does not match, or the padding is not valid (the two are not told
    // apart, so a changed cipher text reveals nothing about the plain text).
    static constexpr int ErrorCodeMismatch = 1446;

    // Fills `out` with `length` bytes from a CTR-DRBG seeded by mbed TLS's entropy
    // source; with `text`, each byte becomes one of 0-9, a-z, A-Z. Returns 0 or the
    // mbed TLS error code.
    static int GetRandomData(std::string& out, int length, bool text);
    // The same; a failure throws KXException "Failed to get random data".
    static std::string GetRandomData(int length, bool text);

    static std::string SHA1(const std::string& data);   // 20 raw bytes
    static std::string SHA512(const std::string& data); // 64 raw bytes
    static uint32_t Crc32(const std::string& data);     // standard CRC-32
    static std::string HMAC_SHA512(const std::string& key, const std::string& message); // 64 raw bytes

    // NOT a key-derivation function, despite its name: it keys SHA-512 over fresh
    // random bytes, so every call gives a different result that cannot be derived
    // again. Returns bits / 8 bytes (the keyed digest, cut or extended with further
    // random bytes). Kept for callers of the exported interface; use PBKDF2 to
    // derive keys.
    static std::string HKDF(const std::string& key, int bits);

    // PBKDF2 (RFC 8018); an mbed TLS failure throws KXException "PBKDF failed".
    static std::string DeriveKey_PBKDF2_HMAC_SHA1(
        const std::string& password, const std::string& salt, int iterations, int length);
    static std::string DeriveKey_PBKDF2_HMAC_SHA256(
        const std::string& password, const std::string& salt, int iterations, int length);

    // The AES envelope of `plain` under `key` (16, 24 or 32 bytes); 0 on success.
    static int AES_Encrypt(const std::string& plain, const std::string& key, std::string& out);
    // Opens an envelope; 0 on success, else one of the error codes above or an
    // mbed TLS code.
    static int AES_Decrypt(const std::string& data, const std::string& key, std::string& out);
    static int AES_Decrypt(const std::string& code, const std::string& iv, const std::string& key,
        const std::string& data, size_t offset, std::string& out);

    // Writes an encrypted file: "ENC ", the method ("OS " and a 40-character salt,
    // or "AES256 HMAC_SHA256"), optionally a blank and the header's length + 1,
    // a line feed, the header and its line feed when given, then the encrypted
    // data. The file appears whole or not at all.
    static void WriteEncryptedFile(const std::wstring& path, const std::string& key, const std::string& data,
        EncryptionMethod method, bool overwrite, const std::string& header);
    // Reads a file written so and returns its data; a file that does not begin
    // with that first line is returned unchanged.
    static std::string ReadEncryptedFile(const std::wstring& path, const std::string& key, EncryptionResult& result);
};
