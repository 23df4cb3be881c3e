/*
 * Keeps form fields by name and converts them to and from the two HTTP form encodings, multipart
 * and URL-encoded. ParseForm picks the parser from the content type; both parsers drop the old
 * parts first and store new ones through SetPart, as AddPart does. Serialize goes the other way
 * and picks the format by whether a part has headers. A part holds bytes for sending beside a wide
 * text for reading, so the two are filled together.
 */
#include "Network/MultipartBody.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Library/utils.h"
#include "Network/URI.h"

namespace {

bool IsBoundaryLengthValid(const std::string& boundary)
{
    // An empty boundary would make the delimiter a bare "--", which could match inside ordinary
    // data.
    return !boundary.empty() && boundary.size() <= MultipartBody::MaxBoundaryLength;
}

// The first delimiter at `from` or later; npos when there is none. In time
// linear in the body's length, whatever bytes it holds.
size_t FindDelimiter(const std::string& body, const std::string& delimiter, size_t from)
{
    // The caller skips two characters past a delimiter, which can overshoot: body "--x" with
    // delimiter "--x" gives 5 against a size of 3, and the subtraction below would wrap.
    if (from > body.size())
        return std::string::npos;
    const void* found = memmem(body.data() + from, body.size() - from, delimiter.data(), delimiter.size());
    return found == nullptr ? std::string::npos : static_cast<size_t>(static_cast<const char*>(found) - body.data());
}

} // namespace

void MultipartBody::SetPart(const std::wstring& name, Part part)
{
    // A name that is already present is overwritten, so the last of several equal names wins.
    m_parts[name] = std::move(part);
}

void MultipartBody::AddPart(const std::wstring& name, const std::wstring& text)
{
    SetPart(name, Part{HTTPHeaders(), CUtils::WstringToStringUTF8(text), text});
}

void MultipartBody::AddPart(const std::wstring& name, const std::string& data)
{
    std::wstring text;
    text.reserve(data.size());
    // Each byte becomes one wide character by sign extension to 16 bits, without UTF-8 decoding:
    // 0x41 gives 0x0041, 0xE9 gives 0xFFE9. The exact bytes remain in data.
    for (char byte : data)
        text += static_cast<wchar_t>(static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(byte))));
    SetPart(name, Part{HTTPHeaders(), data, text});
}

const std::wstring& MultipartBody::GetPart(const std::wstring& name) const
{
    // Static, so the returned reference outlives the call. A missing part and an empty one look
    // alike here; HasPart tells them apart.
    static const std::wstring empty;
    auto found = m_parts.find(name);
    return found == m_parts.end() ? empty : found->second.text;
}

const std::string& MultipartBody::GetPartData(const std::wstring& name) const
{
    static const std::string empty;
    auto found = m_parts.find(name);
    return found == m_parts.end() ? empty : found->second.data;
}

double MultipartBody::GetPartAsDouble(const std::wstring& name, double defaultValue) const
{
    auto found = m_parts.find(name);
    if (found == m_parts.end())
        return defaultValue;
    return CUtils::ToDouble(found->second.text.c_str(), false, defaultValue);
}

bool MultipartBody::HasPart(const std::wstring& name) const
{
    return m_parts.find(name) != m_parts.end();
}

void MultipartBody::Clear()
{
    m_parts.clear();
}

void MultipartBody::ParseMultipart(const std::string& body, const std::string& boundary)
{
    Clear();
    // Comes after Clear, so a refused boundary leaves no parts rather than stale ones.
    if (!IsBoundaryLengthValid(boundary))
        return;
    const std::string delimiter = "--" + boundary;
    size_t current = FindDelimiter(body, delimiter, 0);
    // Each pass handles the block between two neighbouring delimiters, and the second then opens
    // the next block. Two parts mean three delimiters: two passes store a part, the third finds no
    // successor and stops.
    while (current != std::string::npos) {
        // Skip the delimiter and the line end after it.
        size_t start = current + delimiter.size() + 2;
        size_t next = FindDelimiter(body, delimiter, start);
        if (next == std::string::npos)
            break; // no further delimiter: the closing one ends the parse here
        std::string block = body.substr(start, next - start);
        Part part;
        // The result is the offset in the block where the data begins. A negative one ends the
        // parse, and the parts stored before it stay.
        int headLength = part.head.ParseHeaders(block, false);
        if (headLength < 0)
            break;
        // The data ends with the CR LF that precedes the next delimiter.
        size_t rest = block.size() - static_cast<size_t>(headLength);
        // With a 50-byte head in a 57-byte block, rest is 7 and the data 5 bytes. The check keeps
        // a shorter rest from wrapping below zero.
        part.data = block.substr(static_cast<size_t>(headLength), rest >= 2 ? rest - 2 : 0);
        part.text = URI::UrlDecode(part.data);
        std::string name;
        // Parts are keyed by name, so one without a name cannot be stored and ends the parse.
        if (!part.head.GetHeaderPart("Content-Disposition", "name", name))
            break;
        SetPart(CUtils::StringUTF8ToWstring(name), std::move(part));
        current = next;
    }
}

