#include "Network/HTTPServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>

#include <json/value.h>

#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Config/KXLogger.h"
#include "MTUtils/LockedSection.h"
#include "MTUtils/StopException.h"
#include "MTUtils/Thread.h"
#include "MTUtils/UnlockedSection.h"
#include "MTUtils/WorkerGroup.h"
#include "Network/BodyBudget.h"
#include "Network/HTTPInputStream.h"
#include "Network/HTTPRequest.h"
#include "Network/KXSocketException.h"
#include "Network/Socket.h"
#include "Network/URI.h"
#include "Platform/DebugOutput.h"
#include "Platform/NamedMutex.h"
#include "Platform/ReadinessWatch.h"
#include "Platform/SystemClock.h"
#include "Platform/SystemInfo.h"
#include "Platform/TcpSockets.h"
#include "Platform/WakeSignal.h"
#include "Text/SecretRedaction.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

const char* const HTTPServer::PortLockName = "KXNetworkUseGuard";

namespace {

const std::string ServerHeader = "Korvex HTTP server 1.0";
const char* const CustomParametersInMiddle = "Custom parameters can be mapped only at the end of the address not in the middle";
constexpr int StartupWaitMs = 1000000;
const HTTPHeaders EmptyHead;
constexpr int AcceptErrorPauseMs = 10;
// How often an idle kept-alive connection looks whether others wait for a worker.
constexpr long long IdleSliceMs = 100;
// How long a kept-alive connection keeps its worker without a request while
// others wait: a busy client's next request comes sooner.
constexpr long long WaitingSliceMs = 5;
// How long a worker that has just answered looks for the connection's next
// request before it sleeps, handing its core to any other thread that wants it
// meanwhile: a client that sends its next request right away (a page loading its
// parts, a script) is served without the worker's wake-up in between. A
// connection whose request did not come in that time is looked for again once a
// request of it comes that soon after its worker fell asleep.
constexpr auto LookAheadTime = std::chrono::microseconds(50);
// A look whose yield of the core takes longer than this has had to wait for
// another thread to run.
constexpr auto YieldTaken = std::chrono::microseconds(10);
// The longest wait of the parking thread without a look at the clock.
constexpr auto ParkingSlice = std::chrono::milliseconds(1000);
constexpr int ParkingFailurePauseMs = 10;
// The key of the parking thread's wake signal in its watch (no connection's).
constexpr uint64_t WakeKey = 0;
// Descriptors kept from the server's connections for files and everything
// else of the process: a quarter of the process's limit, within these bounds
// (and never more than half the limit).
constexpr long long MinReservedDescriptors = 64;
constexpr long long MaxReservedDescriptors = 1024;
// How long a connection at the cap waits at most at a time for the room made for
// it (the parking thread says when it has closed what was given up).
constexpr int RoomWaitMs = 50;
// How long a connection at the cap waits at most for queued connections to be
// parked (and so become connections it may take the place of).
constexpr int QueuedRoomWaitMs = 1000;

using Clock = std::chrono::steady_clock;

// How many workers may look for their connection's next request at once, on a
// process that may use `cores` cores: none on two cores or fewer, where the
// clients and the server already take turns at every core and a look only takes
// it from the client whose request it waits for; half of the rest beyond those
// two on more.
int LookerLimit(unsigned cores)
{
    return cores > 2 ? static_cast<int>((cores - 2) / 2) : 0;
}

// How long a worker serves one busy connection before it lets one that waits
// have its turn, on a process that may use `cores` cores: long next to the cost
// of a turn, short next to a person's wait. On two cores or fewer the clients run
// on the server's cores, and each turn's hand-off costs them and the server
// kernel time enough that turns of 10 ms lose about a fifth of the requests that
// 40 ms turns serve (small answers, 128 connections on 64 workers).
std::chrono::milliseconds TurnLength(unsigned cores)
{
    return std::chrono::milliseconds(cores > 2 ? 10 : 40);
}

// Whether the workers, on a process that may use `cores` cores, yield their cores
// on wake-up. Requests are often handed to the host's main thread, which wakes
// the worker when it has answered; woken on that thread's core, the worker would
// take it. With more than two cores a woken worker finds an idle one; on two or
// fewer it would only wait for a turn, and every answer would come later.
bool BatchWorkers(unsigned cores)
{
    return cores > 2;
}

bool DebugOutputOn()
{
    return Platform::DebugOutputLevel() > 0;
}

// localhost, 127.0.0.1 or [::1], with any port (case does not matter).
bool IsLoopbackHost(const std::string& hostHeader)
{
    std::string host = CUtils::ToLowerCase(hostHeader);
    size_t hostEnd;
    if (!host.empty() && host[0] == '[') {
        hostEnd = host.find(']');
        if (hostEnd == std::string::npos)
            return false;
        ++hostEnd;
    } else {
        hostEnd = host.find(':');
        if (hostEnd == std::string::npos)
            hostEnd = host.size();
    }
    if (hostEnd < host.size()) {
        if (host[hostEnd] != ':' || hostEnd + 1 == host.size())
            return false;
        for (size_t i = hostEnd + 1; i < host.size(); ++i)
            if (host[i] < '0' || host[i] > '9')
                return false;
    }
    std::string name = host.substr(0, hostEnd);
    return name == "localhost" || name == "127.0.0.1" || name == "[::1]";
}

// No "." or ".." segment, no NUL and no backslash in the decoded path.
bool IsSafePath(const std::wstring& path)
{
    if (path.find(L'\0') != std::wstring::npos || path.find(L'\\') != std::wstring::npos)
        return false;
    size_t start = 0;
    for (;;) {
        size_t end = path.find(L'/', start);
        size_t length = (end == std::wstring::npos ? path.size() : end) - start;
        if ((length == 1 || length == 2) && path.compare(start, length, std::wstring(length, L'.')) == 0)
            return false;
        if (end == std::wstring::npos)
            return true;
        start = end + 1;
    }
}

// The parameters of a route for the part of the path behind its prefix (without
// the leading "/"); false when the path has more segments than the route names.
bool MatchParameters(const std::vector<std::wstring>& names, const std::wstring& remainder,
    std::map<std::wstring, std::wstring>& parameters)
{
    size_t start = 0;
    for (const std::wstring& name : names) {
        if (start > remainder.size())
            return true;
        size_t end = remainder.find(L'/', start);
        if (!name.empty() && name.back() == L'*') {
            parameters[name.substr(0, name.size() - 1)] = remainder.substr(start);
            return true;
        }
        if (end == std::wstring::npos) {
            parameters[name] = remainder.substr(start);
            start = remainder.size() + 1;
        } else {
            parameters[name] = remainder.substr(start, end - start);
            start = end + 1;
        }
    }
    return start > remainder.size();
}

long long ReadBodyLimitSetting(long long defaultValue, bool& listenAll)
{
    try {
        Config config;
        int megabytes = config().GetIntProperty("http_max_body_mb", 0);
        listenAll = config().GetBoolProperty("http_listen_all", false);
        return megabytes > 0 ? static_cast<long long>(megabytes) * 1024 * 1024 : defaultValue;
    } catch (const std::exception&) {
        // No configuration yet: the defaults.
        return defaultValue;
    }
}

// The largest body taken: the limit, and no more than the budget can ever hold.
long long BodyCap(const HTTPServer::Limits& limits, const BodyBudget& budget)
{
    return limits.maxBodyBytes > 0 ? std::min(limits.maxBodyBytes, budget.GetCapacity()) : budget.GetCapacity();
}

} // namespace

