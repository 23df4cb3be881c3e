#pragma once
// HMAC (RFC 2104) over any other hash. The underlying hash is borrowed: the HMAC
// drives it but never deletes it, and it must outlive the HMAC.
#include <vector>

#include "Crypto/MHash.h"
#include "Library/DLLExport.h"

class DLLExport HMAC : public MHash {
public:
    // A key longer than the hash's block size is replaced by its digest.
    HMAC(MHash* hash, const unsigned char* key, int keyLength);
    ~HMAC() override;
    HMAC(const HMAC&) = delete;
    HMAC& operator=(const HMAC&) = delete;

    void Update(const unsigned char* data, unsigned int size) override;
    // Writes the keyed digest. Call Reset before the next message.
    void Finish(unsigned char* out, unsigned int outSize) override;
    void Reset() override;
    int GetBlockSize() const override;
    int GetDigestSize() const override;

private:
    // Feeds the key block with every byte XORed with `pad`.
    void FeedPaddedKey(unsigned char pad);

    MHash* m_hash;
    std::vector<unsigned char> m_keyBlock;
};
