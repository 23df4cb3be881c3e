#include "Network/HTTPInputStream.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "Diagnostics/exceptions.h"
#include "Library/utils.h"
#include "MTUtils/Deadline.h"
#include "Network/HTTPServer.h"

namespace {

// The code that tells that the peer closed before a whole head arrived.
constexpr int ClosedBeforeHeadCode = -78415615;
// Receive results of the socket streams.
constexpr int64_t StreamReceiveTimedOut = -2;
// Longest Content-Length or chunk size accepted: far beyond any body held in
// memory, and far from overflowing the counters.
constexpr long long MaxLengthValue = 1LL << 60;
constexpr size_t MaxMessageText = 200;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal length: digits only. -1 for a negative number, -2 for anything that
// is not a number or is too large.
long long ParseLengthItem(const std::string& item)
{
    std::string text = CUtils::Trim(item, " \t");
    bool negative = !text.empty() && text[0] == '-';
    size_t start = negative ? 1 : 0;
    if (text.size() == start)
        return -2;
    long long value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        if (!IsDigit(text[i]) || value > MaxLengthValue / 10)
            return -2;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -1 : value;
}

// Checks the line ends of a request head's bytes from `from` to `length`: CR LF
// and nothing else, no NUL, no folded continuation lines, so that a peer that
// reads such a head differently does not see another message. Without the whole
// head, the last byte may still be the CR of a line end. False for a malformed
// head; `checked` tells how far the bytes were found sound.
bool ScanRequestHead(const char* head, size_t from, size_t length, bool complete, size_t& checked)
{
    for (size_t i = from; i < length; ++i) {
        char c = head[i];
        bool bad = c == '\0';
        if (c == '\r') {
            if (i + 1 >= length && !complete)
                return true;
            bad = i + 1 >= length || head[i + 1] != '\n';
        } else if (c == '\n') {
            if (i + 1 >= length && !complete)
                return true;
            bad = i == 0 || head[i - 1] != '\r' || (i + 1 < length && (head[i + 1] == ' ' || head[i + 1] == '\t'));
        }
        if (bad)
            return false;
        checked = i + 1;
    }
    return true;
}

bool StartsAsResponse(const std::string& buffer, size_t position)
{
    return buffer.compare(position, 4, "HTTP", 0, std::min<size_t>(buffer.size() - position, 4)) == 0;
}

// Forgets the deadline of a head when the wait for the head ends, however it ends.
class HeadWait {
public:
    explicit HeadWait(std::optional<std::chrono::steady_clock::time_point>& deadline) : m_deadline(deadline) {}
    ~HeadWait() { m_deadline.reset(); }
    HeadWait(const HeadWait&) = delete;
    HeadWait& operator=(const HeadWait&) = delete;

private:
    std::optional<std::chrono::steady_clock::time_point>& m_deadline;
};

} // namespace

HTTPInputStream::HTTPInputStream(InputStream* source, const std::string& method)
    : m_source(source)
    , m_method(method)
{
}

HTTPInputStream::~HTTPInputStream()
{
    Reset();
}

void HTTPInputStream::Fail(int status, int code, const char* message)
{
    m_failureStatus = status;
    throw KXIOException(code, message);
}

void HTTPInputStream::CheckOpen() const
{
    if (m_closed)
        throw KXIOException(0, "HTTPInputStream is already closed");
}

void HTTPInputStream::Close()
{
    m_closed = true;
}

int64_t HTTPInputStream::Available()
{
    return 0;
}

void HTTPInputStream::Reset()
{
    ResetBody();
    m_headers.reset();
}

void HTTPInputStream::ResetBody()
{
    m_bodyMode = EUndecided;
    m_remaining = 0;
    m_bodyLength = 0;
    m_bodyRead = 0;
    m_bodyEnded = false;
    m_expectChunkEnd = false;
    m_deadlineArmed = false;
}

bool HTTPInputStream::IsBodyComplete() const
{
    return m_bodyMode != EUndecided && m_bodyEnded;
}

void HTTPInputStream::ArmDeadline()
{
    if (m_messageTimeout <= 0 || m_deadlineArmed)
        return;
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_messageTimeout);
    m_deadlineArmed = true;
}