// ---- Routes ----

std::wstring HTTPServer::RequestHandlerEntry::GetDescription() const
{
    std::wstring description = prefix;
    for (const std::wstring& name : parameterNames)
        description += L"/(" + name + L")";
    if (!choices.empty()) {
        description += L"[";
        for (size_t i = 0; i < choices.size(); ++i)
            description += (i > 0 ? L"," : L"") + choices[i];
        description += L"]";
    }
    return description;
}

void HTTPServer::DoRegisterRequestHandler(MHTTPRequestHandler* handler, const std::wstring& pattern, bool owned, unsigned int flags)
{
    RequestHandlerEntry entry;
    entry.flags = flags;
    for (const std::wstring& segment : CUtils::Split(pattern, L'/', true, false)) {
        bool parameter = entry.choices.empty() && segment.size() > 2 && segment[0] == L'(';
        if (parameter || segment[0] == L'[') {
            size_t close = segment.find(L')');
            if (segment[0] == L'(')
                entry.parameterNames.push_back(close == std::wstring::npos ? segment.substr(1) : segment.substr(1, close - 1));
            size_t bracket = close == std::wstring::npos ? std::wstring::npos : segment.find(L'[', close);
            if (segment[0] == L'[' && close == std::wstring::npos)
                bracket = std::wstring::npos;
            if (bracket != std::wstring::npos)
                for (const std::wstring& item : CUtils::Split(segment.substr(bracket + 1), L',', false, false))
                    entry.choices.push_back(CUtils::Trim(item, L" \t]"));
            continue;
        }
        if (!entry.parameterNames.empty() || !entry.choices.empty())
            throw KXException(0, CustomParametersInMiddle);
        if (!entry.prefix.empty())
            entry.prefix += L'/';
        entry.prefix += segment;
    }
    // Taken over only once the pattern is accepted: a refused handler stays the caller's.
    if (owned)
        entry.handler.reset(handler);
    else
        entry.handler.reset(handler, [](MHTTPRequestHandler*) {});
    m_routes.push_back(std::move(entry));
    PublishRoutes();
}

void HTTPServer::PublishRoutes()
{
    // Numbered across servers, so that a thread that routes for several never
    // takes another server's table, or an ended server's, for current.
    static std::atomic<unsigned long long> tablesMade { 0 };
    const unsigned long long number = ++tablesMade;
    auto table = std::make_shared<RouteTable>();
    table->number = number;
    table->routes.reserve(m_routes.size());
    for (const RequestHandlerEntry& entry : m_routes)
        table->routes.push_back({ entry.prefix, entry.parameterNames, entry.handler, entry.flags });
    m_routeSnapshot.store(std::move(table));
    // After the table: a thread that reads this number loads this table or a later one.
    m_routeTableNumber.store(number, std::memory_order_release);
}

HTTPServer::KeptRoutes*& HTTPServer::WorkerRoutes()
{
    // A plain pointer: a thread that ends leaves nothing of it to destroy, so the
    // library needs no thread-exit destructor and can be unloaded.
    static thread_local KeptRoutes* kept = nullptr;
    return kept;
}

const HTTPServer::RouteTable& HTTPServer::CurrentRoutes(KeptRoutes& loaded)
{
    // Holds only the routes' texts: their handlers stay the routes' own.
    KeptRoutes* kept = WorkerRoutes();
    if (kept == nullptr)
        kept = &loaded;
    if (!*kept || (*kept)->number != m_routeTableNumber.load(std::memory_order_acquire))
        *kept = m_routeSnapshot.load();
    return **kept;
}

void HTTPServer::RegisterRequestHandler(MHTTPRequestHandler& handler, const std::wstring& pattern, unsigned int flags)
{
    MTUtils::LockedSection lock(m_mutex);
    DoRegisterRequestHandler(&handler, pattern, false, flags);
}

void HTTPServer::RegisterRequestHandler(MHTTPRequestHandler* handler, const std::wstring& pattern, unsigned int flags)
{
    MTUtils::LockedSection lock(m_mutex);
    DoRegisterRequestHandler(handler, pattern, true, flags);
}

void HTTPServer::UnregisterRequestHandler(MHTTPRequestHandler* handler, const std::wstring& prefix)
{
    // Outlives the lock: an owned handler that no request holds is deleted
    // without the server mutex.
    std::vector<std::shared_ptr<MHTTPRequestHandler>> removed;
    MTUtils::LockedSection lock(m_mutex);
    for (size_t i = m_routes.size(); i-- > 0;) {
        RequestHandlerEntry& route = m_routes[i];
        if (route.handler.get() != handler || (!prefix.empty() && route.prefix != prefix))
            continue;
        removed.push_back(std::move(route.handler));
        m_routes.erase(m_routes.begin() + static_cast<std::ptrdiff_t>(i));
    }
    PublishRoutes();
}

bool HTTPServer::FilterRequest(MHTTPRequestHandler& handler, const URI& uri, HTTPRequest& request)
{
    return true;
}

