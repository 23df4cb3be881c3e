// The local HTTP server against civetweb in one run: both serve the same small
// page and the same 100 KB JSON answer on loopback at 8, 64 and 128 kept-alive
// connections, and both answers are checked byte for byte against the expected
// texts first. civetweb keeps one worker thread for each kept-alive connection, so
// it runs with as many threads as the most connections of a run (every connection
// is served); ours has at most 64 workers and has its connections take turns.
// Both do the same work for an answer, so that the rows compare the servers:
// civetweb's handlers are written as a user who cares for speed writes them, the
// whole answer (head and body) in one write, as ours sends a small answer; the
// JSON answer is written on every request from a value made once, on both sides
// with our compact writer (the text of jsoncpp's stream writer built compact and
// without comments, which both answers are checked against).
// Each load runs in seven pairs of runs, one on each server, ours first in the
// even pairs and civetweb first in the odd ones, so that both sides of a pair meet
// the same load of the machine; each pair gives one ratio, and a row counts the
// median of its pairs' ratios (one run of a few seconds on two cores varies by a
// tenth either way, so the best of a few runs on each side decided a row near
// parity by chance). wrk gives the requests per second; the p99 is taken over
// every request of a closed loop of our own client threads, the requests that a
// long wait kept it from sending counted too (wrk's p99 is printed beside it for
// comparison). Each connection's wait for the first byte of its first answer is
// measured too (a connection never served counts the whole run, also as a sample
// of the p99) and printed with the count of connections that never had a first
// byte (the most of any run). Also prints the latency of the first and of the
// later requests of a kept-alive connection, and the goal rows, each at parity
// with civetweb (at least 0.95 of it, as both flip around 1.00 from run to run):
// at every concurrency both pages' rates, and at 8 and 64 connections both pages'
// p99 (civetweb's over ours). At 128
// connections the p99 of both pages is printed, not a goal: ours serves 64
// connections at a time by design (its worker limit: no 65th worker is created),
// so there a connection waits for a worker's turn, while civetweb runs a thread
// for each. The figures of each side are the medians of its runs. The number of
// cores the run may use is printed first: the goals hold on all cores and pinned
// to two (taskset -c 0,1). Pages named as arguments ("small", "json") are the
// only ones measured ("--serve" only serves, for a profile under a load of
// one's own). A run with socket errors or answers other than 2xx voids its
// load's rows, except civetweb's requests that wrk gave up on after 2 s: they
// only do not count in its rate (ours must answer every request in time).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <civetweb.h>
#include <json/value.h>
#include <json/writer.h>

#include "Formats/CompactJsonWriter.h"
#include "harness/LoopbackSocket.h"
#include "harness/Summary.h"
#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"

