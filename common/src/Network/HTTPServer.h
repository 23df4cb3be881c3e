#pragma once
// The local HTTP/1.1 server. Each StartServer call listens on the first free port
// of a range with its own thread; accepted connections wait in one queue, first in,
// first out, for a pool of at most 64 worker threads, made on demand and kept,
// which read requests, route them (ReceivedRequest) and keep a connection open for
// its next request for up to 60 seconds. While connections wait for a worker, a
// kept-alive connection between requests, and one whose request head is still
// coming in, wait without a worker and return to the queue when bytes arrive (or
// are closed there when their client has gone, without a turn in the queue). A
// worker that has just answered a client whose requests come right after the
// answers looks for the next one for a moment, while its core is not wanted and
// no more connections are open than cores, before it sleeps.
//
// Routes map path patterns to handlers: "element/wall/(id)" passes the trailing
// segment as the parameter id, "temp/(path*)" passes the rest of the path; the
// route registered last is tried first. The server itself serves the index page,
// a list of every route as HTML or JSON, on the empty route.
//
// The server refuses, before routing, requests that are malformed (400), too
// large (431, 413), too slow (408), or, while it listens on the loopback address
// only, addressed to any other host name (403). A refusal, these and those of
// HTTPRequest::Refuse, ends its connection (nothing sent behind the refused
// request is read) and has a short time of its own to leave
// (Limits::refusalSendTimeoutMs), so that clients that do not read their
// refusals hold no worker.
//
// Request bodies are held in memory whole, and all the bodies the servers of
// the process hold share one budget (BodyBudget): a request waits, in order of
// arrival, until its body's room is free before its body is read, and a body
// larger than the budget's capacity is refused (413) as one over
// Limits::maxBodyBytes is. The wait does not count against
// Limits::requestTimeoutMs, and the server's stop ends it.
//
// Open connections are held below the process's descriptor limit, with a
// reserve left for files (ConnectionCap): at the cap, a new connection takes the
// place of the connection that has waited longest without a request, of those
// whose client has not shown the server's owner that it may use the server
// (HTTPRequest::MarkKnownClient) first, and is closed unread when every open
// connection has one or is a known client's: a known client's connection never
// gives way to a new one, which has shown nothing yet.
//
// A CORS preflight (OPTIONS) is answered by the server itself; the header names
// it asks to send are repeated in the answer as it sent them.
//
// A client that goes away, or stops reading, while its answer is sent ends that
// answer and its connection; the server logs it as a normal line, not as an
// error. Lines that clients can cause are logged within a budget a minute, and
// those of a request the client made unreadable without a backtrace.
//
// A handler registered by pointer belongs to the server; one registered by
// reference is borrowed and must outlive its routes and the requests running in
// it. Unregistering an owned handler while requests run in it lets go of it when
// the last of them returns, on that request's worker thread.
//
// A subclass that overrides ReceivedRequest or FilterRequest stops the server in
// its own destructor, before its members go away.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Library/DLLExport.h"
#include "MTUtils/CondVar.h"
#include "MTUtils/Mutex.h"
#include "MTUtils/RunnableThread.h"
#include "Network/MHTTPRequestHandler.h"
#include "Platform/LogLineBudget.h"

namespace MTUtils {
class Thread;
}
namespace Network {
class Socket;
}
namespace Platform {
class ReadinessWatch;
class WakeSignal;
}
class BodyBudget;
class HTTPHeaders;
class HTTPInputStream;
class HTTPRequest;
class KXException;
class URI;

