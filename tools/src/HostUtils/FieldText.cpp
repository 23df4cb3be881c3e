/*
 * Cuts texts to fixed-size fields without splitting a character. The two byte versions settle the
 * length first and share CopyFitting for the copy; the UTF-16 version cuts and copies by itself.
 */
#include "HostUtils/FieldText.h"

#include <algorithm>
#include <cstring>

#include "GS/UniString.h"
#include "Handlers/ElementKindReaders.h"

namespace {

// Callers must have cut `bytes` to at most capacity - 1, which leaves room for the terminator.
void CopyFitting(const std::string& bytes, char* field, std::size_t capacity)
{
    std::memcpy(field, bytes.data(), bytes.size());
    field[bytes.size()] = '\0';
}

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

} // namespace

void CopyToField(const GS::UniString& text, char* field, std::size_t capacity)
{
    // Without this, capacity - 1 would wrap round to a huge number.
    if (capacity == 0)
        return;
    std::u16string units = text.Units();
    std::string bytes = text.ToCStr();
    // A code page may need more than one byte for a character: drop whole
    // characters from the end until the bytes fit.
    while (bytes.size() > capacity - 1) {
        // Each round drops at least one unit, so the loop ends. With capacity 4 and three two-byte
        // characters, 6 bytes become 4, then 2, which fits.
        std::size_t keep = std::min(units.size() - 1, capacity - 1);
        if (keep > 0 && IsHighSurrogate(units[keep - 1]))
            --keep;
        units.resize(keep);
        bytes = GS::UniString(units).ToCStr();
    }
    CopyFitting(bytes, field, capacity);
}

void CopyUtf8ToField(const std::string& text, char* field, std::size_t capacity)
{
    if (capacity == 0)
        return;
    CopyFitting(Utf8Prefix(text, capacity - 1), field, capacity);
}

void CopyToField(const GS::UniString& text, char16_t* field, std::size_t capacity)
{
    if (capacity == 0)
        return;
    const std::u16string& units = text.Units();
    std::size_t keep = std::min(units.size(), capacity - 1);
    // Only a real cut can split a pair, so a text that fits is kept whole.
    if (keep < units.size() && keep > 0 && IsHighSurrogate(units[keep - 1]))
        --keep;
    std::copy_n(units.begin(), keep, field);
    field[keep] = u'\0';
}
