/*
 * Maps the state flags and positions of a standard stream to the answers of an InputStream.
 */
#include "Streams/StdInputStream.h"

#include <algorithm>

#include "Diagnostics/exceptions.h"

StdInputStream::StdInputStream(std::istream& stream)
    : m_stream(&stream)
    , m_owned(false)
{
}

StdInputStream::StdInputStream(std::istream* stream)
    : m_stream(stream)
    , m_owned(true)
{
}

StdInputStream::~StdInputStream()
{
    if (m_owned)
        delete m_stream;
}

int64_t StdInputStream::Read(void* buffer, size_t size)
{
    // Reading past the end sets this flag: with 10 bytes left, a request for 64 returns 10 and the
    // next call returns -1.
    if (m_stream->eof())
        return -1;
    m_stream->read(static_cast<char*>(buffer), static_cast<std::streamsize>(std::min<size_t>(size, PTRDIFF_MAX)));
    return static_cast<int64_t>(m_stream->gcount());
}

int64_t StdInputStream::Skip(int64_t count)
{
    // Flags left by a read past the end would make tellg answer -1, so they are cleared first.
    m_stream->clear();
    const std::streampos before = m_stream->tellg();
    m_stream->seekg(static_cast<std::streamoff>(count), std::ios::cur);
    const std::streampos after = m_stream->tellg();
    // A position of -1 means the stream can't tell or seek; the flags are cleared again so that
    // later reads can go on.
    if (before == std::streampos(-1) || after == std::streampos(-1)) {
        m_stream->clear();
        return 0;
    }
    return static_cast<int64_t>(after - before);
}

void StdInputStream::Reset()
{
    m_stream->clear();
    m_stream->seekg(0);
    if (m_stream->fail() || m_stream->bad())
        throw KXException(0, "Source stream is failed");
}
