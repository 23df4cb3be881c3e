#pragma once
// The plain types of the host's interface: fixed-width integers, error codes,
// four-character codes, and host memory pointers and handles.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using Int8 = std::int8_t;
using UInt8 = std::uint8_t;
using Int16 = std::int16_t;
using UInt16 = std::uint16_t;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;

// A host error code: 0 for success, else one of the APIERR_ codes (Api/ErrorCodes.h)
// or a code that an add-on answers.
using GSErrCode = Int32;
constexpr GSErrCode NoError = 0;

// A four-character code ('KXC0'), first character in the most significant byte.
using GSType = UInt32;
using GSFlags = UInt32;

// A block of host memory (GS::NewPtr) and a relocatable block reached through a
// master pointer (GS::NewHandle).
using GSPtr = char*;
using GSConstPtr = const char*;
using GSHandle = char**;
using GSConstHandle = const char* const*;

// The code of a four-character text, as the host writes 'KXC0'. Only the first
// four characters count; the text must have them.
constexpr GSType FourCharCode(std::string_view text)
{
    return (static_cast<GSType>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<GSType>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<GSType>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<GSType>(static_cast<unsigned char>(text[3]));
}

// The four characters of a code.
inline std::string FourCharText(GSType code)
{
    return {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
        static_cast<char>(code)};
}
