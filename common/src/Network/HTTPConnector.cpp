/*
 * Runs one HTTP request over a connection taken from a socket factory, and builds file downloads
 * and the auto-config fetch on top of it. A caller composes method, headers and body; the first
 * getter then starts the exchange through Connect, and m_state records how far it has come.
 * RunExchange sends, reads the head, stores cookies and repeats this for redirects, while the
 * final body is read only when asked for. A streamed upload takes another path: GetOutputStream
 * sends the head, the caller writes and closes the stream, and the next getter reads the answer.
 * m_connection is guarded by a lock, so that Terminate can reach it during an exchange.
 */
#include "Network/HTTPConnector.h"

#include <algorithm>
#include <vector>

#include "Addon/MKXProgressListener.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Network/ChunkedOutputStream.h"
#include "Network/CookiesManager.h"
#include "Network/DownloadFile.h"
#include "Network/HTTPInputStream.h"
#include "Network/KXHTTPException.h"
#include "Network/MultipartBody.h"
#include "Network/Proxy.h"
#include "Network/Socket.h"
#include "Network/SocketFactory.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"
#include "MTUtils/StopRequest.h"
#include "Text/AsciiCase.h"

namespace {

const char* const Methods[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH"};

constexpr int RedirectBudget = 30;
constexpr int RedirectBudgetWithoutFollowing = 3;
constexpr int MinimumTimeoutMs = 5000;
// A receive that waited out its time-out (socket streams' result).
constexpr int ReceiveTimedOut = -2;
constexpr size_t BodyBlockSize = 65536;
constexpr size_t SmallBodyBlockSize = 8192;
// Room for a usual request head, so that assembling it allocates once.
constexpr size_t RequestHeadRoom = 512;
// The longest keep-alive taken from a server.
constexpr long long MaxKeepAliveSeconds = 86400;

// The headers every request starts with, made once.
const HTTPHeaders& DefaultRequestHeaders()
{
    static const HTTPHeaders headers = [] {
        HTTPHeaders defaults;
        defaults.SetHeader("User-Agent", "KorvexConnector1.2");
        defaults.SetHeader("Connection", "keep-alive");
        defaults.SetHeader("Accept", "text/html;q=0.9,*/*;q=0.8");
        defaults.SetHeader("Upgrade-Insecure-Requests", "1");
        return defaults;
    }();
    return headers;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The size is tested first, because the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

HTTPConnector::HTTPConnector(const URI& target, WebAuthenticator* authenticator)
    : m_authenticator(authenticator)
    , m_target(target)
{
    m_requestHeaders = DefaultRequestHeaders();
    GetGlobalCookiesManager();
}

// Both steps swallow their exceptions, since one that escaped a destructor would end the program.
// When ReadBody succeeds it has already handed the connection back, and DiscardConnection then
// finds nothing to do.
HTTPConnector::~HTTPConnector()
{
    // Reading the rest of the body lets the connection go back to the pool.
    try {
        if (m_state == EReceiving && HeldConnection() != nullptr && m_inputStream)
            ReadBody();
    } catch (...) {
    }
    // The streams work on the connection's own streams, so they must go before the connection
    // does.
    m_outputStream.reset();
    m_inputStream.reset();
    // A connection still held after a failure goes back to the factory, which
    // closes it and forgets its entry.
    try {
        DiscardConnection();
    } catch (...) {
    }
}

CookiesManager& HTTPConnector::GetGlobalCookiesManager()
{
    return CookiesManager::GetGlobalCookiesManager();
}

// ---------------------------------------------------------------------------
// Composing.

void HTTPConnector::RequireComposing() const
{
    if (m_state != EComposing)
        throw KXIOException("Connector is not in composing request state");
}

bool HTTPConnector::SetRequestMethod(const std::string& method)
{
    RequireComposing();
    // The comparison is exact: "GET" is accepted, "get" returns false and leaves the method as it
    // was.
    for (const char* known : Methods) {
        if (method == known) {
            m_method = method;
            return true;
        }
    }
    return false;
}

bool HTTPConnector::SetRequestMethod(const std::wstring& method)
{
    std::string narrow;
    for (wchar_t character : method)
        narrow += static_cast<char>(character);
    return SetRequestMethod(narrow);
}

void HTTPConnector::AddHeader(const std::string& name, const std::string& value)
{
    RequireComposing();
    m_requestHeaders.SetHeader(name, value);
}

void HTTPConnector::AddData(const char* data, size_t length)
{
    m_requestBody.append(data, length);
}

void HTTPConnector::AddStringData(const std::string& data)
{
    m_requestBody += data;
}

void HTTPConnector::AddStringData(const std::wstring& text, const std::string& encoding)
{
    // Only this exact spelling is accepted; "UTF-8" throws.
    if (encoding != "utf8")
        throw KXException(0, "Unsupported encoding");
    m_requestBody += CUtils::WstringToStringUTF8(text);
}

// The content type comes from the same Serialize call as the body, because the boundary named in
// the header must be the one used in the text. The method becomes POST, whatever was set before.
void HTTPConnector::AddMultipartData(const MultipartBody& body)
{
    RequireComposing();
    if (!m_requestBody.empty())
        throw KXIOException("Cant send multipart body while there are another data already set");
    std::string contentType;
    m_requestBody = body.Serialize(contentType);
    m_requestHeaders.SetHeader("Content-Type", contentType);
    m_method = "POST";
}

void HTTPConnector::SetFollowRedirects(bool follow)
{
    if (m_state != EComposing)
        throw KXIOException("Connector is already connected");
    m_followRedirects = follow;
}

void HTTPConnector::SetRequestTimeoutMs(int milliseconds)
{
    // Zero and negative values are stored as 0 and not raised to the minimum; 1200 becomes 5000,
    // and 8000 stays.
    if (milliseconds <= 0)
        m_requestTimeoutMs = 0;
    else
        m_requestTimeoutMs = std::max(milliseconds, MinimumTimeoutMs);
}

void HTTPConnector::SetNoProxy()
{
    // Made once, and freed with the library: an add-on unloaded leaves neither it
    // nor the hosts it resolved behind.
    struct DirectProxy : Proxy {
        DirectProxy() { SetProxyMode(Proxy::EDirect); }
    };
    static DirectProxy direct;
    m_proxy = &direct;
}

OutputStream& HTTPConnector::GetOutputStream()
{
    if (m_outputStream)
        throw KXIOException("Output stream already initialized");
    if (m_state != EComposing)
        throw KXIOException("Connector is alredy used");
    // This must be set before Connect: RunExchange looks at the header to decide that it stops
    // after sending the head, which leaves the state at ESending. Data added earlier is then
    // written as the start of the streamed body.
    m_requestHeaders.SetHeader("Transfer-Encoding", "chunked");
    Connect();
    m_outputStream = std::make_unique<ChunkedOutputStream>(&HeldConnection()->GetOutputStream());
    if (!m_requestBody.empty())
        m_outputStream->Write(m_requestBody.data(), m_requestBody.size());
    return *m_outputStream;
}

// ---------------------------------------------------------------------------
// The exchange.

SocketFactory& HTTPConnector::Factory()
{
    return m_socketFactory != nullptr ? *m_socketFactory : SocketFactory::GetDefault();
}

// The lock covers reading the pointer, not the use of the socket afterwards. The result stays
// valid for the thread that runs the exchange, because that thread is also the one that hands the
// connection back.
Network::Socket* HTTPConnector::HeldConnection()
{
    std::lock_guard<std::mutex> guard(m_connectionLock);
    return m_connection;
}

bool HTTPConnector::IsSecureTarget() const
{
    const std::wstring& protocol = m_target.GetProtocol();
    const wchar_t secure[] = L"https";
    // The array's closing NUL is not counted, which leaves 5 letters to compare. Only the
    // protocol's side is lowered, so "HTTPS" matches as well.
    return protocol.size() == std::size(secure) - 1
        && std::equal(protocol.begin(), protocol.end(), secure, [](wchar_t a, wchar_t b) { return AsciiLower(a) == b; });
}

// What connecting means depends on the state: a composed request is run as a whole, while a
// streamed upload has its head sent already and only needs its answer read. In any other state it
// throws, so a connector serves one request of its caller.
void HTTPConnector::Connect()
{
    switch (m_state) {
    case EComposing:
        RunExchange();
        break;
    case ESending:
        FinishUpload();
        break;
    default:
        throw KXIOException("Connector is already connected");
    }
}

void HTTPConnector::RunExchange()
{
    // Set once before the loop, so that all redirects and resends together share one time limit.
    m_deadline = MTUtils::Deadline::In(m_transferTimeoutMs);
    const bool streamed = m_requestHeaders.GetHeader("Transfer-Encoding") == "chunked";
    int budget = m_followRedirects ? RedirectBudget : RedirectBudgetWithoutFollowing;
    for (;;) {
        SendAndReadHead(streamed);
        // Only the head has been sent so far. FinishUpload reads the answer once the caller has
        // closed the stream, and a redirect in that answer is not followed here, as the streamed
        // data is not kept for a second sending.
        if (streamed)
            return;
        StoreCookies();
        const int status = m_responseHeaders.GetStatusCode();
        // Other statuses, 303, 307 and 308 among them, are returned to the caller as the final
        // answer.
        if (status != 301 && status != 302)
            return;
        // Reading the body first gives the connection back, possibly for reuse by the next
        // request. If ApplyRedirect then finds no usable target, the redirect itself is the result
        // and its body stays in m_receivedBody; otherwise the text is cleared, so that it does not
        // end up in front of the next answer.
        ReadBody();
        if (!ApplyRedirect())
            return;
        m_receivedBody.clear();
        // A budget of 30 allows 30 requests: the redirect in the 30th answer brings it to 0 and
        // throws.
        if (--budget <= 0)
            throw KXIOException("Too many redirects");
    }
}

void HTTPConnector::SendAndReadHead(bool streamed)
{
    // A kept-alive connection may have been closed by the server while it was
    // idle; that shows as a failed send or a connection that ends before the
    // first byte of the answer. The request then goes out again on another
    // connection: only then, and only while the body can still be sent again.
    for (;;) {
        // The old input stream reads from the connection that is about to be discarded, so it is
        // dropped first. On a first pass both steps find nothing to do.
        m_inputStream.reset();
        m_state = EOpening;
        DiscardConnection();
        // The target's parts are written once for the pool's key and the request.
        const std::string hostPart = m_target.SerializeServerPart();
        const std::string addressPart = m_target.SerializeAddressPart();
        const std::string url = CUtils::WstringToStringUTF8(m_target.GetProtocol()) + "://" + hostPart + addressPart;
        Network::Socket* socket = OpenConnection(url);
        // Asked before anything is sent, because only a reused connection earns a second try. The
        // loop therefore ends at the latest with the first fresh connection, whose failure is
        // passed on.
        const bool reused = Factory().IsReusedConnection(socket);
        socket->SetTimeout(m_requestTimeoutMs);
        m_state = ESending;
        const std::string request = AssembleRequest(hostPart, addressPart);
        bool sent = false;
        try {
            socket->Send(request.data(), request.size());
            sent = true;
            if (streamed)
                return;
            m_state = EReceiving;
            ReadHead();
            return;
        } catch (const KXException& error) {
            // Nothing was answered when the send itself failed, or when the head could not be read
            // without a failure status, a time-out or a parsed response. A time-out is excluded
            // because the server may still be working on the request, and sending it again could
            // carry it out twice.
            const bool nothingAnswered = !sent
                || (m_inputStream && m_inputStream->GetFailureStatus() == 0 && error.GetErrorCode() != ReceiveTimedOut
                    && !m_responseHeaders.IsResponse());
            // After a stop request the failure is passed on as well, since a cancelled thread
            // should not open another connection.
            if (!reused || !nothingAnswered || MTUtils::StopRequest::IsRaisedForCurrentThread())
                throw;
            KX_LOG(false, "HTTPConnector: kept-alive connection to {0} was closed by the server, sending again",
                m_target.SerializeServerPart());
        }
    }
}

Network::Socket* HTTPConnector::OpenConnection(const std::string& url)
{
    int wait = m_requestTimeoutMs;
    // The wait for a connection is bounded by the transfer's deadline too; once that has passed,
    // no connection is asked for.
    if (!m_deadline.Bound(wait))
        throw KXIOException(ReceiveTimedOut, "Transfer time-out passed before the answer was whole");
    Network::Socket* socket = Factory().GetConnection(url, -1, m_proxy, nullptr, wait);
    {
        // From here on Terminate can close the socket. While GetConnection is still running there
        // is nothing it could reach.
        std::lock_guard<std::mutex> guard(m_connectionLock);
        m_connection = socket;
    }
    socket->SetDeadline(m_deadline);
    return socket;
}

void HTTPConnector::ReadHead()
{
    // Cleared before reading, so that a failed read leaves no response from an earlier pass
    // behind. SendAndReadHead relies on this when it decides whether the server had answered.
    m_responseHeaders.Clear();
    // The method is passed along because the answer to a HEAD has no body, even when its headers
    // give a length.
    m_inputStream = std::make_unique<HTTPInputStream>(&HeldConnection()->GetInputStream(), m_method);
    m_inputStream->BoundResponseHead(m_requestTimeoutMs);
    HTTPHeaders& head = m_inputStream->ReadHeaders();
    if (!head.IsResponse())
        throw KXIOException("Unexpected headers type");
    m_responseHeaders = head;
}

bool HTTPConnector::IsBodyDelivered() const
{
    return m_inputStream && m_inputStream->IsBodyComplete();
}

void HTTPConnector::FinishUpload()
{
    if (!m_outputStream)
        throw KXIOException("Output stream not constructed");
    // A chunked body ends with a closing chunk. If the answer were awaited without it, the server
    // would still be waiting for more data.
    if (!m_outputStream->IsClosed())
        throw KXIOException("Output stream is not yet fully written");
    m_state = EReceiving;
    ReadHead();
}

// Completes a multipart body that was put together by hand. With the boundary X, a body ending in
// "--X--" gets a line break, one ending in "--X--" and a line break stays as it is, and any other
// gets the whole closing line. A second run changes nothing, which matters because resends and
// redirects assemble the request again.
void HTTPConnector::EnsureClosingBoundary()
{
    std::string boundary;
    if (!m_requestHeaders.GetHeaderPart("Content-Type", "boundary", boundary) || boundary.empty())
        return;
    const std::string closing = "--" + boundary + "--";
    if (EndsWith(m_requestBody, closing + "\r\n"))
        return;
    if (EndsWith(m_requestBody, closing))
        m_requestBody += "\r\n";
    else
        m_requestBody += closing + "\r\n";
}

std::string HTTPConnector::AssembleRequest(const std::string& hostPart, const std::string& addressPart)
{
    std::string request;
    request.reserve(RequestHeadRoom + m_requestBody.size());
    request += m_method;
    request += ' ';
    request += addressPart.empty() ? "/" : addressPart;
    request += " HTTP/1.1\r\nHost: ";
    request += hostPart;
    request += "\r\n";
    m_requestHeaders.AppendHeaderLines(request);
    // With a transfer encoding set, the request carries neither a Content-Length nor the body:
    // HTTP does not allow both headers together, and the data follows through the output stream.
    const bool chunked = !m_requestHeaders.GetHeader("Transfer-Encoding").empty();
    if (!chunked) {
        // This can lengthen the body, so it has to come before the size is written.
        EnsureClosingBoundary();
        request += "Content-Length: ";
        request += std::to_string(m_requestBody.size());
        request += "\r\n";
    }
    // A Cookie header set by the caller takes precedence over the stored cookies. The scheme is
    // passed along so that the manager can tell secure targets from others.
    if (m_requestHeaders.GetHeader("Cookie").empty()) {
        std::string cookies = GetGlobalCookiesManager().GenerateCookiesHeaderForHost(
            CUtils::WstringToStringUTF8(m_target.GetServer()), IsSecureTarget());
        if (!cookies.empty()) {
            request += cookies;
            request += "\r\n";
        }
    }
    // The default headers ask for keep-alive, so this applies only when the caller has emptied
    // that header.
    if (m_requestHeaders.GetHeader("Connection").empty())
        request += "Connection: close\r\n";
    request += "\r\n";
    if (!chunked)
        request += m_requestBody;
    return request;
}

// Must run before ApplyRedirect changes m_target, as the cookies are stored under the host that
// sent them. Redirect answers pass through here too, so a cookie set along with a redirect is
// available to the request that follows.
void HTTPConnector::StoreCookies()
{
    if (m_responseHeaders.GetStatusCode() <= 0)
        return;
    const std::vector<std::string> cookies = m_responseHeaders.GetHeaders("Set-Cookie");
    if (cookies.empty())
        return;
    const std::string host = CUtils::WstringToStringUTF8(m_target.GetServer());
    for (const std::string& value : cookies)
        GetGlobalCookiesManager().SetCookie(host, value);
}

// Splits the Location into protocol, host and address, and takes the missing parts from the
// current target. It returns false without touching the target when there is no Location, or when
// one without a protocol has no slash, such as "page.html"; RunExchange then keeps the redirect as
// the final answer.
bool HTTPConnector::ApplyRedirect()
{
    const std::string location = m_responseHeaders.GetHeader("Location");
    const std::string oldProtocol = CUtils::ToLowerCase(CUtils::WstringToStringUTF8(m_target.GetProtocol()));
    const std::string oldHostPart = m_target.SerializeServerPart();
    std::string protocol = CUtils::WstringToStringUTF8(m_target.GetProtocol());
    std::string hostPart = oldHostPart;
    std::string rest = location;
    const size_t schemeEnd = rest.find("://");
    if (schemeEnd != std::string::npos) {
        protocol = rest.substr(0, schemeEnd);
        rest = rest.substr(schemeEnd + 3);
    }
    std::string address;
    const size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        // A slash at the very start, as in "/login", means that no host is given, and the current
        // one stays.
        if (slash > 0)
            hostPart = rest.substr(0, slash);
        address = rest.substr(slash);
    } else {
        // Only an absolute Location names a host without a path: its path is "/".
        if (schemeEnd == std::string::npos || rest.empty())
            return false;
        // A query may follow the host directly: from "h?q=1" the host is "h" and the address
        // becomes "/?q=1".
        const size_t hostEnd = rest.find_first_of("?#");
        hostPart = rest.substr(0, hostEnd);
        address = "/" + (hostEnd == std::string::npos ? std::string() : rest.substr(hostEnd));
    }
    const std::string newProtocol = CUtils::ToLowerCase(protocol);
    // Following this would send in clear text what the caller meant to go out encrypted. The
    // protocols are compared in lower case, so "HTTPS" counts as https.
    if (oldProtocol == "https" && newProtocol == "http")
        throw KXIOException("Redirect from https to http refused");
    // Credentials and cookies of the first server do not go to another one.
    if (newProtocol != oldProtocol || CUtils::ToLowerCase(hostPart) != CUtils::ToLowerCase(oldHostPart)) {
        m_requestHeaders.SetHeader("Authorization", "");
        m_requestHeaders.SetHeader("Proxy-Authorization", "");
        // An empty Cookie header counts as not set in AssembleRequest, which then asks the cookie
        // manager for those of the new host.
        m_requestHeaders.SetHeader("Cookie", "");
    }
    m_target = URI(protocol + "://" + hostPart + address);
    return true;
}

void HTTPConnector::ReadBody()
{
    if (m_state != EReceiving)
        throw KXIOException("Connector is not in receiving data state");
    // A small body is read through the stack; a block on the heap only once one
    // read fills that (a large block freed after every answer costs the heap more
    // than a small answer costs to read).
    char small[SmallBodyBlockSize];
    std::unique_ptr<char[]> large;
    char* block = small;
    size_t blockSize = sizeof(small);
    int emptyReads = 0;
    for (;;) {
        int64_t count = m_inputStream->Read(block, blockSize);
        if (count < 0)
            break;
        if (count == 0) {
            // A read of 0 bytes is not yet the end, which is a negative count. Only a run of empty
            // reads longer than the limit stops the loop, and any data starts the count again.
            if (++emptyReads > InputStream::MaxEmptyReads)
                break;
            continue;
        }
        emptyReads = 0;
        m_receivedBody.append(block, static_cast<size_t>(count));
        if (!large && static_cast<size_t>(count) == blockSize) {
            large = std::make_unique_for_overwrite<char[]>(BodyBlockSize);
            block = large.get();
            blockSize = BodyBlockSize;
        }
        // Checked after appending, so the text can exceed the limit by up to one block before this
        // throws. A limit of 0 means none.
        if (m_maxBodySize > 0 && static_cast<long long>(m_receivedBody.size()) > m_maxBodySize)
            throw KXIOException("Response body too large");
    }
    m_state = EBodyRead;
    const std::string connection = m_responseHeaders.GetHeader("Connection");
    // HTTP/1.0 closes the connection after each answer unless a header says otherwise, while later
    // versions keep it open by default.
    bool close = connection == "close"
        || (m_responseHeaders.GetProtocolVersion() == "HTTP/1.0" && m_responseHeaders.GetHeaders("Connection").empty());
    // Bytes beyond the body would be taken for the next answer on this connection;
    // a body that ran until the connection's end leaves no connection to keep.
    if (m_inputStream->GetBufferedSize() > 0 || m_inputStream->IsBodyUntilClose())
        close = true;
    long long keepAlive = 0;
    std::string timeout;
    // A header of "timeout=5, max=100" gives 5 seconds. Negative values become 0 and 100000
    // becomes 86400, so the later cast to int cannot overflow. Without the header the value stays
    // 0, the same as for a connection that is to be closed.
    if (m_responseHeaders.GetHeaderPart("Keep-Alive", "timeout", timeout))
        keepAlive = std::clamp(CUtils::ToLongLong(timeout.c_str(), 10, 0), 0LL, MaxKeepAliveSeconds);
    HandBack(close ? 0 : static_cast<int>(keepAlive));
}

void HTTPConnector::HandBack(int keepAliveSeconds)
{
    Network::Socket* socket = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_connectionLock);
        // Taking the pointer out under the lock means that a connection is released once, and that
        // Terminate can no longer close a socket which may already serve another exchange. Further
        // calls find null and return.
        std::swap(socket, m_connection);
    }
    if (socket == nullptr)
        return;
    // The next exchange on a kept connection has a deadline of its own.
    socket->SetDeadline(MTUtils::Deadline());
    Factory().ReleaseConnection(socket, keepAliveSeconds);
}

