#pragma once
// An id held as text in a fixed array of N characters inside the owning record, so
// that records holding ids copy as plain values. At most N - 1 characters; the
// empty text means that there is no id. A text made only of '0', '-', '{' and '}'
// (the null GUID, "0") is stored as the empty id, so a missing id has one form.
#include <cstddef>
#include <string>

#include "Library/DLLExport.h"

namespace Json {
class Value;
}

template <size_t N>
class DLLExport TStringIdBase {
public:
    TStringIdBase() = default;
    explicit TStringIdBase(const std::string& text) { Set(text); }
    explicit TStringIdBase(int value) { Set(value); }

    // Throws KXException "Too long string ID" (the id unchanged) for N or more characters.
    void Set(const std::string& text);
    // 0 is the empty id; other values are stored in decimal.
    void Set(int value);

    TStringIdBase& operator=(int value)
    {
        Set(value);
        return *this;
    }
    TStringIdBase& operator=(const char* text)
    {
        Set(std::string(text != nullptr ? text : ""));
        return *this;
    }

    operator const char*() const { return m_text; }
    explicit operator bool() const { return m_text[0] != '\0'; }
    // A JSON string holding the text.
    operator Json::Value() const;
    // The text as a decimal integer (its leading number), 0 when it is none.
    operator int() const
        requires(N == 40);

private:
    char m_text[N] = {};
};

extern template class TStringIdBase<40>;
extern template class TStringIdBase<80>;
