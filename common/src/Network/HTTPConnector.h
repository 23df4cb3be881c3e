#pragma once
// One HTTP/1.1 exchange with a remote server: the caller composes the request
// (method, headers, body), the first question about the response sends it, and
// the response's status, headers and body are then read from the connector.
// Connections come from a socket factory (keep-alive pool, proxies, TLS); cookies
// come from and go to the process-wide cookie store. Redirects (301, 302) are
// followed within a budget. A response head may be no larger than the local
// server's head limit and must be whole within the request time-out. A transfer
// time-out, where the caller sets one, bounds the whole exchange once the
// server's name is resolved.
//
// A connector is used by one thread for one exchange; only Terminate may be
// called from another thread. Raising the stop request of that thread
// (MTUtils::Thread::Kill) ends the exchange at its next wait for the server with
// a KXSocketException (Network::Socket::StoppedText).
//
// Resolving a server's name (of the target or of a proxy) is no such wait: it
// cannot be interrupted, and no time-out bounds it but the system resolver's own
// settings (Platform/TcpSockets.h). Every bound here, the request time-out, the
// transfer time-out and a stop alike, starts or takes effect after the name is
// resolved; a resolver that hangs holds the exchange, and the thread, that long.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Library/DLLExport.h"
#include "MTUtils/Deadline.h"
#include "Network/HTTPHeaders.h"
#include "Network/NetAddress.h"
#include "Network/URI.h"

class ChunkedOutputStream;
class CookiesManager;
class HTTPInputStream;
class InputStream;
class MKXProgressListener;
class MultipartBody;
class OutputStream;
class Proxy;
class SocketFactory;
class WebAuthenticator;
namespace Network {
class Socket;
}

class DLLExport HTTPConnector {
public:
    enum ConnectorState : int {
        EComposing = 1, // request being composed
        EOpening = 2,   // a connection is being obtained
        ESending = 3,   // request head sent; the caller streams the body
        EReceiving = 4, // response head read; body not yet read
        EBodyRead = 5,  // body read; the connection has been handed back
    };

    static constexpr int DefaultRequestTimeoutMs = 60000;
    // Bodies larger than this are refused unless the caller sets another cap.
    static constexpr long long DefaultMaxBodySize = 256LL * 1024 * 1024;
    // A proxy auto-config script larger than this is refused. Real scripts are a
    // few kilobytes to a few hundred; whoever answers a plain-HTTP WPAD address
    // can send one, and each byte becomes a wide character.
    static constexpr long long MaxAutoconfigScriptSize = 4LL * 1024 * 1024;

    HTTPConnector(const URI& target, WebAuthenticator* authenticator);
    ~HTTPConnector();
    HTTPConnector(const HTTPConnector&) = delete;
    HTTPConnector& operator=(const HTTPConnector&) = delete;

    // Composing (only in EComposing).
    bool SetRequestMethod(const std::string& method);
    bool SetRequestMethod(const std::wstring& method);
    const std::string& GetMethod() const { return m_method; }
    // Sets a request header, replacing one of the same name.
    void AddHeader(const std::string& name, const std::string& value);
    void AddData(const char* data, size_t length);
    void AddStringData(const std::string& data);
    // `encoding` must be "utf8".
    void AddStringData(const std::wstring& text, const std::string& encoding);
    // The body becomes the serialised form; the method becomes POST.
    void AddMultipartData(const MultipartBody& body);
    void SetFollowRedirects(bool follow);
    bool IsFollowRedirects() const { return m_followRedirects; }
    // Each wait for the server (connecting once the name is resolved, each receive
    // of the answer) and the TLS handshake as a whole; 0 or less: no time-out; 1 to
    // 4999 become 5000.
    void SetRequestTimeoutMs(int milliseconds);
    int GetRequestTimeoutMs() const { return m_requestTimeoutMs; }
    // The whole exchange (connecting, TLS, the request, redirects, the answer's
    // head and body, however the server spaces its bytes) is over within this
    // many milliseconds from its start, or its next wait fails as a time-out
    // does; 0 or less: no such bound (the default). Name resolution is no wait
    // it can end: one that takes longer overruns the bound by its own length.
    void SetTransferTimeoutMs(int milliseconds) { m_transferTimeoutMs = milliseconds; }
    // The largest response body accepted (0: no cap).
    void SetMaxBodySize(long long bytes) { m_maxBodySize = bytes; }
    long long GetMaxBodySize() const { return m_maxBodySize; }
    void SetSocketFactory(SocketFactory& factory) { m_socketFactory = &factory; }
    // The connector keeps the reference.
    void SetProxy(Proxy& proxy) { m_proxy = &proxy; }
    // A process-wide proxy configuration without proxies.
    void SetNoProxy();
    // Streamed upload: sends the head with chunked coding and returns the body
    // stream; the caller writes the body and closes the stream, then asks for the
    // response.
    OutputStream& GetOutputStream();

