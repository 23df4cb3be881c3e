#pragma once
// Common part of the digest kinds (Sha1, Sha256, Sha512): one mbed TLS message
// digest context, allocated once per object and restarted by Reset.
#include "Crypto/MHash.h"
#include "Library/DLLExport.h"

typedef struct mbedtls_md_context_t mbedtls_md_context_t;

class DLLExport DigestHash : public MHash {
public:
    ~DigestHash() override;
    DigestHash(const DigestHash&) = delete;
    DigestHash& operator=(const DigestHash&) = delete;

    void Update(const unsigned char* data, unsigned int size) override;
    void Finish(unsigned char* out, unsigned int outSize) override;
    void Reset() override;
    int GetBlockSize() const override;
    int GetDigestSize() const override;

protected:
    // `digestType` is an mbedtls_md_type_t and `blockSize` its block length;
    // `tooSmallText` is the message when Finish gets less room than the digest needs.
    DigestHash(int digestType, int blockSize, const char* tooSmallText);

private:
    mbedtls_md_context_t* m_context;
    int m_blockSize;
    int m_digestSize;
    const char* m_tooSmallText;
};
