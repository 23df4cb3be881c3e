/*
 * Forwards a write to the target first and counts its size afterwards, so a write that throws adds
 * nothing.
 */
#include "Streams/CountingOutputStream.h"

CountingOutputStream::CountingOutputStream(OutputStream& target, bool ownsTarget)
    : FilterOutputStream(target, ownsTarget)
    , m_count(0)
{
}

void CountingOutputStream::Write(const char* data, size_t size)
{
    Target().Write(data, size);
    m_count += static_cast<int64_t>(size);
}

int64_t CountingOutputStream::GetCount()
{
    return m_count;
}