void HTTPConnector::DiscardConnection()
{
    HandBack(0);
}

// ---------------------------------------------------------------------------
// Reading the response.

int HTTPConnector::GetResponseCode()
{
    // The other getters come through here, so whichever is called first runs the exchange and
    // later calls use the stored headers. A connector left in EOpening by a failed attempt ends in
    // the exception below.
    if (m_state == EComposing || m_state == ESending)
        Connect();
    if (m_state == EReceiving || m_state == EBodyRead)
        return m_responseHeaders.IsResponse() ? m_responseHeaders.GetStatusCode() : -1;
    throw KXIOException("Connector failed to connect");
}

std::string HTTPConnector::GetResponseMessage()
{
    GetResponseCode();
    return m_responseHeaders.GetReasonPhrase();
}

const HTTPHeaders& HTTPConnector::GetReceivedHeaders()
{
    GetResponseCode();
    return m_responseHeaders;
}

std::string HTTPConnector::GetReceivedHeaderValue(const std::string& name)
{
    return GetReceivedHeaders().GetHeader(name);
}

// The body is read on the first call and kept for later ones. Bytes already taken through
// GetInputStream are missing from it, as both read the same stream.
const std::string& HTTPConnector::GetReceivedBody()
{
    GetResponseCode();
    if (m_state == EReceiving)
        ReadBody();
    return m_receivedBody;
}

