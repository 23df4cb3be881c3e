// The suite at scale: korvex-host of this build, started as scripts/run starts it
// (a data folder of its own), serves generated projects of 2,000, 10,000 and
// 50,000 elements (walls, slabs, zones and objects with composites, quantities
// and user data), and this process drives its web API over the loopback
// address with a client of its own (harness/LoadClient.h): connections kept
// alive, served by four threads from epoll waits, as wrk serves them.
//
// Rows, each with its goal:
// - per element: every element route with all read flags, the kinds in turn in
//   five rounds, the time per element at 50,000 elements over the time per
//   element at 2,000 (linear growth), both hosts running, each idle after its
//   start, their rounds in turn;
// - connections: the status, attribute and element routes and a mix with writes
//   at 1, 8, 64 and 256 connections, in nine rounds of eight passes (72 in all,
//   so that two runs of the benchmark agree on the rows), each pass a short run
//   of each count in turn, each round starting at the next count;
//   req/s at 64 and 256 against the best of 1 and 8 of the same pass, the median
//   of the passes counting, and each run's 99th percentile at 64 (each
//   connection's first request left out) against 64 / req/s of the same run, the
//   median of the runs counting;
// - main thread busy: the 10,000-wall element list through the host at 8
//   connections (geometry, quantities and attributes) in five runs, each answer
//   checked against the same list made in this process by the tools add-on's
//   object in the host stand-in, as bench/ElementRead runs it: the host's main
//   thread, where the route's work runs, busy for at least 0.9 of each run's time
//   (its own processor time over the run's time, the median of the runs), so that
//   the host's other threads keep it fed; the one-thread limit (one list per
//   stretch of the main thread's processor time for a list, the host making one
//   at a time) and the rate against it are printed beside it;
// - heap in use: the 50,000-element host's heap in use (what malloc has handed
//   out and not had back, which a probe preloaded into the host reports,
//   harness/HeapProbe.cpp) after 10,000 small user-data writes, each to a wall,
//   zone or object of its own (the host stores no write to a slab), mixed with
//   50,000 reads, against that after the first 100 writes: at most 10 MB more.
//   The resident memory is printed beside it: it does not show what the writes
//   keep, which fills the heap that the large list reads before them freed and
//   left resident;
// - slowest of 100 sequential: after each pass's run at 256 connections, as soon
//   as the host has closed that run's connections, 100 requests one after another
//   on fresh connections, the slowest against their median (stalls), the median
//   of the passes counting.
// The first argument scales the request counts (default 1; 0.2 for a quick look);
// a second one runs only the named part: "elements" (the per-element rows with
// the sweeps and the memory row) or "limit" (the main thread's busy row).
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <json/writer.h>

#include "Addon/AddonBase.h"
#include "GS/Guid.h"
#include "Project/ProjectJson.h"
#include "harness/InProcessTools.h"
#include "harness/LoadClient.h"
#include "harness/ProcessStatus.h"
#include "harness/Summary.h"
#include "support/HostLoopPump.h"
#include "support/LoopbackHttp.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const std::string Benchmark = "HostApi";
const std::string HostDir = KORVEX_HOST_ADDON_DIR;
const std::string ReadFlags = "array=1&geometry=1&placement=1&attributes=1&quantities=1&user_data=1&ifc=1";
const char* const ElementKinds[] = {"wall", "slab", "zone", "object"};
constexpr int Connections[] = {1, 8, 64, 256};
// Each run of a connection sweep lasts at least this long (times the scale).
constexpr double RunSeconds = 0.5;
// Rounds of each connection sweep, and the passes of each round, each pass a run of
// each count (see Sweep): 72 passes, twice the 36 whose medians still moved from
// one run of the benchmark to the next across the goals (one pass's ratio of rates
// ranges from a quarter to more than twice the median on a shared machine).
constexpr int SweepRounds = 9;
constexpr int SweepPasses = 8;
// The base add-on's user data, as the sample project keeps it.
const Host::ModuleId UserDataOwner{1263489624, 2};

double Scale = 1.0;
// The part to run alone, or empty for all.
std::string Only;

