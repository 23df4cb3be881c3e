#pragma once
// The plain types of the host's interface: fixed-width integers, error codes,
// four-character codes, and host memory pointers and handles.
#include <cstddef>
#include <cstdint>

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

// The code of a four-character text, as the host writes 'KXC0'.
constexpr GSType FourCharCode(const char (&text)[5])
{
    return (static_cast<GSType>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<GSType>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<GSType>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<GSType>(static_cast<unsigned char>(text[3]));
}