void HTTPInputStream::PostponeDeadline(std::chrono::steady_clock::duration waited)
{
    if (m_deadlineArmed)
        m_deadline += waited;
}

int HTTPInputStream::ReceiveTimeout()
{
    int wait = m_timeout;
    if (m_deadlineArmed && !MTUtils::Deadline(m_deadline).Bound(wait))
        return -1;
    if (m_headReadDeadline && !MTUtils::Deadline(*m_headReadDeadline).Bound(wait))
        return -1;
    return wait;
}

void HTTPInputStream::BoundResponseHead(int timeoutMs)
{
    // A head the local server would refuse to take is not taken from a remote one.
    m_maxHeadSize = HTTPServer::Limits{}.maxHeadBytes;
    m_timeout = timeoutMs;
    m_headTimeout = timeoutMs;
}

int64_t HTTPInputStream::ReceiveInto(char* target, size_t size)
{
    int timeout = ReceiveTimeout();
    if (timeout < 0)
        return StreamReceiveTimedOut;
    return m_source->ReadTimeout(target, size, timeout);
}

int64_t HTTPInputStream::Receive()
{
    int timeout = ReceiveTimeout();
    if (timeout < 0)
        return StreamReceiveTimedOut;
    int64_t result = ReceiveBlock(timeout);
    if (result > 0)
        ArmDeadline();
    return result;
}

int64_t HTTPInputStream::ReceiveBlock(int timeoutMs)
{
    char small[FirstReceiveBlockSize];
    char* const block = m_block ? m_block.get() : small;
    const size_t size = m_block ? ReceiveBlockSize : sizeof(small);
    const int64_t result = m_source->ReadTimeout(block, size, timeoutMs);
    if (result > 0)
        m_buffer.append(block, static_cast<size_t>(result));
    // A receive that filled the small block: more comes, in larger pieces from now on.
    if (!m_block && result == static_cast<int64_t>(size))
        m_block = std::make_unique_for_overwrite<char[]>(ReceiveBlockSize);
    return result;
}

void HTTPInputStream::Compact()
{
    if (m_position == 0)
        return;
    m_buffer.erase(0, m_position);
    m_position = 0;
}

void HTTPInputStream::Consume(size_t count)
{
    m_position += count;
    if (m_position >= m_buffer.size()) {
        m_buffer.clear();
        m_position = 0;
    }
}

void HTTPInputStream::CheckRequestHead(size_t from, size_t length, bool complete)
{
    if (!ScanRequestHead(Pending(), from, length, complete, m_checkedHead))
        Fail(400, 0, "Invalid request. Malformed head");
}

bool HTTPInputStream::WaitForMessage(int timeoutMs)
{
    CheckOpen();
    if (GetBufferedSize() > 0)
        return true;
    int64_t result = ReceiveHeadPart(timeoutMs);
    if (result > 0)
        return true;
    if (result == StreamReceiveTimedOut)
        return false;
    Fail(0, result < 0 ? static_cast<int>(result) : ClosedBeforeHeadCode, "Connection closed before headers was received.");
}

int64_t HTTPInputStream::ReceiveHeadPart(int timeoutMs)
{
    Compact();
    int64_t result = ReceiveBlock(timeoutMs);
    if (result > 0)
        ArmHeadDeadline();
    return result;
}

void HTTPInputStream::ArmHeadDeadline()
{
    if (m_headDeadlineArmed)
        return;
    // The last message's deadline, if any, no longer applies.
    m_deadlineArmed = false;
    ArmDeadline();
    m_headDeadlineArmed = true;
}

bool HTTPInputStream::IsDeadlinePassed() const
{
    return m_deadlineArmed && std::chrono::steady_clock::now() >= m_deadline;
}

bool HTTPInputStream::FindHeadEnd(size_t& searched) const
{
    const std::string_view bytes(Pending(), GetBufferedSize());
    const size_t searchFrom = searched < 3 ? 0 : searched - 3;
    searched = bytes.size();
    return bytes.find("\r\n\r\n", searchFrom) != std::string_view::npos;
}

