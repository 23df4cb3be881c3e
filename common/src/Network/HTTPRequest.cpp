#include "Network/HTTPRequest.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include <json/value.h>

#include "Config/KXLogger.h"
#include "Formats/CompactJsonWriter.h"
#include "MTUtils/LockedSection.h"
#include "MTUtils/StopException.h"
#include "Network/ChunkedStreamBuffer.h"
#include "Network/HTTPInputStream.h"
#include "Network/MultipartBody.h"
#include "Network/Socket.h"
#include "Streams/FileInputStream.h"
#include "Platform/DebugOutput.h"
#include "Text/StringUtils.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

namespace {

// How many bytes of a file one read takes for RespondFile, at most.
constexpr size_t FileBatchBytes = 1 << 20;

// Whole chunks framed side by side: each chunk's size line, room for its data
// and its end. The data of several chunks, read straight into place, then
// leaves with one send.
class ChunkFrames {
public:
    ChunkFrames(size_t chunkSize, size_t count) : m_chunkSize(chunkSize)
    {
        ChunkedOutputStream::AppendSizeLine(m_sizeLine, chunkSize);
        const size_t endSize = std::strlen(ChunkedOutputStream::ChunkEnd);
        m_frameSize = m_sizeLine.size() + chunkSize + endSize;
        m_bytes.resize(count * m_frameSize);
        for (size_t i = 0; i < count; ++i) {
            char* frame = m_bytes.data() + i * m_frameSize;
            std::memcpy(frame, m_sizeLine.data(), m_sizeLine.size());
            std::memcpy(frame + m_sizeLine.size() + chunkSize, ChunkedOutputStream::ChunkEnd, endSize);
        }
    }

    int64_t DataCapacity() const { return static_cast<int64_t>(m_bytes.size() / m_frameSize * m_chunkSize); }
    size_t FrameSize() const { return m_frameSize; }
    const char* Bytes() const { return m_bytes.data(); }
    char* ChunkData(size_t index) { return m_bytes.data() + index * m_frameSize + m_sizeLine.size(); }

    // The places of the first `length` data bytes (at most DataCapacity), chunk
    // by chunk.
    std::vector<FileInputStream::Piece> Places(size_t length)
    {
        std::vector<FileInputStream::Piece> places;
        for (size_t index = 0, left = length; left > 0; ++index) {
            const size_t size = std::min(left, m_chunkSize);
            places.push_back(FileInputStream::Piece{ChunkData(index), size});
            left -= size;
        }
        return places;
    }

private:
    std::string m_sizeLine;
    size_t m_chunkSize;
    size_t m_frameSize = 0;
    std::vector<char> m_bytes;
};

const std::string AllowOrigin = "Access-Control-Allow-Origin";
const std::string TransferEncoding = "Transfer-Encoding";

// Bodies up to this size go out in one send together with the head.
constexpr size_t InlineBodyLimit = 65536;
constexpr size_t RequestBodyBlockSize = 65536;

long long Now()
{
    return CUtils::GetCurrentTimeMicro();
}

// The version of the status line: the request's own when it is one we speak, so
// that no text from the request line can reach the response unchecked.
const char* ResponseVersion(const HTTPHeaders& head)
{
    return head.GetProtocolVersion() == "HTTP/1.0" ? "HTTP/1.0" : "HTTP/1.1";
}

} // namespace

// ---- The body stream of a streamed response ----

HTTPRequest::HTTPRequestOutputStream::HTTPRequestOutputStream(HTTPRequest* request, OutputStream* target)
    : ChunkedOutputStream(target)
    , m_request(request)
{
}

HTTPRequest::HTTPRequestOutputStream::~HTTPRequestOutputStream()
{
    HTTPRequestOutputStream::Close();
}

void HTTPRequest::HTTPRequestOutputStream::Close()
{
    if (IsClosed())
        return;
    ChunkedOutputStream::Close();
    MTUtils::LockedSection lock(m_request->m_mutex);
    m_request->DoMarkResponseSent();
}