std::wstring HTTPConnector::GetResponse()
{
    return CUtils::StringUTF8ToWstring(GetReceivedBody());
}

bool HTTPConnector::GetMultipartBody(MultipartBody& body)
{
    // Fetched first, because this call is also what fills m_responseHeaders.
    const std::string& received = GetReceivedBody();
    return body.ParseForm(m_responseHeaders, received);
}

// Gives the stream to the caller without reading the body, so the connection stays held until the
// body is read through ReadBody or the connector is destroyed.
InputStream& HTTPConnector::GetInputStream()
{
    if (m_state == EComposing || m_state == ESending)
        Connect();
    if (m_state == EBodyRead || IsBodyDelivered())
        throw KXIOException("Body already read");
    if (m_state != EReceiving || !m_inputStream)
        throw KXIOException("Connector failed to connect");
    return *m_inputStream;
}

// ReadBody gives the connection back, so after it the result is an empty address; a caller who
// needs the peer has to ask before the body is read.
Network::NetAddress HTTPConnector::GetRemoteAddress()
{
    std::lock_guard<std::mutex> guard(m_connectionLock);
    return m_connection != nullptr ? m_connection->GetRemoteAddress() : Network::NetAddress();
}

// Closes the socket but does not release it: m_connection stays set, and the thread that runs the
// exchange hands it back later. The lock keeps that from happening in the middle of the close.
void HTTPConnector::Terminate()
{
    std::lock_guard<std::mutex> guard(m_connectionLock);
    if (m_connection != nullptr)
        m_connection->Close();
}

