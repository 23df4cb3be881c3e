/*
 * Forwards reading, skipping and closing to a source held by pointer, so that derived streams
 * override only what they change. A borrowed source must still exist when the filter is destroyed,
 * because the destructor closes it.
 */
#include "Streams/FilterInputStream.h"

FilterInputStream::FilterInputStream(InputStream& source, bool ownsSource)
    : m_source(&source)
    , m_ownsSource(ownsSource)
{
}

FilterInputStream::~FilterInputStream()
{
    try {
        // After an explicit Close this closes the source a second time.
        m_source->Close();
    } catch (...) {
        // A destructor reports nothing; the source is released all the same.
    }
    if (m_ownsSource)
        delete m_source;
}

int64_t FilterInputStream::Read(void* buffer, size_t size)
{
    return m_source->Read(buffer, size);
}

int64_t FilterInputStream::ReadTimeout(void* buffer, size_t size, int timeoutMs)
{
    return m_source->ReadTimeout(buffer, size, timeoutMs);
}

void FilterInputStream::Close()
{
    m_source->Close();
}

int64_t FilterInputStream::Skip(int64_t count)
{
    return m_source->Skip(count);
}

int64_t FilterInputStream::Available()
{
    return m_source->Available();
}

void FilterInputStream::Reset()
{
    m_source->Reset();
}