// ---- Construction ----

HTTPRequest::HTTPRequest(Network::Socket& socket, int timeoutMs)
    : m_socket(socket)
    , m_headers(&m_noHead)
    , m_timeout(timeoutMs)
    , m_created(Now())
    , m_deadline(LLONG_MAX)
{
}

HTTPRequest::HTTPRequest(Network::Socket& socket, HTTPInputStream& connectionStream, int timeoutMs)
    : HTTPRequest(socket, timeoutMs)
{
    m_input = &connectionStream;
}

HTTPRequest::~HTTPRequest()
{
    if (m_headReceived != 0 || m_status != 0) {
        if (!m_delayed && m_responseSent == 0 && m_status != 0) {
            try {
                DoSendResponse();
            } catch (...) {
                // The peer is gone; the worker ends the connection.
            }
        }
        if (Platform::DebugOutputLevel() > 0)
            LogTiming();
    } else {
        KX_LOG_AS(false, "HTTPRequest::~HTTPRequest", " request aborted on TCP level\n");
    }
}

void HTTPRequest::LogTiming()
{
    char line[512];
    long long sent = m_responseSent;
    std::snprintf(line, sizeof(line),
        " request served(%d): idle: %lldus, rcv: %lldus, handle: %lldus, send: %lldus, total(active): %lldus\n", m_status,
        m_headReceived - m_created, m_bodyReceived - m_headReceived, m_responseSet - m_handlingStarted,
        sent - m_responseSet, sent - m_headReceived);
    Platform::DebugOutput(line);
}

HTTPInputStream& HTTPRequest::Input()
{
    if (m_input == nullptr) {
        m_ownStream = std::make_unique<HTTPInputStream>(&m_socket.GetInputStream(), std::string());
        m_input = m_ownStream.get();
    }
    return *m_input;
}

// ---- Reading ----

void HTTPRequest::DoReadHead()
{
    DoCheckValid(true);
    if (m_headReceived != 0)
        return;
    HTTPInputStream& input = Input();
    input.SetTimeout(m_timeout);
    try {
        const HTTPHeaders& head = input.ReadHeaders();
        if (head.IsResponse()) {
            m_readFailure = 0;
            throw KXIOException(0, "Unexpected headers type");
        }
        m_headers = &head;
        // The framing is checked now, so that the server can refuse a bad request
        // before anything else happens; the body itself is read on first need.
        try {
            input.DecideBody();
        } catch (const KXIOException&) {
            m_bodyFailure = std::current_exception();
            m_bodyFailureStatus = input.GetFailureStatus();
        }
    } catch (const KXIOException&) {
        if (m_readFailure == 0)
            m_readFailure = input.GetFailureStatus();
        m_readFailed = true;
        throw;
    }
    m_uri = URI(m_headers->GetHeader("Host") + m_headers->GetRequestTarget());
    m_headReceived = Now();
}

void HTTPRequest::DoReadBody()
{
    DoReadHead();
    if (m_bodyReceived != 0)
        return;
    if (m_bodyFailure) {
        m_readFailure = m_bodyFailureStatus;
        m_readFailed = true;
        std::rethrow_exception(m_bodyFailure);
    }
    HTTPInputStream& input = Input();
    try {
        DoReserveBodyRoom(input);
        // Blocks of at most 64 KB, never beyond a known length.
        while (!input.IsBodyComplete()) {
            long long left = input.GetLengthRemaining();
            size_t block = left >= 0 ? static_cast<size_t>(std::min<long long>(left, RequestBodyBlockSize)) : RequestBodyBlockSize;
            size_t filled = m_body.size();
            m_body.resize(filled + block);
            int64_t result = input.Read(m_body.data() + filled, block);
            m_body.resize(filled + static_cast<size_t>(result > 0 ? result : 0));
            if (result < 0)
                break;
        }
    } catch (const KXIOException&) {
        m_readFailure = input.GetFailureStatus();
        m_readFailed = true;
        // A body that cannot be read frees its room at once.
        DoReleaseBody();
        throw;
    }
    if (m_ownStream)
        input.Close();
    m_bodyReceived = Now();
}

