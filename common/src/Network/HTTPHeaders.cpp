#include "Network/HTTPHeaders.h"

#include <algorithm>

#include <climits>
#include <string_view>
#include <utility>

#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

namespace {

const char* const TrimmedCharacters = " \r\n\t";

bool HoldsLineBreakOrNul(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

void RefuseLineBreaks(const std::string& name, const std::string& value)
{
    if (HoldsLineBreakOrNul(name) || HoldsLineBreakOrNul(value))
        throw KXException(0, "Header name or value contains CR, LF or NUL");
}

// content-type -> Content-Type
std::string CapitalisedName(const std::string& name)
{
    std::string result = name;
    bool upper = true;
    for (char& c : result) {
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        upper = c == '-';
    }
    return result;
}

} // namespace

void HTTPHeaders::Insert(const std::string& name, std::string value)
{
    m_headers.emplace(CUtils::ToLowerCase(name), std::move(value));
}

void HTTPHeaders::AddHeader(const std::string& name, const std::string& value)
{
    RefuseLineBreaks(name, value);
    Insert(name, value);
}

void HTTPHeaders::SetHeader(const std::string& name, const std::string& value)
{
    RefuseLineBreaks(name, value);
    m_headers.erase(CUtils::ToLowerCase(name));
    if (!value.empty())
        Insert(name, value);
}

const std::string& HTTPHeaders::GetHeader(const std::string& name) const
{
    static const std::string empty;
    auto found = m_headers.find(CUtils::ToLowerCase(name));
    return found == m_headers.end() ? empty : found->second;
}

bool HTTPHeaders::GetHeader(const std::string& name, long long& value) const
{
    const std::string& text = GetHeader(name);
    if (text.empty() || !CUtils::IsIntegerNumber(text.c_str()))
        return false;
    // A lone sign or a number out of range reads as the default: not a number.
    long long number = CUtils::ToLongLong(text.c_str(), 10, LLONG_MIN);
    if (number == LLONG_MIN)
        return false;
    value = number;
    return true;
}

bool HTTPHeaders::GetHeaderPart(const std::string& name, const std::string& part, std::string& value) const
{
    value.clear();
    const std::string& header = GetHeader(name);
    if (header.empty())
        return false;
    for (const std::string& rawItem : CUtils::Split(header, ';', false, false)) {
        std::string item = CUtils::Trim(rawItem, TrimmedCharacters);
        size_t equals = item.find('=');
        if (equals != std::string::npos) {
            if (item.compare(0, equals, part) == 0 && equals == part.size()) {
                value = CUtils::RemoveQuotes(item.substr(equals + 1), '"');
                return true;
            }
        } else if (part.empty()) {
            value = item;
            return true;
        }
    }
    return false;
}

std::vector<std::string> HTTPHeaders::GetHeaders(const std::string& name) const
{
    std::vector<std::string> values;
    auto range = m_headers.equal_range(CUtils::ToLowerCase(name));
    for (auto it = range.first; it != range.second; ++it)
        values.push_back(it->second);
    return values;
}

int HTTPHeaders::ParseHeaders(std::string& buffer, bool withFirstLine)
{
    size_t end = buffer.find("\r\n\r\n");
    if (end == std::string::npos)
        return -1;
    // The lines are looked at where they lie; only names and values are copied.
    const std::string_view head(buffer.data(), end + 2);
    size_t start = 0;
    while (start < end) {
        size_t lineEnd = head.find("\r\n", start);
        const std::string_view line = head.substr(start, lineEnd - start);
        start = lineEnd + 2;
        if (withFirstLine && m_firstLine.empty()) {
            m_firstLine.assign(line);
            continue;
        }
        size_t split = line.find_first_of(" :");
        if (split == std::string::npos) {
            Insert(std::string(line), std::string());
            continue;
        }
        std::string_view value = line.substr(split + 1);
        const size_t first = value.find_first_not_of(TrimmedCharacters);
        value = first == std::string_view::npos ? std::string_view() : value.substr(first, value.find_last_not_of(TrimmedCharacters) + 1 - first);
        Insert(std::string(line.substr(0, split)), std::string(value));
    }
    return static_cast<int>(end + 4);
}

void HTTPHeaders::AppendHeaderLines(std::string& out) const
{
    // A parsed head keeps its values as received; none of them may end a line early.
    for (const auto& [name, value] : m_headers)
        RefuseLineBreaks(name, value);
    for (const auto& [name, value] : m_headers) {
        out += CapitalisedName(name);
        out += ": ";
        out += value;
        out += "\r\n";
    }
}

std::string HTTPHeaders::GetFirstLinePart(int part) const
{
    size_t b = m_firstLine.find(' ');
    size_t c = b == std::string::npos ? std::string::npos : m_firstLine.find(' ', b + 1);
    switch (part) {
    case 0:
        return m_firstLine.substr(0, b);
    case 1:
        if (b == std::string::npos)
            return std::string();
        return c == std::string::npos ? m_firstLine.substr(b + 1) : m_firstLine.substr(b + 1, c - b - 1);
    case 2:
        return c == std::string::npos ? std::string() : m_firstLine.substr(c + 1);
    default:
        return std::string();
    }
}

bool HTTPHeaders::IsResponse() const
{
    return m_firstLine.compare(0, 4, "HTTP") == 0;
}

std::string HTTPHeaders::GetRequestMethod() const
{
    return GetFirstLinePart(0);
}

std::string HTTPHeaders::GetRequestTarget() const
{
    return GetFirstLinePart(1);
}

std::string HTTPHeaders::GetProtocolVersion() const
{
    return GetFirstLinePart(IsResponse() ? 0 : 2);
}

std::string HTTPHeaders::GetStatusCodeText() const
{
    return IsResponse() ? GetFirstLinePart(1) : std::string();
}

int HTTPHeaders::GetStatusCode() const
{
    std::string text = GetStatusCodeText();
    if (text.empty())
        return -1;
    return static_cast<int>(CUtils::ToLongLong(text.c_str(), 10, 0));
}

std::string HTTPHeaders::GetReasonPhrase() const
{
    return IsResponse() ? GetFirstLinePart(2) : std::string();
}

void HTTPHeaders::Clear()
{
    m_headers.clear();
    m_firstLine.clear();
}

std::string HTTPHeaders::GetStatusText(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timed Out";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Unknown";
    }
}