class DLLExport HTTPServer : public MHTTPRequestHandler {
public:
    // Bounds that keep a client from holding the server.
    struct Limits {
        // Seconds a kept-alive connection waits for its next request.
        int keepAliveSeconds = 60;
        // The most worker threads.
        int workerLimit = 64;
        // Largest request head (431 beyond it).
        size_t maxHeadBytes = 65536;
        // Largest request body (413 beyond it); the setting "http_max_body_mb".
        long long maxBodyBytes = 256LL * 1024 * 1024;
        // The budget the request bodies share (not owned); null: that of the
        // library, BodyBudget::Shared.
        BodyBudget* bodyBudget = nullptr;
        // Milliseconds within which a request must have arrived whole, from its
        // first byte (408 after it).
        int requestTimeoutMs = 30000;
        // Milliseconds each wait of a send may take before the connection is given up.
        int sendTimeoutMs = 30000;
        // Milliseconds each wait of sending a refusal may take: a client that does
        // not read the refusals of its requests holds a worker no longer.
        int refusalSendTimeoutMs = 2000;
        // Milliseconds to wait for the port lock shared with other processes.
        int portLockTimeoutMs = 10000;
        // The most connections open at once; fewer where the process's
        // descriptor limit, less the reserve for files, is lower. Read as each
        // listening socket begins to accept.
        int maxConnections = 16384;
    };

    // One route.
    class DLLExport RequestHandlerEntry {
    public:
        // The route as the index page shows it: "element/wall/(id)".
        std::wstring GetDescription() const;

        std::wstring prefix;
        std::vector<std::wstring> parameterNames;
        std::vector<std::wstring> choices;
        // Owning for a handler registered by pointer, not deleting for one
        // registered by reference; requests being routed share it.
        std::shared_ptr<MHTTPRequestHandler> handler;
        unsigned int flags = 0;
    };

    // The name of the lock that serialises port selection among processes.
    static const char* const PortLockName;
    // Flag bit of routes whose requests go through FilterRequest.
    static constexpr unsigned int FilteredRoute = 1;
    // Lines that clients can cause (failed requests and accepts, clients gone
    // while answered) logged a minute at most, so that no client fills the disk
    // with them.
    static constexpr int ErrorLinesPerMinute = 60;

    explicit HTTPServer(const std::string& name);
    ~HTTPServer() override;
    HTTPServer(const HTTPServer&) = delete;
    HTTPServer& operator=(const HTTPServer&) = delete;

    // Starts one server thread that listens on the first free port of port,
    // port+1, ... port+range-1 (a negative range counts down; 0 tries the port
    // alone); returns at once. localOnly false listens on every local address only
    // when the setting "http_listen_all" asks for it, else on the loopback address.
    // A certificate (with its key) makes it a TLS server.
    void StartServer(bool localOnly, int port, int range, const void* certificate = nullptr, int certificateLength = 0,
        const void* key = nullptr, int keyLength = 0);
    // Closes the listening sockets and the connections, ends the threads (a
    // handler that waits on another server gives that wait up: the workers' stop
    // requests are raised); the server can be started again.
    void StopServer();
    bool IsRunning();
    // Waits until every server thread has bound its port or failed; the bound ports.
    std::vector<int> GetPorts();
    std::string GetServerName();
    void SetServerName(const std::string& name);

    // A route whose handler the caller owns and keeps alive while it is registered.
    void RegisterRequestHandler(MHTTPRequestHandler& handler, const std::wstring& pattern, unsigned int flags = 0);
    // A route that owns the handler from now on (not when the pattern is refused).
    // A handler is owned by one route only.
    void RegisterRequestHandler(MHTTPRequestHandler* handler, const std::wstring& pattern, unsigned int flags = 0);
    // Removes the handler's routes with that prefix (all of them for an empty
    // prefix). An owned handler is deleted at once, or when the last request
    // running in it returns.
    void UnregisterRequestHandler(MHTTPRequestHandler* handler, const std::wstring& prefix);

    Limits GetLimits();
    // Applies to connections accepted afterwards.
    void SetLimits(const Limits& limits);

protected:
    // The entry of every request: routes it.
    virtual void ReceivedRequest(HTTPRequest& request);
    // Called for routes flagged FilteredRoute; true lets the server call the
    // handler, false says the filter has seen to the request.
    virtual bool FilterRequest(MHTTPRequestHandler& handler, const URI& uri, HTTPRequest& request);
    // Whether the stop cut the failed work short: the failure is, or carries, a
    // wait that the stop ended (an exchange with another server, a download, an
    // unpacking; MTUtils::StopException). Such a failure is no error for the
    // user; any other failure is one, also when it comes while the thread's stop
    // is raised.
    static bool CutShortByStop(const std::exception& failure);
    // Logs a failure that is no error of the server's nor its handler's: its
    // client went away, or stopped reading, while it was answered, or the stop
    // cut the work short (CutShortByStop). A normal line, within the budget of
    // lines that clients can cause.
    void LogNoError(const char* function, const std::exception& failure);

private:
    struct ServerStartInfo {
        HTTPServer* server = nullptr;
        int port = 0;
        int range = 0;
        bool localOnly = true;
        std::string certificate;
        std::string key;
        // Set when no port could be bound (the thread is about to end).
        bool failed = false;
    };

