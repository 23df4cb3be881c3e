/*
 * Splits a URL into scheme, server, port, path, parameters and fragment, and writes it back as
 * UTF-8 text. The constructors go through ParseUtf8 or ParseWide, which cut off scheme and server
 * and leave the rest to ParseAfterServer. The path, parameters and fragment are held decoded, so
 * the getters and setters work on plain text, and SerializeAddressPart encodes parameters and
 * fragment again. The scheme search and the escape walker are templates because both narrow and
 * wide text pass through them.
 */
#include "Network/URI.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "Library/utils.h"
#include "Network/MultipartBody.h"

namespace {

// Position of the "://" that ends the scheme, or npos. Only a separator before the
// first '/', '?' or '#' counts, so "://" inside a path, query or fragment (a URL
// passed as a parameter) never makes a scheme.
template <typename Text>
size_t SchemeSeparator(const Text& text)
{
    using Char = typename Text::value_type;
    // Spelled out character by character because a string literal could not serve both char and
    // wchar_t.
    const Char separator[] = {':', '/', '/', 0};
    const Char stops[] = {'/', '?', '#', 0};
    size_t found = text.find(separator);
    if (found == Text::npos || text.find_first_of(stops) != found + 1)
        return Text::npos;
    return found;
}

bool IsUnreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_'
        || c == '~';
}

// The value of a hex digit, -1 for any other character (also beyond ASCII).
template <typename Char>
int HexValue(Char character)
{
    // Made unsigned first, since a negative char would otherwise pass the test below as a small
    // number.
    auto code = static_cast<std::make_unsigned_t<Char>>(character);
    return code < 128 ? CUtils::ValFromSingleHexNumber(static_cast<int>(code)) : -1;
}

// Walks percent escapes: "%" and two hex digits become one value; "%" with an
// invalid digit drops the "%" and the character after it; a "%" near the end stays.
// `copied` receives the characters that were not part of an escape.
template <typename Text, typename Out, typename Copied>
void PercentDecode(const Text& text, Out emitDecoded, Copied copied)
{
    size_t i = 0;
    const size_t size = text.size();
    while (i < size) {
        // Both digits must lie inside the text. "%41" gives 4 * 16 + 1 = 65, 'A'; "%4" at the end
        // is copied as it stands; "%zz1" loses "%z" and leaves "z1".
        if (text[i] == '%' && i + 2 < size) {
            int high = HexValue(text[i + 1]);
            int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                emitDecoded(high * 16 + low);
                i += 3;
            } else {
                i += 2;
            }
            continue;
        }
        copied(text[i]);
        ++i;
    }
}

// UTF-8 text as wide text; ASCII, the usual URL, is widened directly.
std::wstring WideUrlText(std::string_view text)
{
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }))
        return std::wstring(text.begin(), text.end());
    return CUtils::StringUTF8ToWstring(std::string(text));
}

// Wide text as UTF-8; ASCII is narrowed directly.
std::string Utf8UrlText(const std::wstring& text)
{
    if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return static_cast<uint32_t>(c) < 128; }))
        return std::string(text.begin(), text.end());
    return CUtils::WstringToStringUTF8(text);
}

} // namespace

URI::URI(const char* text)
{
    ParseUtf8(text == nullptr ? std::string() : std::string(text));
}

URI::URI(const std::string& text)
{
    ParseUtf8(text);
}

URI::URI(const std::wstring& text)
{
    ParseWide(text);
}

void URI::ParseUtf8(const std::string& text)
{
    std::string_view rest(text);
    size_t separator = SchemeSeparator(rest);
    if (separator != std::string_view::npos) {
        m_protocol = WideUrlText(rest.substr(0, separator));
        rest.remove_prefix(separator + 3);
    }
    // Without a slash the whole rest is the server, unlike in ParseWide. A text that starts with a
    // slash names no server, so server and port stay untouched.
    size_t slash = rest.find('/');
    std::string_view serverPart = rest.substr(0, slash);
    if (!serverPart.empty())
        SetServerPart(WideUrlText(serverPart));
    if (slash != std::string_view::npos)
        ParseAfterServer(WideUrlText(rest.substr(slash)));
}