int Scaled(int count)
{
    return std::max(1, static_cast<int>(count * Scale));
}

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string Thousands(long long value)
{
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// ---- The projects ----

// One element of each kind, from the sample project: a composite wall with its
// quantities and user data, a composite slab, a zone, and an object made here;
// each carries the wall's user data.
std::vector<HostProject::ProjectElement> Templates(const HostProject::Project& sample)
{
    std::vector<HostProject::ProjectElement> templates;
    const auto first = [&sample](Int32 type, const std::function<bool(const HostProject::ProjectElement&)>& fits) {
        for (const API_Guid& guid : sample.Elements(type))
            if (const HostProject::ProjectElement* element = sample.FindElement(guid); fits(*element))
                return *element;
        throw std::runtime_error("the sample project lacks an element of type " + std::to_string(type));
    };
    const auto composite = [](const HostProject::ProjectElement& element) {
        return element.Type() == Host::WallElement ? element.record.wall.structure == Host::CompositeStructure
                                                   : element.record.slab.structure == Host::CompositeStructure;
    };
    const auto any = [](const HostProject::ProjectElement&) { return true; };
    templates.push_back(first(Host::WallElement, [&composite](const HostProject::ProjectElement& element) {
        return composite(element) && !element.quantities.empty() && !element.userData.empty();
    }));
    templates.push_back(first(Host::SlabElement, composite));
    templates.push_back(first(Host::ZoneElement, any));
    HostProject::ProjectElement object;
    object.record.header.type = Host::ObjectElement;
    object.record.header.layer = 1;
    object.record.object.libraryPart = 1;
    object.record.object.width = 0.8;
    object.record.object.depth = 0.6;
    object.record.object.height = 0.9;
    templates.push_back(std::move(object));
    for (HostProject::ProjectElement& element : templates) {
        element.userData = templates.front().userData;
        element.relations.clear();
        element.zoneRelated.clear();
    }
    return templates;
}

// The sample's attributes, stories and library parts with `count` elements: the
// four kinds in turn, or walls only. (The project's JSON form carries no 3D
// model, so the elements have no 3D bodies.)
HostProject::Project Generate(int count, bool wallsOnly)
{
    HostProject::ProjectLoad loaded = HostProject::LoadProjectFile(HostDir + "/sample/SampleProject.json");
    if (!loaded.project)
        throw std::runtime_error("the sample project does not load: " + loaded.error);
    HostProject::Project project = std::move(*loaded.project);
    const std::vector<HostProject::ProjectElement> templates = Templates(project);
    for (const API_Guid& guid : project.Elements())
        project.RemoveElement(guid);
    project.Selection().clear();
    for (int i = 0; i < count; ++i) {
        HostProject::ProjectElement element = templates[wallsOnly ? 0 : static_cast<std::size_t>(i) % templates.size()];
        element.record.header.guid = API_Guid{};
        project.AddElement(std::move(element));
    }
    return project;
}

// The project as korvex-host reads it, without indentation: the host reads
// project files of up to 64 MB.
std::string ProjectText(const HostProject::Project& project)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["precision"] = 15;
    return Json::writeString(writer, HostProject::DumpProject(project));
}

// ---- korvex-host ----