void HTTPServer::ReceivedRequest(HTTPRequest& request)
{
    const std::wstring& path = request.GetURI().GetLocalPart();
    // Shared with the route: a handler unregistered meanwhile lives until this
    // request is done with it.
    std::shared_ptr<MHTTPRequestHandler> handler;
    unsigned int flags = 0;
    std::wstring prefix;
    std::map<std::wstring, std::wstring> parameters;
    bool withParameters = false;
    {
        // The table as it is now; changes made meanwhile apply to later requests.
        KeptRoutes loaded;
        const std::vector<Route>& routes = CurrentRoutes(loaded).routes;
        for (size_t i = routes.size(); i-- > 0;) {
            const Route& route = routes[i];
            if (path.compare(0, route.prefix.size(), route.prefix) != 0)
                continue;
            bool parametersMatch = false;
            if (path.size() > route.prefix.size()) {
                if (path[route.prefix.size()] != L'/')
                    continue;
                parameters.clear();
                if (!MatchParameters(route.parameterNames, path.substr(route.prefix.size() + 1), parameters))
                    continue;
                parametersMatch = true;
            }
            // Unregistered since the table was copied: as if it were not listed.
            handler = route.handler.lock();
            if (handler == nullptr)
                continue;
            if (parametersMatch) {
                prefix = route.prefix;
                withParameters = true;
            }
            flags = route.flags;
            break;
        }
    }
    if (withParameters)
        request.UpdateURI(prefix, parameters, false);
    if (handler == nullptr) {
        request.Respond(404, "Not Found");
        return;
    }
    const HTTPHeaders& head = request.GetHeaders();
    if (head.GetRequestMethod() == "OPTIONS") {
        // A CORS preflight has no body. One announced is refused unread, and the
        // connection ends with it: an OPTIONS request passes without a token.
        if (request.HasBody()) {
            request.Refuse(400);
            return;
        }
        request.AddResponseHeader("Access-Control-Allow-Origin", "*");
        request.AddResponseHeader("Access-Control-Allow-Methods", "POST, GET, OPTIONS");
        // The header names the page asks to send are allowed as it asked for them;
        // a value carries no line break (the head's reader ends a header at one).
        if (!head.GetHeaders("Access-Control-Request-Headers").empty())
            request.AddResponseHeader("Access-Control-Allow-Headers", head.GetHeader("Access-Control-Request-Headers"));
        request.AddResponseHeader("Access-Control-Max-Age", "86400");
        request.Respond(200, std::string());
        return;
    }
    request.GetBody();
    if (head.GetHeader("Expect") == "100-continue") {
        request.Respond(417, std::string());
        throw KXIOException(0, "100 continue not yet supported");
    }
    if ((flags & FilteredRoute) == 0 || FilterRequest(*handler, request.GetURI(), request))
        handler->HandleRequest(request);
}

void HTTPServer::HandleRequest(HTTPRequest& request)
{
    if (!request.GetURI().GetLocalPart().empty()) {
        request.Respond(404, std::string());
        return;
    }
    CUtils::SleepMs(5);
    std::wstring format;
    request.GetURI().GetParameter(L"format", format);
    std::vector<std::string> descriptions;
    std::string name;
    {
        MTUtils::LockedSection lock(m_mutex);
        name = m_name;
        for (const RequestHandlerEntry& route : m_routes)
            descriptions.push_back(CUtils::WstringToStringUTF8(route.GetDescription()));
    }
    if (format == L"json") {
        Json::Value page(Json::objectValue);
        page["title"] = "Korvex HTTPServer";
        page["server_name"] = name;
        Json::Value& handlers = page["handlers"] = Json::Value(Json::arrayValue);
        for (const std::string& description : descriptions)
            handlers.append(description);
        request.RespondJson(page, 200, std::string());
        return;
    }
    std::string body = "Korvex HTTPServer<br/>" + name + "<br/><br/> List of supported requests:<br/>";
    for (const std::string& description : descriptions)
        body += "/" + description + "<br/>";
    request.RespondHttp(std::move(body), 200, "text/html; charset=utf-8", std::string());
}

// ---- Lifetime ----

HTTPServer::HTTPServer(const std::string& name)
    : m_name(name)
    , m_lookerLimit(LookerLimit(MTUtils::WorkerGroup::UsableProcessors()))
    , m_lookingConnectionLimit(static_cast<int>(MTUtils::WorkerGroup::UsableProcessors()))
    , m_turnLength(TurnLength(MTUtils::WorkerGroup::UsableProcessors()))
    , m_batchWorkers(BatchWorkers(MTUtils::WorkerGroup::UsableProcessors()))
{
    m_limits.maxBodyBytes = ReadBodyLimitSetting(m_limits.maxBodyBytes, m_listenAllAllowed);
    MTUtils::LockedSection lock(m_mutex);
    DoRegisterRequestHandler(this, std::wstring(), false, 0);
}

HTTPServer::~HTTPServer()
{
    StopServer();
    // The owned handlers go with the routes, without the server mutex.
    std::vector<RequestHandlerEntry> routes;
    MTUtils::LockedSection lock(m_mutex);
    routes.swap(m_routes);
    PublishRoutes();
}

HTTPServer::Limits HTTPServer::GetLimits()
{
    MTUtils::LockedSection lock(m_mutex);
    return m_limits;
}

void HTTPServer::SetLimits(const Limits& limits)
{
    MTUtils::LockedSection lock(m_mutex);
    m_limits = limits;
}

std::string HTTPServer::GetServerName()
{
    MTUtils::LockedSection lock(m_mutex);
    return m_name;
}

void HTTPServer::SetServerName(const std::string& name)
{
    MTUtils::LockedSection lock(m_mutex);
    m_name = name;
}

void HTTPServer::BroadcastWorkers()
{
    m_condition.Broadcast();
    for (HTTPProcessor* worker : m_idleStack)
        worker->m_wake.Notify();
}

void HTTPServer::StartServer(bool localOnly, int port, int range, const void* certificate, int certificateLength,
    const void* key, int keyLength)
{
    auto info = std::make_unique<ServerStartInfo>();
    info->server = this;
    info->port = port;
    info->range = range;
    info->localOnly = localOnly;
    if (certificate != nullptr && certificateLength > 0)
        info->certificate.assign(static_cast<const char*>(certificate), static_cast<size_t>(certificateLength));
    if (key != nullptr && keyLength > 0)
        info->key.assign(static_cast<const char*>(key), static_cast<size_t>(keyLength));

    MTUtils::LockedSection lock(m_mutex);
    ++m_starting;
    try {
        m_serverThreads.push_back(std::make_unique<MTUtils::Thread>(ServerThreadFunc, info.get(), true));
    } catch (...) {
        --m_starting;
        throw;
    }
    m_startInfos.push_back(std::move(info));
    StartParking();
    BroadcastWorkers();
}