std::optional<std::chrono::steady_clock::time_point> HTTPInputStream::GetHeadDeadline() const
{
    if (!m_headDeadlineArmed || !m_deadlineArmed)
        return std::nullopt;
    return m_deadline;
}

bool HTTPInputStream::IsHeadReady()
{
    const size_t pending = GetBufferedSize();
    if (pending == 0)
        return false;
    if (IsDeadlinePassed() || (m_maxHeadSize > 0 && pending > m_maxHeadSize))
        return true;
    if (FindHeadEnd(m_waitSearched))
        return true;
    return !StartsAsResponse(m_buffer, m_position) && !ScanRequestHead(Pending(), m_waitChecked, pending, false, m_waitChecked);
}

bool HTTPInputStream::ReceiveHead(int timeoutMs)
{
    CheckOpen();
    if (GetBufferedSize() > 0)
        ArmHeadDeadline();
    if (IsHeadReady())
        return true;
    int wait = timeoutMs;
    if (m_deadlineArmed) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return true;
        wait = static_cast<int>(std::min<long long>(wait, left));
    }
    int64_t result = ReceiveHeadPart(wait);
    if (result > 0)
        return IsHeadReady();
    if (result == StreamReceiveTimedOut)
        return IsDeadlinePassed();
    // The peer closed or the connection failed: ReadHeaders tells how a head that
    // had begun ended; a connection without one simply ends.
    if (GetBufferedSize() > 0)
        return true;
    Fail(0, result < 0 ? static_cast<int>(result) : ClosedBeforeHeadCode, "Connection closed before headers was received.");
}

HTTPHeaders& HTTPInputStream::ReadHeaders()
{
    CheckOpen();
    if (m_bodyMode != EUndecided && !m_bodyEnded)
        throw KXException(0, "Repeated read of headers while body was not fully read");
    // A head whose first bytes came while the server waited for it keeps the
    // deadline counted from then.
    const bool keepDeadline = m_headDeadlineArmed && m_deadlineArmed;
    m_headDeadlineArmed = false;
    m_waitSearched = 0;
    m_waitChecked = 0;
    ResetBody();
    m_failureStatus = 0;
    // The head object is kept from message to message.
    if (m_headers)
        m_headers->Clear();
    else
        m_headers = std::make_unique<HTTPHeaders>();
    Compact();
    m_deadlineArmed = keepDeadline;
    if (!m_buffer.empty())
        ArmDeadline();
    m_checkedHead = 0;
    if (m_headTimeout > 0)
        m_headReadDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_headTimeout);
    const HeadWait headWait(m_headReadDeadline);
    // Only what each receive adds is searched for the head's end.
    size_t searched = 0;
    for (;;) {
        // Responses are read as they come; requests are checked as they arrive.
        bool request = !StartsAsResponse(m_buffer, 0);
        const char* tooLarge = request ? "Request header fields too large" : "Response header fields too large";
        int length = FindHeadEnd(searched) ? m_headers->ParseHeaders(m_buffer, true) : -1;
        if (length >= 0) {
            size_t headLength = static_cast<size_t>(length);
            if (m_maxHeadSize > 0 && headLength > m_maxHeadSize)
                Fail(431, 0, tooLarge);
            if (request)
                CheckRequestHead(m_checkedHead, headLength, true);
            Consume(headLength);
            return *m_headers;
        }
        if (request)
            CheckRequestHead(m_checkedHead, m_buffer.size(), false);
        if (m_maxHeadSize > 0 && m_buffer.size() > m_maxHeadSize)
            Fail(431, 0, tooLarge);
        int64_t result = Receive();
        if (result >= 1)
            continue;
        bool started = !m_buffer.empty();
        if (result == StreamReceiveTimedOut)
            Fail(started ? 408 : 0, static_cast<int>(result), "Receiving headers timedout.");
        if (result < 0)
            Fail(started ? 400 : 0, static_cast<int>(result), "Connection error while receiving headers.");
        Fail(started ? 400 : 0, ClosedBeforeHeadCode, "Connection closed before headers was received.");
    }
}

