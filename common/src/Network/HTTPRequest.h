#pragma once
// One request received by the HTTP server, with its response. The head is read on
// first need, the body on first need after it; handlers then answer once, with a
// plain, JSON, form or streamed (chunked) response, possibly preceded by interim
// "102 Processing" progress responses. A response that is not streamed is written
// when the request is destroyed.
//
// Every public operation takes the request's own mutex, so a handler may answer
// from another thread while the worker waits.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Library/DLLExport.h"
#include "MTUtils/CondVar.h"
#include "MTUtils/Mutex.h"
#include "Network/BodyBudget.h"
#include "Network/ChunkedOutputStream.h"
#include "Network/HTTPHeaders.h"
#include "Network/URI.h"

namespace Json {
class Value;
}
namespace Network {
class NetAddress;
class Socket;
} // namespace Network
class FileInputStream;
class HTTPInputStream;
class KXException;
class MultipartBody;
class OutputStream;

class DLLExport HTTPRequest {
public:
    // The body stream of a streamed response: a chunked stream on the connection
    // that records when the response was complete.
    class HTTPRequestOutputStream : public ChunkedOutputStream {
    public:
        HTTPRequestOutputStream(HTTPRequest* request, OutputStream* target);
        ~HTTPRequestOutputStream() override;
        void Close() override;

    private:
        HTTPRequest* m_request;
    };

    // Bodies of JSON responses go out in chunks of this many data bytes.
    static constexpr unsigned int JsonChunkSize = 65529;
    // The most bytes of an answer that HoldAnswer keeps, but for a JSON answer,
    // which it keeps whole.
    static constexpr size_t HeldAnswerLimit = 256 * 1024;

    // A request with its own message stream on the connection.
    HTTPRequest(Network::Socket& socket, int timeoutMs);
    // A request that reads from the connection's message stream, so that bytes
    // sent beyond this request (a pipelined next request) stay for the next one.
    HTTPRequest(Network::Socket& socket, HTTPInputStream& connectionStream, int timeoutMs);
    ~HTTPRequest();
    HTTPRequest(const HTTPRequest&) = delete;
    HTTPRequest& operator=(const HTTPRequest&) = delete;

    // Reading.
    const HTTPHeaders& GetHeaders();
    // The first word of the request line as read so far.
    std::string GetMethod();
    const URI& GetURI();
    const std::string& GetBody();
    // Lets go of the body read, and of its room in the server's budget of
    // bodies, for a handler that has put the body elsewhere (a file) before long
    // work; GetBody answers an empty body from then on.
    void ReleaseBody();
    // Parses a url-encoded or multipart form body; false for other bodies.
    bool GetMultipartBody(MultipartBody& body);
    const Network::NetAddress& GetRemoteAddress();
    // False for chunked bodies; true when Content-Length is below 65,536.
    bool IsShortRequest();
    // Whether the head announces a body (chunked, or a Content-Length above 0);
    // reads nothing of it.
    bool HasBody();
    bool IsReceived();
    bool CheckValid(bool throwing);
    // Whether the client has closed its side of the connection, so that nothing
    // it is waiting for can reach it any more.
    bool HasClientLeft();
    void SetTimeout(long long milliseconds);
    // Sets the URI's local part and merges (or, with replace, sets) its parameters.
    void UpdateURI(const std::wstring& localPart, const std::map<std::wstring, std::wstring>& parameters, bool replace);

