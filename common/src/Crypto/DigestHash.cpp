#include "Crypto/DigestHash.h"

#include <mbedtls/md.h>

#include "Diagnostics/exceptions.h"

DigestHash::DigestHash(int digestType, int blockSize, const char* tooSmallText)
    : m_context(new mbedtls_md_context_t)
    , m_blockSize(blockSize)
    , m_digestSize(0)
    , m_tooSmallText(tooSmallText)
{
    mbedtls_md_init(m_context);
    const mbedtls_md_info_t* info = mbedtls_md_info_from_type(static_cast<mbedtls_md_type_t>(digestType));
    int result = info ? mbedtls_md_setup(m_context, info, 0) : MBEDTLS_ERR_MD_FEATURE_UNAVAILABLE;
    if (result == 0)
        result = mbedtls_md_starts(m_context);
    if (result != 0) {
        mbedtls_md_free(m_context);
        delete m_context;
        throw KXException(result, "Digest initialization failed");
    }
    m_digestSize = mbedtls_md_get_size(info);
}

DigestHash::~DigestHash()
{
    // Frees and clears the context's state.
    mbedtls_md_free(m_context);
    delete m_context;
}

void DigestHash::Update(const unsigned char* data, unsigned int size)
{
    if (size > 0)
        mbedtls_md_update(m_context, data, size);
}

void DigestHash::Finish(unsigned char* out, unsigned int outSize)
{
    if (outSize < static_cast<unsigned int>(GetDigestSize()))
        throw KXException(0, m_tooSmallText);
    mbedtls_md_finish(m_context, out);
}

void DigestHash::Reset()
{
    mbedtls_md_starts(m_context);
}

int DigestHash::GetBlockSize() const
{
    return m_blockSize;
}

int DigestHash::GetDigestSize() const
{
    return m_digestSize;
}