long long HTTPInputStream::ParseContentLength()
{
    std::vector<std::string> values = m_headers->GetHeaders("Content-Length");
    if (values.empty())
        return -1;
    long long length = -1;
    for (const std::string& value : values) {
        for (const std::string& item : CUtils::Split(value, ',', false, false)) {
            long long parsed = ParseLengthItem(item);
            if (parsed == -1)
                Fail(400, 0, "Invalid request. Invalid content length value");
            if (parsed < 0)
                Fail(400, 0, "Invalid request. Unexpected content length value");
            if (length >= 0 && parsed != length)
                Fail(400, 0, "Invalid request. Conflicting content length values");
            length = parsed;
        }
    }
    return length;
}

void HTTPInputStream::DecideLength()
{
    bool response = m_headers->IsResponse();
    if (response) {
        int status = m_headers->GetStatusCode();
        if (m_method == "HEAD" || (status >= 100 && status <= 199) || status == 204 || status == 304
            || (m_method == "CONNECT" && status >= 200 && status <= 299)) {
            m_bodyMode = ELength;
            m_remaining = 0;
            return;
        }
    }
    std::vector<std::string> encodings = m_headers->GetHeaders("Transfer-Encoding");
    if (!encodings.empty()) {
        if (encodings.size() != 1 || !CUtils::StringsEqualsCaseInsensitive(encodings[0], "chunked")) {
            std::string message = "Unsupported transfer encoding: " + encodings[0].substr(0, MaxMessageText);
            m_failureStatus = 400;
            throw KXIOException(0, message.c_str());
        }
        // A request framed both ways is read differently by different peers.
        if (!response && !m_headers->GetHeaders("Content-Length").empty())
            Fail(400, 0, "Invalid request. Content-Length together with Transfer-Encoding");
        m_bodyMode = EChunked;
        m_remaining = -1;
        return;
    }
    long long length = ParseContentLength();
    if (length < 0) {
        if (response && !m_method.empty()) {
            // The body of such a response is everything up to the connection's end.
            m_bodyMode = EUntilClose;
            m_remaining = -1;
            return;
        }
        if (response)
            Fail(0, 0, "Invalid request. Missing Transfer-Encoding or Content-Length");
        length = 0;
    }
    if (m_maxBodySize > 0 && length > m_maxBodySize)
        Fail(413, 0, "Request body too large");
    m_bodyMode = ELength;
    m_remaining = length;
}

void HTTPInputStream::DecideBody()
{
    CheckOpen();
    if (m_bodyMode != EUndecided)
        return;
    if (!m_headers)
        ReadHeaders();
    DecideLength();
    m_bodyLength = m_remaining;
    m_bodyRead = 0;
    m_bodyEnded = m_bodyMode == ELength && m_remaining == 0;
}

size_t HTTPInputStream::FindLineEnd(size_t from, const char* failure)
{
    for (;;) {
        size_t available = GetBufferedSize();
        if (available >= from + 2) {
            const char* start = Pending();
            const void* found = memmem(start + from, available - from, "\r\n", 2);
            if (found)
                return static_cast<size_t>(static_cast<const char*>(found) - start);
            // A CR at the very end may still be followed by its LF.
            from = available - 1;
        }
        if (m_maxHeadSize > 0 && available > m_maxHeadSize)
            Fail(431, 0, "Chunk header or trailer too large");
        int64_t result = Receive();
        if (result < 1)
            Fail(result == StreamReceiveTimedOut ? 408 : 400, static_cast<int>(result), failure);
    }
}

