#include "Network/ChunkedStreamBuffer.h"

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
    , m_prefixLength(m_frame.size())
    , m_chunkSize(chunkSize > 0 ? chunkSize : 1)
{
    m_frame.resize(m_prefixLength + SizeLineRoom + m_chunkSize + EndRoom);
    char* data = m_frame.data() + m_prefixLength + SizeLineRoom;
    setp(data, data + m_chunkSize);
}

void ChunkedStreamBuffer::SendChunk(const char* trailer, size_t trailerLength)
{
    const size_t length = static_cast<size_t>(pptr() - pbase());
    char* begin = pbase();
    char* end = pptr();
    if (length > 0) {
        begin = ChunkedOutputStream::PutSizeLine(begin, length);
        *end++ = '\r';
        *end++ = '\n';
        ChunkedOutputStream::WarnIfLarge(static_cast<size_t>(end - begin));
    }
    if (m_prefixLength > 0) {
        // The prefix moves up to the size line: one write for both.
        begin -= m_prefixLength;
        std::memmove(begin, m_frame.data(), m_prefixLength);
        m_prefixLength = 0;
    }
    if (trailerLength > 0) {
        std::memcpy(end, trailer, trailerLength);
        end += trailerLength;
    }
    setp(pbase(), epptr());
    m_target.Write(begin, static_cast<size_t>(end - begin));
}

ChunkedStreamBuffer::int_type ChunkedStreamBuffer::overflow(int_type character)
{
    if (m_failed || m_finished)
        return traits_type::eof();
    if (traits_type::eq_int_type(character, traits_type::eof()))
        return traits_type::not_eof(character);
    // Called on a full chunk when another byte follows: the chunk is not the last.
    try {
        SendChunk(nullptr, 0);
    } catch (const KXIOException&) {
        m_failed = true;
        return traits_type::eof();
    }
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
        SendChunk(ChunkedOutputStream::LastChunk, std::strlen(ChunkedOutputStream::LastChunk));
    } catch (const KXIOException&) {
        m_failed = true;
    }
    setp(nullptr, nullptr);
    return !m_failed;
}