std::unique_ptr<Network::Socket> HTTPServer::OpenListeningSocket(ServerStartInfo& info)
{
    Limits limits = GetLimits();
    bool localOnly;
    {
        MTUtils::LockedSection lock(m_mutex);
        localOnly = info.localOnly || !m_listenAllAllowed;
    }
    info.localOnly = localOnly;
    int step = info.range > 0 ? 1 : (info.range < 0 ? -1 : 0);
    int end = info.port + info.range;

    // Port selection is serialised among all processes that use the lock; a lock
    // that stays taken ends the start instead of waiting for ever.
    Platform::NamedMutex portLock(PortLockName);
    if (!portLock.Lock(limits.portLockTimeoutMs)) {
        KX_LOG_AS(true, "HTTPServer::OpenListeningSocket", "HTTP server could not take the port lock {0}", PortLockName);
        return nullptr;
    }
    for (;;) {
        auto socket = std::make_unique<Network::Socket>();
        try {
            if (!info.certificate.empty())
                socket->CreateSecureServer(info.port, localOnly, info.certificate.data(), static_cast<int>(info.certificate.size()),
                    info.certificate.data(), static_cast<int>(info.certificate.size()), info.key.data(),
                    static_cast<int>(info.key.size()));
            else
                socket->CreateServer(info.port, localOnly);
            socket->SetTimeout(limits.sendTimeoutMs);
            return socket;
        } catch (const KXIOException&) {
            info.port += step;
            if (info.port == end)
                return nullptr;
        }
    }
}

void HTTPServer::ServerThreadFunc(void* argument)
{
    ServerStartInfo& info = *static_cast<ServerStartInfo*>(argument);
    HTTPServer& server = *info.server;
    std::unique_ptr<Network::Socket> socket = server.OpenListeningSocket(info);
    MTUtils::LockedSection lock(server.m_mutex);
    --server.m_starting;
    if (server.m_stopping)
        socket.reset();
    if (!socket) {
        info.failed = true;
        if (DebugOutputOn())
            Platform::DebugOutput("HTTP server failed to start on desired port range.\n");
        server.BroadcastWorkers();
        return;
    }
    if (DebugOutputOn()) {
        char line[64];
        std::snprintf(line, sizeof(line), "HTTP server listening on port: %d\n", info.port);
        Platform::DebugOutput(line);
    }
    // The list owns the socket from now on; StopServer ends this thread before
    // it lets go of the list.
    Network::Socket& listening = *socket;
    server.m_listeningSockets.push_back(std::move(socket));
    server.BroadcastWorkers();
    try {
        server.Run(listening, info.localOnly);
    } catch (const KXException& exception) {
        exception.Print();
    }
}

void HTTPServer::Run(Network::Socket& listeningSocket, bool localOnly)
{
    const int cap = ConnectionCap();
    for (;;) {
        if (listeningSocket.IsClosed())
            return;
        std::unique_ptr<Network::Socket> accepted;
        try {
            MTUtils::UnlockedSection unlock(m_mutex);
            accepted.reset(listeningSocket.Accept());
        } catch (const KXException& exception) {
            if (listeningSocket.IsClosed())
                return;
            if (TakeErrorLine("HTTPServer::Run"))
                KX_LOG_AS(true, "HTTPServer::Run", "Error - KXException in HTTPServer::Run {0}", exception.ToString(0, true));
            // A failure that repeats at once (no descriptors left) must not spin.
            MTUtils::UnlockedSection unlock(m_mutex);
            CUtils::SleepMs(AcceptErrorPauseMs);
            continue;
        }
        {
            MTUtils::UnlockedSection unlock(m_mutex);
            KX_LOG_AS(false, "HTTPServer::Run", "Accepted connection on port: {0}\n", accepted->GetLocalAddress().GetPort());
        }
        if (m_tally.open.load() >= cap && !MakeRoom(cap)) {
            if (TakeErrorLine("HTTPServer::Run"))
                KX_LOG_AS(true, "HTTPServer::Run", "HTTP server closed a new connection: {0} connections are open and "
                    "none of them may give way (busy, or a known client's)", std::to_string(cap));
            MTUtils::UnlockedSection unlock(m_mutex);
            accepted.reset();
            continue;
        }
        Enqueue(std::make_unique<HTTPConnection>(std::move(accepted), m_limits, localOnly, m_tally), true);
    }
}

int HTTPServer::ConnectionCap() const
{
    const long long descriptors = Platform::OpenDescriptorLimit();
    if (descriptors < 0)
        return m_limits.maxConnections;
    const long long reserve = std::clamp(descriptors / 4, std::min(MinReservedDescriptors, descriptors / 2), MaxReservedDescriptors);
    return static_cast<int>(std::clamp<long long>(descriptors - reserve, 1, m_limits.maxConnections));
}

bool HTTPServer::MakeRoom(int cap)
{
    // Connections still queued are parked by their workers unless a request
    // comes on them: a moment is given for that.
    const Clock::time_point queuedGiveUp = Clock::now() + std::chrono::milliseconds(QueuedRoomWaitMs);
    for (;;) {
        if (m_stopping)
            return false;
        const int open = m_tally.open.load();
        if (open < cap)
            return true;
        // New connections still queued, or held by a worker that waits for their
        // first request, are parked in a moment, and can then give way: that
        // moment is waited for.
        const bool othersMayPark = Clock::now() < queuedGiveUp
            && (!m_connectionQueue.empty() || m_idleWorkers.load() < static_cast<int>(m_workers.size()));
        // Room already on its way is waited for rather than made twice. A known
        // client's connection never gives way: the new one has shown nothing yet,
        // and clients without a right to the server can open connections at will.
        const bool evicted = open - m_tally.closing.load() < cap || EvictOldestParked();
        if (!evicted && m_tally.closing.load() == 0 && !othersMayPark)
            return false;
        m_condition.Wait(m_mutex, RoomWaitMs);
    }
}

bool HTTPServer::EvictOldestParked()
{
    // Parked connections hold no whole request: they wait for their next one, or
    // for the rest of its head. The list is in the order they were parked. One
    // whose bytes have just come is left to the parking thread to hand on. Those
    // of known clients stay: clients without a right to the server, which can
    // open connections at will, must not close them.
    for (const std::unique_ptr<HTTPConnection>& connection : m_parked) {
        if (connection->knownClient || connection->evicted || connection->parkedReady
            || Platform::TcpHasInput(connection->socket->GetDescriptor()))
            continue;
        connection->evicted = true;
        ++m_tally.closing;
        // Its descriptor stays open, and watched, until the parking thread closes it.
        Platform::TcpShutdown(connection->socket->GetDescriptor());
        m_parkingWake->Raise();
        return true;
    }
    return false;
}

