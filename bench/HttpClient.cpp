// The HTTP client against libcurl on the local HTTP server: rounds of GETs on one
// kept-alive connection (our connector through its pool; curl with one reused
// easy handle), then 200 requests each on a fresh TLS connection (a new pool or
// a new easy handle every time). Both clients send the same request: curl is
// given our connector's default headers. Both resume TLS sessions on fresh
// connections the way each offers it: ours from the process-wide client
// configuration, curl's through a share handle that holds its sessions; a third
// row shows curl without that (a full handshake on every connection).
//
// The kept-alive GETs mostly measure the server and the loopback: a bare socket
// client sending the same request bytes on one connection and reading the answer
// by its Content-Length is the floor of the same run, and each client's time per
// request above that floor is its own cost. That cost is taken in the client
// thread's CPU time: on the clock, every client's rounds (the floor's too) go
// by turns at about 10 or about 100 us per request, as the machine wakes the
// client and the server's worker on the same core or on a halted other one, and
// that, not the client, decides a median on the clock. Both are printed. The
// goals: our CPU time above the floor at most half of curl's; on fresh TLS
// connections at least curl's rate.
//
// The rounds of the clients take turns, so that a change in the load of the
// machine during the run falls on all alike. Kept alive, each client's time
// above the floor is the median over the rounds of its round's time less the
// floor's round beside it; on fresh TLS connections each client's best round on
// the clock counts.
//
// libcurl is loaded at run time (dlopen "libcurl.so.4"); the TLS certificate is
// made with the openssl program for the run and trusted by both clients.
#include <curl/curl.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "harness/LoopbackSocket.h"
#include "harness/Summary.h"
#include "Network/DefaultSocketFactory.h"
#include "Network/HTTPConnector.h"
#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"
#include "Network/MHTTPRequestHandler.h"
#include "Network/Socket.h"
#include "Network/URI.h"
#include "Diagnostics/exceptions.h"

namespace {

using korvex::bench::Median;

// The kept-alive rounds are short and many, so that every client meets the quiet
// spells of the machine too. A client's time above the floor is taken round by
// round against the floor's round beside it, and its median over the rounds
// counts: a best round of one side and a best round of the other may come from
// different spells. The connections our connector opened in those rounds are
// printed (one while the connection is kept alive).
constexpr int KeptAliveRequests = 1000;
constexpr int KeptAliveRounds = 61;
constexpr int FreshTlsRequests = 200;
constexpr int FreshTlsRounds = 5;
const std::string Body = "hello from the bench";

struct Curl {
    CURLcode (*globalInit)(long) = nullptr;
    CURL* (*init)() = nullptr;
    CURLcode (*setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*perform)(CURL*) = nullptr;
    void (*cleanup)(CURL*) = nullptr;
    CURLSH* (*shareInit)() = nullptr;
    CURLSHcode (*shareSetopt)(CURLSH*, CURLSHoption, ...) = nullptr;
    CURLSHcode (*shareCleanup)(CURLSH*) = nullptr;
    curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
    void (*slistFreeAll)(curl_slist*) = nullptr;

