/*
 * Stores a script value as text and converts it to a truth value or a number only on demand.
 * IsInteger and ToInt share the parsing in ReadInteger, which leaves its output untouched when it
 * fails.
 */
#include "Network/PacValue.h"

#include <limits>

PacValue PacValue::Null()
{
    PacValue value;
    value.m_null = true;
    return value;
}

PacValue PacValue::Undefined()
{
    PacValue value;
    value.m_undefined = true;
    return value;
}

PacValue PacValue::FromBool(bool value)
{
    return PacValue(value ? L"1" : L"0");
}

bool PacValue::IsTrue() const
{
    return !m_text.empty() && m_text != L"0" && m_text != L"false";
}

bool PacValue::ReadInteger(long long& value) const
{
    size_t i = 0;
    const size_t size = m_text.size();
    while (i < size && (m_text[i] == L' ' || (m_text[i] >= L'\t' && m_text[i] <= L'\r')))
        ++i;
    bool negative = false;
    if (i < size && (m_text[i] == L'+' || m_text[i] == L'-'))
        negative = m_text[i++] == L'-';
    if (i >= size || m_text[i] < L'0' || m_text[i] > L'9')
        return false;
    // Accumulated as a negative number, so that the smallest value fits too.
    constexpr long long kMin = std::numeric_limits<long long>::min();
    long long result = 0;
    for (; i < size && m_text[i] >= L'0' && m_text[i] <= L'9'; ++i) {
        const int digit = static_cast<int>(m_text[i] - L'0');
        // Checked before multiplying, so the sum cannot overflow. With result at
        // -922337203685477580, a digit 8 passes and gives the smallest 64-bit value, while a digit
        // 9 moves the limit to -922337203685477579 and is refused.
        if (result < (kMin + digit) / 10)
            return false;
        result = result * 10 - digit;
    }
    if (!negative) {
        if (result == kMin)
            return false;
        result = -result;
    }
    value = result;
    return true;
}

bool PacValue::IsInteger() const
{
    long long value = 0;
    return ReadInteger(value);
}

int PacValue::ToInt(int defaultValue) const
{
    if (m_text.empty())
        return 0;
    long long value = 0;
    if (!ReadInteger(value))
        return defaultValue;
    // Keeps the low 32 bits: "4294967297" gives 1.
    return static_cast<int>(value);
}
