#pragma once
// The host's string: UTF-16 code units, as the host keeps its texts, so lengths
// and positions count UTF-16 units. Converts to and from UTF-8, wide text (one
// code point per unit) and byte text in a code page. Invalid sequences in the
// input become U+FFFD.
#include <compare>
#include <string>
#include <string_view>

#include "GS/GSTypes.h"
#include "GS/HostLibsExport.h"

namespace GS {

// How byte text is encoded: the host's default code page (GS::DefaultCodePage) or UTF-8.
enum class CharCode { Default, UTF8 };

class KXHostLibsExport UniString {
public:
    UniString() = default;
    // Byte text in the given encoding.
    explicit UniString(const char* text, CharCode code = CharCode::Default);
    explicit UniString(std::u16string units);

    static UniString FromUtf8(std::string_view text);
    static UniString FromWide(std::wstring_view text);
    static UniString FromCodePage(std::string_view bytes, const std::string& codePage);

    std::string ToUtf8() const;
    std::wstring ToWide() const;
    std::string ToCodePage(const std::string& codePage) const;
    // Byte text in the given encoding.
    std::string ToCStr(CharCode code = CharCode::Default) const;
    // The units with a terminating NUL.
    const char16_t* ToUStr() const { return m_units.c_str(); }
    const std::u16string& Units() const { return m_units; }

    // In UTF-16 units.
    std::size_t GetLength() const { return m_units.size(); }
    bool IsEmpty() const { return m_units.empty(); }
    char16_t operator[](std::size_t index) const { return m_units[index]; }
    void Clear() { m_units.clear(); }

    UniString& Append(const UniString& other);
    UniString& operator+=(const UniString& other) { return Append(other); }
    friend UniString operator+(UniString left, const UniString& right) { return left.Append(right); }

    // Compares with ASCII letters folded to lower case; other characters exactly.
    bool IsEqualIgnoringCase(const UniString& other) const;
    bool operator==(const UniString& other) const = default;
    std::strong_ordering operator<=>(const UniString& other) const = default;

private:
    std::u16string m_units;
};

// The host's text comparison of two byte texts in the given encoding: 0 when
// equal, negative or positive by the order of their code units. Case mode 2
// ignores the case of ASCII letters; any other mode, case mode 1 among them,
// compares exactly.
KXHostLibsExport Int32 CHCompareTexts(const char* left, const char* right, Int32 caseMode, CharCode code = CharCode::Default);

} // namespace GS
