// The HTTP client against libcurl on the local HTTP server: 10,000 GETs on one
// kept-alive connection (our connector through its pool; curl with one reused
// easy handle), then 200 requests each on a fresh TLS connection (a new pool or
// a new easy handle every time). Both clients resume TLS sessions on fresh
// connections the way each offers it: ours from the process-wide client
// configuration, curl's through a share handle that holds its sessions; a third
// row shows curl without that (a full handshake on every connection). Prints
// requests per second and the ratios (ours / curl); the goal is at least curl's
// rate on the first two rows (their goal rows).
//
// The rounds of the two clients alternate, so that a change in the load of the
// machine during the run falls on both alike; each client's best round counts.
//
// libcurl is loaded at run time (dlopen "libcurl.so.4"); the TLS certificate is
// made with the openssl program for the run and trusted by both clients.
#include <curl/curl.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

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

constexpr int KeptAliveRequests = 10000;
constexpr int FreshTlsRequests = 200;
constexpr int Rounds = 5;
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
        return globalInit && init && setopt && perform && cleanup && shareInit && shareSetopt && shareCleanup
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

// Requests per second of one round; 0 when an answer was wrong.
double RoundRate(int requests, const std::function<bool()>& request)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < requests; ++i) {
        if (!request())
            return 0;
    }
    return requests / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best rate of each client, their rounds taken in turns.
std::vector<double> BestRates(int requests, const std::vector<std::function<bool()>>& clients)
{
    std::vector<double> best(clients.size(), 0.0);
    for (int round = 0; round < Rounds; ++round) {
        for (size_t client = 0; client < clients.size(); ++client)
            best[client] = std::max(best[client], RoundRate(requests, clients[client]));
    }
    return best;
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

bool CurlGet(Curl& curl, CURL* handle, const std::string& url, const std::string& caFile)
{
    std::string received;
    curl.setopt(handle, CURLOPT_URL, url.c_str());
    curl.setopt(handle, CURLOPT_WRITEFUNCTION, &Collect);
    curl.setopt(handle, CURLOPT_WRITEDATA, &received);
    if (!caFile.empty())
        curl.setopt(handle, CURLOPT_CAINFO, caFile.c_str());
    CURLcode result = curl.perform(handle);
    if (result != CURLE_OK)
        std::fprintf(stderr, "curl: error %d\n", static_cast<int>(result));
    return result == CURLE_OK && received == Body;
}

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
    std::printf("Local server on ports %d (HTTP) and %d (HTTPS); best of %d rounds\n", plainPort, securePort, Rounds);

    DefaultSocketFactory pool;
    CURL* reused = curl.init();
    const std::vector<double> kept = BestRates(KeptAliveRequests,
        {[&] { return OurGet(plainUrl, pool); }, [&] { return CurlGet(curl, reused, plainUrl, ""); }});
    curl.cleanup(reused);

    CURLSH* sessions = curl.shareInit();
    curl.shareSetopt(sessions, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    auto curlFresh = [&](CURLSH* share) {
        CURL* handle = curl.init();
        if (share != nullptr)
            curl.setopt(handle, CURLOPT_SHARE, share);
        bool ok = CurlGet(curl, handle, secureUrl, caFile);
        curl.cleanup(handle);
        return ok;
    };
    const std::vector<double> tls = BestRates(FreshTlsRequests,
        {[&] {
             DefaultSocketFactory fresh;
             return OurGet(secureUrl, fresh);
         },
            [&] { return curlFresh(sessions); }, [&] { return curlFresh(nullptr); }});
    curl.shareCleanup(sessions);

    Row("keep-alive GET", KeptAliveRequests, kept[0], kept[1]);
    Row("fresh TLS connection + GET", FreshTlsRequests, tls[0], tls[1]);
    Row("  curl without its sessions", FreshTlsRequests, tls[0], tls[2]);
    korvex::bench::SummaryAtLeast("HttpClient keep-alive GET", "libcurl", kept[1] > 0 ? kept[0] / kept[1] : 0, 1.0);
    korvex::bench::SummaryAtLeast("HttpClient fresh TLS + GET", "libcurl", tls[1] > 0 ? tls[0] / tls[1] : 0, 1.0);

    plain.StopServer();
    secure.StopServer();
    std::filesystem::remove_all(folder);
    return 0;
}
