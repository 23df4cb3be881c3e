/*
 * Decodes a NUL-terminated value by trying plain ASCII, then UTF-8, then Windows-1250.
 */
#include "DXF/DXFText.h"

#include <cstring>

#include <utf8.h>

#include "Library/utils.h"

std::wstring DecodeDxfText(const char* text)
{
    const size_t length = std::strlen(text);
    const char* end = text + length;
    bool ascii = true;
    for (const char* p = text; p != end && ascii; ++p)
        ascii = static_cast<unsigned char>(*p) < 0x80;
    // Most names and texts are plain ASCII: no conversion needed.
    if (ascii)
        return std::wstring(text, end);
    // Must come before the fallback: the bytes C5 82 are valid UTF-8 for one letter, while a lone
    // B3 is not and goes to Windows-1250.
    if (utf8::is_valid(text, end))
        return CUtils::StringUTF8ToWstring(std::string(text, length));
    return CUtils::StringUTF8ToWstring(CUtils::ConvertToUTF8(std::string(text, length), "MSWIN1250"));
}