namespace {

const char* const SmallPage =
    "<!DOCTYPE html><html><head><title>Korvex</title></head><body><p>Korvex web API</p></body></html>";

const int Concurrencies[] = { 8, 64, 128 };
const int MostConnections = Concurrencies[std::size(Concurrencies) - 1];
const int WrkSeconds = 4;
// Pairs of runs of each load, one run on each server; the median of the pairs'
// ratios counts.
const int Pairs = 7;
// The most connections that ours serves at a time: its worker limit.
const int OurWorkers = 64;
// The goal of the rows at equal work: parity, ours at least this share of civetweb's
// rate, and civetweb's p99 at least this share of ours.
const double Parity = 0.95;
const int KeptAliveRequests = 300;

// About 100 KB of JSON: records of a material catalogue.
Json::Value MakeAnswer()
{
    Json::Value answer(Json::objectValue);
    Json::Value& items = answer["materials"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < 1210; ++i) {
        Json::Value item(Json::objectValue);
        item["id"] = i;
        item["name"] = "Mineral wool board " + std::to_string(i);
        item["lambda"] = 0.034 + (i % 10) / 1000.0;
        item["density"] = 40 + i % 100;
        items.append(item);
    }
    return answer;
}

const Json::Value& Answer()
{
    static const Json::Value answer = MakeAnswer();
    return answer;
}

// jsoncpp's stream writer, compact and without comments, with the other settings
// at their defaults: the text both servers' answers must be.
std::string JsoncppText(const Json::Value& value)
{
    Json::StreamWriterBuilder compact;
    compact["indentation"] = "";
    compact["commentStyle"] = "None";
    return Json::writeString(compact, value);
}

// ---- The two servers ----

class SmallPageHandler : public MHTTPRequestHandler {
public:
    void HandleRequest(HTTPRequest& request) override { request.RespondHttp(SmallPage, 200, "text/html", ""); }
};

class JsonHandler : public MHTTPRequestHandler {
public:
    void HandleRequest(HTTPRequest& request) override { request.RespondJson(Answer(), 200, ""); }
};

// A whole answer in one write: the head (the same header lines as ours sends)
// and the body.
void CivetAnswer(mg_connection* connection, const char* contentType, const std::string& body)
{
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: ";
    answer += contentType;
    answer += "\r\nContent-Length: ";
    answer += std::to_string(body.size());
    answer += "\r\nCache-Control: no-cache, no-store\r\n\r\n";
    answer += body;
    mg_write(connection, answer.data(), answer.size());
}

int CivetSmall(mg_connection* connection, void*)
{
    static const std::string page = SmallPage;
    CivetAnswer(connection, "text/html", page);
    return 200;
}

int CivetJson(mg_connection* connection, void*)
{
    CivetAnswer(connection, "application/json", CompactJsonWriter::ToString(Answer()));
    return 200;
}

bool IsPortFree(int port)
{
    int descriptor = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool free = bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(descriptor);
    return free;
}

// The decoded body of a 200 answer (with a length or chunked) to a request that
// closes the connection; empty for any other answer.
std::string FetchBody(int port, const std::string& path)
{
    int descriptor = korvex::bench::ConnectLoopback(port, 5);
    std::string received;
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    if (descriptor >= 0 && send(descriptor, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
        char block[65536];
        for (ssize_t count; (count = recv(descriptor, block, sizeof(block), 0)) > 0;)
            received.append(block, static_cast<size_t>(count));
    }
    if (descriptor >= 0)
        close(descriptor);
    size_t headEnd = received.find("\r\n\r\n");
    if (headEnd == std::string::npos || received.compare(0, 13, "HTTP/1.1 200 ") != 0)
        return std::string();
    std::string head = received.substr(0, headEnd + 2);
    std::string rest = received.substr(headEnd + 4);
    if (head.find("\r\nTransfer-Encoding: chunked\r\n") == std::string::npos)
        return head.find("\r\nContent-Length: " + std::to_string(rest.size()) + "\r\n") != std::string::npos ? rest : std::string();
    std::string body;
    for (size_t at = 0;;) {
        size_t lineEnd = rest.find("\r\n", at);
        if (lineEnd == std::string::npos)
            return std::string();
        size_t size = std::strtoul(rest.c_str() + at, nullptr, 16);
        if (size == 0)
            return rest.compare(lineEnd, std::string::npos, "\r\n\r\n") == 0 ? body : std::string();
        if (lineEnd + 2 + size + 2 > rest.size())
            return std::string();
        body.append(rest, lineEnd + 2, size);
        at = lineEnd + 2 + size + 2;
    }
}

// ---- Load ----

struct Load {
    double requestsPerSecond = 0;
    double p99Ms = 0;
    std::string errors;  // wrk's lines on socket errors and answers other than 2xx
    bool failed = false; // a connect, read or write error or an answer other than 2xx
};

double ToMs(const std::string& value)
{
    double number = std::atof(value.c_str());
    if (value.find("us") != std::string::npos)
        return number / 1000;
    if (value.find("ms") != std::string::npos)
        return number;
    if (value.find('s') != std::string::npos)
        return number * 1000;
    return number;
}

// wrk's threads: three quarters of the cores the run may use, at least 4. Fewer
// made wrk the limit of our small page on 8 cores (about 340k req/s at 4 threads);
// more would leave the servers too little.
int WrkThreads(int cores)
{
    return std::max(4, cores * 3 / 4);
}

Load RunWrk(int port, const std::string& path, int connections, int threads)
{
    std::string command = "wrk -t " + std::to_string(threads) + " -c ";
    command += std::to_string(connections);
    command += " -d ";
    command += std::to_string(WrkSeconds);
    command += "s --latency http://127.0.0.1:";
    command += std::to_string(port);
    command += path;
    command += " 2>&1";
    Load load;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return load;
    char line[512];
    bool distribution = false;
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        std::string text(line);
        if (text.find("Latency Distribution") != std::string::npos)
            distribution = true;
        char value[64];
        if (distribution && std::sscanf(line, " 99%% %63s", value) == 1)
            load.p99Ms = ToMs(value);
        if (std::sscanf(line, "Requests/sec: %63s", value) == 1)
            load.requestsPerSecond = std::atof(value);
        if (text.find("Socket errors") != std::string::npos || text.find("Non-2xx") != std::string::npos) {
            size_t start = text.find_first_not_of(' ');
            load.errors += ' ';
            load.errors.append(text, start, text.find('\n') - start);
            // A time-out alone is a request that took wrk's 2 s or more: slow, not wrong.
            int connect = 0, read = 0, write = 0, timeout = 0;
            const bool onlyTimeouts = std::sscanf(line, " Socket errors: connect %d, read %d, write %d, timeout %d",
                                          &connect, &read, &write, &timeout) == 4 &&
                connect == 0 && read == 0 && write == 0;
            load.failed = load.failed || !onlyTimeouts;
        }
    }
    pclose(pipe);
    return load;
}

using Clock = std::chrono::steady_clock;

// One kept-alive connection of a closed loop: the latency in microseconds of each
// request it completed, and its wait from connecting to the first byte of its
// first answer (for a connection never served, the time it waited until the end).
struct ConnectionRun {
    std::vector<double> latencies;
    double firstByteUs = 0;
    bool served = false;
};

// Where an answer received so far ends: its head is read once, when it is whole,
// and then only the length is compared (a Content-Length body) or the last five
// bytes (a chunked one), so that the client does the same small work per receive
// for both servers' answers.
class AnswerEnd {
public:
    bool Complete(const std::string& received)
    {
        if (m_headEnd == std::string::npos) {
            m_headEnd = received.find("\r\n\r\n");
            if (m_headEnd == std::string::npos)
                return false;
            const std::string_view head(received.data(), m_headEnd);
            const size_t length = head.find("Content-Length: ");
            if (length != std::string::npos)
                m_expected = m_headEnd + 4 + std::strtoul(received.c_str() + length + 16, nullptr, 10);
        }
        if (m_expected != std::string::npos)
            return received.size() >= m_expected;
        return received.size() >= m_headEnd + 4 + 5 && received.compare(received.size() - 5, 5, "0\r\n\r\n") == 0;
    }

private:
    size_t m_headEnd = std::string::npos;
    size_t m_expected = std::string::npos;
};

double MicrosecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Up to `count` requests, and none begun after `until`. A receive that waits a
// second looks at the clock again, so that a connection no worker takes ends in time.
ConnectionRun RequestLatencies(int port, const std::string& path, int count, Clock::time_point until)
{
    ConnectionRun run;
    std::vector<double>& latencies = run.latencies;
    const Clock::time_point connecting = Clock::now();
    int descriptor = korvex::bench::ConnectLoopback(port, 1);
    if (descriptor < 0) {
        run.firstByteUs = MicrosecondsSince(connecting);
        return run;
    }
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
    std::vector<char> block(1 << 20);
    bool open = true;
    for (int i = 0; open && i < count && Clock::now() < until; ++i) {
        auto start = Clock::now();
        if (send(descriptor, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size()))
            break;
        std::string received;
        AnswerEnd end;
        while (!end.Complete(received)) {
            ssize_t count = recv(descriptor, block.data(), block.size(), 0);
            if (count < 0 && errno == EAGAIN && Clock::now() < until)
                continue;
            if (count <= 0) {
                open = false;
                break;
            }
            if (!run.served) {
                run.served = true;
                run.firstByteUs = MicrosecondsSince(connecting);
            }
            received.append(block.data(), static_cast<size_t>(count));
        }
        if (open)
            latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    close(descriptor);
    if (!run.served)
        run.firstByteUs = MicrosecondsSince(connecting);
    return run;
}

std::vector<double> KeptAliveLatencies(int port, const std::string& path)
{
    return RequestLatencies(port, path, KeptAliveRequests, Clock::time_point::max()).latencies;
}

struct ClosedLoop {
    double p99Ms = 0;
    double firstByteMedianMs = 0;
    double firstByteMaxMs = 0;
    int unserved = 0; // connections that never had a byte of an answer
};

double Percentile(std::vector<double> values, int percent)
{
    if (values.empty())
        return 0;
    size_t index = std::min(values.size() - 1, values.size() * static_cast<size_t>(percent) / 100);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return values[index];
}

// A closed loop's client sends its next request only when the last is answered,
// so a request that waited long stands for the requests its connection would
// have sent meanwhile: each wait longer than `interval` (the loop's median) also
// counts as the waits of those missed requests, `interval` apart (as
// HdrHistogram's recording with an expected interval does). Without this, a
// server that keeps half the connections waiting for the whole run shows only one
// sample for each of them and the tail of the others.
void AddMissedRequests(std::vector<double>& latencies, double interval)
{
    if (interval <= 0)
        return;
    const size_t measured = latencies.size();
    for (size_t i = 0; i < measured; ++i)
        for (double missed = latencies[i] - interval; missed >= interval; missed -= interval)
            latencies.push_back(missed);
}

// The p99 in milliseconds over every request that a closed loop of kept-alive
// connections (one client thread each) completes in the time of a wrk run, with
// the requests that long waits kept from being sent (AddMissedRequests). wrk's
// own distribution does not hold one sample per request (its mean latency can
// exceed connections x duration / requests many times over), so this one judges
// the tail. A connection never served adds its whole wait as one sample.
ClosedLoop ClientP99Ms(int port, const std::string& path, int connections)
{
    Clock::time_point until = Clock::now() + std::chrono::seconds(WrkSeconds);
    std::vector<ConnectionRun> perConnection(static_cast<size_t>(connections));
    std::vector<std::thread> clients;
    for (int i = 0; i < connections; ++i)
        clients.emplace_back([&, i] { perConnection[static_cast<size_t>(i)] = RequestLatencies(port, path, INT_MAX, until); });
    for (std::thread& client : clients)
        client.join();
    ClosedLoop loop;
    std::vector<double> all;
    std::vector<double> firstBytes;
    for (const ConnectionRun& run : perConnection) {
        all.insert(all.end(), run.latencies.begin(), run.latencies.end());
        firstBytes.push_back(run.firstByteUs);
        if (!run.served) {
            all.push_back(run.firstByteUs);
            ++loop.unserved;
        }
    }
    AddMissedRequests(all, Percentile(all, 50));
    loop.p99Ms = Percentile(all, 99) / 1000;
    loop.firstByteMedianMs = Percentile(firstBytes, 50) / 1000;
    loop.firstByteMaxMs = firstBytes.empty() ? 0 : *std::max_element(firstBytes.begin(), firstBytes.end()) / 1000;
    return loop;
}

// One server's runs of a load, one from each pair.
struct SideRuns {
    std::vector<double> rates;
    std::vector<double> p99Ms;
    std::vector<double> wrkP99Ms;
    std::vector<double> firstByteMedianMs;
    std::vector<double> firstByteMaxMs;
    int unserved = 0;     // the most of any run
    std::string errors;   // wrk's lines on socket errors and answers other than 2xx, of every run
    bool failed = false;  // a run had a connect, read or write error or an answer other than 2xx

    void Add(const Load& wrk, const ClosedLoop& loop)
    {
        rates.push_back(wrk.requestsPerSecond);
        p99Ms.push_back(loop.p99Ms);
        wrkP99Ms.push_back(wrk.p99Ms);
        firstByteMedianMs.push_back(loop.firstByteMedianMs);
        firstByteMaxMs.push_back(loop.firstByteMaxMs);
        unserved = std::max(unserved, loop.unserved);
        errors += wrk.errors;
        failed = failed || wrk.failed;
    }
};

// Each pair's ratio of the two runs' figures; 0 for a pair whose denominator is 0.
std::vector<double> PairRatios(const std::vector<double>& numerators, const std::vector<double>& denominators)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < numerators.size() && i < denominators.size(); ++i)
        ratios.push_back(denominators[i] > 0 ? numerators[i] / denominators[i] : 0);
    return ratios;
}