void HTTPRequest::DoReleaseBody()
{
    m_body = std::string();
    m_bodyRoom = BodyBudget::Reservation();
}

void HTTPRequest::DoReserveBodyRoom(HTTPInputStream& input)
{
    if (m_bodyBudget == nullptr || !input.AnnouncesBody())
        return;
    // A chunked body may grow up to the largest body taken.
    const long long length = input.GetLengthRemaining();
    const long long cap = input.GetMaxBodySize() > 0 ? input.GetMaxBodySize() : m_bodyBudget->GetCapacity();
    const auto waitStarted = std::chrono::steady_clock::now();
    m_bodyRoom = m_bodyBudget->Reserve(length >= 0 ? length : cap);
    input.PostponeDeadline(std::chrono::steady_clock::now() - waitStarted);
    // A body of known length gets its whole buffer at once, its pages filled
    // only as the bytes arrive: a buffer grown as they arrive is copied again and
    // again, and holds old and new copies together while it is. A chunked body,
    // mostly small, grows as it arrives.
    if (length > 0)
        m_body.reserve(static_cast<size_t>(length));
}

bool HTTPRequest::DoCheckValid(bool throwing)
{
    if (!m_socket.IsConnected()) {
        if (!throwing)
            return false;
        // A connection that a failed receive or send closed (the client reset it,
        // or ended its side) is that failure, the client's. Any other close while
        // its request is handled is the server's stop: the answer that cannot be
        // sent is the stop's loss.
        if (const int failure = m_socket.ClosingFailure(); failure != 0)
            throw Network::KXSocketException(failure, "Socket is terminated");
        if (m_socket.GetState() == Network::Socket::EClosed)
            throw MTUtils::StopException("Socket is terminated");
        throw KXIOException(0, "Socket is terminated");
    }
    if (!throwing || m_status == 0)
        return m_status == 0;
    if (m_status == 408)
        throw KXIOException(0, "Request timed out");
    throw KXIOException(0, "Request is already served");
}

const HTTPHeaders& HTTPRequest::GetHeaders()
{
    MTUtils::LockedSection lock(m_mutex);
    DoReadHead();
    return *m_headers;
}

std::string HTTPRequest::GetMethod()
{
    MTUtils::LockedSection lock(m_mutex);
    return m_headers->GetRequestMethod();
}

const URI& HTTPRequest::GetURI()
{
    MTUtils::LockedSection lock(m_mutex);
    DoReadHead();
    return m_uri;
}

const std::string& HTTPRequest::GetBody()
{
    MTUtils::LockedSection lock(m_mutex);
    DoReadBody();
    return m_body;
}

void HTTPRequest::ReleaseBody()
{
    MTUtils::LockedSection lock(m_mutex);
    DoReleaseBody();
}

bool HTTPRequest::GetMultipartBody(MultipartBody& body)
{
    MTUtils::LockedSection lock(m_mutex);
    DoReadBody();
    return body.ParseForm(*m_headers, m_body);
}

const Network::NetAddress& HTTPRequest::GetRemoteAddress()
{
    MTUtils::LockedSection lock(m_mutex);
    return m_socket.GetRemoteAddress();
}

bool HTTPRequest::IsShortRequest()
{
    MTUtils::LockedSection lock(m_mutex);
    DoReadHead();
    if (m_headers->GetHeader("Transfer-Encoding") == "chunked")
        return false;
    long long length = 0;
    return m_headers->GetHeader("Content-Length", length) && length < 65536;
}

bool HTTPRequest::HasBody()
{
    MTUtils::LockedSection lock(m_mutex);
    DoReadHead();
    // A framing that could not be decided announced a body all the same.
    return m_bodyFailure != nullptr || m_input->AnnouncesBody();
}

bool HTTPRequest::IsReceived()
{
    MTUtils::LockedSection lock(m_mutex);
    return m_handlingStarted != 0;
}

