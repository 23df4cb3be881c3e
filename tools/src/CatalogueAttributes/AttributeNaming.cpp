/*
 * Builds the name one create attempt uses, in three places at once: the returned string, the
 * caller's wide string and the header's byte field. ApplyName reserves the suffix's bytes first,
 * cuts the record's name to what remains, then appends the suffix.
 */
#include "CatalogueAttributes/AttributeNaming.h"

#include <algorithm>
#include <cstring>

#include "Api/AttributeTypes.h"

namespace AttributeNaming {

namespace {

std::string Suffix(int32_t attempt)
{
    return " (" + std::to_string(attempt) + ")";
}

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// The longest start of the name whose bytes in the default code page fit the
// budget, cut between characters (never inside a surrogate pair or a character's
// bytes).
GS::UniString FittingStart(const GS::UniString& name, std::size_t budget)
{
    // Each character is converted by itself because its byte length depends on the code page, so
    // counting UTF-16 units would misjudge the room.
    const std::u16string& units = name.Units();
    std::size_t used = 0;
    std::size_t kept = 0;
    while (kept < units.size()) {
        const std::size_t length = IsHighSurrogate(units[kept]) && kept + 1 < units.size() ? 2 : 1;
        const std::size_t bytes = GS::UniString(units.substr(kept, length)).ToCStr(GS::CharCode::Default).size();
        if (used + bytes > budget)
            break;
        used += bytes;
        kept += length;
    }
    return GS::UniString(units.substr(0, kept));
}

} // namespace

GS::UniString ApplyName(const std::string& recordName, int32_t attempt, Host::AttributeHeader& header, std::wstring& nameOut)
{
    // Attempt 12 has the suffix " (12)", 5 bytes, which leaves 250 of the 255 for the record's
    // name.
    const std::size_t suffixBytes = attempt > 0 ? Suffix(attempt).size() : 0;
    GS::UniString name = FittingStart(GS::UniString::FromUtf8(recordName), kNameFieldBytes - suffixBytes);
    nameOut = name.ToWide();
    if (attempt > 0)
        AppendNameSuffix(name, attempt, nameOut);
    const std::string bytes = name.ToCStr(GS::CharCode::Default);
    // Clearing the whole field and copying at most its size less one keeps a NUL behind the name.
    std::memset(header.name, 0, sizeof header.name);
    std::memcpy(header.name, bytes.data(), std::min(bytes.size(), sizeof header.name - 1));
    return name;
}

} // namespace AttributeNaming

void AppendNameSuffix(GS::UniString& name, int32_t attempt, std::wstring& nameOut)
{
    const std::string suffix = AttributeNaming::Suffix(attempt);
    name.Append(GS::UniString::FromUtf8(suffix));
    nameOut += GS::UniString::FromUtf8(suffix).ToWide();
}