// Also true before the exchange has started and after the body was read, since no connection is
// held then.
bool HTTPConnector::IsTerminated()
{
    std::lock_guard<std::mutex> guard(m_connectionLock);
    return m_connection == nullptr || !m_connection->IsConnected();
}

int HTTPConnector::FetchAutoconfigScript(const std::string& url, int timeoutMs, std::wstring& script)
{
    HTTPConnector connector{URI(url), nullptr};
    // The script is what decides on the proxy, so fetching it cannot depend on one.
    connector.SetNoProxy();
    connector.SetRequestTimeoutMs(timeoutMs);
    // The time-out bounds the whole fetch: a server that sends the script a byte
    // at a time cannot hold up every connection that waits for the proxy list.
    connector.SetTransferTimeoutMs(timeoutMs);
    connector.SetMaxBodySize(MaxAutoconfigScriptSize);
    const int status = connector.GetResponseCode();
    // For any other status the caller's script is left untouched.
    if (status == 200)
        script = connector.GetResponse();
    return status;
}

// ---------------------------------------------------------------------------
// Downloads.

namespace {

// The longest extension (with its dot) of a name taken from the URL.
constexpr size_t MaxUrlExtensionLength = 5;
// An array of single characters has no closing NUL, so sizeof gives exactly the 4 bytes to
// compare. Fewer received bytes simply compare as different.
const char ZipSignature[] = {'P', 'K', 3, 4};

// The name that the URL's last path segment gives; empty when it does not look
// like a file name.
std::wstring NameFromTarget(const URI& target)
{
    const std::wstring& local = target.GetLocalPart();
    size_t slash = local.find_last_of(L'/');
    std::wstring name = slash == std::wstring::npos ? local : local.substr(slash + 1);
    size_t dot = name.find_last_of(L'.');
    // The length counts the dot: "a.html" has 5 and is kept, "a.xhtml" has 6 and is refused.
    // Without a dot, only names of up to 4 characters pass.
    if (dot != std::wstring::npos ? name.size() - dot > MaxUrlExtensionLength : name.size() >= MaxUrlExtensionLength)
        return std::wstring();
    return name;
}

// True means go on. Without a listener or a known total it returns true without asking anyone;
// otherwise the listener's answer decides.
bool Report(MKXProgressListener* listener, long long done, long long total)
{
    if (listener == nullptr || total <= 0)
        return true;
    return listener->SetProgressValue(static_cast<double>(done), static_cast<double>(total), 0.0);
}

} // namespace