// korvex-host with both add-ons of this build on a project of its own, in a
// folder of its own that holds its data, home and temporary folders, until the
// object ends (SIGTERM, as Ctrl-C ends scripts/run).
class HostProcess {
public:
    explicit HostProcess(const HostProject::Project& project)
    {
        char pattern[] = "/tmp/korvex-hostapi-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("no temporary folder");
        m_root = pattern;
        for (const char* folder : {"data", "home", "tmp", "runtime"})
            fs::create_directories(m_root / folder);
        const fs::path projectFile = m_root / "project.json";
        std::ofstream(projectFile) << ProjectText(project);
        std::printf("  project file %.1f MB\n", static_cast<double>(fs::file_size(projectFile)) / 1e6);
        Start(projectFile);
    }
    ~HostProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            for (int waited = 0; waited < 600 && waitpid(m_pid, &status, WNOHANG) == 0; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (waitpid(m_pid, &status, WNOHANG) == 0) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
            }
        }
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    int Port() const { return m_port; }
    const std::string& Token() const { return m_token; }
    pid_t Pid() const { return m_pid; }

    // The processor time the host has used so far, in clock ticks.
    long long CpuTicks() const
    {
        std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The fields after the name in parentheses, from the state (field 3) on:
        // utime and stime are fields 14 and 15.
        const std::size_t after = text.rfind(')');
        if (after == std::string::npos)
            return 0;
        std::istringstream fields(text.substr(after + 2));
        std::string field;
        long long ticks = 0;
        for (int number = 3; number <= 15 && fields >> field; ++number)
            if (number >= 14)
                ticks += std::atoll(field.c_str());
        return ticks;
    }

    // The processor time the host's main thread (whose id is the process's) has
    // used so far, in seconds, from the scheduler's count in nanoseconds.
    double MainThreadCpuSeconds() const
    {
        const std::string id = std::to_string(m_pid);
        std::ifstream schedstat("/proc/" + id + "/task/" + id + "/schedstat");
        long long nanoseconds = 0;
        schedstat >> nanoseconds;
        return static_cast<double>(nanoseconds) * 1e-9;
    }

    // The resident memory of the host, in bytes.
    long long Rss() const
    {
        return std::max(StatusKb("VmRSS", std::to_string(m_pid)), 0LL) * 1024;
    }

    // The host's heap in use in bytes, as the probe preloaded into it reports it
    // (harness/HeapProbe.cpp); -1 when the probe does not answer.
    long long HeapInUse() const
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::string path = HeapProbePath();
        if (path.size() >= sizeof address.sun_path)
            return -1;
        std::memcpy(address.sun_path, path.c_str(), path.size());
        const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (descriptor < 0)
            return -1;
        timeval wait {10, 0};
        setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::string answer;
        if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            char block[64];
            for (ssize_t count; (count = read(descriptor, block, sizeof block)) > 0;)
                answer.append(block, static_cast<std::size_t>(count));
        }
        close(descriptor);
        return answer.empty() || !std::isdigit(static_cast<unsigned char>(answer.front())) ? -1
                                                                                          : std::atoll(answer.c_str());
    }

    // Connections to the web API that their clients have closed and the host has
    // not yet (TCP state CLOSE_WAIT on the host's port); -1 when unknown.
    int ClosedByClientsOnly() const
    {
        std::ifstream table("/proc/net/tcp");
        if (!table)
            return -1;
        char port[8];
        std::snprintf(port, sizeof port, ":%04X", m_port);
        std::string line;
        std::getline(table, line); // the column names
        int count = 0;
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (local.size() > 5 && local.compare(local.size() - 5, 5, port) == 0 && state == "08")
                ++count;
        }
        return count;
    }

    // Waits, for up to `limit`, until the host has closed every connection that
    // its clients have closed.
    void AwaitClosed(std::chrono::milliseconds limit) const
    {
        const Clock::time_point end = Clock::now() + limit;
        while (ClosedByClientsOnly() > 0 && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

private:
    std::string HeapProbePath() const { return (m_root / "heap.sock").string(); }

    // Waits, for up to 10 s, until the host has used at most one clock tick in each
    // of two windows of 200 ms in a row: the work the add-ons start when a project
    // opens has ended, and every size of project is timed from the same state.
    // The seconds waited.
    double AwaitIdle() const
    {
        const Clock::time_point start = Clock::now();
        int quiet = 0;
        for (long long before = CpuTicks(); quiet < 2 && Seconds(start) < 10.0;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const long long now = CpuTicks();
            quiet = now - before <= 1 ? quiet + 1 : 0;
            before = now;
        }
        return Seconds(start);
    }

    void Start(const fs::path& projectFile)
    {
        const std::string host = HostDir + "/korvex-host";
        std::vector<std::string> arguments = {host, "--project", projectFile.string(), "--open-web-interface"};
        std::vector<std::string> environment = {"KORVEX_PROGRAMDATA=" + (m_root / "data").string(),
            "HOME=" + (m_root / "home").string(), "TMPDIR=" + (m_root / "tmp").string(),
            "XDG_RUNTIME_DIR=" + (m_root / "runtime").string(), "LC_ALL=C.UTF-8", "TZ=UTC"};
        if (const char* path = std::getenv("PATH"))
            environment.push_back(std::string("PATH=") + path);
        // The probe that reports the host's heap in use (HeapInUse), in every host
        // this benchmark starts alike.
        environment.push_back(std::string("LD_PRELOAD=") + KORVEX_HEAP_PROBE_LIBRARY);
        environment.push_back("KORVEX_HEAP_PROBE=" + HeapProbePath());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        const std::string out = (m_root / "stdout.log").string();
        const std::string err = (m_root / "stderr.log").string();
        posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        const int spawned = posix_spawn(&m_pid, host.c_str(), &files, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        if (spawned != 0)
            throw std::runtime_error("korvex-host does not start: " + host);
        const std::regex access(R"(web API: http://127\.0\.0\.1:(\d+)/ - access token ([A-Za-z0-9]+))");
        const Clock::time_point start = Clock::now();
        while (Seconds(start) < 300.0) {
            std::ifstream log(out);
            const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            std::smatch found;
            if (std::regex_search(text, found, access)) {
                m_port = std::stoi(found[1]);
                m_token = found[2];
                std::printf("  korvex-host ready in %.1f s", Seconds(start));
                std::printf(", idle %.1f s later\n", AwaitIdle());
                return;
            }
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                throw std::runtime_error("korvex-host ended before it announced the web API");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        throw std::runtime_error("korvex-host announced no web API within 300 s");
    }

    fs::path m_root;
    pid_t m_pid = 0;
    int m_port = 0;
    std::string m_token;
};

// ---- The client ----

struct Request {
    std::string method;
    std::string route;
    std::string body;
};

std::string RequestBytes(const Request& request, const std::string& token, bool keepAlive)
{
    std::string bytes = request.method + " /" + request.route + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.empty())
        bytes += std::string(AddonBase::AccessTokenHeader) + ": " + token + "\r\n";
    if (!request.body.empty())
        bytes += "Content-Type: application/json\r\nContent-Length: " + std::to_string(request.body.size()) + "\r\n";
    bytes += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    return bytes + "\r\n" + request.body;
}

using korvex::bench::LoadResult;

// A load run on the host of requests made by `make` (see korvex::bench::Drive).
LoadResult Drive(const HostProcess& host, int connections, int total, const std::function<Request(int)>& make,
    double atLeastSeconds = 0.0, const std::string* expected = nullptr)
{
    const std::string& token = host.Token();
    return korvex::bench::Drive(host.Port(), connections, total,
        [&make, &token](int n) { return RequestBytes(make(n), token, true); }, atLeastSeconds, expected);
}

// One request on a fresh connection: its answer and time.
std::pair<korvex::test::HttpResponse, double> Once(int port, const std::string& token, const Request& request)
{
    const Clock::time_point start = Clock::now();
    korvex::test::HttpResponse response =
        korvex::test::Exchange(port, RequestBytes(request, token, false), 600000);
    return {std::move(response), Seconds(start)};
}

// ---- The rows ----

struct Outcome {
    bool allMet = true;
    bool failed = false;

    void Row(bool met) { allMet = allMet && met; }
    void Fail(const std::string& what)
    {
        std::printf("FAILED: %s\n", what.c_str());
        failed = true;
    }
};

std::string ElementRoute(const std::string& kind)
{
    return "element/" + kind + "?" + ReadFlags;
}

// The best time of `rounds` reads of the route (one at a time), checked for 200.
double BestTime(int port, const std::string& token, const std::string& route, int rounds, Outcome& outcome,
    std::string* body = nullptr)
{
    double best = 0.0;
    for (int round = 0; round < rounds; ++round) {
        auto [response, seconds] = Once(port, token, {"GET", route, ""});
        if (response.status != 200) {
            outcome.Fail("GET /" + route + " answered " + std::to_string(response.status));
            return 0.0;
        }
        if (round == 0 || seconds < best)
            best = seconds;
        if (body != nullptr)
            *body = std::move(response.body);
    }
    return best;
}

struct ElementTimes {
    int elements = 0;
    // Seconds per element of the kind, by kind.
    std::vector<double> perElement;
};

// A host and the number of elements of its project.
struct SizedHost {
    const HostProcess& host;
    int elements;
};

// The element routes' time per element on each host, kind by kind.
std::vector<ElementTimes> TimeElementRoutes(const std::vector<SizedHost>& hosts, Outcome& outcome)
{
    // The same number of reads at every size: each time per element is a best of
    // as many. The hosts and the kinds are read in turn, round after round, so
    // that a spell of the machine weighs on no size and no kind alone.
    const int rounds = 5;
    std::vector<std::vector<double>> best(hosts.size(), std::vector<double>(std::size(ElementKinds), 0.0));
    for (int round = 0; round < rounds; ++round)
        for (std::size_t h = 0; h < hosts.size(); ++h)
            for (std::size_t k = 0; k < std::size(ElementKinds); ++k) {
                const HostProcess& host = hosts[h].host;
                const double seconds = BestTime(host.Port(), host.Token(), ElementRoute(ElementKinds[k]), 1, outcome);
                if (round == 0 || seconds < best[h][k])
                    best[h][k] = seconds;
            }
    std::vector<ElementTimes> times(hosts.size());
    for (std::size_t h = 0; h < hosts.size(); ++h) {
        times[h].elements = hosts[h].elements;
        const int ofKind = hosts[h].elements / static_cast<int>(std::size(ElementKinds));
        for (std::size_t k = 0; k < std::size(ElementKinds); ++k) {
            times[h].perElement.push_back(best[h][k] / ofKind);
            std::printf("  %s elements, GET /element/%-6s (%s of them, all read flags): %8.3f s, %7.1f us per element\n",
                Thousands(hosts[h].elements).c_str(), ElementKinds[k], Thousands(ofKind).c_str(), best[h][k],
                best[h][k] / ofKind * 1e6);
        }
    }
    return times;
}

void LinearRows(const ElementTimes& small, const ElementTimes& large, Outcome& outcome)
{
    for (std::size_t k = 0; k < std::size(ElementKinds); ++k) {
        const double ratio = large.perElement[k] / small.perElement[k];
        outcome.Row(korvex::bench::SummaryAtMost(Benchmark,
            std::string("element/") + ElementKinds[k] + " time per element at " + Thousands(large.elements) +
                " over at " + Thousands(small.elements) + " (linear)",
            ratio, 1.3));
    }
}

// 100 requests one after another on fresh connections: their median and slowest.
struct Sequential {
    double median = 0;
    double slowest = 0;

    double Ratio() const { return slowest / median; }
};

Sequential SequentialRequests(const HostProcess& host, Outcome& outcome)
{
    std::vector<double> times;
    for (int i = 0; i < 100; ++i) {
        auto [response, seconds] = Once(host.Port(), host.Token(), {"GET", "info", ""});
        if (response.status != 200)
            outcome.Fail("GET /info after the sweep answered " + std::to_string(response.status));
        times.push_back(seconds);
    }
    return {korvex::bench::Median(times), *std::max_element(times.begin(), times.end())};
}

// Prints one figure of each pass or run of a sweep.
void PrintByRun(const std::string& name, const char* what, const std::vector<double>& figures)
{
    std::printf("  %-34s %s:", name.c_str(), what);
    for (double figure : figures)
        std::printf(" %.2f", figure);
    std::printf("\n");
}

// The stall row: the slowest of the 100 sequential requests over their median,
// after each pass's run at 256 connections, the median of the passes counting.
void StallRow(const std::string& after, const std::vector<Sequential>& passes, Outcome& outcome)
{
    std::vector<double> ratios, medians, slowest;
    for (const Sequential& pass : passes) {
        ratios.push_back(pass.Ratio());
        medians.push_back(pass.median * 1e3);
        slowest.push_back(pass.slowest * 1e3);
    }
    const std::string name = "100 sequential GET /info after " + after;
    PrintByRun(name, "median ms by pass", medians);
    PrintByRun(name, "slowest ms by pass", slowest);
    PrintByRun(name, "slowest over median by pass", ratios);
    outcome.Row(korvex::bench::SummaryAtMost(Benchmark, "slowest of 100 sequential requests after " + after +
        " over their median (stall)", korvex::bench::Median(ratios), 10.0));
}


// A connection sweep of one kind of request: req/s at each count, the rows, and
// the 99th percentile at 64 connections; with `stallAfter`, the stall row after
// each pass's run at 256 connections.
void Sweep(const HostProcess& host, const std::string& name, int totalAtMost,
    const std::function<Request(int)>& make, Outcome& outcome, const char* stallAfter = nullptr)
{
    // Each round drives every count in SweepPasses passes of short runs, the
    // counts in turn in each pass: the speed of this machine's processors swings by
    // up to 1.7x from one spell of a second or a few to the next (the host's main
    // thread, busy throughout, took 58 to 105 us for the same request), and the
    // runs of one pass meet the same spell. Each round starts at the next count, so
    // that no count always comes first or last. The rate rows take each pass's
    // rates at 64 and 256 against the best of 1 and 8 of the same pass and count
    // the median of the passes: a spell that ends within a pass spoils that pass
    // alone, and the passes are many enough that the median holds from one run of
    // the benchmark to the next. The p99 row takes each run at 64 against its own rate and counts the
    // median of the runs: one run's 99th percentile is set by its slowest answers,
    // which one spell of the machine makes. It leaves out each connection's first
    // request, which waits for the host to take up the connection: all 64 open at
    // the start of every run.
    std::vector<LoadResult> best(std::size(Connections));
    // Every round's rate, by count, for the printout.
    std::vector<std::string> rates(std::size(Connections));
    std::vector<double> at64, at256, p99At64;
    std::vector<Sequential> stalls;
    for (int round = 0; round < SweepRounds; ++round) {
        std::vector<LoadResult> ofRound(std::size(Connections));
        for (int pass = 0; pass < SweepPasses; ++pass) {
            std::vector<double> perSecond(std::size(Connections));
            for (std::size_t turn = 0; turn < std::size(Connections); ++turn) {
                const std::size_t c = (turn + static_cast<std::size_t>(round)) % std::size(Connections);
                const int connections = Connections[c];
                const int total = std::max(connections * 4,
                    Scaled(totalAtMost * (connections == 1 ? 1 : 2) / 2) / SweepPasses);
                LoadResult result = Drive(host, connections, total, make, RunSeconds * Scale);
                // Each run starts once the host has closed the last one's
                // connections: closing 256 of them is work of its own, which a
                // request that comes meanwhile waits behind on two cores (the
                // workers that close them all wake at once).
                host.AwaitClosed(std::chrono::seconds(2));
                if (stallAfter && connections == 256)
                    stalls.push_back(SequentialRequests(host, outcome));
                if (result.failures > 0)
                    outcome.Fail(name + " at " + std::to_string(connections) + " connections: " +
                                 std::to_string(result.failures) + " failed, the first " + result.firstFailure);
                perSecond[c] = result.PerSecond();
                if (connections == 64)
                    p99At64.push_back(result.KeptAlivePercentile(0.99) * result.PerSecond() / 64.0);
                ofRound[c].Add(result);
            }
            const double bestFew = std::max(perSecond[0], perSecond[1]);
            at64.push_back(perSecond[2] / bestFew);
            at256.push_back(perSecond[3] / bestFew);
        }
        for (std::size_t c = 0; c < std::size(Connections); ++c) {
            const double perSecond = ofRound[c].PerSecond();
            rates[c] += (round == 0 ? "" : " ") + std::to_string(static_cast<long long>(perSecond));
            if (round == 0 || perSecond > best[c].PerSecond())
                best[c] = std::move(ofRound[c]);
        }
    }
    for (std::size_t c = 0; c < std::size(Connections); ++c) {
        const LoadResult& result = best[c];
        std::printf("  %-34s %3d connections: %6d requests, %8.0f req/s, p50 %7.1f ms, p99 %7.1f ms (best of %s)\n",
            name.c_str(), Connections[c], static_cast<int>(result.latencies.size()), result.PerSecond(),
            result.Percentile(0.5) * 1e3, result.Percentile(0.99) * 1e3, rates[c].c_str());
    }
    outcome.Row(korvex::bench::SummaryAtLeast(Benchmark, name + " req/s at 64 connections over the best of 1 and 8",
        korvex::bench::Median(at64), 0.9));
    outcome.Row(korvex::bench::SummaryAtLeast(Benchmark, name + " req/s at 256 connections over the best of 1 and 8",
        korvex::bench::Median(at256), 0.9));
    PrintByRun(name, "64 connections, req/s over the best of 1 and 8 by pass", at64);
    PrintByRun(name, "256 connections, req/s over the best of 1 and 8 by pass", at256);
    PrintByRun(name, "64 connections, p99 (after each connection's first) over 64 / req/s by run", p99At64);
    outcome.Row(korvex::bench::SummaryAtMost(Benchmark, name + " p99 at 64 connections over 64 / req/s",
        korvex::bench::Median(p99At64), 2.0));
    if (stallAfter)
        StallRow(stallAfter, stalls, outcome);
}

// The element and user-data routes of the mix: reads of single elements with all
// read flags, and writes of a small piece of user data.
struct Mix {
    std::vector<std::pair<std::string, std::string>> elements; // kind, GUID text
    // The elements that the writes go to.
    std::vector<std::pair<std::string, std::string>> written;

    // The writes go to every element, or with `storedOnly` to the kinds whose
    // writes the host stores: the tools add-on answers a write to a slab without
    // changing it.
    explicit Mix(const HostProject::Project& project, bool storedOnly = false)
    {
        for (const API_Guid& guid : project.Elements()) {
            const Int32 type = project.FindElement(guid)->Type();
            const char* kind = type == Host::WallElement ? "wall"
                : type == Host::SlabElement             ? "slab"
                : type == Host::ZoneElement             ? "zone"
                                                        : "object";
            elements.emplace_back(kind, GS::Guid(guid).ToString());
            if (!storedOnly || type != Host::SlabElement)
                written.push_back(elements.back());
        }
    }
    Request Read(int n) const
    {
        const auto& [kind, guid] = elements[static_cast<std::size_t>(n) * 7919 % elements.size()];
        return {"GET", "element/" + kind + "/" + guid + "?" + ReadFlags, ""};
    }
    // Writes 0 to the count of elements written less one go to distinct elements:
    // the step between them, a prime, shares no factor with the count.
    Request Write(int n) const
    {
        const auto& [kind, guid] = written[static_cast<std::size_t>(n) * 104729 % written.size()];
        return {"POST", "element/" + kind + "/" + guid,
            R"({"header": {}, "user_data": {"properties": {"unique": {"KX_BENCH": "value )" + std::to_string(n) +
                R"("}}}})"};
    }
    // One write in every `every` requests, the others reads.
    Request Mixed(int n, int every) const { return n % every == 0 ? Write(n / every) : Read(n); }
};