    bool Load()
    {
        void* library = dlopen("libcurl.so.4", RTLD_NOW);
        if (library == nullptr)
            return false;
        globalInit = reinterpret_cast<CURLcode (*)(long)>(dlsym(library, "curl_global_init"));
        init = reinterpret_cast<CURL* (*)()>(dlsym(library, "curl_easy_init"));
        setopt = reinterpret_cast<CURLcode (*)(CURL*, CURLoption, ...)>(dlsym(library, "curl_easy_setopt"));
        perform = reinterpret_cast<CURLcode (*)(CURL*)>(dlsym(library, "curl_easy_perform"));
        cleanup = reinterpret_cast<void (*)(CURL*)>(dlsym(library, "curl_easy_cleanup"));
        shareInit = reinterpret_cast<CURLSH* (*)()>(dlsym(library, "curl_share_init"));
        shareSetopt = reinterpret_cast<CURLSHcode (*)(CURLSH*, CURLSHoption, ...)>(dlsym(library, "curl_share_setopt"));
        shareCleanup = reinterpret_cast<CURLSHcode (*)(CURLSH*)>(dlsym(library, "curl_share_cleanup"));
        slistAppend = reinterpret_cast<curl_slist* (*)(curl_slist*, const char*)>(dlsym(library, "curl_slist_append"));
        slistFreeAll = reinterpret_cast<void (*)(curl_slist*)>(dlsym(library, "curl_slist_free_all"));
        return globalInit && init && setopt && perform && cleanup && shareInit && shareSetopt && shareCleanup
            && slistAppend && slistFreeAll
            && globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }
};

size_t Collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

class Answer : public MHTTPRequestHandler {
public:
    void HandleRequest(HTTPRequest& request) override { request.RespondHttp(Body, 200, "text/plain"); }
};

int Start(HTTPServer& server, int base, const std::string& certificate = "", const std::string& key = "")
{
    server.StartServer(true, base, 2000, certificate.empty() ? nullptr : certificate.data(),
        static_cast<int>(certificate.size()), key.empty() ? nullptr : key.data(), static_cast<int>(key.size()));
    std::vector<int> ports = server.GetPorts();
    return ports.empty() ? 0 : ports.back();
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The CPU time of the calling thread, in seconds.
double ThreadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds per request of every round of every client ([client][round]): on the
// clock, and of this thread's CPU time (the client's own work, its system calls
// included; the server answers on threads of its own). 0 where an answer was
// wrong.
struct Rounds {
    std::vector<std::vector<double>> wall;
    std::vector<std::vector<double>> cpu;
};

// The clients take turns, one round each, every round starting with the next
// client, so that a slow spell of the machine falls on all of them.
Rounds RoundsInTurns(int rounds, int requests, const std::vector<std::function<bool()>>& clients)
{
    const std::vector<double> none(static_cast<size_t>(rounds), 0.0);
    Rounds result {std::vector<std::vector<double>>(clients.size(), none),
        std::vector<std::vector<double>>(clients.size(), none)};
    for (int round = 0; round < rounds; ++round) {
        for (size_t turn = 0; turn < clients.size(); ++turn) {
            const size_t client = (turn + static_cast<size_t>(round)) % clients.size();
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadSeconds();
            bool answered = true;
            for (int i = 0; i < requests && answered; ++i)
                answered = clients[client]();
            if (!answered)
                continue;
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            result.wall[client][static_cast<size_t>(round)] = wall / requests;
            result.cpu[client][static_cast<size_t>(round)] = (ThreadSeconds() - cpuStart) / requests;
        }
    }
    return result;
}

// True when no round of the client failed.
bool AllAnswered(const std::vector<double>& rounds)
{
    return std::none_of(rounds.begin(), rounds.end(), [](double seconds) { return seconds <= 0; });
}

// The requests per second of the client's best round; 0 when a round failed.
double BestRate(const std::vector<double>& rounds)
{
    return AllAnswered(rounds) ? 1 / *std::min_element(rounds.begin(), rounds.end()) : 0;
}

// Each round's time per request above the floor's in the same round.
std::vector<double> AboveFloor(const std::vector<double>& client, const std::vector<double>& floor)
{
    std::vector<double> above;
    for (size_t round = 0; round < client.size(); ++round)
        above.push_back(client[round] - floor[round]);
    return above;
}

bool OurGet(const std::string& url, SocketFactory& factory)
{
    try {
        HTTPConnector connector{URI(url), nullptr};
        connector.SetSocketFactory(factory);
        return connector.GetReceivedBody() == Body;
    } catch (const KXException& error) {
        std::fprintf(stderr, "ours: %s\n", error.what());
        return false;
    }
}

// The connector's pool of the kept-alive rounds, counting the connections it
// opens: one for the whole run while the connection is kept alive.
class CountingPool : public DefaultSocketFactory {
public:
    using DefaultSocketFactory::GetConnection;
    Network::Socket* GetConnection(const std::string& url, int port, Proxy* proxy, WebAuthenticator* authenticator,
        int timeoutMs) override
    {
        Network::Socket* socket = DefaultSocketFactory::GetConnection(url, port, proxy, authenticator, timeoutMs);
        opened += IsReusedConnection(socket) ? 0 : 1;
        return socket;
    }
    int opened = 0;
};

// Our connector's default request headers, for curl and the bare client to send too.
const char* const ConnectorHeaders[] = { "Accept: text/html;q=0.9,*/*;q=0.8", "Connection: keep-alive",
    "Upgrade-Insecure-Requests: 1", "User-Agent: KorvexConnector1.2", "Content-Length: 0" };

curl_slist* OurHeaders(Curl& curl)
{
    curl_slist* headers = nullptr;
    for (const char* header : ConnectorHeaders)
        headers = curl.slistAppend(headers, header);
    return headers;
}

bool CurlGet(Curl& curl, CURL* handle, const std::string& url, const std::string& caFile, curl_slist* headers)
{
    std::string received;
    curl.setopt(handle, CURLOPT_URL, url.c_str());
    curl.setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl.setopt(handle, CURLOPT_WRITEFUNCTION, &Collect);
    curl.setopt(handle, CURLOPT_WRITEDATA, &received);
    if (!caFile.empty())
        curl.setopt(handle, CURLOPT_CAINFO, caFile.c_str());
    CURLcode result = curl.perform(handle);
    if (result != CURLE_OK)
        std::fprintf(stderr, "curl: error %d\n", static_cast<int>(result));
    return result == CURLE_OK && received == Body;
}

// The least a client can do: one connection, the request's bytes as our
// connector sends them, the answer read by its Content-Length.
class BareClient {
public:
    explicit BareClient(int port)
        : m_request(RequestText(port))
        // A server that stops answering fails the round instead of holding the run.
        , m_socket(korvex::bench::ConnectLoopback(port, 5))
    {
    }
    ~BareClient()
    {
        if (m_socket >= 0)
            close(m_socket);
    }
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;

    bool Get()
    {
        if (m_socket < 0 || send(m_socket, m_request.data(), m_request.size(), 0) != static_cast<ssize_t>(m_request.size()))
            return false;
        size_t received = 0;
        size_t expected = 0;
        size_t headEnd = 0;
        while (expected == 0 || received < expected) {
            const ssize_t count = recv(m_socket, m_block + received, sizeof(m_block) - received, 0);
            if (count <= 0)
                return false;
            received += static_cast<size_t>(count);
            if (expected == 0) {
                const char* end = static_cast<const char*>(memmem(m_block, received, "\r\n\r\n", 4));
                const char* length = static_cast<const char*>(memmem(m_block, received, "Content-Length: ", 16));
                if (end == nullptr || length == nullptr)
                    continue;
                headEnd = static_cast<size_t>(end - m_block) + 4;
                expected = headEnd + std::strtoul(length + 16, nullptr, 10);
            }
        }
        return received == expected && Body.compare(0, std::string::npos, m_block + headEnd, received - headEnd) == 0;
    }

private:
    static std::string RequestText(int port)
    {
        std::string text = "GET /bench HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
        for (const char* header : ConnectorHeaders)
            text.append(header).append("\r\n");
        return text + "\r\n";
    }

    std::string m_request;
    int m_socket = -1;
    char m_block[4096];
};

void Row(const char* what, int requests, double ours, double theirs)
{
    std::printf("%-28s %6d  ours %9.0f req/s  curl %9.0f req/s  ratio %5.2f\n", what, requests, ours, theirs,
        theirs > 0 ? ours / theirs : 0.0);
}

} // namespace

int main()
{
    Curl curl;
    if (!curl.Load()) {
        std::printf("libcurl.so.4 is not installed (Debian package libcurl4)\n");
        return 1;
    }
    char folderTemplate[] = "/tmp/korvex-bench-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr)
        return 1;
    const std::filesystem::path folder(folderTemplate);
    setenv("KORVEX_PROGRAMDATA", folder.c_str(), 1);
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                                "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1,DNS:127.0.0.1 "
                                "-addext basicConstraints=critical,CA:TRUE -keyout "
        + (folder / "key.pem").string() + " -out " + (folder / "cert.pem").string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::printf("the openssl program could not make the certificate\n");
        return 1;
    }
    const std::string caFile = (folder / "cert.pem").string();
    setenv("KORVEX_EXTRA_CA_FILE", caFile.c_str(), 1);
    Network::Socket::Cleanup();

