/*
 * Points the reader straight at the caller's text, so a fetch only reports the end.
 */
#include "Formats/StringReader.h"

#include <cstring>

StringReader::StringReader(const char* text)
{
    begin = text;
    end = text == nullptr ? text : text + std::strlen(text);
    Rewind();
}

const char* StringReader::FetchData(size_t, size_t* length)
{
    *length = 0;
    return nullptr;
}
