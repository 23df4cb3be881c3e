/*
 * Refills a reader's window from a stream: each fetch moves the last keep valid bytes to the front
 * of the buffer and reads new bytes in behind them. A returned pointer holds only until the next
 * fetch, which overwrites or replaces the buffer.
 */
#include "Formats/StreamReader.h"

#include <cstring>
#include <new>

#include "Diagnostics/AllocatorHook.h"
#include "Streams/InputStream.h"
#include "Diagnostics/exceptions.h"

namespace {

char* AllocateBuffer(size_t size)
{
    void* block = ReplaceableAllocate(size);
    if (block == nullptr)
        throw std::bad_alloc();
    return static_cast<char*>(block);
}

} // namespace

StreamReader::StreamReader(InputStream* stream)
    : m_stream(stream), m_buffer(AllocateBuffer(InitialBufferSize)), m_size(InitialBufferSize)
{
    Rewind();
}

StreamReader::~StreamReader()
{
    ReplaceableFree(m_buffer);
}

const char* StreamReader::FetchData(size_t keep, size_t* length)
{
    if (keep > m_valid)
        throw KXException(0, "Keep length is larger than data");
    // With 4096 valid bytes and keep 100, bytes 3996 to 4095 move to offset 0. The ranges may
    // overlap, hence memmove.
    if (keep < m_size) {
        std::memmove(m_buffer, m_buffer + (m_valid - keep), keep);
    } else {
        size_t size = m_size * 2;
        while (size < keep)
            size *= 2;
        // Allocated before the old buffer is freed, so a bad_alloc leaves the held bytes intact.
        char* larger = AllocateBuffer(size);
        std::memcpy(larger, m_buffer + (m_valid - keep), keep);
        ReplaceableFree(m_buffer);
        m_buffer = larger;
        m_size = size;
    }
    m_valid = keep;
    int64_t read = 0;
    try {
        // A stream may answer "nothing this time" (0); that is not yet the end.
        for (int empty = 0; read == 0 && empty < InputStream::MaxEmptyReads; ++empty)
            read = m_stream->Read(m_buffer + keep, m_size - keep);
    } catch (...) {
        // The kept bytes are at the front now: the reader must see them there.
        Rebase(m_buffer, keep);
        throw;
    }
    // Null needs both a negative read and nothing kept; otherwise kept bytes are still returned,
    // with length equal to keep.
    if (read < 0 && keep == 0) {
        *length = 0;
        return nullptr;
    }
    if (read > 0)
        m_valid += static_cast<size_t>(read);
    *length = m_valid;
    return m_buffer;
}
