/*
 * Each write feeds the hash before it reaches the target, so when the target throws, the hash has
 * already taken in those bytes.
 */
#include "Streams/HashOutputStream.h"

#include "Streams/HashFeed.h"

HashOutputStream::HashOutputStream(OutputStream& target, MHash& hash)
    : FilterOutputStream(target, false), m_hash(&hash), m_ownsHash(false)
{
}

HashOutputStream::HashOutputStream(OutputStream& target, MHash* hash)
    : FilterOutputStream(target, false), m_hash(hash), m_ownsHash(true)
{
}

// The base takes a reference, so the pointer is dereferenced here and must not be null.
HashOutputStream::HashOutputStream(OutputStream* target, MHash& hash)
    : FilterOutputStream(*target, true), m_hash(&hash), m_ownsHash(false)
{
}

HashOutputStream::HashOutputStream(OutputStream* target, MHash* hash)
    : FilterOutputStream(*target, true), m_hash(hash), m_ownsHash(true)
{
}

HashOutputStream::~HashOutputStream()
{
    if (m_ownsHash)
        delete m_hash;
}

void HashOutputStream::Write(const char* data, size_t size)
{
    FeedHash(*m_hash, data, size);
    Target().Write(data, size);
}
