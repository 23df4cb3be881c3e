#pragma once
// MD5 (RFC 1321) digest context with a lower-case hexadecimal text form. Used for
// identity hashes, not for security.
#include "Library/DLLExport.h"

class DLLExport MD5 {
public:
    MD5();

    void Update(const void* data, unsigned int size);
    // Ends the computation: fills the digest and its text and clears the state.
    void Finalize();

    // 16 bytes, valid after Finalize.
    const unsigned char* Digest() const { return m_digest; }
    // 32 lower-case hexadecimal digits, valid after Finalize.
    const char* HexDigest() const { return m_hexDigest; }

private:
    void Transform(const unsigned char block[64]);

    unsigned int m_state[4];
    unsigned int m_count[2];
    unsigned char m_buffer[64];
    unsigned char m_digest[16];
    char m_hexDigest[33];
};