void SweepsAndStall(const HostProcess& host, const HostProject::Project& project, Outcome& outcome)
{
    const Mix mix(project);
    Sweep(host, "GET /info", 4000, [](int) { return Request{"GET", "info", ""}; }, outcome,
        "256 connections of GET /info");
    Sweep(host, "GET /attribute/building_material", 3000, [](int) {
        return Request{"GET", "attribute/building_material?array=1&user_data=1", ""};
    }, outcome);
    Sweep(host, "GET /element/<kind>/<id>", 3000, [&mix](int n) { return mix.Read(n); }, outcome);
    Sweep(host, "mix of element reads and writes (1 in 6)", 1200, [&mix](int n) { return mix.Mixed(n, 6); },
        outcome, "256 connections of the mix");
}

// The host's heap in use after 10,000 user-data writes (each one in six
// requests, the others reads of single elements) against that after the first
// 100: each write goes to an element that no write has touched before (the
// project holds more walls, zones and objects than writes; a write to a slab
// the host answers without storing it), so that whatever a write keeps adds up,
// and the growth is bounded by a kilobyte a write. The heap in use, not the
// resident memory: the large list reads before this row leave hundreds of
// megabytes of freed heap resident, and what the writes keep fills that first
// (a kilobyte kept by every write grew the resident memory by 0.0 MB), so the
// resident memory is printed beside the row only.
void MemoryRow(const HostProcess& host, const HostProject::Project& project, Outcome& outcome)
{
    const Mix mix(project, true);
    const int firstWrites = 100;
    const int allWrites = Scaled(10000);
    if (static_cast<std::size_t>(allWrites) > mix.written.size())
        return outcome.Fail("the memory row's writes need as many elements whose writes are stored as writes");
    const LoadResult first = Drive(host, 8, firstWrites * 6, [&mix](int n) {
        return mix.Mixed(n, 6);
    });
    const long long heapAfterFirst = host.HeapInUse();
    const long long rssAfterFirst = host.Rss();
    const LoadResult rest = Drive(host, 8, (allWrites - firstWrites) * 6, [&mix](int n) {
        return mix.Mixed(n + firstWrites * 6, 6);
    });
    const long long heapAfterAll = host.HeapInUse();
    const long long rssAfterAll = host.Rss();
    if (first.failures + rest.failures > 0)
        outcome.Fail("the writes and reads: " + std::to_string(first.failures + rest.failures) + " failed, the first " +
                     first.firstFailure + rest.firstFailure);
    if (heapAfterFirst < 0 || heapAfterAll < 0)
        return outcome.Fail("the host's heap probe did not answer");
    std::printf("  heap in use (resident memory) after %d writes (and %d reads): %.1f MB (%.1f MB); after %s writes "
                "(and %s reads, %.1f s), each to a wall, zone or object of its own: %.1f MB (%.1f MB)\n",
        firstWrites, firstWrites * 5, static_cast<double>(heapAfterFirst) / 1e6, static_cast<double>(rssAfterFirst) / 1e6,
        Thousands(allWrites).c_str(), Thousands(allWrites * 5LL).c_str(), rest.seconds,
        static_cast<double>(heapAfterAll) / 1e6, static_cast<double>(rssAfterAll) / 1e6);
    const double grown = static_cast<double>(heapAfterAll - heapAfterFirst) / 1e6;
    const double bound = 10.0 * (allWrites - firstWrites) / 9900.0;
    char measured[64];
    char goal[64];
    std::snprintf(measured, sizeof measured, "%+.1f MB", grown);
    std::snprintf(goal, sizeof goal, "<= +%.1f MB", bound);
    outcome.Row(korvex::bench::SummaryRow(Benchmark,
        "heap in use after " + Thousands(allWrites) + " user-data writes to walls, zones and objects of their own and " +
            Thousands(allWrites * 5LL) + " reads over heap in use after the first 100 writes (memory)",
        measured, goal, grown <= bound));
}