void PrintPairs(const char* what, const std::vector<double>& ratios)
{
    std::printf("  %s:", what);
    for (double ratio : ratios)
        std::printf(" %.2f", ratio);
    std::printf("\n");
}

void PrintKeptAlive(const char* server, const char* page, std::vector<double> latencies)
{
    if (latencies.size() < 2) {
        std::printf("  %-9s %-6s no answers\n", server, page);
        return;
    }
    double first = latencies.front();
    std::vector<double> later(latencies.begin() + 1, latencies.end());
    std::sort(later.begin(), later.end());
    double median = later[later.size() / 2];
    double maximum = later.back();
    std::printf("  %-9s %-6s first %8.0f us   later: median %6.0f us, max %8.0f us   %s\n", server, page, first, median, maximum,
        median <= first ? "later not slower" : "LATER SLOWER THAN THE FIRST");
}

} // namespace

int main(int argc, char** argv)
{
    // The pages named on the command line ("small", "json"), else both; with
    // "--serve", both servers only serve until the process is ended (to profile
    // one under a load of one's own).
    std::vector<std::string> pages;
    bool serveOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--serve") {
            serveOnly = true;
            continue;
        }
        if (name != "small" && name != "json") {
            std::fprintf(stderr, "unknown page %s: small or json\n", argv[i]);
            return 2;
        }
        pages.push_back("/" + name);
    }
    if (pages.empty())
        pages = { "/small", "/json" };

    // Our server.
    HTTPServer ours("Benchmark");
    SmallPageHandler small;
    JsonHandler json;
    ours.RegisterRequestHandler(small, L"small");
    ours.RegisterRequestHandler(json, L"json");
    ours.StartServer(true, 24100, 100);
    std::vector<int> ourPorts = ours.GetPorts();
    if (ourPorts.empty()) {
        std::fprintf(stderr, "no port for our server\n");
        return 1;
    }

    // civetweb.
    int civetPort = ourPorts.front() + 1;
    while (!IsPortFree(civetPort))
        ++civetPort;
    std::string listening = "127.0.0.1:" + std::to_string(civetPort);
    const std::string civetThreads = std::to_string(MostConnections);
    const char* options[] = { "listening_ports", listening.c_str(), "num_threads", civetThreads.c_str(), "enable_keep_alive", "yes",
        "tcp_nodelay", "1", "keep_alive_timeout_ms", "60000", nullptr };
    mg_init_library(0);
    mg_callbacks callbacks {};
    mg_context* civet = mg_start(&callbacks, nullptr, options);
    if (civet == nullptr) {
        std::fprintf(stderr, "civetweb did not start\n");
        return 1;
    }
    mg_set_request_handler(civet, "/small", CivetSmall, nullptr);
    mg_set_request_handler(civet, "/json", CivetJson, nullptr);

    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int coreCount = sched_getaffinity(0, sizeof(cores), &cores) == 0 ? CPU_COUNT(&cores) : 0;
    const int wrkThreads = WrkThreads(coreCount);
    std::printf("%d cores; our server on port %d, civetweb (%s threads) on port %d; wrk -t %d and a client thread per "
                "connection, %d s per run, keep-alive, %d pairs of runs (medians)\n",
        coreCount, ourPorts.front(), civetThreads.c_str(), civetPort, wrkThreads, WrkSeconds, Pairs);
    // Both must give the same answers before their speeds mean anything.
    const std::string expectedJson = JsoncppText(Answer());
    for (int port : { ourPorts.front(), civetPort }) {
        if (FetchBody(port, "/small") != SmallPage || FetchBody(port, "/json") != expectedJson) {
            std::fprintf(stderr, "the server on port %d does not answer as expected\n", port);
            return 1;
        }
    }
    std::printf("JSON answer: %zu bytes, the same small page and JSON text from both servers\n\n", expectedJson.size());
    if (serveOnly) {
        std::fflush(stdout);
        for (;;)
            pause();
    }

    // Warm both up, with as many connections as the most of a run: civetweb starts
    // its workers at once, ours as connections need them.
    RunWrk(ourPorts.front(), "/small", MostConnections, wrkThreads);
    RunWrk(civetPort, "/small", MostConnections, wrkThreads);
    struct Row {
        std::string page;
        int connections;
        bool clean;
        double rateRatio; // ours over civetweb's, the median of the pairs
        double p99Ratio;  // civetweb's over ours, the median of the pairs
        double ourP99Ms;
        double peerP99Ms;
    };
    std::vector<Row> rows;
    std::printf("%-6s %5s | %12s %12s %6s | %9s %9s %6s | %9s %9s | %s\n", "page", "conns", "ours req/s", "civet req/s",
        "ratio", "ours p99", "civet p99", "ratio", "wrk ours", "wrk civet",
        "first byte per connection, ours / civet: median, max, never served");
    std::printf("(each side's figures the medians of its runs; the ratios the medians of the pairs' ratios: req/s ours "
                "over civetweb's, p99 civetweb's over ours)\n");
    using korvex::bench::Median;
    for (const std::string& path : pages) {
        const char* page = path.c_str();
        for (int connections : Concurrencies) {
            SideRuns our;
            SideRuns peer;
            for (int pair = 0; pair < Pairs; ++pair) {
                // Ours first in the even pairs, civetweb first in the odd ones; the
                // two wrk runs of a pair back to back, then the two closed loops.
                const bool oursFirst = pair % 2 == 0;
                const int ports[2] = { oursFirst ? ourPorts.front() : civetPort, oursFirst ? civetPort : ourPorts.front() };
                Load wrk[2];
                ClosedLoop closed[2];
                for (int side = 0; side < 2; ++side)
                    wrk[side] = RunWrk(ports[side], page, connections, wrkThreads);
                for (int side = 0; side < 2; ++side)
                    closed[side] = ClientP99Ms(ports[side], page, connections);
                const int ours = oursFirst ? 0 : 1;
                our.Add(wrk[ours], closed[ours]);
                peer.Add(wrk[1 - ours], closed[1 - ours]);
            }
            // A run with socket errors or answers other than 2xx is no result: its rows fail.
            // Ours must answer every request in time; civetweb's requests that wrk gave up
            // on after 2 s (time-outs alone) only do not count in its rate.
            const bool clean = our.errors.empty() && !peer.failed;
            const std::vector<double> rateRatios = PairRatios(our.rates, peer.rates);
            const std::vector<double> p99Ratios = PairRatios(peer.p99Ms, our.p99Ms);
            const Row row { page + 1, connections, clean, clean ? Median(rateRatios) : 0, clean ? Median(p99Ratios) : 0,
                Median(our.p99Ms), Median(peer.p99Ms) };
            std::printf("%-6s %5d | %12.0f %12.0f %6.2f | %7.2fms %7.2fms %6.2f | %7.2fms %7.2fms | "
                        "%.2f / %.2f ms, %.0f / %.0f ms, %d / %d\n",
                page + 1, connections, Median(our.rates), Median(peer.rates), row.rateRatio, row.ourP99Ms, row.peerP99Ms,
                row.p99Ratio, Median(our.wrkP99Ms), Median(peer.wrkP99Ms), Median(our.firstByteMedianMs),
                Median(peer.firstByteMedianMs), Median(our.firstByteMaxMs), Median(peer.firstByteMaxMs), our.unserved,
                peer.unserved);
            PrintPairs("pairs, req/s ours over civetweb's", rateRatios);
            PrintPairs("pairs, p99 civetweb's over ours  ", p99Ratios);
            if (!our.errors.empty())
                std::printf("         ours:%s\n", our.errors.c_str());
            if (!peer.errors.empty())
                std::printf("         civetweb:%s%s\n", peer.errors.c_str(),
                    peer.failed ? "" : " (requests wrk gave up on after 2 s: not in its rate)");
            rows.push_back(row);
        }
    }

    std::printf("\nRequests on one kept-alive connection (%d in a row):\n", KeptAliveRequests);
    for (const std::string& path : pages) {
        const char* page = path.c_str();
        PrintKeptAlive("ours", page + 1, KeptAliveLatencies(ourPorts.front(), page));
        PrintKeptAlive("civetweb", page + 1, KeptAliveLatencies(civetPort, page));
    }
    // Beyond our worker limit a connection waits for a worker's turn by design,
    // while civetweb gives each its own thread: that p99 is the limit's, not a goal.
    std::printf("\np99 beyond our limit of %d workers (no %dth worker is created, so the other connections wait for a "
                "worker's turn; civetweb runs a thread for each connection), not a goal:\n",
        OurWorkers, OurWorkers + 1);
    for (const Row& row : rows)
        if (row.connections > OurWorkers)
            std::printf("  HttpServer %s page, c=%d, p99 (median of %d runs each): ours %.2f ms, civetweb %.2f ms, "
                        "civetweb's over ours %.2fx%s\n",
                row.page.c_str(), row.connections, Pairs, row.ourP99Ms, row.peerP99Ms, row.p99Ratio,
                row.clean ? "" : " (runs with errors)");
    std::printf("\n");
    const std::string pairs = " (median of " + std::to_string(Pairs) + " pairs)";
    for (const Row& row : rows) {
        const std::string name = "HttpServer " + row.page + " page, c=" + std::to_string(row.connections);
        // civetweb gets a thread per connection; ours keeps its own 64 workers.
        const std::string peer = std::string(row.page == "small" ? "civetweb, one write" : "civetweb, our JSON writer, one write") +
            " (a thread per connection; ours " + std::to_string(OurWorkers) + " workers)";
        const std::string parity = ">= " + korvex::bench::RatioText(Parity) + " (parity)";
        korvex::bench::SummaryRatio(name + ", req/s" + pairs, peer, row.rateRatio, parity, row.rateRatio >= Parity);
        if (row.connections <= OurWorkers)
            korvex::bench::SummaryRatio(name + ", p99" + pairs, peer, row.p99Ratio, parity, row.p99Ratio >= Parity);
    }

    mg_stop(civet);
    ours.StopServer();
    return 0;
}
