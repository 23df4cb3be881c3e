/*
 * Confines reads and skips to a window by counting m_position from 0 at its start to m_length at
 * its end. The source is shared, not copied, so moving it from elsewhere would put that count out
 * of step.
 */
#include "Streams/PartialInputStream.h"

#include <algorithm>

#include "Diagnostics/exceptions.h"

PartialInputStream::PartialInputStream(InputStream& source, int64_t length, int64_t offset)
    : FilterInputStream(source, false)
    , m_offset(std::max<int64_t>(offset, 0))
    , m_length(std::max<int64_t>(length, 0))
    , m_position(0)
{
    SkipToWindow();
}

PartialInputStream::PartialInputStream(InputStream* source, int64_t length, int64_t offset)
    : FilterInputStream(*source, true)
    , m_offset(std::max<int64_t>(offset, 0))
    , m_length(std::max<int64_t>(length, 0))
    , m_position(0)
{
    SkipToWindow();
}

void PartialInputStream::SkipToWindow()
{
    if (m_offset > 0 && Source().Skip(m_offset) < m_offset)
        throw KXException(0, "Failed to reset partial input stream");
    m_position = 0;
}

int64_t PartialInputStream::Read(void* buffer, size_t size)
{
    const int64_t remaining = m_length - m_position;
    if (remaining <= 0)
        return -1;
    // At position 90 of a 100-byte window, a request for 64 bytes asks the source for 10.
    const int64_t result = Source().Read(buffer, static_cast<size_t>(std::min<uint64_t>(size, static_cast<uint64_t>(remaining))));
    if (result > 0)
        m_position += result;
    return result;
}

int64_t PartialInputStream::Skip(int64_t count)
{
    // At position 30 of 100, a count of -50 becomes -30 and a count of 90 becomes 70.
    const int64_t clamped = std::clamp(count, -m_position, m_length - m_position);
    if (clamped == 0)
        return 0;
    const int64_t skipped = Source().Skip(clamped);
    // The source may move less than asked, so the position follows its answer, not the request.
    m_position += skipped;
    return skipped;
}

int64_t PartialInputStream::Available()
{
    return std::min(Source().Available(), m_length - m_position);
}

void PartialInputStream::Reset()
{
    Source().Reset();
    // The skip has to follow the reset, as it counts the offset from wherever the source then
    // stands.
    SkipToWindow();
}
