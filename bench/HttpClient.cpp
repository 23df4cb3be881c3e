// The HTTP client against libcurl on the local HTTP server: 10,000 GETs on one
// kept-alive connection (our connector through its pool; curl with one reused
// easy handle), then 200 requests each on a fresh TLS connection (a new pool or
// a new easy handle every time). Prints requests per second and the ratios
// (ours / curl); the goal is at least curl's keep-alive throughput.
//
// libcurl is loaded at run time (dlopen "libcurl.so.4"); the TLS certificate is
// made with the openssl program for the run and trusted by both clients.
#include <curl/curl.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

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
constexpr int Rounds = 3;
const std::string Body = "hello from the bench";

struct Curl {
    CURLcode (*globalInit)(long) = nullptr;
    CURL* (*init)() = nullptr;
    CURLcode (*setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*perform)(CURL*) = nullptr;
    void (*cleanup)(CURL*) = nullptr;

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
        return globalInit && init && setopt && perform && cleanup && globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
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

// Best requests per second of the rounds; 0 when an answer was wrong.
double Rate(int requests, const std::function<bool()>& request)
{
    double best = 0;
    for (int round = 0; round < Rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < requests; ++i) {
            if (!request())
                return 0;
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, requests / seconds);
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
    const double oursKept = Rate(KeptAliveRequests, [&] { return OurGet(plainUrl, pool); });
    CURL* reused = curl.init();
    const double curlKept = Rate(KeptAliveRequests, [&] { return CurlGet(curl, reused, plainUrl, ""); });
    curl.cleanup(reused);

    const double oursTls = Rate(FreshTlsRequests, [&] {
        DefaultSocketFactory fresh;
        return OurGet(secureUrl, fresh);
    });
    const double curlTls = Rate(FreshTlsRequests, [&] {
        CURL* handle = curl.init();
        bool ok = CurlGet(curl, handle, secureUrl, caFile);
        curl.cleanup(handle);
        return ok;
    });

    Row("keep-alive GET", KeptAliveRequests, oursKept, curlKept);
    Row("fresh TLS connection + GET", FreshTlsRequests, oursTls, curlTls);
    std::printf("Keep-alive throughput at least curl's: %s\n", curlKept > 0 && oursKept >= curlKept ? "yes" : "no");

    plain.StopServer();
    secure.StopServer();
    std::filesystem::remove_all(folder);
    return 0;
}
