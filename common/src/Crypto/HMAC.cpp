#include "Crypto/HMAC.h"

#include <mbedtls/platform_util.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char InnerPad = 0x36;
constexpr unsigned char OuterPad = 0x5C;

// A heap buffer that overwrites itself with zeros when it goes away.
class WipedBuffer {
public:
    explicit WipedBuffer(size_t size) : m_bytes(size) {}
    ~WipedBuffer() { mbedtls_platform_zeroize(m_bytes.data(), m_bytes.size()); }
    unsigned char* Data() { return m_bytes.data(); }
    unsigned int Size() const { return static_cast<unsigned int>(m_bytes.size()); }

private:
    std::vector<unsigned char> m_bytes;
};

} // namespace

HMAC::HMAC(MHash* hash, const unsigned char* key, int keyLength)
    : m_hash(hash)
    , m_keyBlock(static_cast<size_t>(hash->GetBlockSize()), 0)
{
    const size_t length = keyLength > 0 ? static_cast<size_t>(keyLength) : 0;
    if (length > m_keyBlock.size()) {
        WipedBuffer digest(static_cast<size_t>(m_hash->GetDigestSize()));
        m_hash->Reset();
        m_hash->Update(key, static_cast<unsigned int>(length));
        m_hash->Finish(digest.Data(), digest.Size());
        std::memcpy(m_keyBlock.data(), digest.Data(), std::min<size_t>(digest.Size(), m_keyBlock.size()));
    } else if (length > 0) {
        std::memcpy(m_keyBlock.data(), key, length);
    }
    Reset();
}

HMAC::~HMAC()
{
    mbedtls_platform_zeroize(m_keyBlock.data(), m_keyBlock.size());
}

void HMAC::FeedPaddedKey(unsigned char pad)
{
    WipedBuffer padded(m_keyBlock.size());
    for (size_t i = 0; i < m_keyBlock.size(); ++i)
        padded.Data()[i] = m_keyBlock[i] ^ pad;
    m_hash->Update(padded.Data(), padded.Size());
}

void HMAC::Update(const unsigned char* data, unsigned int size)
{
    m_hash->Update(data, size);
}

void HMAC::Finish(unsigned char* out, unsigned int outSize)
{
    WipedBuffer inner(static_cast<size_t>(m_hash->GetDigestSize()));
    m_hash->Finish(inner.Data(), inner.Size());
    m_hash->Reset();
    FeedPaddedKey(OuterPad);
    m_hash->Update(inner.Data(), inner.Size());
    m_hash->Finish(out, outSize);
}

void HMAC::Reset()
{
    m_hash->Reset();
    FeedPaddedKey(InnerPad);
}

int HMAC::GetBlockSize() const
{
    return m_hash->GetBlockSize();
}

int HMAC::GetDigestSize() const
{
    return m_hash->GetDigestSize();
}
