/*
 * Reading drains the get area and underflow refills it from the stream. m_fetched is the stream
 * position that belongs to the end of that area, so the reader's own position is m_fetched less
 * the unread characters. The seek methods rely on this, and whatever moves the stream must keep
 * the count and the area in step.
 */
#include "Streams/InputStreamBuffer.h"

InputStreamBuffer::InputStreamBuffer(InputStream& stream)
    : m_stream(&stream)
    , m_owned(false)
    , m_area{}
    , m_fetched(0)
{
    setg(m_area, m_area, m_area);
}

InputStreamBuffer::InputStreamBuffer(InputStream* stream)
    : InputStreamBuffer(*stream)
{
    m_owned = true;
}

InputStreamBuffer::~InputStreamBuffer()
{
    if (m_owned)
        delete m_stream;
}

InputStreamBuffer::int_type InputStreamBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    int64_t result = 0;
    // Empty reads are repeated, since returning end of file would stop the standard stream; after
    // MaxEmptyReads of them the source counts as ended.
    for (int tries = 0; tries < InputStream::MaxEmptyReads && result == 0; ++tries)
        result = m_stream->Read(m_area, AreaSize);
    if (result <= 0) {
        setg(m_area, m_area, m_area);
        return traits_type::eof();
    }
    m_fetched += result;
    setg(m_area, m_area, m_area + result);
    return traits_type::to_int_type(*gptr());
}

std::streamsize InputStreamBuffer::showmanyc()
{
    return static_cast<std::streamsize>(m_stream->Available());
}

InputStreamBuffer::pos_type InputStreamBuffer::seekoff(
    off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which)
{
    if (direction == std::ios_base::end)
        return pos_type(0);
    // With 1024 bytes fetched and 1000 of them unread, the reader stands at 24, so an offset of 10
    // becomes position 34.
    if (direction == std::ios_base::cur)
        offset += static_cast<off_type>(m_fetched - (egptr() - gptr()));
    return seekpos(pos_type(offset), which);
}

InputStreamBuffer::pos_type InputStreamBuffer::seekpos(pos_type position, std::ios_base::openmode which)
{
    const int64_t target = static_cast<int64_t>(position);
    if (target < 0)
        return pos_type(off_type(-1));
    if (target > m_fetched) {
        const int64_t distance = target - m_fetched;
        if (m_stream->Skip(distance) < distance)
            return pos_type(0);
        // The old area no longer adjoins the stream's position, so it is dropped before underflow
        // loads the bytes at the target and adds them to m_fetched.
        m_fetched = target;
        setg(m_area, m_area, m_area);
        underflow();
        return position;
    }
    // Inside the bytes of the get area: just move the read pointer.
    const int64_t areaStart = m_fetched - (egptr() - eback());
    // With 2048 fetched and a full area, the area starts at 1024, and target 1500 puts the pointer
    // 476 characters in. A target equal to m_fetched leaves the area used up.
    if (target >= areaStart) {
        setg(eback(), eback() + (target - areaStart), egptr());
        return position;
    }
    // Before the get area: start the stream again and move forwards.
    m_stream->Reset();
    // With the count back at 0, a target above 0 takes the forward branch in the nested call, so
    // it recurses only once.
    m_fetched = 0;
    setg(m_area, m_area, m_area);
    return target == 0 ? position : seekpos(position, which);
}