void HTTPInputStream::ReadChunkHeader()
{
    const char* missing = "Stream terminated before chunk header found";
    if (m_expectChunkEnd) {
        // The data of a chunk ends with CR LF and nothing else.
        if (FindLineEnd(0, missing) != 0)
            Fail(400, 0, "Invalid chunk: data longer than its size");
        Consume(2);
        m_expectChunkEnd = false;
    }
    size_t lineEnd = FindLineEnd(0, missing);
    const char* line = Pending();
    long long size = 0;
    size_t digits = 0;
    for (; digits < lineEnd; ++digits) {
        int value = CUtils::ValFromSingleHexNumber(line[digits]);
        if (value < 0)
            break;
        if (size > MaxLengthValue / 16)
            Fail(400, 0, "Invalid chunk size");
        size = size * 16 + value;
    }
    // After the size only a chunk extension may follow (ignored).
    if (digits == 0 || (digits < lineEnd && line[digits] != ';' && line[digits] != ' ' && line[digits] != '\t'))
        Fail(400, 0, "Invalid chunk size");
    if (m_maxBodySize > 0 && m_bodyRead + size > m_maxBodySize)
        Fail(413, 0, "Request body too large");
    Consume(lineEnd + 2);
    if (size > 0) {
        m_remaining = size;
        m_expectChunkEnd = true;
        return;
    }
    ReadTrailer();
    m_remaining = 0;
    m_bodyEnded = true;
}

void HTTPInputStream::ReadTrailer()
{
    // Trailer field lines up to an empty line; the fields join the head.
    size_t fieldsEnd = 0;
    for (;;) {
        size_t lineEnd = FindLineEnd(fieldsEnd, "Body termination not found");
        if (lineEnd == fieldsEnd)
            break;
        fieldsEnd = lineEnd + 2;
    }
    if (fieldsEnd > 0) {
        if (!m_headers)
            m_headers = std::make_unique<HTTPHeaders>();
        std::string fields(Pending(), fieldsEnd + 2);
        m_headers->ParseHeaders(fields, false);
    }
    Consume(fieldsEnd + 2);
}

int64_t HTTPInputStream::Read(void* buffer, size_t size)
{
    CheckOpen();
    if (m_bodyMode == EUndecided)
        DecideBody();
    if (size == 0)
        return 0;
    if (m_bodyMode == EChunked && m_remaining == -1 && !m_bodyEnded)
        ReadChunkHeader();
    if (m_bodyEnded)
        return -1;
    if (m_bodyMode == EUntilClose)
        return ReadUntilClose(static_cast<char*>(buffer), size);

    size_t wanted = static_cast<size_t>(std::min<long long>(static_cast<long long>(size), m_remaining));
    char* target = static_cast<char*>(buffer);
    size_t delivered = std::min(GetBufferedSize(), wanted);
    std::memcpy(target, Pending(), delivered);
    Consume(delivered);
    int64_t last = 0;
    // The rest goes straight from the connection into the caller's buffer; never
    // beyond the body (or chunk), so the next message stays unread.
    while (delivered < wanted) {
        int64_t result = ReceiveInto(target + delivered, wanted - delivered);
        if (result < 1) {
            last = result;
            break;
        }
        delivered += static_cast<size_t>(result);
    }
    m_remaining -= static_cast<long long>(delivered);
    m_bodyRead += static_cast<long long>(delivered);
    if (delivered < wanted)
        Fail(last == StreamReceiveTimedOut ? 408 : 0, static_cast<int>(last), "Connection closed before response fully received");
    if (m_remaining == 0) {
        if (m_bodyMode == EChunked)
            m_remaining = -1;
        else
            m_bodyEnded = true;
    }
    return static_cast<int64_t>(delivered);
}

int64_t HTTPInputStream::ReadUntilClose(char* target, size_t size)
{
    // Bytes already received come first; then one receive, straight into the
    // caller's buffer. The connection's end is the end of the body.
    size_t delivered = std::min(GetBufferedSize(), size);
    if (delivered > 0) {
        std::memcpy(target, Pending(), delivered);
        Consume(delivered);
    } else {
        int64_t result = ReceiveInto(target, size);
        if (result == StreamReceiveTimedOut)
            Fail(408, static_cast<int>(result), "Connection closed before response fully received");
        if (result < 1) {
            m_bodyEnded = true;
            return -1;
        }
        delivered = static_cast<size_t>(result);
    }
    m_bodyRead += static_cast<long long>(delivered);
    if (m_maxBodySize > 0 && m_bodyRead > m_maxBodySize)
        Fail(413, 0, "Request body too large");
    return static_cast<int64_t>(delivered);
}
