#include "Streams/SuffixInputStream.h"

#include <algorithm>
#include <cstring>

#include "Diagnostics/exceptions.h"
#include "Streams/Streams.h"

SuffixInputStream::SuffixInputStream(InputStream& source, int suffixLength)
    : FilterInputStream(source, false)
    , m_suffixLength(std::max(suffixLength, 0))
    , m_suffix(static_cast<size_t>(m_suffixLength))
    , m_scratch(static_cast<size_t>(m_suffixLength))
    , m_primed(false)
{
}

SuffixInputStream::SuffixInputStream(InputStream* source, int suffixLength)
    : FilterInputStream(*source, true)
    , m_suffixLength(std::max(suffixLength, 0))
    , m_suffix(static_cast<size_t>(m_suffixLength))
    , m_scratch(static_cast<size_t>(m_suffixLength))
    , m_primed(false)
{
}

void SuffixInputStream::Prime()
{
    if (!Streams::ReadExactly(Source(), m_suffix.data(), m_suffix.size()))
        throw KXException(0, "Stream is too short to get whole suffix");
    m_primed = true;
}

int64_t SuffixInputStream::Read(void* buffer, size_t size)
{
    if (!m_primed)
        Prime();
    const int64_t result = Source().Read(buffer, size);
    if (result <= 0)
        return result;
    auto* out = static_cast<char*>(buffer);
    const size_t read = static_cast<size_t>(result);
    const size_t held = m_suffix.size();
    if (read < held) {
        // The oldest `read` suffix bytes go out; the new bytes join the suffix's end.
        std::memcpy(m_scratch.data(), out, read);
        std::memcpy(out, m_suffix.data(), read);
        std::memmove(m_suffix.data(), m_suffix.data() + read, held - read);
        std::memcpy(m_suffix.data() + held - read, m_scratch.data(), read);
    } else if (held > 0) {
        // The last `held` bytes read become the suffix; the old one goes in front.
        std::memcpy(m_scratch.data(), out + read - held, held);
        std::memmove(out + held, out, read - held);
        std::memcpy(out, m_suffix.data(), held);
        m_suffix.swap(m_scratch);
    }
    return result;
}

int64_t SuffixInputStream::Skip(int64_t count)
{
    if (count >= 0)
        return InputStream::Skip(count);
    // The source is a whole suffix ahead of what came out: move it back further
    // and fill the suffix again on the next read.
    const int64_t skipped = Source().Skip(count - m_suffixLength);
    m_primed = false;
    return skipped + m_suffixLength;
}

void SuffixInputStream::Reset()
{
    Source().Reset();
    m_primed = false;
}

std::string SuffixInputStream::GetSuffix() const
{
    return std::string(m_suffix.begin(), m_suffix.end());
}