    Answer answer;
    HTTPServer plain("bench plain");
    plain.RegisterRequestHandler(answer, L"bench");
    HTTPServer secure("bench secure");
    secure.RegisterRequestHandler(answer, L"bench");
    const int base = 30000 + static_cast<int>(getpid() % 20000);
    const int plainPort = Start(plain, base);
    const int securePort = Start(secure, base + 2000, ReadAll(folder / "cert.pem"), ReadAll(folder / "key.pem"));
    if (plainPort == 0 || securePort == 0) {
        std::printf("the local servers did not start\n");
        return 1;
    }
    const std::string plainUrl = "http://127.0.0.1:" + std::to_string(plainPort) + "/bench";
    const std::string secureUrl = "https://127.0.0.1:" + std::to_string(securePort) + "/bench";
    std::printf("Local server on ports %d (HTTP) and %d (HTTPS); clients in turns: median of %d rounds kept alive, "
                "best of %d on fresh TLS\n",
        plainPort, securePort, KeptAliveRounds, FreshTlsRounds);

    curl_slist* headers = OurHeaders(curl);
    CountingPool pool;
    CURL* reused = curl.init();
    BareClient bare(plainPort);
    const Rounds kept = RoundsInTurns(KeptAliveRounds, KeptAliveRequests,
        {[&] { return OurGet(plainUrl, pool); }, [&] { return CurlGet(curl, reused, plainUrl, "", headers); },
            [&] { return bare.Get(); }});
    curl.cleanup(reused);