// The 10,000-wall list through the host at 8 connections: the host's main thread,
// where the route's work runs, busy for at least 0.9 of each run's time (its own
// processor time, the scheduler's count for it, over the run's time, the median
// of the runs), so that the host's other threads keep it fed. Every answer is
// checked against the same list made in this process (the tools add-on's object
// in the host stand-in, as bench/ElementRead runs it), whose time end to end is
// printed. Printed beside: the one-thread limit, one list for every stretch of
// processor time that the main thread spends on a list while the host makes one
// at a time (the least of the rounds), and the rate at 8 connections against it.
void MainThreadBusyRow(const HostProject::Project& walls, Outcome& outcome)
{
    // User data is read through the base add-on, which the in-process host does
    // not load: the list with the other read flags.
    const std::string route = "element/wall?array=1&geometry=1&quantities=1&attributes=1";
    const int rounds = Scaled(5);
    std::string inProcessAnswer;
    double inProcess = 0.0;
    {
        // The project as the host has it: read back from the text the host reads.
        HostProject::ProjectLoad loaded = HostProject::LoadProject(ProjectText(walls));
        if (!loaded.project)
            return outcome.Fail("the project does not load back: " + loaded.error);
        korvex::bench::InProcessTools tools{std::move(*loaded.project)};
        const std::string token = tools.Token();
        for (int round = 0; round < rounds; ++round) {
            const Clock::time_point start = Clock::now();
            korvex::test::HttpResponse response = korvex::test::PumpWhile([&]() {
                return korvex::test::Exchange(tools.Port(), RequestBytes({"GET", route, ""}, token, false), 600000);
            });
            const double seconds = Seconds(start);
            if (response.status != 200)
                return outcome.Fail("in process: GET /" + route + " answered " + std::to_string(response.status));
            if (round == 0 || seconds < inProcess)
                inProcess = seconds;
            inProcessAnswer = std::move(response.body);
        }
    }
    std::printf("  in process, one request at a time, end to end: %.3f s a list (best of %d)\n", inProcess, rounds);
    HostProcess host(walls);
    std::string hostAnswer;
    double hostOnce = 0.0;
    double mainThreadPerList = 0.0;
    for (int round = 0; round < rounds; ++round) {
        const double cpuBefore = host.MainThreadCpuSeconds();
        const double seconds = BestTime(host.Port(), host.Token(), route, 1, outcome, &hostAnswer);
        const double cpu = host.MainThreadCpuSeconds() - cpuBefore;
        if (round == 0 || seconds < hostOnce)
            hostOnce = seconds;
        if (round == 0 || cpu < mainThreadPerList)
            mainThreadPerList = cpu;
    }
    std::printf("  through korvex-host, one request at a time: %.3f s a list end to end, its main thread's processor "
                "time %.3f s a list (least of %d): the one-thread limit %.2f lists/s\n",
        hostOnce, mainThreadPerList, rounds, mainThreadPerList > 0 ? 1.0 / mainThreadPerList : 0.0);
    if (hostAnswer != inProcessAnswer) {
        outcome.Fail("the host's answer differs from the one made in process");
        const std::size_t at = static_cast<std::size_t>(
            std::mismatch(hostAnswer.begin(), hostAnswer.end(), inProcessAnswer.begin(), inProcessAnswer.end()).first -
            hostAnswer.begin());
        const std::size_t from = at > 60 ? at - 60 : 0;
        std::printf("  the answers differ at byte %zu (host %zu bytes, in process %zu bytes)\n  host:       %s\n"
                    "  in process: %s\n",
            at, hostAnswer.size(), inProcessAnswer.size(), hostAnswer.substr(from, 160).c_str(),
            inProcessAnswer.substr(from, 160).c_str());
    }
    else
        std::printf("  identical answers of %zu bytes\n", hostAnswer.size());
    // As many runs as the rounds above, the median counting.
    std::vector<double> busy;
    std::vector<double> rates;
    for (int round = 0; round < rounds; ++round) {
        const double cpuBefore = host.MainThreadCpuSeconds();
        const LoadResult run = Drive(host, 8, std::max(16, Scaled(24)),
            [&route](int) { return Request{"GET", route, ""}; }, 0.0, &inProcessAnswer);
        busy.push_back(run.seconds > 0 ? (host.MainThreadCpuSeconds() - cpuBefore) / run.seconds : 0.0);
        rates.push_back(run.PerSecond());
        if (run.failures > 0)
            outcome.Fail("the wall list at 8 connections: " + run.firstFailure);
    }
    const double rate = korvex::bench::Median(rates);
    std::printf("  through korvex-host at 8 connections: %.2f lists/s, %.2fx the one-thread limit (medians of %d runs)\n",
        rate, rate * mainThreadPerList, rounds);
    const std::string name = "10,000-wall list at 8 connections";
    PrintByRun(name, "lists/s by run", rates);
    PrintByRun(name, "the main thread busy, share of each run's time", busy);
    outcome.Row(korvex::bench::SummaryAtLeast(Benchmark,
        name + ", the main thread busy (its processor time over the run's time, median of " + std::to_string(rounds) +
            " runs)",
        korvex::bench::Median(busy), 0.9));
}

