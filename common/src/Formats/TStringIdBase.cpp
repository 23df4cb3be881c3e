/*
 * Brings ids into one zero-terminated form when they are set, and converts that text to JSON or a
 * number on request.
 */
#include "Formats/TStringIdBase.h"

#include <json/value.h>

#include <charconv>
#include <cstring>

#include "Text/TextConversions.h"
#include "Diagnostics/exceptions.h"

template <size_t N>
void TStringIdBase<N>::Set(const std::string& text)
{
    // The terminator takes one place: for N = 40, 39 characters fit and 40 throw before m_text is
    // touched.
    if (text.size() >= N)
        throw KXException(0, "Too long string ID");
    if (text.find_first_not_of("0-{}") == std::string::npos) {
        m_text[0] = '\0';
        return;
    }
    std::memcpy(m_text, text.data(), text.size());
    m_text[text.size()] = '\0';
}

template <size_t N>
void TStringIdBase<N>::Set(int value)
{
    if (value == 0) {
        m_text[0] = '\0';
        return;
    }
    // At most 11 characters ("-2147483648"), which every instance holds.
    static_assert(N > 11);
    // to_chars writes no terminator; the limit of N - 1 keeps a place for it.
    const std::to_chars_result result = std::to_chars(m_text, m_text + N - 1, value);
    *result.ptr = '\0';
}

template <size_t N>
TStringIdBase<N>::operator Json::Value() const
{
    return Json::Value(m_text);
}

template <size_t N>
TStringIdBase<N>::operator int() const
    requires(N == 40)
{
    return static_cast<int>(CTextConversions::ToLongLong(m_text, 10, 0));
}

// The member definitions are visible only here, so another N needs its own instantiation.
template class TStringIdBase<40>;
template class TStringIdBase<80>;