    // The exchange (each runs it first when it has not run).
    int GetResponseCode();
    std::string GetResponseMessage();
    const HTTPHeaders& GetReceivedHeaders();
    std::string GetReceivedHeaderValue(const std::string& name);
    const std::string& GetReceivedBody();
    std::wstring GetResponse();
    bool GetMultipartBody(MultipartBody& body);
    // The response body stream, for reading the body oneself.
    InputStream& GetInputStream();
    Network::NetAddress GetRemoteAddress();
    const URI& GetTargetAddress() const { return m_target; }
    ConnectorState GetState() const { return static_cast<ConnectorState>(m_state.load()); }

    // Closes the held connection (from any thread), ending a transfer in progress.
    void Terminate();
    bool IsTerminated();

    // Fetches a proxy auto-config script directly (never through a proxy), the
    // whole fetch within timeoutMs: the response code, with the body in `script`.
    // A body larger than MaxAutoconfigScriptSize throws KXIOException.
    static int FetchAutoconfigScript(const std::string& url, int timeoutMs, std::wstring& script);

    // The process-wide cookie store.
    static CookiesManager& GetGlobalCookiesManager();

    // Downloads into a new file in the folder and returns its path; the listener
    // (may be null) hears of the progress and can cancel.
    static std::wstring DownloadUrl(const std::wstring& url, const std::wstring& folder, MKXProgressListener* listener);
    static std::wstring DownloadUrl(HTTPConnector& connector, const std::wstring& folder, MKXProgressListener* listener);
    // The file name that the response asks for (Content-Disposition, else a random
    // name with an extension from the content type or the zip signature); may be empty.
    static std::wstring GetDesiredDownloadFile(const HTTPHeaders& responseHeaders, const std::string& firstBytes);

private:
    void RequireComposing() const;
    void Connect();
    void RunExchange();
    void FinishUpload();
    // Sends the request on a connection from the factory; on a reused connection
    // that the server had closed meanwhile, once more on a new one.
    void SendAndReadHead(bool streamed);
    // A connection from the factory for the target, its waits bounded by the
    // transfer's deadline.
    Network::Socket* OpenConnection(const std::string& url);
    void OpenAndSend(bool streamed, bool freshOnly);
    void ReadHead();
    bool IsBodyDelivered() const;
    // The request as sent, for the target's server and address parts as written.
    std::string AssembleRequest(const std::string& hostPart, const std::string& addressPart);
    void EnsureClosingBoundary();
    void StoreCookies();
    // Applies a redirect answer: false when the Location gives no new target.
    bool ApplyRedirect();
    void ReadBody();
    void HandBack(int keepAliveSeconds);
    void DiscardConnection();
    Network::Socket* HeldConnection();
    SocketFactory& Factory();
    Proxy* ChosenProxy();
    bool IsSecureTarget() const;

    WebAuthenticator* m_authenticator;
    int m_requestTimeoutMs = DefaultRequestTimeoutMs;
    int m_transferTimeoutMs = 0;
    // The end of the transfer, set when the exchange starts.
    MTUtils::Deadline m_deadline;
    std::atomic<int> m_state{EComposing};
    std::mutex m_connectionLock;
    Network::Socket* m_connection = nullptr;
    Proxy* m_proxy = nullptr;
    SocketFactory* m_socketFactory = nullptr;
    bool m_followRedirects = true;
    std::unique_ptr<ChunkedOutputStream> m_outputStream;
    std::unique_ptr<HTTPInputStream> m_inputStream;
    URI m_target;
    std::string m_method = "GET";
    HTTPHeaders m_requestHeaders;
    std::string m_requestBody;
    HTTPHeaders m_responseHeaders;
    std::string m_receivedBody;
    long long m_maxBodySize = DefaultMaxBodySize;
};
