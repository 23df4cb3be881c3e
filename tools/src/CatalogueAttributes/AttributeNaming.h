#pragma once
// The names the attribute creator gives host attributes: the catalogue record's
// name, and from the second attempt on the name followed by " (n)". The host keeps
// a name in an 8-bit field of 255 bytes (in its default code page); a name that
// would not fit with its suffix is shortened first, on a character boundary, so
// the suffix always survives and numbered attempts meet different names.
#include <cstdint>
#include <string>

#include "GS/UniString.h"

namespace Host {
struct AttributeHeader;
}

namespace AttributeNaming {

// Bytes of the header's name field that a name may fill (the field holds a NUL after it).
constexpr std::size_t kNameFieldBytes = 255;
// The last numbered attempt; a name still taken then gives APIERR_NAMEALREADYUSED.
constexpr int32_t kLastAttempt = 99;

// The name of the attempt as the host will store it: the record's name (UTF-8),
// shortened to fit beside the suffix of attempts above 0. Written into the
// header's name field; `nameOut` receives the same text.
GS::UniString ApplyName(const std::string& recordName, int32_t attempt, Host::AttributeHeader& header, std::wstring& nameOut);

} // namespace AttributeNaming

// Appends " (n)" to both names.
void AppendNameSuffix(GS::UniString& name, int32_t attempt, std::wstring& nameOut);
