#pragma once
// The head of one HTTP/1.1 message: its header lines and its first line (request
// line or status line), with the head parser, the header-line writer, parameter
// look-up inside header values, the words of the first line and the reason
// phrases by status code.
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "Library/DLLExport.h"

class DLLExport HTTPHeaders {
public:
    HTTPHeaders() = default;
    HTTPHeaders(const HTTPHeaders& other) = default;
    HTTPHeaders& operator=(const HTTPHeaders& other) = default;

    // Adds a value under the lower-cased name; existing values stay. A name or
    // value holding CR, LF or NUL would split the message and is refused with a
    // KXException.
    void AddHeader(const std::string& name, const std::string& value);
    // Replaces every value of the name; an empty value removes the header.
    void SetHeader(const std::string& name, const std::string& value);

    // The first value added under the name; an empty string when there is none.
    const std::string& GetHeader(std::string_view name) const;
    // True and the value when the header is a decimal integer with an optional sign.
    bool GetHeader(std::string_view name, long long& value) const;
    // A parameter inside the first value ("name=value" items separated by ';');
    // an empty part asks for the item without '='.
    bool GetHeaderPart(std::string_view name, std::string_view part, std::string& value) const;
    // Every value of the name, in the order added.
    std::vector<std::string> GetHeaders(std::string_view name) const;

    // Parses a head out of received bytes: -1 when the buffer holds no complete
    // head yet (nothing changes), else the number of bytes the head took. The
    // buffer is not changed.
    int ParseHeaders(std::string& buffer, bool withFirstLine);
    // Appends every header as "Name: value\r\n", in the order of the names.
    void AppendHeaderLines(std::string& out) const;

    // Words of the first line: 0 before the first blank, 1 up to the next blank,
    // 2 the rest.
    std::string GetFirstLinePart(int part) const;
    const std::string& GetFirstLine() const { return m_firstLine; }
    bool IsResponse() const;
    std::string GetRequestMethod() const;
    std::string GetRequestTarget() const;
    std::string GetProtocolVersion() const;
    std::string GetStatusCodeText() const;
    int GetStatusCode() const;
    std::string GetReasonPhrase() const;

    // True when the head holds no header line.
    bool IsEmpty() const { return m_headers.empty(); }
    // Removes every header and the first line.
    void Clear();

    // The reason phrase of a status from the table; "Unknown" for any other
    // code, also for those the server answers with itself (410, 413, 417, 431,
    // 503): clients read the code, not the phrase.
    static std::string GetStatusText(int status);

private:
    using Header = std::pair<std::string, std::string>;
    using Headers = std::vector<Header>;

    // Adds the header after the others (the name lower-cased).
    void Insert(std::string_view name, std::string value);
    // The status code of the first line (-1 when it is no status line).
    int ReadStatusCode() const;
    // The first value of the lower-cased name, or null.
    const std::string* Find(std::string_view lowerName) const;

    // In the order added, names lower-cased. A head has few headers: a look-up
    // walks them, and one block of memory holds them all, so a head is made,
    // copied and freed with few allocations.
    Headers m_headers;
    std::string m_firstLine;
    // Read from the first line when it is set: the code is asked for often.
    int m_statusCode = -1;
};