// Tries the sources in order: the extended file name, the plain one, the content type and last the
// first bytes. The result is still text chosen by the server, so it must pass SafeFileName before
// it is used in a path; empty means that no source gave a name.
std::wstring HTTPConnector::GetDesiredDownloadFile(const HTTPHeaders& responseHeaders, const std::string& firstBytes)
{
    const char* const trimmed = " \"";
    std::string name;
    std::string value;
    if (responseHeaders.GetHeaderPart("Content-Disposition", "filename*", value)) {
        value = CUtils::Trim(value, trimmed);
        // The extended form has a character set in front: in "UTF-8''a%20b.txt" the name starts
        // after the two quotes and is percent-encoded.
        size_t marker = value.find("''");
        if (marker == std::string::npos)
            name = value;
        else
            name = CUtils::WstringToStringUTF8(URI::UrlDecode(value.substr(marker + 2)));
    }
    if (name.empty() && responseHeaders.GetHeaderPart("Content-Disposition", "filename", value))
        name = CUtils::Trim(value, trimmed);
    if (name.empty()) {
        const std::string& type = responseHeaders.GetHeader("Content-Type");
        std::string extension;
        // The order matters: "text/xml" contains both words and gets ".xml" because that is tested
        // first.
        if (type.find("xml") != std::string::npos)
            extension = ".xml";
        else if (type.find("text/") != std::string::npos)
            extension = ".txt";
        else if (type.find("zip") != std::string::npos)
            extension = ".zip";
        else if (firstBytes.compare(0, sizeof ZipSignature, ZipSignature, sizeof ZipSignature) == 0)
            extension = ".zip";
        if (!extension.empty())
            name = CUtils::GetRandomASCIIString(16, -1) + extension;
    }
    return CUtils::StringUTF8ToWstring(name);
}