void MultipartBody::ParseURLEncoded(const std::string& body)
{
    Clear();
    size_t start = 0;
    while (start < body.size()) {
        // The search starts one character on, so an item is never empty.
        size_t end = body.find('&', start + 1);
        if (end == std::string::npos)
            end = body.size();
        std::string item = body.substr(start, end - start);
        Part part;
        std::string name = item;
        size_t equals = item.find('=');
        // Splits at the first '=' only: "a=b=c" gives the name "a" and the value "b=c". An item
        // without '=' is all name, with empty data and text.
        if (equals != std::string::npos) {
            part.data = URI::UrlDecode8(item.substr(equals + 1));
            part.text = CUtils::StringUTF8ToWstring(part.data);
            name = item.substr(0, equals);
        }
        SetPart(URI::UrlDecode(name), std::move(part));
        // Steps over the '&'; after the last item this lies beyond the body's size and ends the
        // loop.
        start = end + 1;
    }
}

bool MultipartBody::ParseForm(const HTTPHeaders& head, const std::string& body)
{
    std::string type;
    head.GetHeaderPart("Content-Type", std::string(), type);
    if (type == "application/x-www-form-urlencoded") {
        ParseURLEncoded(body);
        return true;
    }
    std::string boundary;
    // The boundary is checked here too, since ParseMultipart has no result to report a refusal
    // with. Returning false before any parser runs leaves the existing parts untouched.
    if (type != "multipart/form-data" || !head.GetHeaderPart("Content-Type", "boundary", boundary)
        || !IsBoundaryLengthValid(boundary))
        return false;
    ParseMultipart(body, boundary);
    return true;
}

std::string MultipartBody::Serialize(std::string& contentType) const
{
    // One part with headers is enough to need multipart, because the URL-encoded form has no place
    // for them.
    bool withHeads = std::any_of(m_parts.begin(), m_parts.end(), [](const auto& entry) { return !entry.second.head.IsEmpty(); });
    return withHeads ? SerializeMultipart(contentType) : SerializeURLEncoded(contentType);
}

std::string MultipartBody::SerializeMultipart(std::string& contentType) const
{
    const std::string boundary = "-------------Boundary_" + CUtils::GetRandomASCIIString(8, -1);
    std::string out;
    for (const auto& [name, part] : m_parts) {
        out += "--" + boundary + "\r\n";
        part.head.AppendHeaderLines(out);
        // A part that brings its own Content-Disposition keeps it; otherwise one is made from the
        // key, with quotes escaped: a"b is written as a\"b.
        if (part.head.GetHeaders("Content-Disposition").empty()) {
            // Written through a head of its own, so a name that holds a line break
            // is refused like any other header value.
            HTTPHeaders disposition;
            disposition.AddHeader("Content-Disposition",
                "form-data; name=\"" + CUtils::ReplaceAll(CUtils::WstringToStringUTF8(name), "\"", "\\\"") + "\"");
            disposition.AppendHeaderLines(out);
        }
        out += "\r\n";
        out += part.data;
        // This line end belongs to the delimiter that follows, and ParseMultipart takes it off the
        // data again.
        out += "\r\n";
    }
    out += "--" + boundary + "--";
    // The receiver can split the body only with this boundary, so the caller must send this
    // content type with the returned text.
    contentType = "multipart/form-data; charset=utf-8; boundary=" + boundary;
    return out;
}

std::string MultipartBody::SerializeURLEncoded(std::string& contentType) const
{
    std::string out;
    for (const auto& [name, part] : m_parts) {
        // Every part writes at least "=", so the text is empty only before the first one, and
        // separators fall between items: "a=1&b=2".
        if (!out.empty())
            out += '&';
        out += URI::UrlEncode(name) + "=" + URI::UrlEncode(part.data, false);
    }
    contentType = "application/x-www-form-urlencoded; charset=utf-8";
    return out;
}