    // A route as requests are routed by it. The handler is not held: a route
    // unregistered while a table copy still lists it lets go of its handler at
    // once, and a request that finds it gone passes it over.
    struct Route {
        std::wstring prefix;
        std::vector<std::wstring> parameterNames;
        std::weak_ptr<MHTTPRequestHandler> handler;
        unsigned int flags = 0;
    };
    struct RouteTable {
        // Unique among the tables of every server of the process.
        unsigned long long number = 0;
        std::vector<Route> routes;
    };
    // A table that a thread routes by, kept while it is current.
    using KeptRoutes = std::shared_ptr<const RouteTable>;

    // The server's connections: open ones, and those of them given up to make
    // room that are still to be closed.
    struct ConnectionTally {
        std::atomic<int> open { 0 };
        std::atomic<int> closing { 0 };
    };

    // One accepted connection; owns its socket and its message stream, and is
    // counted in the tally while it is open.
    struct HTTPConnection {
        HTTPConnection(std::unique_ptr<Network::Socket> socket, const Limits& limits, bool localOnly, ConnectionTally& tally);
        ~HTTPConnection();
        // Whether the client has gone away with nothing left to read from it (a
        // plain connection with nothing buffered; one over TLS does not tell).
        bool HasEnded() const;
        std::unique_ptr<Network::Socket> socket;
        std::atomic<bool> closed{false};
        int keepAlive;
        int refusalSendTimeoutMs;
        bool localOnly;
        // Its client has shown the server's owner that it may use the server
        // (HTTPRequest::MarkKnownClient): at the cap, it gives way after the others.
        bool knownClient = false;
        // Requests read so far, for the log.
        int requests = 0;
        // Where its requests' bodies take their room; set with the stream.
        BodyBudget* bodyBudget = nullptr;
        // Declared after the socket, so that it goes first.
        std::unique_ptr<HTTPInputStream> stream;
        // When its keep-alive time ends, set as it is parked; for a connection
        // parked with part of a request head, when that head must be whole.
        std::chrono::steady_clock::time_point idleUntil;
        // Parked with part of a request head: at its deadline it goes to a worker,
        // which refuses the request, instead of being closed.
        bool headPending = false;
        // Its requests have come right after the answers: its worker looks for the
        // next one for a moment before it sleeps.
        bool quick = true;
        // Set by the parking thread from its wait: its descriptor was ready, and
        // whether the client had hung up.
        bool parkedReady = false;
        bool parkedHungUp = false;
        // Given up while parked to make room for a new connection (set under the
        // server mutex): the parking thread closes it.
        bool evicted = false;
        ConnectionTally& tally;
    };

    // How a worker lets go of a connection: closed; kept alive in the queue for
    // the next free worker (its turn ended, and its next request is on its way);
    // kept alive without a worker until its next request comes (idle).
    enum class Release { Close, Requeue, Park };

    // One worker thread.
    class HTTPProcessor : public MTUtils::RunnableThread {
    public:
        explicit HTTPProcessor(HTTPServer* server);
        ~HTTPProcessor() override;
        void Run() override;