void URI::ParseWide(const std::wstring& text)
{
    std::wstring rest = text;
    size_t separator = SchemeSeparator(text);
    if (separator != std::wstring::npos) {
        m_protocol = text.substr(0, separator);
        rest = text.substr(separator + 3);
    }
    // "a/b" gives the server "a" and the local part "b". Without a slash the rest is a local part,
    // unless it starts with a dot: then it is all server.
    size_t slash = rest.find(L'/');
    if (slash != std::wstring::npos) {
        if (slash > 0) {
            SetServerPart(rest.substr(0, slash));
            rest.erase(0, slash);
        }
    } else if (!rest.empty() && rest[0] == L'.') {
        SetServerPart(rest);
        rest.clear();
    }
    ParseAfterServer(rest);
}

void URI::SetServerPart(const std::wstring& serverPart)
{
    // A port of -1 records that the text named none; "example:8080" gives the server "example" and
    // port 8080.
    size_t colon = serverPart.find(L':');
    if (colon == std::wstring::npos) {
        m_server = serverPart;
        m_port = -1;
        return;
    }
    m_server.assign(serverPart, 0, colon);
    m_port = static_cast<int>(CUtils::ToLongLong(serverPart.substr(colon + 1), 10, 0));
}

void URI::ParseAfterServer(std::wstring rest)
{
    // The fragment is cut off first, so a '?' inside it starts no query. Cutting comes before
    // decoding, so an escaped '#' or '?' remains part of its text.
    size_t hash = rest.find(L'#');
    if (hash != std::wstring::npos) {
        m_fragment = UrlDecode(rest.substr(hash + 1));
        rest.erase(hash);
    }
    size_t question = rest.find(L'?');
    m_localPart = UrlDecode(question == std::wstring::npos ? rest : rest.substr(0, question));
    // The local part is held without outer slashes: "/a/b/" becomes "a/b" and "/" becomes empty.
    // SerializeAddressPart puts one leading slash back.
    size_t first = m_localPart.find_first_not_of(L'/');
    if (first == std::wstring::npos) {
        m_localPart.clear();
    } else {
        m_localPart.erase(m_localPart.find_last_not_of(L'/') + 1);
        m_localPart.erase(0, first);
    }
    if (question != std::wstring::npos)
        ParseQuery(rest.substr(question + 1));
}

void URI::ParseQuery(const std::wstring& query)
{
    for (const std::wstring& pair : CUtils::Split(query, L'&', false, false)) {
        // Only the first '=' separates, so "k=a=b" has the value "a=b". A name without '=' gets an
        // empty value, and a repeated name keeps its last value.
        size_t equals = pair.find(L'=');
        std::wstring key = UrlDecode(pair.substr(0, equals));
        std::wstring value = equals == std::wstring::npos ? std::wstring() : UrlDecode(pair.substr(equals + 1));
        m_parameters[key] = value;
    }
}

bool URI::GetParameter(const std::wstring& key, std::wstring& value) const
{
    auto found = m_parameters.find(key);
    if (found == m_parameters.end())
        return false;
    value = found->second;
    return true;
}

bool URI::GetParameter(const std::wstring& key, int& value) const
{
    long long number = 0;
    // Checked here so that a missing key leaves the caller's value unchanged. False can also mean
    // that the parameter is there but reads as 0; then the value is written.
    if (m_parameters.find(key) == m_parameters.end())
        return false;
    bool nonZero = GetParameter(key, number);
    value = static_cast<int>(number);
    return nonZero;
}

bool URI::GetParameter(const std::wstring& key, long long& value) const
{
    auto found = m_parameters.find(key);
    if (found == m_parameters.end())
        return false;
    value = CUtils::ToLongLong(found->second, 10, 0);
    // As with the int form, a value of 0 is stored but answered with false.
    return value != 0;
}

bool URI::GetParameter(const std::wstring& key, double& value) const
{
    auto found = m_parameters.find(key);
    if (found == m_parameters.end())
        return false;
    value = CUtils::ToDouble(found->second.c_str(), false, 0.0);
    return value != 0.0;
}