    CURLSH* sessions = curl.shareInit();
    curl.shareSetopt(sessions, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    auto curlFresh = [&](CURLSH* share) {
        CURL* handle = curl.init();
        if (share != nullptr)
            curl.setopt(handle, CURLOPT_SHARE, share);
        bool ok = CurlGet(curl, handle, secureUrl, caFile, headers);
        curl.cleanup(handle);
        return ok;
    };
    const std::vector<std::vector<double>> tls = RoundsInTurns(FreshTlsRounds, FreshTlsRequests,
        {[&] {
             DefaultSocketFactory fresh;
             return OurGet(secureUrl, fresh);
         },
            [&] { return curlFresh(sessions); }, [&] { return curlFresh(nullptr); }}).wall;
    curl.shareCleanup(sessions);
    curl.slistFreeAll(headers);

    // A run in which a client failed, or curl stayed on the floor, fails the row.
    const std::vector<std::vector<double>>& wall = kept.wall;
    const std::vector<std::vector<double>>& cpu = kept.cpu;
    const bool answered = AllAnswered(wall[0]) && AllAnswered(wall[1]) && AllAnswered(wall[2]);
    Row("keep-alive GET (median)", KeptAliveRequests, 1 / Median(wall[0]), 1 / Median(wall[1]));
    const double ourAbove = Median(AboveFloor(cpu[0], cpu[2])) * 1e6;
    const double curlAbove = Median(AboveFloor(cpu[1], cpu[2])) * 1e6;
    std::printf("  bare socket floor: %.1f us per request on the clock, %.1f us of the client's CPU time; above it "
                "(median of the rounds, each against the floor's round beside it): on the clock ours %.1f us, curl "
                "%.1f us; CPU time ours %.1f us, curl %.1f us, ratio %.2f\n",
        Median(wall[2]) * 1e6, Median(cpu[2]) * 1e6, Median(AboveFloor(wall[0], wall[2])) * 1e6,
        Median(AboveFloor(wall[1], wall[2])) * 1e6, ourAbove, curlAbove, curlAbove > 0 ? ourAbove / curlAbove : 0.0);
    std::printf("  connections our connector opened in the kept-alive rounds: %d for %d requests\n", pool.opened,
        KeptAliveRounds * KeptAliveRequests);
    Row("fresh TLS connection + GET", FreshTlsRequests, BestRate(tls[0]), BestRate(tls[1]));
    Row("  curl without its sessions", FreshTlsRequests, BestRate(tls[0]), BestRate(tls[2]));
    // CPU time above the floor, ours over curl's (none above it counts as 0).
    const bool measured = answered && curlAbove > 0;
    const double aboveRatio = measured ? std::max(ourAbove, 0.0) / curlAbove : 0;
    korvex::bench::SummaryRatio("HttpClient keep-alive GET, CPU time above a bare socket (medians)", "libcurl",
        aboveRatio, "<= " + korvex::bench::RatioText(0.5), measured && aboveRatio <= 0.5);
    const double tlsOurs = BestRate(tls[0]);
    const double tlsCurl = BestRate(tls[1]);
    korvex::bench::SummaryAtLeast("HttpClient fresh TLS + GET", "libcurl", tlsCurl > 0 ? tlsOurs / tlsCurl : 0, 1.0);

    plain.StopServer();
    secure.StopServer();
    std::filesystem::remove_all(folder);
    return 0;
}
