/*
 * Holds the headers of a message in one flat list, names lower-cased on entry, so that every
 * look-up ignores the case of the name asked for. A head gets in either through AddHeader and
 * SetHeader, which refuse line breaks, or through ParseHeaders, which takes received bytes as they
 * are and sets the first line and the status code too. AppendHeaderLines turns the list back into
 * text and checks each header again before writing. The getters for method, target, version and
 * reason cut their word out of the stored first line on each call.
 */
#include "Network/HTTPHeaders.h"

#include <algorithm>
#include <array>

#include <climits>
#include <string_view>
#include <utility>

#include "Diagnostics/exceptions.h"
#include "Library/utils.h"
#include "Text/AsciiCase.h"

namespace {

// Heads of up to this many headers are put in order for writing on the stack.
constexpr size_t StackOrderLimit = 32;

bool HoldsLineBreakOrNul(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// The check comes before the list is touched in AddHeader and SetHeader, so a refused header
// leaves the object as it was.
void RefuseLineBreaks(const std::string& name, const std::string& value)
{
    if (HoldsLineBreakOrNul(name) || HoldsLineBreakOrNul(value))
        throw KXException(0, "Header name or value contains CR, LF or NUL");
}

// Appends the name with its first character and every character after a '-' in
// upper case: content-type -> Content-Type.
void AppendCapitalisedName(std::string& out, const std::string& name)
{
    // The buffer already holds the lines written before; only the characters from here on may
    // change.
    const size_t start = out.size();
    out += name;
    bool upper = true;
    for (size_t i = start; i < out.size(); ++i) {
        if (upper)
            out[i] = AsciiUpper(out[i]);
        // Decides for the next character. Stored names are lower-case, so nothing has to be
        // lowered here: etag becomes Etag, x-my-id becomes X-My-Id.
        upper = out[i] == '-';
    }
}

// The lower-case form of a header name, on the stack unless the name is long: a
// look-up needs no copy of the name on the heap.
class LowerCaseName {
public:
    explicit LowerCaseName(std::string_view name)
    {
        char* target = m_small;
        // A name of exactly 64 characters still fits, since the view carries its length and no
        // terminating NUL is stored.
        if (name.size() > sizeof(m_small)) {
            m_large.resize(name.size());
            target = m_large.data();
        }
        for (size_t i = 0; i < name.size(); ++i)
            target[i] = AsciiLower(name[i]);
        m_view = std::string_view(target, name.size());
    }
    // The view points into the object's own buffer; a copied view would still point into the
    // source object.
    LowerCaseName(const LowerCaseName&) = delete;
    LowerCaseName& operator=(const LowerCaseName&) = delete;

    std::string_view View() const { return m_view; }

private:
    char m_small[64];
    std::string m_large;
    std::string_view m_view;
};

// The blanks around header text.
constexpr std::string_view HeaderBlanks = " \r\n\t";

} // namespace

// Makes no check for line breaks. ParseHeaders comes here directly, so a received value may hold a
// lone CR, LF or NUL until AppendHeaderLines refuses it.
void HTTPHeaders::Insert(std::string_view name, std::string value)
{
    m_headers.emplace_back(std::string(LowerCaseName(name).View()), std::move(value));
}

// Compares exactly, so the caller must pass the name in lower case. The pointer leads into the
// list and is good only until the list changes.
const std::string* HTTPHeaders::Find(std::string_view lowerName) const
{
    for (const Header& header : m_headers) {
        if (header.first == lowerName)
            return &header.second;
    }
    return nullptr;
}

void HTTPHeaders::AddHeader(const std::string& name, const std::string& value)
{
    RefuseLineBreaks(name, value);
    Insert(name, value);
}

void HTTPHeaders::SetHeader(const std::string& name, const std::string& value)
{
    RefuseLineBreaks(name, value);
    const LowerCaseName lower(name);
    m_headers.erase(std::remove_if(m_headers.begin(), m_headers.end(),
                        [&lower](const Header& header) { return header.first == lower.View(); }),
        m_headers.end());
    // The new value goes to the end of the list, not to the place of the old one.
    if (!value.empty())
        Insert(name, value);
}

// A missing header and one with an empty value look the same to the caller. The reference leads
// into the list, so copy the string before headers are added, replaced or cleared.
const std::string& HTTPHeaders::GetHeader(std::string_view name) const
{
    static const std::string empty;
    // The temporary lower-case name lives to the end of this statement, long enough for the
    // search; the result does not refer to it.
    const std::string* value = Find(LowerCaseName(name).View());
    return value == nullptr ? empty : *value;
}

bool HTTPHeaders::GetHeader(std::string_view name, long long& value) const
{
    const std::string& text = GetHeader(name);
    if (text.empty() || !CUtils::IsIntegerNumber(text.c_str()))
        return false;
    // A lone sign or a number out of range reads as the default: not a number.
    long long number = CUtils::ToLongLong(text.c_str(), 10, LLONG_MIN);
    // LLONG_MIN marks the failure, so a header with exactly that number is refused as well. The
    // caller's value stays untouched on every false return.
    if (number == LLONG_MIN)
        return false;
    value = number;
    return true;
}

// For the value: attachment; filename="a.txt" the part filename gives a.txt without its quotes,
// and an empty part gives attachment. Part names are compared with their case, unlike header
// names.
bool HTTPHeaders::GetHeaderPart(std::string_view name, std::string_view part, std::string& value) const
{
    value.clear();
    const std::string& header = GetHeader(name);
    if (header.empty())
        return false;
    // Items separated by ';' (a ';' at the very end gives no empty item after it).
    const std::string_view items(header);
    size_t position = 0;
    while (position < items.size()) {
        size_t next = items.find(';', position);
        if (next == std::string_view::npos)
            next = items.size();
        const std::string_view item = CUtils::Trim(items.substr(position, next - position), HeaderBlanks);
        // Steps over the ';'. After the last item this lies beyond the end, which stops the loop.
        position = next + 1;
        size_t equals = item.find('=');
        if (equals != std::string_view::npos) {
            if (item.substr(0, equals) == part) {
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

std::vector<std::string> HTTPHeaders::GetHeaders(std::string_view name) const
{
    std::vector<std::string> values;
    const LowerCaseName lower(name);
    for (const Header& header : m_headers) {
        if (header.first == lower.View())
            values.push_back(header.second);
    }
    return values;
}

int HTTPHeaders::ParseHeaders(std::string& buffer, bool withFirstLine)
{
    // Nothing is changed before this test, so a caller can append more bytes and try again.
    size_t end = buffer.find("\r\n\r\n");
    if (end == std::string::npos)
        return -1;
    // The lines are looked at where they lie; only names and values are copied.
    const std::string_view head(buffer.data(), end + 2);
    // One line break per line, the first line included, gives an upper limit for the new headers.
    // Headers already held count too, as the fields of a chunked trailer are added to an existing
    // head.
    m_headers.reserve(m_headers.size() + static_cast<size_t>(std::count(head.begin(), head.end(), '\n')));
    size_t start = 0;
    while (start < end) {
        // Always found: the view keeps the CR LF that ends the last header line and leaves out
        // only the empty line after it.
        size_t lineEnd = head.find("\r\n", start);
        const std::string_view line = head.substr(start, lineEnd - start);
        start = lineEnd + 2;
        // An empty line before the first line leaves m_firstLine empty, so the next line is tried
        // in its place.
        if (withFirstLine && m_firstLine.empty()) {
            m_firstLine.assign(line);
            m_statusCode = ReadStatusCode();
            continue;
        }
        size_t split = 0;
        // The name ends at the first blank or colon. For "Content-Length: 5" split is 14, and the
        // rest, " 5", is trimmed to "5".
        while (split < line.size() && line[split] != ' ' && line[split] != ':')
            ++split;
        if (split == line.size()) {
            Insert(line, std::string());
            continue;
        }
        Insert(line.substr(0, split), std::string(CUtils::Trim(line.substr(split + 1), HeaderBlanks)));
    }
    // Counts the four bytes of the closing CR LF CR LF, so the body or next message starts at this
    // offset.
    return static_cast<int>(end + 4);
}

// All headers are checked before the first byte is appended, so a refusal leaves the output
// unchanged. The empty line that ends a head is not written here.
void HTTPHeaders::AppendHeaderLines(std::string& out) const
{
    // A parsed head keeps its values as received; none of them may end a line early.
    for (const auto& [name, value] : m_headers)
        RefuseLineBreaks(name, value);
    // Written in the order of the names, the headers of one name in the order added.
    const auto byName = [](const Header* a, const Header* b) { return a->first < b->first; };
    // Left without initial values; only the first count entries are filled and read. Sorting
    // pointers leaves the list itself in the order added.
    std::array<const Header*, StackOrderLimit> onStack;
    std::vector<const Header*> onHeap;
    const Header** order = onStack.data();
    if (m_headers.size() > onStack.size()) {
        onHeap.resize(m_headers.size());
        order = onHeap.data();
    }
    const size_t count = m_headers.size();
    for (size_t i = 0; i < count; ++i)
        order[i] = &m_headers[i];
    if (count > onStack.size()) {
        std::stable_sort(order, order + count, byName);
    } else {
        // Insertion sort: each pointer is rotated into place behind the names not greater than its
        // own. upper_bound puts it after equal names, which keeps headers of one name in the order
        // added, as stable_sort does above.
        for (size_t i = 1; i < count; ++i)
            std::rotate(std::upper_bound(order, order + i, order[i], byName), order + i, order + i + 1);
    }
    for (size_t i = 0; i < count; ++i) {
        AppendCapitalisedName(out, order[i]->first);
        out += ": ";
        out += order[i]->second;
        out += "\r\n";
    }
}

// For "HTTP/1.1 404 Not Found" the blanks are at 8 and 12, so the parts are "HTTP/1.1", "404" and
// "Not Found". Without any blank, part 0 is the whole line and the others are empty.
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
    // The version comes first in a status line but last in a request line such as "GET /a
    // HTTP/1.1".
    return GetFirstLinePart(IsResponse() ? 0 : 2);
}

std::string HTTPHeaders::GetStatusCodeText() const
{
    return IsResponse() ? GetFirstLinePart(1) : std::string();
}

int HTTPHeaders::GetStatusCode() const
{
    return m_statusCode;
}

int HTTPHeaders::ReadStatusCode() const
{
    std::string text = GetStatusCodeText();
    // Request lines and status lines without a second word end here.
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
    // ParseHeaders takes a first line only while this is empty, so an object used for message
    // after message must be cleared in between.
    m_firstLine.clear();
    m_statusCode = -1;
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
