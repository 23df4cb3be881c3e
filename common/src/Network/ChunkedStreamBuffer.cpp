#include "Network/ChunkedStreamBuffer.h"

#include <algorithm>
#include <cstring>

#include "Network/ChunkedOutputStream.h"
#include "Diagnostics/exceptions.h"

namespace {

// The longest size line: every hexadecimal digit of a size_t, CR LF.
constexpr size_t SizeLineRoom = 2 * sizeof(size_t) + 2;
// The data's CR LF and the last chunk.
constexpr size_t EndRoom = 2 + 5;

} // namespace

ChunkedStreamBuffer::ChunkedStreamBuffer(OutputStream& target, std::string&& prefix, size_t chunkSize)
    : m_target(target)
    , m_frame(std::move(prefix))
    , m_filled(m_frame.size())
    , m_chunkSize(chunkSize > 0 ? chunkSize : 1)
{
    // Room for one chunk: a body of one chunk (most answers) needs no more. The
    // frame grows to the batch once a second chunk follows.
    const size_t framedChunk = SizeLineRoom + m_chunkSize + EndRoom;
    m_batchFrameSize = m_filled + std::max<size_t>(1, BatchBytes / framedChunk) * framedChunk;
    m_frame.resize(m_filled + framedChunk);
    NextChunk();
}

void ChunkedStreamBuffer::NextChunk()
{
    char* data = m_frame.data() + m_filled + SizeLineRoom;
    setp(data, data + m_chunkSize);
}

void ChunkedStreamBuffer::CloseChunk()
{
    const size_t length = static_cast<size_t>(pptr() - pbase());
    if (length == 0)
        return;
    char* begin = ChunkedOutputStream::PutSizeLine(pbase(), length);
    char* end = pptr();
    *end++ = '\r';
    *end++ = '\n';
    const size_t framed = static_cast<size_t>(end - begin);
    ChunkedOutputStream::WarnIfLarge(framed);
    // The size line is shorter than its room: the chunk moves up to what is framed
    // before it, so that the frame stays one run of bytes.
    char* to = m_frame.data() + m_filled;
    if (begin != to)
        std::memmove(to, begin, framed);
    m_filled += framed;
    setp(nullptr, nullptr);
}

void ChunkedStreamBuffer::Send(const char* trailer, size_t trailerLength)
{
    if (trailerLength > 0) {
        std::memcpy(m_frame.data() + m_filled, trailer, trailerLength);
        m_filled += trailerLength;
    }
    const size_t length = m_filled;
    m_filled = 0;
    if (length > 0)
        m_target.Write(m_frame.data(), length);
}

ChunkedStreamBuffer::int_type ChunkedStreamBuffer::overflow(int_type character)
{
    if (m_failed || m_finished)
        return traits_type::eof();
    if (traits_type::eq_int_type(character, traits_type::eof()))
        return traits_type::not_eof(character);
    // Called on a full chunk when another byte follows: the chunk is not the last.
    try {
        CloseChunk();
        // Room for one more whole chunk and the end: grown to the batch once, else
        // the frame goes out now.
        if (m_frame.size() - m_filled < SizeLineRoom + m_chunkSize + EndRoom) {
            if (m_frame.size() < m_batchFrameSize)
                m_frame.resize(m_batchFrameSize);
            else
                Send(nullptr, 0);
        }
    } catch (const KXIOException&) {
        m_failed = true;
        return traits_type::eof();
    }
    NextChunk();
    *pptr() = traits_type::to_char_type(character);
    pbump(1);
    return character;
}

std::streamsize ChunkedStreamBuffer::xsputn(const char_type* data, std::streamsize count)
{
    if (count >= 0 && count <= epptr() - pptr()) {
        std::memcpy(pptr(), data, static_cast<size_t>(count));
        pbump(static_cast<int>(count));
        return count;
    }
    return std::streambuf::xsputn(data, count);
}

bool ChunkedStreamBuffer::Finish()
{
    if (m_finished || m_failed)
        return !m_failed;
    m_finished = true;
    try {
        CloseChunk();
        Send(ChunkedOutputStream::LastChunk, std::strlen(ChunkedOutputStream::LastChunk));
    } catch (const KXIOException&) {
        m_failed = true;
    }
    setp(nullptr, nullptr);
    return !m_failed;
}