bool HTTPRequest::HasClientLeft()
{
    return m_socket.HasPeerClosed();
}

bool HTTPRequest::CheckValid(bool throwing)
{
    MTUtils::LockedSection lock(m_mutex);
    return DoCheckValid(throwing);
}

void HTTPRequest::SetTimeout(long long milliseconds)
{
    MTUtils::LockedSection lock(m_mutex);
    m_deadline = Now() + milliseconds * 1000;
}

void HTTPRequest::UpdateURI(const std::wstring& localPart, const std::map<std::wstring, std::wstring>& parameters, bool replace)
{
    MTUtils::LockedSection lock(m_mutex);
    DoReadHead();
    m_uri.SetLocalPart(localPart);
    m_uri.SetParameters(parameters, replace);
}

// ---- For the server ----

void HTTPRequest::MarkHandlingStarted()
{
    MTUtils::LockedSection lock(m_mutex);
    m_handlingStarted = Now();
}

int HTTPRequest::PrepareRequest()
{
    MTUtils::LockedSection lock(m_mutex);
    DoReadHead();
    return m_bodyFailure ? m_bodyFailureStatus : 0;
}

int HTTPRequest::GetReadFailureStatus()
{
    MTUtils::LockedSection lock(m_mutex);
    return m_readFailure;
}

bool HTTPRequest::ReadFailed()
{
    MTUtils::LockedSection lock(m_mutex);
    return m_readFailed;
}

bool HTTPRequest::DoIsBodyComplete() const
{
    return m_bodyReceived != 0 || (m_headReceived != 0 && !m_bodyFailure && m_input->IsBodyComplete());
}

bool HTTPRequest::FinishResponse(bool close)
{
    MTUtils::LockedSection lock(m_mutex);
    if (m_status == 0) {
        if (close)
            DoAddResponseHeader("Connection", "close", true);
        // A body that could not be read is the client's fault, not the handler's.
        DoRespond(m_readFailure != 0 ? m_readFailure : 500, std::string());
    }
    // A body left unread would be taken for the next request.
    if (!DoIsBodyComplete() || m_refused)
        close = true;
    if (close && !m_delayed)
        DoAddResponseHeader("Connection", "close", true);
    return close;
}

// ---- Responding ----

void HTTPRequest::DoRespond(int status, const std::string& message)
{
    if (status == 0)
        throw KXException(0, "Invalid response code");
    DoCheckValid(true);
    m_status = status;
    m_message = message;
    long long now = Now();
    if (m_handlingStarted == 0)
        m_handlingStarted = now;
    m_responseSet = now;
}

void HTTPRequest::Send(const std::string& bytes)
{
    m_socket.Send(bytes.data(), bytes.size());
}

void HTTPRequest::DoSendResponse(std::string* held)
{
    std::string reason = URI::UrlEncode(m_message, true);
    if (reason.empty())
        reason = HTTPHeaders::GetStatusText(m_status);
    // A response to HEAD carries the length of its body, not the body.
    bool withBody = !m_responseBody.empty() && m_headers->GetRequestMethod() != "HEAD";
    std::string head;
    head.reserve(256 + (withBody && m_responseBody.size() <= InlineBodyLimit ? m_responseBody.size() : 0));
    head += ResponseVersion(*m_headers);
    head += ' ';
    head += std::to_string(m_status);
    head += ' ';
    head += reason;
    head += "\r\n";
    if (m_allowCrossRequest && !m_hasAllowOrigin)
        DoAddResponseHeader(AllowOrigin, "*", false);
    m_responseHeaders.AppendHeaderLines(head);
    if (!m_hasTransferEncoding) {
        head += "Content-Length: ";
        head += std::to_string(m_responseBody.size());
        head += "\r\n";
    }
    if (m_responseHeaders.GetHeader("Cache-Control").empty())
        head += "Cache-Control: no-cache, no-store\r\n";
    head += "\r\n";
    if (held != nullptr) {
        held->append(head);
        return;
    }
    if (withBody && m_responseBody.size() <= InlineBodyLimit) {
        head += m_responseBody;
        Send(head);
    } else {
        Send(head);
        if (withBody)
            Send(m_responseBody);
    }
    m_responseSent = Now();
}

