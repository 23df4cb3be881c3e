/*
 * Written bytes go after whatever the caller's string already holds.
 */
#include "Streams/StringOutputStream.h"

StringOutputStream::StringOutputStream(std::string& text)
    : m_text(text)
{
}

void StringOutputStream::Write(const char* data, size_t size)
{
    m_text.append(data, size);
}