    private:
        friend class HTTPServer;
        // Serves the connection's requests until it ends or others need the worker
        // more; a connection to park gets the end of its keep-alive time.
        Release ProcessRequest();
        // Waits for the first byte of the connection's next request: -1 when it
        // came, else the keep-alive time left when the worker lets the connection
        // go because others wait (0: the keep-alive time passed).
        long long WaitForRequest(HTTPConnection& connection);
        // Looks for the next request of the connection for a moment, without
        // sleeping: true once it has begun to arrive.
        bool LookForRequest(HTTPConnection& connection);
        // Waits for the rest of a request head that has begun to arrive: true when
        // the head can be read without waiting; false when others wait for a
        // worker meanwhile, so that the connection waits parked for the rest.
        bool WaitForHead(HTTPConnection& connection);
        // One request of the connection; false when the connection ends after it.
        bool ProcessOne(HTTPConnection& connection, int number, bool logRequests);

        HTTPServer* m_server;
        bool m_running = true;
        // Notified, under the server mutex, when a connection waits for this idle
        // worker or the worker is to stop.
        MTUtils::CondVar m_wake;
        // The connection being served (owned by Run), null while waiting for one.
        HTTPConnection* m_connection = nullptr;
        // Set while a request of the connection is being handled.
        std::atomic<HTTPRequest*> m_request { nullptr };
        // The route table this worker routed by last.
        KeptRoutes m_keptRoutes;
    };

    // The index page.
    void HandleRequest(HTTPRequest& request) override;

    static void ServerThreadFunc(void* argument);
    // The most connections open at once: the limits' cap, held below the
    // process's descriptor limit by the reserve for files.
    int ConnectionCap() const;
    // Makes room for one more connection at the cap by giving up a parked
    // connection of a client not known, the one parked longest; waits for it to
    // be closed. False when none is left to give up. Under the server mutex, on a
    // server thread.
    bool MakeRoom(int cap);
    // Marks the parked connection of a client not known to give up next (see
    // MakeRoom), and ends it for the parking thread to close; false when there is none.
    bool EvictOldestParked();
    std::unique_ptr<Network::Socket> OpenListeningSocket(ServerStartInfo& info);
    void Run(Network::Socket& listeningSocket, bool localOnly);
    std::unique_ptr<HTTPConnection> NextConnection(HTTPProcessor& worker);
    // Queues a connection for the next free worker, making a worker when none is
    // left for it and `mayAddWorker`; under the server mutex. Only threads that
    // StopServer ends before it takes the workers over may add one.
    void Enqueue(std::unique_ptr<HTTPConnection> connection, bool mayAddWorker);
    // Hands a kept-alive connection between requests to the parking thread, or
    // straight back to the queue when it is `ready`; under the server mutex.
    // Returns the connection when a stopping server does not take it, for the
    // caller to close without the mutex.
    std::unique_ptr<HTTPConnection> Park(std::unique_ptr<HTTPConnection> connection, bool ready);
    static void ParkingThreadFunc(void* argument);
    // The parking thread's body: hands each parked connection back to the queue
    // when its next request begins to arrive, and closes it when its keep-alive
    // time ends first.
    void WatchParked();
    // Takes out of the parked list the connections that the parking thread's
    // wait found ready (to `arrived`, or to `ended` when their clients have gone)
    // and those whose time has ended; under the server mutex.
    void SortParked(std::chrono::steady_clock::time_point now, std::vector<std::unique_ptr<HTTPConnection>>& arrived,
        std::vector<std::unique_ptr<HTTPConnection>>& ended);
    // Under the server mutex.
    void StartParking();
    // Without the server mutex; parked connections are closed.
    void StopParking();
    // Makes and starts one more worker; called with the mutex held.
    void AddWorker();
    bool HasWaitingConnections();
    void DoWaitForStartup();
    bool DoIsStarted() const;
    bool DoIsRunning() const;
    void BroadcastWorkers();
    void DoRegisterRequestHandler(MHTTPRequestHandler* handler, const std::wstring& pattern, bool owned, unsigned int flags);
    // Publishes the route table to the routing of requests; the caller holds the
    // server mutex.
    void PublishRoutes();
    // The table to route a request of this thread by: the one the thread's
    // worker kept while it is current; on a thread that is no worker of the
    // server, the current table, held by `loaded`.
    const RouteTable& CurrentRoutes(KeptRoutes& loaded);
    // Where the worker that runs on this thread keeps its table; null on other threads.
    static KeptRoutes*& WorkerRoutes();
    void StopWorker(HTTPProcessor& worker);
    // Whether a line that clients can cause (a failed request, a failed accept, a
    // client gone while answered) may be logged now: at most ErrorLinesPerMinute
    // a minute. The first line after some were left out is preceded by one that
    // counts them.
    bool TakeErrorLine(const char* function);
    // Logs, within the budget of lines that clients can cause, why the handling
    // of the request failed: a client gone while its answer was sent as a normal
    // line; a request the client made unreadable without a backtrace.
    void LogHandlingFailure(HTTPRequest& request, const std::exception& failure);
    // The status to refuse a request with before routing, 0 to serve it.
    int CheckRequest(const HTTPHeaders& head, const URI& uri, const HTTPConnection& connection);