    // Responding.
    void Respond(int status, const std::string& message = std::string());
    void RespondHttp(const std::string& body, int status = 200, const std::string& contentType = "text/html",
        const std::string& message = std::string());
    void RespondHttp(std::string&& body, int status = 200, const std::string& contentType = "text/html",
        const std::string& message = std::string());
    void RespondJson(const Json::Value& value, int status = 200, const std::string& message = std::string());
    // Answers with JSON text made beforehand, with RespondJson's head and framing.
    void RespondJsonText(const std::string& text, int status = 200, const std::string& message = std::string());
    void RespondJsonException(const KXException& exception, int status = 500, const std::string& message = std::string());
    void RespondMultipart(const MultipartBody& body, int status = 200, const std::string& message = std::string());
    // Writes the head at once; the caller writes the body through the stream and
    // deletes it, which ends the body, before the handler returns.
    OutputStream* RespondDelayed(int status = 200, const std::string& message = std::string());
    // A streamed response whose body is `size` bytes of the file from its present
    // position (fewer where the file is shorter as it begins), in chunks of at
    // most `chunkSize` data bytes (at least 1). A file that shrinks while it
    // streams ends the answer without its last chunk (KXIOException), so that the
    // client sees a broken transfer and the connection ends.
    void RespondFile(FileInputStream& file, int64_t size, size_t chunkSize, int status = 200);
    // The same with a file that the request takes over. While the answer is held
    // (HoldAnswer), the file stays open and SendHeldAnswer streams it: the thread
    // that handled the request never waits for the client to read the file.
    void RespondFile(std::unique_ptr<FileInputStream> file, int64_t size, size_t chunkSize, int status = 200);
    // Answers with a bare status and ends the connection after it: nothing more is
    // read from it (not a request sent behind this one), and the server gives the
    // answer a short time to leave (see HTTPServer::Limits).
    void Refuse(int status, const std::string& message = std::string());
    // Sends the answer, whatever its status, as a refusal leaves: "Connection:
    // close", nothing more read from the connection, and the refusal's short time
    // to leave. For answers to clients that have not shown they may use the
    // server, so that one that does not read them holds no worker.
    void LeaveAsRefusal();
    // Whether the answer leaves as a refusal (Refuse, LeaveAsRefusal).
    bool IsRefused();
    // Records that the client has shown the server's owner that it may use the
    // server (an access token): at the server's connection cap, its connection
    // gives way after those of clients that have not.
    void MarkKnownClient() { m_knownClient = true; }
    bool IsKnownClient() const { return m_knownClient; }
    void Progress(int numerator, int denominator, const std::wstring& message);
    // Replaces every response header of the name; an empty value removes it.
    void AddResponseHeader(const std::string& name, const std::string& value);
    void SetAllowCrossRequest(bool allow) { m_allowCrossRequest = allow; }
    bool IsResponded();
    bool IsDelayedResponse();
    // Waits until a delayed answer's body stream has been closed, without a
    // bound: a stream that is never closed holds the caller for good, and neither
    // a time-out nor a stop request ends the wait. Returns at once for an answer
    // that is not delayed. The plain-function host does not wait with it: its
    // wait for a delayed answer is bounded by AddonWaits::hostAnswer
    // (Flat/HTTPRequestCallback).
    void WaitForResponse();
    // Before another thread handles the request for the thread that serves it
    // (the main thread, which must not wait on the network): the answer, up to
    // HeldAnswerLimit bytes, is kept until the serving thread sends it with
    // SendHeldAnswer; beyond it, and from a progress report on, it goes out as it
    // comes. A JSON answer is kept whole: its value or text is whole in memory
    // before it is written, and sent from the thread that wrote it, a large one
    // would keep that thread waiting for the client to read it. A file answer
    // (RespondFile with a file handed over) keeps the open file instead.
    void HoldAnswer();
    // Sends what was kept; a failure to send throws, the connection closed.
    void SendHeldAnswer();