void HTTPServer::Enqueue(std::unique_ptr<HTTPConnection> connection, bool mayAddWorker)
{
    // A worker is made when the idle ones are all spoken for by connections
    // already waiting, up to the limit; workers are kept until the server stops.
    int unclaimed = m_idleWorkers - static_cast<int>(m_connectionQueue.size());
    bool addWorker = mayAddWorker && unclaimed <= 0
        && static_cast<int>(m_workers.size()) + m_workersStarting < m_limits.workerLimit;
    m_connectionQueue.push_back(std::move(connection));
    ++m_queued;
    // One connection needs one worker, the one idle for the shortest time: waking
    // them all would only have the others go back to sleep.
    if (!m_idleStack.empty()) {
        m_idleStack.back()->m_wake.Notify();
        m_idleStack.pop_back();
    }
    if (addWorker)
        AddWorker();
}

void HTTPServer::AddWorker()
{
    // Making a thread takes long next to serving a request: the server mutex is
    // not held meanwhile, so that the workers already running do not wait for it
    // when many connections arrive at once. StopServer ends the server threads
    // before it looks at the workers, so the new one is listed in time. Room to
    // list it, and to stack it when idle, is made first: once its thread runs,
    // neither must fail.
    m_workers.reserve(m_workers.size() + m_workersStarting + 1);
    m_idleStack.reserve(m_workers.capacity());
    ++m_workersStarting;
    std::unique_ptr<HTTPProcessor> worker;
    try {
        MTUtils::UnlockedSection unlock(m_mutex);
        worker = std::make_unique<HTTPProcessor>(this);
        worker->Resume();
    } catch (...) {
        --m_workersStarting;
        throw;
    }
    --m_workersStarting;
    m_workers.push_back(std::move(worker));
}

std::unique_ptr<HTTPServer::HTTPConnection> HTTPServer::NextConnection(HTTPProcessor& worker)
{
    ++m_idleWorkers;
    while (m_connectionQueue.empty() && worker.m_running) {
        m_idleStack.push_back(&worker);
        worker.m_wake.Wait(m_mutex, -1);
        // Off the stack however it woke: a connection's Enqueue has taken it off
        // already, a stop or a spurious wake-up has not.
        std::erase(m_idleStack, &worker);
    }
    --m_idleWorkers;
    if (m_connectionQueue.empty() || !worker.m_running)
        return nullptr;
    std::unique_ptr<HTTPConnection> connection = std::move(m_connectionQueue.front());
    m_connectionQueue.pop_front();
    --m_queued;
    return connection;
}

bool HTTPServer::HasWaitingConnections()
{
    // Queued connections that idle workers are about to take wait for nobody.
    return m_queued.load(std::memory_order_relaxed) > m_idleWorkers.load(std::memory_order_relaxed);
}

// ---- Parked connections ----

std::unique_ptr<HTTPServer::HTTPConnection> HTTPServer::Park(std::unique_ptr<HTTPConnection> connection, bool ready)
{
    if (m_stopping || !m_parkingThread || connection->closed)
        return connection;
    // A busy connection goes behind those that wait: its next request is on its
    // way, or already read in with the last one. A connection is parked only after
    // a wait that found nothing, neither in its own buffers nor in TLS's, so what
    // comes next makes its descriptor readable.
    if (ready) {
        // The worker that lets it go is free for the next one itself; and a worker
        // made now could be missed by a StopServer that begins meanwhile.
        Enqueue(std::move(connection), false);
        return nullptr;
    }
    const int descriptor = connection->socket->GetDescriptor();
    if (!m_parkingWatch->Add(descriptor, reinterpret_cast<uintptr_t>(connection.get()))) {
        // Unwatched, its next request would wait for its keep-alive time to end:
        // a worker waits for it instead.
        Enqueue(std::move(connection), false);
        return nullptr;
    }
    // The parking thread's wait ends by itself before this connection's time
    // ends, unless it began with a later end in view.
    const bool earlier = connection->idleUntil < m_parkingWakeAt;
    m_parked.push_back(std::move(connection));
    if (earlier)
        m_parkingWake->Raise();
    return nullptr;
}

void HTTPServer::StartParking()
{
    if (m_parkingThread)
        return;
    if (!m_parkingWake) {
        m_parkingWatch = std::make_unique<Platform::ReadinessWatch>();
        m_parkingWake = std::make_unique<Platform::WakeSignal>();
        if (!m_parkingWatch->Add(m_parkingWake->Descriptor(), WakeKey))
            throw KXException(errno, "Parking wait could not be made");
    }
    m_parkingStop = false;
    m_parkingThread = std::make_unique<MTUtils::Thread>(ParkingThreadFunc, this, true);
}

void HTTPServer::StopParking()
{
    std::unique_ptr<MTUtils::Thread> thread;
    {
        MTUtils::LockedSection lock(m_mutex);
        m_parkingStop = true;
        thread.swap(m_parkingThread);
        if (m_parkingWake)
            m_parkingWake->Raise();
    }
    thread.reset();
    std::vector<std::unique_ptr<HTTPConnection>> parked;
    {
        MTUtils::LockedSection lock(m_mutex);
        parked.swap(m_parked);
    }
}

// A parked connection whose bytes come is queued by the parking thread and then
// taken by a worker: two wake-ups where a worker that waits on its connection
// has one. Idle workers that wait on the parked descriptors themselves (each
// reported to one of them) save one and serve more requests a second, but with
// more connections than workers every request then goes through that wait, all
// the workers run at once, and a worker that loses its core in the middle of an
// answer waits for every other running thread: on two cores, with 128
// connections on 64 workers, the slowest hundredth of the answers came twice as
// late. Workers that wait on their own connections, as here, leave fewer threads
// running.
void HTTPServer::ParkingThreadFunc(void* argument)
{
    static_cast<HTTPServer*>(argument)->WatchParked();
}

