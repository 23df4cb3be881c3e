/*
 * Turns host enumeration numbers into fixed English words and an eight-byte pattern into
 * hexadecimal text. The enumeration functions share one path: a table built on the first call,
 * searched by Lookup, with a fallback word for numbers it lacks. The returned pointers refer to
 * string literals, so callers may keep them and must not free them.
 */
#include "Attributes/AttributeEnumTexts.h"

#include <cstdio>
#include <map>

namespace AttributeEnumTexts {

namespace {

// Searches with find, because operator[] would insert missing keys and does not compile on a const
// map. The caller passes its own fallback, since line items answer "illegal" where the other
// tables answer "invalid".
const char* Lookup(const std::map<Int32, const char*>& table, Int32 value, const char* other)
{
    const auto found = table.find(value);
    return found == table.end() ? other : found->second;
}

} // namespace

const char* LineItemTypeToString(Int32 value)
{
    // Numbering starts at 1, so a zero item type gives "illegal".
    static const std::map<Int32, const char*> table {{1, "separator"}, {2, "center dot"}, {3, "center line"},
        {4, "dot"}, {5, "right angle"}, {6, "parallel"}, {7, "line"}, {8, "circle"}, {9, "arc"}};
    return Lookup(table, value, "illegal");
}

const char* FillTypeToString(Int32 value)
{
    static const std::map<Int32, const char*> table {{0, "vector"}, {1, "symbol"}, {2, "solid"}, {3, "empty"},
        {4, "linear gradient"}, {5, "radial gradient"}, {6, "image"}};
    return Lookup(table, value, "invalid");
}

const char* FillOrientationToString(Int32 value)
{
    static const std::map<Int32, const char*> table {{0, "project origin"}, {1, "element origin"}, {2, "fit to skin"}};
    return Lookup(table, value, "invalid");
}

const char* ParameterTypeToString(Int32 value)
{
    static const std::map<Int32, const char*> table {{1, "integer"}, {2, "length"}, {3, "angle"}, {4, "real"},
        {5, "light switch"}, {6, "color"}, {7, "intens"}, {8, "line type"}, {9, "mater"}, {10, "fill pattern"},
        {11, "pen color"}, {12, "string"}, {13, "boolean"}, {14, "separator"}, {15, "title"}};
    return Lookup(table, value, "invalid");
}

const char* RoundingToString(Int32 value)
{
    // The keys jump from 4 to 10, so 5 to 9 give "invalid", while 10 is a real setting with the
    // text "none".
    static const std::map<Int32, const char*> table {{0, "no fractional"}, {1, "to half"}, {2, "to quarter"},
        {3, "to tenth"}, {4, "to hudreth"}, {10, "none"}};
    return Lookup(table, value, "invalid");
}

const char* CharCodeToString(Int32 value)
{
    // The keys are sparse, in groups with gaps between them: 3 gives "application", but 4 to 10
    // give "invalid".
    static const std::map<Int32, const char*> table {{0, "default"}, {1, "system"}, {2, "user"}, {3, "application"},
        {11, "west european"}, {12, "east european"}, {13, "baltic"}, {14, "cyrillic"}, {15, "greek"},
        {16, "turkish"}, {21, "hebrew"}, {22, "arabic"}, {31, "thai"}, {32, "japanese"},
        {33, "traditional chinese"}, {34, "simple chinese"}, {35, "korean"}, {99, "UTF-8"}, {100, "Unicode"}};
    return Lookup(table, value, "invalid");
}

// The array reference makes the compiler reject any length but eight. Bytes are joined in array
// order: 0x0F, 0xFF and six zeros give "0xfff000000".
std::string BitPatternToString(const UInt8 (&pattern)[8])
{
    std::string text = "0x";
    for (const UInt8 byte : pattern) {
        // Room for two hexadecimal digits and the terminator, the longest a byte can need.
        char digits[4];
        std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(byte));
        text += digits;
    }
    return text;
}

} // namespace AttributeEnumTexts
