/*
 * Gathers small writes in a fixed buffer and passes them on when it is full or flushed. The base
 * class counts only what was handed over, so GetCount adds the pending bytes.
 */
#include "Streams/BufferedOutputStream.h"

#include <algorithm>
#include <cstring>

BufferedOutputStream::BufferedOutputStream(OutputStream& target, bool ownsTarget, unsigned int bufferSize)
    : CountingOutputStream(target, ownsTarget)
    , m_buffer(std::max(bufferSize, 1u))
    , m_fill(0)
{
}

BufferedOutputStream::~BufferedOutputStream()
{
    try {
        Flush();
    } catch (...) {
        // Destructors report nothing; callers that care flush first.
    }
}

void BufferedOutputStream::WritePending()
{
    if (m_fill == 0)
        return;
    CountingOutputStream::Write(m_buffer.data(), m_fill);
    m_fill = 0;
}

void BufferedOutputStream::Write(const char* data, size_t size)
{
    while (size > 0) {
        // With an 8-byte buffer holding 6, a write of 5 copies 2, hands over 8 and keeps 3.
        const size_t part = std::min(size, m_buffer.size() - m_fill);
        std::memcpy(m_buffer.data() + m_fill, data, part);
        m_fill += part;
        data += part;
        size -= part;
        if (m_fill == m_buffer.size())
            WritePending();
    }
}

void BufferedOutputStream::Flush()
{
    WritePending();
    Target().Flush();
}

int64_t BufferedOutputStream::GetCount()
{
    return CountingOutputStream::GetCount() + static_cast<int64_t>(m_fill);
}