void HTTPServer::WatchParked()
{
    std::vector<Platform::ReadinessWatch::Ready> ready;
    for (;;) {
        long long waitMs = 0;
        {
            MTUtils::LockedSection lock(m_mutex);
            if (m_parkingStop)
                return;
            const Clock::time_point now = Clock::now();
            Clock::time_point wake = now + ParkingSlice;
            for (const std::unique_ptr<HTTPConnection>& connection : m_parked)
                wake = std::min(wake, connection->idleUntil);
            m_parkingWakeAt = wake;
            waitMs = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
        }
        if (m_parkingWatch->Wait(ready, static_cast<int>(std::max<long long>(waitMs, 0))) < 0) {
            // No memory for the wait: try again soon, without spinning.
            CUtils::SleepMs(ParkingFailurePauseMs);
            ready.clear();
        }
        // Cleared before the list is read again, so a connection parked from now
        // on is either seen below or wakes the next wait.
        m_parkingWake->Clear();
        std::vector<std::unique_ptr<HTTPConnection>> arrived;
        std::vector<std::unique_ptr<HTTPConnection>> ended;
        {
            MTUtils::LockedSection lock(m_mutex);
            if (m_parkingStop)
                return;
            // Only this thread takes connections out of the list, and each leaves
            // the watch as it goes: every key reported is a parked connection.
            for (const Platform::ReadinessWatch::Ready& entry : ready) {
                if (entry.key == WakeKey)
                    continue;
                auto* connection = reinterpret_cast<HTTPConnection*>(static_cast<uintptr_t>(entry.key));
                connection->parkedReady = true;
                connection->parkedHungUp = entry.hungUp;
            }
            SortParked(Clock::now(), arrived, ended);
            // Queued only now: making a worker lets go of the mutex, and the list
            // may grow meanwhile.
            for (std::unique_ptr<HTTPConnection>& connection : arrived)
                Enqueue(std::move(connection), true);
        }
        // Connections that ended or whose keep-alive time ended are closed without the mutex.
        const bool madeRoom = std::any_of(ended.begin(), ended.end(), [](const auto& connection) { return connection->evicted; });
        ended.clear();
        if (madeRoom) {
            // The connection that waits at the cap for the room may come in.
            MTUtils::LockedSection lock(m_mutex);
            m_condition.Broadcast();
        }
    }
}

void HTTPServer::SortParked(Clock::time_point now, std::vector<std::unique_ptr<HTTPConnection>>& arrived,
    std::vector<std::unique_ptr<HTTPConnection>>& ended)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_parked.size(); ++i) {
        std::unique_ptr<HTTPConnection>& connection = m_parked[i];
        const bool expired = connection->idleUntil <= now;
        const bool readable = connection->parkedReady;
        std::vector<std::unique_ptr<HTTPConnection>>* leaving = nullptr;
        // A client that went away is let go here: queued, its end would wait
        // for a worker, and the connections that come after it with it.
        if (connection->evicted || (readable && connection->parkedHungUp && connection->HasEnded()))
            leaving = &ended;
        // A head past its deadline is refused by a worker rather than dropped.
        else if (readable || (expired && connection->headPending))
            leaving = &arrived;
        else if (expired)
            leaving = &ended;
        if (leaving == nullptr) {
            if (kept++ != i)
                m_parked[kept - 1] = std::move(connection);
            continue;
        }
        m_parkingWatch->Remove(connection->socket->GetDescriptor());
        connection->parkedReady = false;
        connection->parkedHungUp = false;
        leaving->push_back(std::move(connection));
    }
    m_parked.resize(kept);
}

bool HTTPServer::TakeErrorLine(const char* function)
{
    long long leftOut = 0;
    if (!m_errorLines.Take(Platform::LogLineBudget::Clock::now(), leftOut))
        return false;
    if (leftOut > 0)
        KX_LOG_AS(true, function, "{0} server error lines before this one not logged", std::to_string(leftOut));
    return true;
}

bool HTTPServer::DoIsStarted() const
{
    return m_starting == 0;
}

void HTTPServer::DoWaitForStartup()
{
    while (!DoIsStarted())
        m_condition.Wait(m_mutex, StartupWaitMs);
}

bool HTTPServer::DoIsRunning() const
{
    // A thread that found no port counts as ended from the moment it says so.
    for (size_t i = 0; i < m_serverThreads.size(); ++i)
        if (m_serverThreads[i]->IsRunning() && !m_startInfos[i]->failed)
            return true;
    return false;
}

bool HTTPServer::IsRunning()
{
    MTUtils::LockedSection lock(m_mutex);
    return DoIsRunning();
}

std::vector<int> HTTPServer::GetPorts()
{
    MTUtils::LockedSection lock(m_mutex);
    DoWaitForStartup();
    std::vector<int> ports;
    for (const std::unique_ptr<Network::Socket>& socket : m_listeningSockets)
        ports.push_back(socket->GetLocalAddress().GetPort());
    return ports;
}

void HTTPServer::StopWorker(HTTPProcessor& worker)
{
    // A handler that waits on another server (a download) ends its wait.
    worker.Kill();
    MTUtils::LockedSection lock(m_mutex);
    worker.m_running = false;
    if (worker.m_connection != nullptr) {
        worker.m_connection->closed = true;
        worker.m_connection->socket->Close();
    }
    BroadcastWorkers();
}

void HTTPServer::StopServer()
{
    std::vector<std::unique_ptr<MTUtils::Thread>> threads;
    {
        MTUtils::LockedSection lock(m_mutex);
        m_stopping = true;
        for (const std::unique_ptr<Network::Socket>& socket : m_listeningSockets)
            socket->Close();
        threads.swap(m_serverThreads);
    }
    // Each thread is joined as it goes; a closed listening socket ends its accept loop.
    threads.clear();
    StopParking();

    std::vector<std::unique_ptr<Network::Socket>> sockets;
    std::vector<std::unique_ptr<HTTPProcessor>> workers;
    // Connections that no worker took are closed with the server.
    std::deque<std::unique_ptr<HTTPConnection>> queued;
    {
        MTUtils::LockedSection lock(m_mutex);
        sockets.swap(m_listeningSockets);
        m_startInfos.clear();
        m_starting = 0;
        workers.swap(m_workers);
        queued.swap(m_connectionQueue);
        m_queued = 0;
    }
    sockets.clear();
    queued.clear();
    // All are told to stop before the first is waited for, so that they end together.
    for (const std::unique_ptr<HTTPProcessor>& worker : workers)
        StopWorker(*worker);
    for (std::unique_ptr<HTTPProcessor>& worker : workers) {
        StopWorker(*worker);
        worker.reset();
    }
    MTUtils::LockedSection lock(m_mutex);
    m_stopping = false;
}

// ---- Connections and workers ----

HTTPServer::HTTPConnection::HTTPConnection(std::unique_ptr<Network::Socket> acceptedSocket, const Limits& limits,
    bool onlyLocal, ConnectionTally& connections)
    : socket(std::move(acceptedSocket))
    , keepAlive(limits.keepAliveSeconds)
    , refusalSendTimeoutMs(limits.refusalSendTimeoutMs)
    , localOnly(onlyLocal)
    , tally(connections)
{
    ++tally.open;
}

