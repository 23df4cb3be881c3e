/*
 * Frames each non-empty write as one HTTP chunk and passes it to the target in a single Write.
 * Finish sends the last chunk and sets m_closed; from then on writing data throws, while Flush and
 * Close do nothing. The static helpers hold no state, so other writers can use the same framing.
 */
#include "Network/ChunkedOutputStream.h"

#include "Platform/DebugOutput.h"
#include "Diagnostics/exceptions.h"

const char* const ChunkedOutputStream::LastChunk = "0\r\n\r\n";
const char* const ChunkedOutputStream::ChunkEnd = "\r\n";

ChunkedOutputStream::ChunkedOutputStream(OutputStream* target)
    : m_target(target)
{
}

ChunkedOutputStream::~ChunkedOutputStream()
{
    // An unclosed stream still writes to its target here, so the target must outlive it.
    ChunkedOutputStream::Close();
}

char* ChunkedOutputStream::PutSizeLine(char* end, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    char* begin = end;
    *--begin = '\n';
    *--begin = '\r';
    size_t rest = length;
    // Digits are written backwards from the lowest: 300 puts down c, 2, 1 and reads 12c. The loop
    // runs at least once, so that 0 yields a digit.
    do {
        *--begin = digits[rest & 15];
        rest >>= 4;
    } while (rest > 0);
    return begin;
}

void ChunkedOutputStream::AppendSizeLine(std::string& out, size_t length)
{
    // Two hexadecimal digits per byte of size_t plus CR LF: 18 bytes where size_t has 8.
    char size[2 * sizeof(size_t) + 2];
    char* end = size + sizeof(size);
    char* begin = PutSizeLine(end, length);
    out.append(begin, static_cast<size_t>(end - begin));
}

void ChunkedOutputStream::AppendChunk(std::string& out, const char* data, size_t length)
{
    AppendSizeLine(out, length);
    out.append(data, length);
    out.append(ChunkEnd);
}

void ChunkedOutputStream::CheckOpen() const
{
    if (m_closed)
        throw KXIOException(0, "Chunked output stream is already closed");
}

void ChunkedOutputStream::Write(const char* data, size_t length)
{
    // Tested before CheckOpen, so an empty write on a closed stream is ignored and does not throw.
    if (length == 0)
        return;
    CheckOpen();
    // clear normally keeps the string's capacity, which spares an allocation per write.
    m_chunk.clear();
    AppendChunk(m_chunk, data, length);
    WarnIfLarge(m_chunk.size());
    m_target->Write(m_chunk.data(), m_chunk.size());
}

void ChunkedOutputStream::PutByte(char byte)
{
    Write(&byte, 1);
}

void ChunkedOutputStream::Flush()
{
    if (!m_closed)
        m_target->Flush();
}

void ChunkedOutputStream::WarnIfLarge(size_t chunkBytes)
{
    if (chunkBytes > LargeChunkWarning && Platform::DebugOutputLevel() > 0)
        Platform::DebugOutput("WARNING: Too large chunk size, it might cause incorrect receive by chromium");
}

void ChunkedOutputStream::Finish(std::string& pending)
{
    try {
        pending += LastChunk;
        m_target->Write(pending.data(), pending.size());
        m_target->Flush();
        m_target->Close();
    } catch (const KXIOException&) {
        // The peer is gone; nothing more can be said to it.
    }
    // Also reached after a KXIOException, so that the destructor does not try to end the body
    // again.
    m_closed = true;
}

void ChunkedOutputStream::Close()
{
    if (!m_closed) {
        std::string pending;
        Finish(pending);
    }
}