void URI::GetParameters(MultipartBody& body) const
{
    body.Clear();
    for (const auto& [key, value] : m_parameters)
        body.AddPart(key, value);
}

void URI::SetParameter(const std::wstring& key, const std::wstring& value)
{
    m_parameters[key] = value;
}

void URI::SetParameters(const Parameters& parameters, bool replaceAll)
{
    if (replaceAll) {
        m_parameters = parameters;
        return;
    }
    for (const auto& [key, value] : parameters)
        m_parameters[key] = value;
}

bool URI::HostEquals(const URI& other) const
{
    // The local part counts as well, while parameters and fragment do not. The comparison is
    // exact: letter case matters, and a port of -1 differs from the scheme's usual port written
    // out.
    return m_port == other.m_port && m_protocol == other.m_protocol && m_server == other.m_server
        && m_localPart == other.m_localPart;
}

std::string URI::SerializeServerPart() const
{
    if (m_server.empty())
        return std::string();
    std::string result = Utf8UrlText(m_server);
    // Neither -1 (none named) nor 0 is written.
    if (m_port > 0) {
        result += ':';
        result += CUtils::FromInt(m_port);
    }
    return result;
}

std::string URI::SerializeAddressPart() const
{
    std::string result = "/";
    result += Utf8UrlText(m_localPart);
    // '?' goes before the first parameter and '&' before the later ones; a parameter with an empty
    // value still gets its '='.
    const char* separator = "?";
    for (const auto& [key, value] : m_parameters) {
        result += separator;
        result += UrlEncode(key);
        result += '=';
        result += UrlEncode(value);
        separator = "&";
    }
    if (!m_fragment.empty()) {
        result += '#';
        result += UrlEncode(m_fragment);
    }
    return result;
}

std::string URI::ToString() const
{
    std::string result;
    if (!m_protocol.empty())
        result = Utf8UrlText(m_protocol) + "://";
    return result + SerializeServerPart() + SerializeAddressPart();
}

std::string URI::UrlEncode(const std::string& text, bool keepSpaces)
{
    std::string result;
    result.reserve(text.size());
    // Works byte by byte, so a character of several UTF-8 bytes becomes several escapes. A space
    // (0x20) becomes "%20" unless keepSpaces is set.
    for (char character : text) {
        unsigned char c = static_cast<unsigned char>(character);
        if (IsUnreserved(c) || (keepSpaces && c == ' ')) {
            result += character;
        } else {
            result += '%';
            result += CUtils::HexFromSingleNumber(c >> 4);
            result += CUtils::HexFromSingleNumber(c & 0x0F);
        }
    }
    return result;
}

std::string URI::UrlEncode(const std::wstring& text)
{
    return UrlEncode(CUtils::WstringToStringUTF8(text), false);
}

std::string URI::UrlDecode8(const std::string& text)
{
    // A '+' stays a '+'; it is not read as a space.
    std::string result;
    PercentDecode(text, [&](int value) { result += static_cast<char>(value); }, [&](char c) { result += c; });
    return result;
}

std::wstring URI::UrlDecode(const std::wstring& text)
{
    // ASCII text without escapes reads as itself (the most common path and name).
    if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return c != L'%' && static_cast<uint32_t>(c) < 128; }))
        return text;
    std::wstring decoded;
    // Escapes stand for UTF-8 bytes, so the decoded values are gathered first and converted
    // together: "%C3%A9" gives 0xC3, 0xA9 and then the one character U+00E9. If the text also
    // holds a character of 256 or above, it cannot be narrowed to bytes, and the gathered text is
    // returned without that conversion.
    bool bytesOnly = true;
    PercentDecode(
        text, [&](int value) { decoded += static_cast<wchar_t>(value); },
        [&](wchar_t c) {
            if (static_cast<uint32_t>(c) >= 256)
                bytesOnly = false;
            decoded += c;
        });
    if (!bytesOnly)
        return decoded;
    std::string bytes(decoded.begin(), decoded.end());
    return CUtils::StringUTF8ToWstring(bytes);
}

std::wstring URI::UrlDecode(const std::string& text)
{
    return CUtils::StringUTF8ToWstring(UrlDecode8(text));
}