    std::string m_name;
    Limits m_limits;
    ConnectionTally m_tally;
    Platform::LogLineBudget m_errorLines { ErrorLinesPerMinute, std::chrono::minutes(1) };
    bool m_listenAllAllowed = false;
    std::vector<std::unique_ptr<MTUtils::Thread>> m_serverThreads;
    // The start info of each server thread, in the same order.
    std::vector<std::unique_ptr<ServerStartInfo>> m_startInfos;
    int m_starting = 0;
    // Set while StopServer runs: a server thread that binds meanwhile lets go at once.
    bool m_stopping = false;
    MTUtils::Mutex m_mutex;
    MTUtils::CondVar m_condition;
    // Idle workers, each waiting on its own condition for a connection, the one
    // idle for the shortest time last: a new connection wakes that one, whose core
    // and caches are the likeliest to be awake still. Woken in turn, every worker
    // of the pool would sleep long enough between its connections for its core to
    // go to sleep too, and on a virtual machine a sleeping core can take
    // milliseconds to wake.
    std::vector<HTTPProcessor*> m_idleStack;
    std::vector<std::unique_ptr<Network::Socket>> m_listeningSockets;
    std::deque<std::unique_ptr<HTTPConnection>> m_connectionQueue;
    // The queue's length, for workers that look without the mutex.
    std::atomic<int> m_queued { 0 };
    // Kept-alive connections that wait for their next request without a worker.
    // Others only add to the end; the parking thread alone takes out (and
    // StopServer, once that thread has ended).
    std::vector<std::unique_ptr<HTTPConnection>> m_parked;
    // The parked connections' descriptors (each with its connection as key) and
    // the wake signal (key 0), which the parking thread waits on.
    std::unique_ptr<Platform::ReadinessWatch> m_parkingWatch;
    std::unique_ptr<Platform::WakeSignal> m_parkingWake;
    // When the parking thread's present wait ends at the latest.
    std::chrono::steady_clock::time_point m_parkingWakeAt;
    std::unique_ptr<MTUtils::Thread> m_parkingThread;
    bool m_parkingStop = false;
    std::vector<std::unique_ptr<HTTPProcessor>> m_workers;
    // Changed under the mutex, read without it by workers that look for waiting connections.
    std::atomic<int> m_idleWorkers { 0 };
    // Workers looking for their connection's next request without sleeping, and
    // how many may at once.
    std::atomic<int> m_lookers { 0 };
    const int m_lookerLimit;
    // The most open connections at which a worker still looks: one a core.
    const int m_lookingConnectionLimit;
    // How long a worker serves a busy connection while others wait for a worker.
    const std::chrono::milliseconds m_turnLength;
    // Whether the workers yield their cores on wake-up (see BatchWorkers).
    const bool m_batchWorkers;
    // Workers that a server thread is making without holding the mutex.
    int m_workersStarting = 0;
    std::vector<RequestHandlerEntry> m_routes;
    // A copy of the route table made on every change, which requests are routed
    // by without taking the server mutex, and its number. A worker keeps the copy
    // it routed by last and reads only the number while it stays current, so
    // that workers do not meet at the copy's reference count on every request.
    std::atomic<std::shared_ptr<const RouteTable>> m_routeSnapshot;
    std::atomic<unsigned long long> m_routeTableNumber { 0 };
};