HTTPServer::HTTPConnection::~HTTPConnection()
{
    // The socket is closed before the connection stops counting.
    stream.reset();
    socket.reset();
    if (evicted)
        --tally.closing;
    --tally.open;
}

bool HTTPServer::HTTPConnection::HasEnded() const
{
    // What TLS has taken in does not show in the socket: only a plain connection tells.
    return (!stream || stream->GetBufferedSize() == 0) && socket->GetState() == Network::Socket::EConnected
        && Platform::TcpEndedWithoutInput(socket->GetDescriptor());
}

HTTPServer::HTTPProcessor::HTTPProcessor(HTTPServer* server)
    : m_server(server)
{
}

HTTPServer::HTTPProcessor::~HTTPProcessor()
{
    Join();
}

void HTTPServer::HTTPProcessor::Run()
{
    if (m_server->m_batchWorkers)
        MTUtils::Thread::YieldCoresOnWake();
    // The connection served last is let go of in the same hold of the server mutex
    // in which the next one is taken: when many clients leave at once, each worker
    // meets the others at the mutex once instead of twice, and so does the
    // accepting thread that queues a new connection meanwhile.
    std::unique_ptr<HTTPConnection> connection;
    Release release = Release::Close;
    for (;;) {
        // One that ends is closed without the server mutex; only its memory goes under it.
        if (connection && release == Release::Close)
            connection->socket->Close();
        {
            MTUtils::LockedSection lock(m_server->m_mutex);
            m_connection = nullptr;
            if (connection && release != Release::Close && m_running)
                connection = m_server->Park(std::move(connection), release == Release::Requeue);
            // Not parked (the server stops): closed here.
            if (connection)
                connection->socket->Close();
            connection.reset();
            if (!m_running)
                return;
            connection = m_server->NextConnection(*this);
            m_connection = connection.get();
        }
        if (!connection)
            continue;
        release = Release::Close;
        try {
            release = ProcessRequest();
        } catch (...) {
            // The connection ends; its failure concerns nobody else.
        }
    }
}

int HTTPServer::CheckRequest(const HTTPHeaders& head, const URI& uri, const HTTPConnection& connection)
{
    std::string version = head.GetProtocolVersion();
    if ((version != "HTTP/1.1" && version != "HTTP/1.0") || head.GetRequestMethod().empty()
        || head.GetRequestTarget().empty())
        return 400;
    std::vector<std::string> hosts = head.GetHeaders("Host");
    if (hosts.size() > 1)
        return 400;
    // Pages of other sites that rename themselves to a local address (DNS
    // rebinding) still name their own host.
    if (connection.localOnly && (hosts.empty() || !IsLoopbackHost(hosts[0])))
        return 403;
    if (!IsSafePath(uri.GetLocalPart()))
        return 400;
    return 0;
}

HTTPServer::Release HTTPServer::HTTPProcessor::ProcessRequest()
{
    HTTPConnection& connection = *m_connection;
    if (!connection.stream) {
        Limits limits = m_server->GetLimits();
        connection.bodyBudget = limits.bodyBudget != nullptr ? limits.bodyBudget : &BodyBudget::Shared();
        connection.stream = std::make_unique<HTTPInputStream>(&connection.socket->GetInputStream(), std::string());
        connection.stream->SetMaxHeadSize(limits.maxHeadBytes);
        connection.stream->SetMaxBodySize(BodyCap(limits, *connection.bodyBudget));
        connection.stream->SetMessageTimeout(limits.requestTimeoutMs);
    }
    // Whether normal log entries are taken is asked once per connection, so that
    // requests do not meet at the logger's lock for entries that nobody takes.
    bool logRequests = CKXLogger::IsLogEnabled(false);
    // More connections than workers take turns: a busy connection lets one that
    // waits have the worker after its turn, an idle one as soon as it is seen.
    const Clock::time_point turnEnd = Clock::now() + m_server->m_turnLength;
    while (!connection.closed) {
        long long keepAliveLeftMs = WaitForRequest(connection);
        if (keepAliveLeftMs > 0) {
            connection.idleUntil = Clock::now() + std::chrono::milliseconds(keepAliveLeftMs);
            connection.headPending = false;
            return Release::Park;
        }
        if (keepAliveLeftMs == 0) {
            // The request that never came ends as an aborted one.
            HTTPRequest aborted(*connection.socket, *connection.stream, 0);
            return Release::Close;
        }
        // A head that comes in slowly does not hold the worker from others.
        if (!WaitForHead(connection)) {
            std::optional<Clock::time_point> deadline = connection.stream->GetHeadDeadline();
            connection.headPending = deadline.has_value();
            connection.idleUntil = deadline.value_or(Clock::now() + std::chrono::seconds(connection.keepAlive));
            return Release::Park;
        }
        if (!ProcessOne(connection, ++connection.requests, logRequests))
            return Release::Close;
        if (m_server->HasWaitingConnections() && Clock::now() >= turnEnd)
            return Release::Requeue;
    }
    return Release::Close;
}

long long HTTPServer::HTTPProcessor::WaitForRequest(HTTPConnection& connection)
{
    // An idle connection waits up to its keep-alive time for its next request, in
    // slices: when other connections wait for a worker meanwhile, it gives its
    // worker up and waits parked for the rest of that time.
    long long left = static_cast<long long>(connection.keepAlive) * 1000;
    // Where no worker may look for the next request, nothing is measured for it.
    const bool looking = m_server->m_lookerLimit > 0;
    const bool seen = looking && connection.quick && LookForRequest(connection);
    const Clock::time_point asleep = looking ? Clock::now() : Clock::time_point();
    for (;;) {
        const long long slice = std::clamp<long long>(left, 1, m_server->HasWaitingConnections() ? WaitingSliceMs : IdleSliceMs);
        if (connection.stream->WaitForMessage(static_cast<int>(slice))) {
            if (looking && !seen)
                connection.quick = Clock::now() - asleep < LookAheadTime;
            return -1;
        }
        left -= slice;
        if (left <= 0)
            return 0;
        if (m_server->HasWaitingConnections())
            return left;
    }
}