// The smallest and the largest project, their hosts running side by side and
// timed round by round in turn, before the sweeps (after minutes of load on every
// core the machine is not what it was): a spell of the machine while one size was
// timed alone weighed on that size alone (the rows went from 0.7x to 1.7x from one
// run to the next). Then the memory row on the largest, whose elements outnumber
// the writes, once the smallest is gone.
void SizeRows(Outcome& outcome)
{
    std::printf("2,000 and 50,000 elements (walls, slabs, zones, objects in turn):\n");
    const HostProject::Project largeProject = Generate(50000, false);
    const HostProcess largeHost(largeProject);
    {
        const HostProject::Project smallProject = Generate(2000, false);
        const HostProcess smallHost(smallProject);
        const std::vector<ElementTimes> times = TimeElementRoutes({{smallHost, 2000}, {largeHost, 50000}}, outcome);
        LinearRows(times[0], times[1], outcome);
    }
    MemoryRow(largeHost, largeProject, outcome);
}

// The 10,000-element project: its element routes (printed only), then the
// connection sweeps and the stall rows.
void SweepRows(Outcome& outcome)
{
    std::printf("10,000 elements (walls, slabs, zones, objects in turn):\n");
    const HostProject::Project project = Generate(10000, false);
    const HostProcess host(project);
    TimeElementRoutes({{host, 10000}}, outcome);
    SweepsAndStall(host, project, outcome);
}

int Run()
{
    Outcome outcome;
    if (Only != "limit") {
        SizeRows(outcome);
        SweepRows(outcome);
    }
    if (Only != "elements") {
        std::printf("10,000 walls:\n");
        MainThreadBusyRow(Generate(10000, true), outcome);
    }
    if (outcome.failed)
        return 1;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        Scale = std::max(0.01, std::atof(argv[1]));
    if (argc > 2)
        Only = argv[2];
    try {
        return Run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