std::wstring HTTPConnector::DownloadUrl(const std::wstring& url, const std::wstring& folder,
    MKXProgressListener* listener)
{
    HTTPConnector connector{URI(url), nullptr};
    return DownloadUrl(connector, folder, listener);
}

std::wstring HTTPConnector::DownloadUrl(HTTPConnector& connector, const std::wstring& folder,
    MKXProgressListener* listener)
{
    const int status = connector.GetResponseCode();
    if (status != 200)
        throw Network::KXHTTPException(status, "Failed to download requested file", "");
    try {
        InputStream& body = connector.GetInputStream();
        long long total = 0;
        // A total of 0 stands for unknown. With a transfer encoding the length is not looked up,
        // as it would not describe the body.
        if (connector.m_responseHeaders.GetHeader("Transfer-Encoding").empty()
            && !connector.m_responseHeaders.GetHeader("Content-Length", total))
            total = 0;
        std::vector<char> block(BodyBlockSize);
        // The first block is read before a file is created, since its bytes may decide the name
        // and an empty answer should leave no file behind.
        int64_t count = body.Read(block.data(), block.size());
        if (count <= 0)
            throw KXException(25, "No response from server");
        const std::string first(block.data(), static_cast<size_t>(count));
        Report(listener, count, total);

        // A name from the server is used only as a plain file name in the folder.
        std::wstring name = DownloadFile::SafeFileName(GetDesiredDownloadFile(connector.m_responseHeaders, first));
        // After redirects m_target is the last address, so the name comes from where the file was
        // found, not from where the request began.
        if (name.empty())
            name = DownloadFile::SafeFileName(NameFromTarget(connector.m_target));
        if (name.empty())
            throw KXException(11, "Unable to recognize file format for download");

        // Declared inside the try block, so on an exception it is destroyed, and its files
        // removed, before the handler runs.
        DownloadFile file(folder, name);
        file.Write(first.data(), first.size());
        long long written = count;
        for (;;) {
            count = body.Read(block.data(), block.size());
            if (count < 0)
                break;
            file.Write(block.data(), static_cast<size_t>(count));
            written += count;
            // A false result means that the user cancelled. The 500 is made up here and is not the
            // server's status. Empty reads are not reported.
            if (count > 0 && !Report(listener, written, total))
                throw Network::KXHTTPException(500, LocalizationManager::GetW(LocalizedStringCode::STR_ABORTED_BY_USER), " ");
        }
        file.Commit();
        // The path can differ from the requested name, as a prefix is added when that name was
        // taken.
        return file.GetPath();
    } catch (...) {
        // The rest of an abandoned body is not read: the connection goes.
        connector.Terminate();
        throw;
    }
}
