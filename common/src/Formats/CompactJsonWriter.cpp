#include "Formats/CompactJsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include <json/value.h>

namespace {

// The text goes to the target in pieces of about this size.
constexpr size_t PieceSize = 16384;
// Reals are written with this many significant digits.
constexpr int RealPrecision = 17;
constexpr unsigned ReplacementCharacter = 0xFFFD;

// The code point of the UTF-8 sequence at `at`, which is left on its last byte.
// The continuation bytes are not checked; a sequence cut short by the end of the
// text, one longer than four bytes, an overlong one or an encoded surrogate gives
// U+FFFD (the first two without moving on).
unsigned DecodeSequence(const char*& at, const char* end)
{
    const unsigned first = static_cast<unsigned char>(*at);
    const auto next = [&](int offset) { return static_cast<unsigned char>(at[offset]) & 0x3Fu; };
    if (first < 0x80)
        return first;
    if (first < 0xE0) {
        if (end - at < 2)
            return ReplacementCharacter;
        const unsigned point = ((first & 0x1Fu) << 6) | next(1);
        at += 1;
        return point < 0x80 ? ReplacementCharacter : point;
    }
    if (first < 0xF0) {
        if (end - at < 3)
            return ReplacementCharacter;
        const unsigned point = ((first & 0x0Fu) << 12) | (next(1) << 6) | next(2);
        at += 2;
        if (point >= 0xD800 && point <= 0xDFFF)
            return ReplacementCharacter;
        return point < 0x800 ? ReplacementCharacter : point;
    }
    if (first < 0xF8) {
        if (end - at < 4)
            return ReplacementCharacter;
        const unsigned point = ((first & 0x07u) << 18) | (next(1) << 12) | (next(2) << 6) | next(3);
        at += 3;
        return point < 0x10000 ? ReplacementCharacter : point;
    }
    return ReplacementCharacter;
}

void AppendUnicodeEscape(std::string& text, unsigned unit)
{
    static const char Digits[] = "0123456789abcdef";
    const char escape[6] = { '\\', 'u', Digits[(unit >> 12) & 0xF], Digits[(unit >> 8) & 0xF], Digits[(unit >> 4) & 0xF],
        Digits[unit & 0xF] };
    text.append(escape, sizeof(escape));
}

// The short escape of a byte, or null when it has none.
const char* ShortEscape(char byte)
{
    switch (byte) {
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    case '\b':
        return "\\b";
    case '\f':
        return "\\f";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        return nullptr;
    }
}

bool IsPlain(char byte)
{
    const auto code = static_cast<unsigned char>(byte);
    return code >= 0x20 && code < 0x80 && byte != '"' && byte != '\\';
}

template <typename Number>
void AppendNumber(std::string& text, Number number)
{
    char digits[24];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof(digits), number);
    text.append(digits, result.ptr);
}

} // namespace

CompactJsonWriter::CompactJsonWriter(std::streambuf* target)
    : m_target(target)
{
    if (m_target != nullptr)
        m_text.reserve(PieceSize + PieceSize / 2);
}

std::string CompactJsonWriter::ToString(const Json::Value& value)
{
    std::string text;
    Append(value, text);
    return text;
}

void CompactJsonWriter::Append(const Json::Value& value, std::string& text)
{
    // The writer writes onto the caller's text in place: no copy of what it holds.
    CompactJsonWriter writer(nullptr);
    writer.m_text.swap(text);
    writer.WriteValue(value);
    writer.m_text.swap(text);
}

void CompactJsonWriter::Write(const Json::Value& value, std::streambuf& target)
{
    CompactJsonWriter writer(&target);
    writer.WriteValue(value);
    writer.Flush();
}

void CompactJsonWriter::FlushWhenFull()
{
    if (m_target != nullptr && m_text.size() >= PieceSize)
        Flush();
}