void HTTPRequest::Respond(int status, const std::string& message)
{
    MTUtils::LockedSection lock(m_mutex);
    DoRespond(status, message);
}

void HTTPRequest::RespondHttp(const std::string& body, int status, const std::string& contentType, const std::string& message)
{
    RespondHttp(std::string(body), status, contentType, message);
}

void HTTPRequest::RespondHttp(std::string&& body, int status, const std::string& contentType, const std::string& message)
{
    MTUtils::LockedSection lock(m_mutex);
    DoRespond(status, message);
    m_responseHeaders.AddHeader("Content-Type", contentType);
    m_responseBody = std::move(body);
}

void HTTPRequest::RespondMultipart(const MultipartBody& body, int status, const std::string& message)
{
    MTUtils::LockedSection lock(m_mutex);
    DoRespond(status, message);
    std::string contentType;
    m_responseBody = body.Serialize(contentType);
    m_responseHeaders.AddHeader("Content-Type", contentType);
}

void HTTPRequest::DoBeginChunked(int status, const std::string& message, std::string* held)
{
    DoRespond(status, message);
    m_delayed = true;
    DoAddResponseHeader(TransferEncoding, "chunked", false);
    if (m_responseHeaders.GetHeader("Content-Type").empty())
        m_responseHeaders.AddHeader("Content-Type", "application/octet-stream");
    DoSendResponse(held);
}

void HTTPRequest::DoMarkResponseSent()
{
    m_responseSent = Now();
    if (m_condition)
        m_condition->Broadcast();
}

OutputStream* HTTPRequest::RespondDelayed(int status, const std::string& message)
{
    MTUtils::LockedSection lock(m_mutex);
    DoBeginChunked(status, message, nullptr);
    return new HTTPRequestOutputStream(this, &m_socket.GetOutputStream());
}

void HTTPRequest::RespondJson(const Json::Value& value, int status, const std::string& message)
{
    // Compact and without comments: the reader keeps those of a request body with
    // its values, and an answer that carried them would be no JSON a browser reads.
    DoRespondJson(status, message, [&value](std::streambuf& chunks) { CompactJsonWriter::Write(value, chunks); });
}

void HTTPRequest::RespondJsonText(const std::string& text, int status, const std::string& message)
{
    DoRespondJson(status, message, [&text](std::streambuf& chunks) {
        chunks.sputn(text.data(), static_cast<std::streamsize>(text.size()));
    });
}

void HTTPRequest::DoRespondJson(int status, const std::string& message,
    const std::function<void(std::streambuf&)>& writeBody)
{
    // The body goes straight into the chunk that goes out next; the head goes with
    // the first chunk and the last chunk with the end of the body, so a small
    // answer leaves in one send.
    DoRespondStreamed(status, message, "application/json", [this, &writeBody](std::string& head) {
        // Held for the serving thread, the answer is kept whole (see HoldAnswer).
        if (m_holdingAnswer)
            m_socket.HoldSends(std::numeric_limits<size_t>::max());
        ChunkedStreamBuffer chunks(m_socket.GetOutputStream(), std::move(head), JsonChunkSize);
        writeBody(chunks);
        chunks.Finish();
    });
}

void HTTPRequest::RespondFile(FileInputStream& file, int64_t size, size_t chunkSize, int status)
{
    DoRespondStreamed(status, std::string(), nullptr,
        [&](std::string& pending) { DoSendFileBody(pending, file, size, chunkSize); });
}

void HTTPRequest::RespondFile(std::unique_ptr<FileInputStream> file, int64_t size, size_t chunkSize, int status)
{
    MTUtils::LockedSection lock(m_mutex);
    if (!m_holdingAnswer) {
        RespondFile(*file, size, chunkSize, status);
        return;
    }
    auto held = std::make_unique<HeldFile>();
    DoBeginStreamed(status, std::string(), nullptr, held->head);
    held->file = std::move(file);
    held->size = size;
    held->chunkSize = chunkSize;
    m_heldFile = std::move(held);
}

