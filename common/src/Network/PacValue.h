#pragma once
// One value of a proxy auto-config script: a text with two markers. The null
// marker is set on the answer of a name look-up that found nothing, the undefined
// marker on the value of an empty expression; no operation consults them.
#include <string>

#include "Library/DLLExport.h"

class DLLExport PacValue {
public:
    PacValue() = default;
    explicit PacValue(std::wstring text) : m_text(std::move(text)) {}

    static PacValue Null();
    static PacValue Undefined();
    // "1" for true, "0" for false.
    static PacValue FromBool(bool value);

    const std::wstring& Text() const { return m_text; }
    bool IsNull() const { return m_null; }
    bool IsUndefined() const { return m_undefined; }

    // False for "", "0" and "false" (case-sensitive), true for every other text.
    bool IsTrue() const;
    // The text reads as a decimal integer: optional leading white space and sign,
    // at least one digit, trailing text ignored, no overflow of 64 bits.
    bool IsInteger() const;
    // That integer cut to int; 0 for an empty text; the default when it does not read.
    int ToInt(int defaultValue) const;

private:
    // Reads the integer as IsInteger describes; false when it does not read.
    bool ReadInteger(long long& value) const;

    std::wstring m_text;
    bool m_null = false;
    bool m_undefined = false;
};