bool HTTPServer::HTTPProcessor::LookForRequest(HTTPConnection& connection)
{
    if (connection.stream->GetBufferedSize() > 0)
        return true;
    // Only a plain connection shows its next request in its socket; TLS may hold
    // it decrypted.
    if (connection.socket->GetState() != Network::Socket::EConnected)
        return false;
    // With more connections open than cores, their clients and workers keep the
    // cores busy: a look would only take turns with them, and every request,
    // the one it looks for too, would wait longer for a core.
    if (m_server->m_tally.open.load(std::memory_order_relaxed) > m_server->m_lookingConnectionLimit)
        return false;
    // Workers that look at once are held to a share of the cores (LookerLimit):
    // more would only hand the cores to each other while the clients wait for them.
    std::atomic<int>& lookers = m_server->m_lookers;
    if (lookers.fetch_add(1, std::memory_order_relaxed) >= m_server->m_lookerLimit) {
        lookers.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    const int descriptor = connection.socket->GetDescriptor();
    Clock::time_point now = Clock::now();
    const Clock::time_point until = now + LookAheadTime;
    bool seen = false;
    while (now < until) {
        if ((seen = Platform::TcpHasInput(descriptor)))
            break;
        // A yield that took long gave the core to another thread: the core is
        // wanted, and looking on would only take turns with that thread.
        Platform::SleepMilliseconds(0);
        const Clock::time_point before = now;
        now = Clock::now();
        if (now - before > YieldTaken)
            break;
    }
    lookers.fetch_sub(1, std::memory_order_relaxed);
    return seen;
}

bool HTTPServer::HTTPProcessor::WaitForHead(HTTPConnection& connection)
{
    for (;;) {
        const long long slice = m_server->HasWaitingConnections() ? WaitingSliceMs : IdleSliceMs;
        if (connection.stream->ReceiveHead(static_cast<int>(slice)))
            return true;
        if (m_server->HasWaitingConnections())
            return false;
    }
}

bool HTTPServer::HTTPProcessor::ProcessOne(HTTPConnection& connection, int number, bool logRequests)
{
    // The response goes out when the request is destroyed, at the end of this
    // function: never under the server mutex.
    HTTPRequest request(*connection.socket, *connection.stream, connection.keepAlive * 1000);
    request.SetBodyBudget(connection.bodyBudget);
    int refusal = 0;
    try {
        refusal = request.PrepareRequest();
    } catch (const KXIOException&) {
        refusal = request.GetReadFailureStatus();
        if (refusal == 0)
            throw;
    }
    m_request = &request;
    bool close = false;
    // The head stays as read until the next request of the connection.
    const HTTPHeaders& head = refusal == 0 ? request.GetHeaders() : EmptyHead;
    if (refusal == 0) {
        if (logRequests || DebugOutputOn()) {
            // Query strings can carry tokens and secrets: the log gets them masked.
            const std::string target = RedactSecrets(head.GetRequestTarget());
            if (logRequests)
                KX_LOG_AS(false, "HTTPServer::HTTPProcessor::ProcessRequest", "Received request {0}: {1}\n", number, target);
            if (DebugOutputOn())
                Platform::DebugOutput("Received request(" + std::to_string(number) + "): " + target + "\n");
        }
        refusal = m_server->CheckRequest(head, request.GetURI(), connection);
    }
    if (refusal == 0) {
        const std::string& connectionHeader = head.GetHeader("Connection");
        std::string keepAlive = "timeout=" + std::to_string(connection.keepAlive);
        if (connectionHeader == "close") {
            request.AddResponseHeader("Connection", "close");
            close = true;
        } else if (head.GetProtocolVersion() == "HTTP/1.0") {
            if (connectionHeader.empty()) {
                request.AddResponseHeader("Connection", "close");
                close = true;
            } else {
                request.AddResponseHeader("Connection", "keep-alive");
                request.AddResponseHeader("Keep-Alive", keepAlive);
            }
        } else {
            request.AddResponseHeader("Keep-Alive", keepAlive);
        }
    }
    request.AddResponseHeader("Server", ServerHeader);
    request.MarkHandlingStarted();

    if (refusal != 0) {
        request.Refuse(refusal);
    } else {
        // A connection that has shown it may use the server goes on being its
        // client's: its requests are a known client's, preflights too.
        if (connection.knownClient)
            request.MarkKnownClient();
        // Routing on this thread keeps its table with this worker.
        WorkerRoutes() = &m_keptRoutes;
        try {
            m_server->ReceivedRequest(request);
        } catch (const std::exception& failure) {
            close = true;
            m_server->LogHandlingFailure(request, failure);
        } catch (...) {
            close = true;
            const char* function = "HTTPServer::HTTPProcessor::ProcessRequest";
            if (m_server->TakeErrorLine(function))
                KX_LOG_AS(true, function, "Error - Exception (...) while processing request");
        }
        WorkerRoutes() = nullptr;
        if (request.IsKnownClient())
            connection.knownClient = true;
    }
    m_request = nullptr;
    close = request.FinishResponse(close);
    // A refusal leaves as the request is destroyed, on return: a client that does
    // not read it holds the worker only briefly.
    if (request.IsRefused())
        connection.socket->SetTimeout(connection.refusalSendTimeoutMs);
    return !close;
}

void HTTPServer::LogHandlingFailure(HTTPRequest& request, const std::exception& failure)
{
    const char* function = "HTTPServer::HTTPProcessor::ProcessRequest";
    const auto* exception = dynamic_cast<const KXException*>(&failure);
    // A client that went away, or stopped reading, is no error of the server's,
    // nor is work of the handler that the stop cut short. Any other failure of a
    // connection the handler opened is the handler's error.
    if ((exception != nullptr && Network::KXSocketException::CausedByPeer(*exception)) || CutShortByStop(failure)) {
        LogNoError(function, failure);
        return;
    }
    if (!TakeErrorLine(function))
        return;
    if (exception == nullptr)
        KX_LOG_AS(true, function, "Error - std::exception while processing request {0}", failure.what());
    else
        // A request that its client made unreadable is told by the message alone.
        KX_LOG_AS(true, function, "Error - KXException while processing request {0}",
            exception->ToString(0, !request.ReadFailed()));
}

bool HTTPServer::CutShortByStop(const std::exception& failure)
{
    return MTUtils::StopException::Caused(failure);
}

void HTTPServer::LogNoError(const char* function, const std::exception& failure)
{
    if (!CKXLogger::IsLogEnabled(false) || !TakeErrorLine(function))
        return;
    const auto* exception = dynamic_cast<const KXException*>(&failure);
    const std::string text = exception != nullptr ? exception->ToString(0, false) : std::string(failure.what());
    if (CutShortByStop(failure))
        KX_LOG_AS(false, function, "Stopped while it was answered: {0}", text);
    else
        KX_LOG_AS(false, function, "Client went away while it was answered: {0}", text);
}