void CompactJsonWriter::Flush()
{
    if (!m_failed && !m_text.empty()) {
        const auto length = static_cast<std::streamsize>(m_text.size());
        m_failed = m_target->sputn(m_text.data(), length) != length;
    }
    m_text.clear();
}

void CompactJsonWriter::WriteValue(const Json::Value& value)
{
    switch (value.type()) {
    case Json::nullValue:
        m_text += "null";
        break;
    case Json::intValue:
        AppendNumber(m_text, value.asLargestInt());
        break;
    case Json::uintValue:
        AppendNumber(m_text, value.asLargestUInt());
        break;
    case Json::realValue:
        WriteReal(value.asDouble());
        break;
    case Json::stringValue: {
        // A string value without text (a static string made from null) writes nothing.
        const char* begin = nullptr;
        const char* end = nullptr;
        if (value.getString(&begin, &end))
            WriteQuoted(begin, end);
        break;
    }
    case Json::booleanValue:
        m_text += value.asBool() ? "true" : "false";
        break;
    case Json::arrayValue:
        WriteArray(value);
        break;
    case Json::objectValue:
        WriteObject(value);
        break;
    }
}

void CompactJsonWriter::WriteArray(const Json::Value& value)
{
    // An array holds only the elements that were set; the indices between them
    // read as null.
    m_text += '[';
    Json::ArrayIndex expected = 0;
    // A target that stopped taking the text ends the walk: nothing more reaches it.
    for (auto element = value.begin(); element != value.end() && !m_failed; ++element) {
        for (; expected < element.index(); ++expected)
            m_text += expected == 0 ? "null" : ",null";
        if (expected > 0)
            m_text += ',';
        WriteValue(*element);
        ++expected;
        FlushWhenFull();
    }
    m_text += ']';
}

void CompactJsonWriter::WriteObject(const Json::Value& value)
{
    m_text += '{';
    bool first = true;
    for (auto member = value.begin(); member != value.end() && !m_failed; ++member) {
        if (!first)
            m_text += ',';
        first = false;
        const char* end = nullptr;
        const char* name = member.memberName(&end);
        WriteQuoted(name, end);
        m_text += ':';
        WriteValue(*member);
        FlushWhenFull();
    }
    m_text += '}';
}

void CompactJsonWriter::WriteReal(double value)
{
    if (!std::isfinite(value)) {
        m_text += std::isnan(value) ? "null" : value < 0 ? "-1e+9999" : "1e+9999";
        return;
    }
    char digits[32];
    const std::to_chars_result result
        = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::general, RealPrecision);
    const size_t length = static_cast<size_t>(result.ptr - digits);
    m_text.append(digits, length);
    // A real keeps a sign of being one when it prints as a whole number.
    if (std::memchr(digits, '.', length) == nullptr && std::memchr(digits, 'e', length) == nullptr)
        m_text += ".0";
}

void CompactJsonWriter::WriteQuoted(const char* begin, const char* end)
{
    m_text += '"';
    if (begin != nullptr)
        WriteEscaped(begin, end);
    m_text += '"';
}

void CompactJsonWriter::WriteEscaped(const char* begin, const char* end)
{
    const char* plain = begin;
    for (const char* at = begin; at != end; ++at) {
        if (IsPlain(*at))
            continue;
        m_text.append(plain, at);
        if (const char* escape = ShortEscape(*at)) {
            m_text += escape;
        } else {
            // A control character or a sequence of more than one byte.
            unsigned point = DecodeSequence(at, end);
            if (point < 0x10000) {
                AppendUnicodeEscape(m_text, point);
            } else {
                // Beyond the basic plane: a surrogate pair.
                point -= 0x10000;
                AppendUnicodeEscape(m_text, 0xD800 + ((point >> 10) & 0x3FF));
                AppendUnicodeEscape(m_text, 0xDC00 + (point & 0x3FF));
            }
        }
        plain = at + 1;
    }
    m_text.append(plain, end);
}
