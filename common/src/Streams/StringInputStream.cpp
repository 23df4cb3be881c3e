/*
 * Reading, skipping and seeking all move one position that stays between 0 and m_size, so the
 * bytes remaining are never negative.
 */
#include "Streams/StringInputStream.h"

#include <algorithm>
#include <cstring>

StringInputStream::StringInputStream(const std::string& text)
    : StringInputStream(text.data(), text.size())
{
}

StringInputStream::StringInputStream(const char* data, size_t size)
    : m_data(data)
    , m_size(static_cast<int64_t>(size))
    , m_position(0)
{
}

int64_t StringInputStream::Read(void* buffer, size_t size)
{
    // The size is capped before the cast, as a larger value would turn negative. A request for 0
    // bytes also ends in -1, even when bytes remain.
    const int64_t count = std::min<int64_t>(m_size - m_position, static_cast<int64_t>(std::min<size_t>(size, INT64_MAX)));
    if (count <= 0)
        return -1;
    std::memcpy(buffer, m_data + m_position, static_cast<size_t>(count));
    m_position += count;
    return count;
}

int64_t StringInputStream::Skip(int64_t count)
{
    // At position 4 of 10, a count of -6 becomes -4 and a count of 20 becomes 6.
    const int64_t distance = std::clamp(count, -m_position, m_size - m_position);
    m_position += distance;
    return distance;
}

int64_t StringInputStream::Available()
{
    const int64_t remaining = m_size - m_position;
    return remaining > 0 ? remaining : -1;
}

void StringInputStream::Reset()
{
    m_position = 0;
}

int64_t StringInputStream::Seek(int64_t position)
{
    m_position = std::clamp<int64_t>(position, 0, m_size);
    return m_position;
}