void HTTPRequest::DoSendFileBody(std::string& pending, FileInputStream& file, int64_t size, size_t chunkSize)
{
    const int64_t length = std::max<int64_t>(0, std::min(size, file.Available()));
    SendFileChunks(pending, file, length, std::max<size_t>(chunkSize, 1));
    pending += ChunkedOutputStream::LastChunk;
    Send(pending);
}

void HTTPRequest::SendFileChunks(std::string& pending, FileInputStream& file, int64_t length, size_t chunkSize)
{
    const auto wholeChunks = static_cast<size_t>((length + static_cast<int64_t>(chunkSize) - 1) / static_cast<int64_t>(chunkSize));
    ChunkFrames frames(chunkSize, std::min(wholeChunks, std::max<size_t>(1, FileBatchBytes / chunkSize)));
    for (int64_t left = length; left > 0;) {
        const int64_t count = file.ReadSpread(frames.Places(static_cast<size_t>(std::min(left, frames.DataCapacity()))));
        // A file that shrinks while it streams (another process cut it) must not
        // reach the client as a whole answer: the answer ends without its last
        // chunk, and the connection with it, so that the client sees a broken
        // transfer.
        if (count < 1)
            throw KXIOException(
                0, ("The file ended " + std::to_string(left) + " bytes before its answer was complete").c_str());
        left -= count;
        const size_t whole = static_cast<size_t>(count) / chunkSize;
        const size_t rest = static_cast<size_t>(count) % chunkSize;
        if (whole > 0) {
            SendPending(pending);
            ChunkedOutputStream::WarnIfLarge(frames.FrameSize());
            m_socket.Send(frames.Bytes(), whole * frames.FrameSize());
        }
        if (rest > 0) {
            // A shorter chunk has a shorter size line: it is framed on its own, and
            // the last one waits to leave with the end of the body.
            ChunkedOutputStream::AppendChunk(pending, frames.ChunkData(whole), rest);
            if (left > 0)
                SendPending(pending);
        }
    }
}

void HTTPRequest::SendPending(std::string& pending)
{
    if (!pending.empty())
        Send(pending);
    pending.clear();
}

void HTTPRequest::DoRespondStreamed(int status, const std::string& message, const char* contentType,
    const std::function<void(std::string&)>& sendBody)
{
    MTUtils::LockedSection lock(m_mutex);
    std::string head;
    DoBeginStreamed(status, message, contentType, head);
    DoSendStreamed(head, sendBody);
}

void HTTPRequest::DoBeginStreamed(int status, const std::string& message, const char* contentType, std::string& head)
{
    DoCheckValid(true);
    if (contentType != nullptr)
        m_responseHeaders.AddHeader("Content-Type", contentType);
    DoBeginChunked(status, message, &head);
}

void HTTPRequest::DoSendStreamed(std::string& head, const std::function<void(std::string&)>& sendBody)
{
    try {
        if (m_headers->GetRequestMethod() == "HEAD") {
            // A response to HEAD carries no body, not even the last chunk.
            Send(head);
        } else {
            sendBody(head);
        }
    } catch (...) {
        DoMarkResponseSent();
        throw;
    }
    DoMarkResponseSent();
}

void HTTPRequest::RespondJsonException(const KXException& exception, int status, const std::string& message)
{
    Json::Value value(Json::objectValue);
    value["error"] = exception.GetErrorCode();
    value["message"] = exception.what();
    value["error_message"] = CUtils::WstringToStringUTF8(exception.GetError());
    value["exception"] = exception.ToString(0, false);
    RespondJson(value, status, message);
}

