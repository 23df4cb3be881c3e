/*
 * Each read goes to the source first, and only the bytes that really arrived are fed to the hash,
 * which therefore follows the order in which Read delivers them.
 */
#include "Streams/HashInputStream.h"

#include "Streams/HashFeed.h"

HashInputStream::HashInputStream(InputStream& source, MHash& hash)
    : FilterInputStream(source, false), m_hash(&hash), m_ownsHash(false)
{
}

HashInputStream::HashInputStream(InputStream& source, MHash* hash)
    : FilterInputStream(source, false), m_hash(hash), m_ownsHash(true)
{
}

HashInputStream::HashInputStream(InputStream* source, MHash& hash)
    : FilterInputStream(*source, true), m_hash(&hash), m_ownsHash(false)
{
}

HashInputStream::HashInputStream(InputStream* source, MHash* hash)
    : FilterInputStream(*source, true), m_hash(hash), m_ownsHash(true)
{
}

HashInputStream::~HashInputStream()
{
    if (m_ownsHash)
        delete m_hash;
}

int64_t HashInputStream::Read(void* buffer, size_t size)
{
    const int64_t result = Source().Read(buffer, size);
    // Results of 0 and -1 bring no bytes; without this test, -1 would become a huge size_t and the
    // hash would run past the buffer.
    if (result > 0)
        FeedHash(*m_hash, buffer, static_cast<size_t>(result));
    return result;
}

void HashInputStream::Reset()
{
    m_hash->Reset();
    Source().Reset();
}