    // For the server's request loop.
    // Before its body is read, the request waits for the body's room in the
    // budget (not owned; null: no budget) and holds it until the body goes with
    // the request. The wait does not count against the message's deadline.
    void SetBodyBudget(BodyBudget* budget) { m_bodyBudget = budget; }
    // Records that the request is handed to its handling now.
    void MarkHandlingStarted();
    // Reads the head and decides how its body is delimited; on a failure that the
    // peer caused, returns the status to refuse it with (0: the peer is gone) and
    // leaves the exception to the caller otherwise.
    int PrepareRequest();
    // The status that describes the last failure of reading the request (400, 408,
    // 413, 431), 0 when none.
    int GetReadFailureStatus();
    // Whether reading the request failed: it was malformed, too large or too
    // slow, or its client went away before it was whole.
    bool ReadFailed();
    // After the handling: answers a request that got no response (500, or the
    // status of a body that could not be read), and says whether the connection
    // must end after this response (`close`, or a body left unread); a response
    // still to be written then says "Connection: close".
    bool FinishResponse(bool close);

private:
    void DoReadHead();
    void DoReadBody();
    void DoReleaseBody();
    // Waits for the body's room in the budget, if any, and makes the body's
    // buffer as large as the room.
    void DoReserveBodyRoom(HTTPInputStream& input);
    bool DoIsBodyComplete() const;
    bool DoCheckValid(bool throwing);
    void DoRespond(int status, const std::string& message);
    void DoLeaveAsRefusal();
    // Writes the head (and a body that is not streamed); with `held`, the head is
    // appended there instead of being sent.
    void DoSendResponse(std::string* held = nullptr);
    // Sets a streamed response: its head goes out at once or, with `held`, is
    // appended there to go out with the first chunk.
    void DoBeginChunked(int status, const std::string& message, std::string* held);
    // A JSON response whose body `writeBody` writes into the chunks (none for HEAD).
    void DoRespondJson(int status, const std::string& message, const std::function<void(std::streambuf&)>& writeBody);
    // A streamed response (with the content type, unless null) whose body
    // `sendBody` sends, the head it is given first; for HEAD only the head.
    void DoRespondStreamed(int status, const std::string& message, const char* contentType,
        const std::function<void(std::string& head)>& sendBody);
    // Sets a streamed response; its head is appended to `head`, for DoSendStreamed.
    void DoBeginStreamed(int status, const std::string& message, const char* contentType, std::string& head);
    // Sends the head of a streamed response and, but for HEAD, the body that
    // `sendBody` sends after it; records that the response went out.
    void DoSendStreamed(std::string& head, const std::function<void(std::string& head)>& sendBody);
    // Sends `size` bytes of the file (fewer where it is shorter as it begins) as
    // the body of a streamed response, `pending` first, and the last chunk.
    void DoSendFileBody(std::string& pending, FileInputStream& file, int64_t size, size_t chunkSize);
    // Sends `pending`, then `length` bytes of the file in chunks; what is still to
    // go after them is left in `pending`. A file that ends first (it shrank while
    // it streamed) throws KXIOException, the answer left without its end.
    void SendFileChunks(std::string& pending, FileInputStream& file, int64_t length, size_t chunkSize);
    // Sends the bytes, if any, and empties them.
    void SendPending(std::string& pending);
    // Records that the whole streamed response went out and wakes its waiters.
    void DoMarkResponseSent();
    void Send(const std::string& bytes);
    void DoAddResponseHeader(const std::string& name, const std::string& value, bool replace);
    HTTPInputStream& Input();
    void LogTiming();

    Network::Socket& m_socket;
    MTUtils::Mutex m_mutex;
    // Made by the first WaitForResponse.
    std::unique_ptr<MTUtils::CondVar> m_condition;
    URI m_uri;
    // The head as read by the message stream (which keeps it until its next
    // message); an empty head before.
    const HTTPHeaders* m_headers;
    HTTPHeaders m_noHead;
    BodyBudget* m_bodyBudget = nullptr;
    // Declared before the body, so that the body goes first.
    BodyBudget::Reservation m_bodyRoom;
    std::string m_body;
    bool m_allowCrossRequest = true;
    std::unique_ptr<HTTPInputStream> m_ownStream;
    HTTPInputStream* m_input = nullptr;
    int m_timeout;
    bool m_delayed = false;
    int m_status = 0;
    std::string m_message;
    HTTPHeaders m_responseHeaders;
    std::string m_responseBody;
    // Whether the response headers hold these two (asked on every response).
    bool m_hasAllowOrigin = false;
    bool m_hasTransferEncoding = false;
    long long m_created;
    long long m_handlingStarted = 0;
    long long m_headReceived = 0;
    long long m_bodyReceived = 0;
    long long m_responseSet = 0;
    long long m_responseSent = 0;
    long long m_deadline;
    long long m_lastProgress = 0;
    // Between HoldAnswer and the release of what it kept (SendHeldAnswer or a
    // progress report); the handing over of the request orders the threads' uses.
    bool m_holdingAnswer = false;
    // A file answer kept for SendHeldAnswer, with the head that goes before it.
    struct HeldFile {
        std::unique_ptr<FileInputStream> file;
        int64_t size = 0;
        size_t chunkSize = 0;
        std::string head;
    };
    std::unique_ptr<HeldFile> m_heldFile;
    bool m_refused = false;
    bool m_knownClient = false;
    int m_progressNumerator = 0;
    int m_progressDenominator = 0;
    int m_readFailure = 0;
    bool m_readFailed = false;
    // A body whose framing was refused: the failure waits for the body's reading.
    std::exception_ptr m_bodyFailure;
    int m_bodyFailureStatus = 0;
};