void HTTPRequest::Progress(int numerator, int denominator, const std::wstring& message)
{
    MTUtils::LockedSection lock(m_mutex);
    if (numerator < m_progressNumerator)
        throw KXException(0, "Nominator MUST not decrease");
    if (denominator < numerator)
        throw KXException(0, "Denominator MUST NOT be smaller than nominator");
    if (denominator < m_progressDenominator)
        throw KXException(0, "Denominator MUST NOT decrease");
    if (m_delayed)
        throw KXException(0, "Progress can't be sent on delayed response");
    DoCheckValid(true);
    m_progressNumerator = numerator;
    m_progressDenominator = denominator;

    std::string text = "HTTP/1.1 102 Processing\nProgress: ";
    text += std::to_string(numerator);
    text += '/';
    if (denominator != 0)
        text += std::to_string(denominator);
    if (!message.empty()) {
        text += ' ';
        std::string bytes = CUtils::WstringToStringUTF8(message);
        if (StringUtils::IsHTTPQuoted(message)) {
            text += '"';
            text += bytes;
            text += '"';
        } else {
            static const char digits[] = "0123456789abcdef";
            text += "UTF-8'cz-CZ'";
            for (unsigned char byte : bytes) {
                text += '%';
                text += digits[byte >> 4];
                text += digits[byte & 15];
            }
        }
    }
    text += "\n\n";
    Send(text);
    // A request that reports progress takes long: its client sees the reports as they come.
    m_holdingAnswer = false;
    m_socket.ReleaseSends();
    m_lastProgress = Now();
}

void HTTPRequest::HoldAnswer()
{
    m_holdingAnswer = true;
    m_socket.HoldSends(HeldAnswerLimit);
}

void HTTPRequest::SendHeldAnswer()
{
    m_holdingAnswer = false;
    m_socket.ReleaseSends();
    MTUtils::LockedSection lock(m_mutex);
    const std::unique_ptr<HeldFile> held = std::move(m_heldFile);
    if (held)
        DoSendStreamed(held->head,
            [&](std::string& pending) { DoSendFileBody(pending, *held->file, held->size, held->chunkSize); });
}

void HTTPRequest::Refuse(int status, const std::string& message)
{
    MTUtils::LockedSection lock(m_mutex);
    DoRespond(status, message);
    DoLeaveAsRefusal();
}

void HTTPRequest::LeaveAsRefusal()
{
    MTUtils::LockedSection lock(m_mutex);
    DoLeaveAsRefusal();
}

void HTTPRequest::DoLeaveAsRefusal()
{
    m_refused = true;
    DoAddResponseHeader("Keep-Alive", std::string(), true);
    DoAddResponseHeader("Connection", "close", true);
}

bool HTTPRequest::IsRefused()
{
    MTUtils::LockedSection lock(m_mutex);
    return m_refused;
}

void HTTPRequest::DoAddResponseHeader(const std::string& name, const std::string& value, bool replace)
{
    if (replace)
        m_responseHeaders.SetHeader(name, value);
    else
        m_responseHeaders.AddHeader(name, value);
    bool present = !replace || !value.empty();
    if (CUtils::StringsEqualsCaseInsensitive(name, AllowOrigin))
        m_hasAllowOrigin = present;
    else if (CUtils::StringsEqualsCaseInsensitive(name, TransferEncoding))
        m_hasTransferEncoding = present;
}

void HTTPRequest::AddResponseHeader(const std::string& name, const std::string& value)
{
    MTUtils::LockedSection lock(m_mutex);
    DoAddResponseHeader(name, value, true);
}

bool HTTPRequest::IsResponded()
{
    MTUtils::LockedSection lock(m_mutex);
    return m_status != 0;
}

bool HTTPRequest::IsDelayedResponse()
{
    MTUtils::LockedSection lock(m_mutex);
    return m_delayed;
}

void HTTPRequest::WaitForResponse()
{
    MTUtils::LockedSection lock(m_mutex);
    if (!m_condition)
        m_condition = std::make_unique<MTUtils::CondVar>();
    while (m_delayed && m_responseSent == 0)
        m_condition->Wait(m_mutex, -1);
}
