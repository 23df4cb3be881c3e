// Proxy auto-config scripts: our interpreter against pacparser (Debian's
// libpacparser, a JavaScript engine) on scripts within the language both run
// alike. Every answer is compared first; then each script's queries are timed
// with both, and the evaluations per second and their ratio are printed.
//
// pacparser is loaded at run time (dlopen "libpacparser.so.1"). Our interpreter
// is timed as the resolver runs it: a new interpreter and a fresh reading of the
// script for every query; pacparser's scripts are compiled once beforehand.
// Hosts that reach isInNet are dotted addresses, so no query needs a name server.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "harness/Summary.h"
#include "Network/PacScriptInterpreter.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

namespace {

// One engine context stands behind these pointers: findProxy answers for whichever script Use was
// given last. The pointers are null until Load has filled them, so Load has to succeed before any
// other member is called.
struct PacParser {
    int (*init)() = nullptr;
    int (*parseString)(const char*) = nullptr;
    char* (*findProxy)(const char*, const char*) = nullptr;
    void (*cleanup)() = nullptr;
    // Optional, unlike the four above: Load succeeds without it, so a caller tests it for null
    // first.
    void (*setErrorPrinter)(int (*)(const char*, va_list)) = nullptr;

    bool Load()
    {
        // RTLD_NOW resolves the library's own references here, so a broken installation fails at
        // load rather than in the middle of a timed run. The handle is never closed, which keeps
        // the function pointers valid until the process ends.
        void* library = dlopen("libpacparser.so.1", RTLD_NOW);
        if (library == nullptr)
            return false;
        // dlsym returns an untyped address, or null for a missing symbol. The compiler cannot
        // check these casts, so each signature has to match the library's own declaration.
        init = reinterpret_cast<int (*)()>(dlsym(library, "pacparser_init"));
        parseString = reinterpret_cast<int (*)(const char*)>(dlsym(library, "pacparser_parse_pac_string"));
        findProxy = reinterpret_cast<char* (*)(const char*, const char*)>(dlsym(library, "pacparser_find_proxy"));
        cleanup = reinterpret_cast<void (*)()>(dlsym(library, "pacparser_cleanup"));
        setErrorPrinter =
            reinterpret_cast<void (*)(int (*)(const char*, va_list))>(dlsym(library, "pacparser_set_error_printer"));
        return init && parseString && findProxy && cleanup;
    }

    // A fresh context with only this script.
    bool Use(const std::string& script)
    {
        cleanup();
        // Both calls report success as non-zero, and a failed init stops before the script is
        // parsed.
        return init() != 0 && parseString(script.c_str()) != 0;
    }
};

// The one instance, made on first use and shared by main, the comparison and the benchmarks; a
// script set by one of them stays in place for the next until Use is called again.
PacParser& Peer()
{
    static PacParser peer;
    return peer;
}

// The name becomes part of the benchmark's name and of the key its rate is looked up by, so two
// scripts must not share one.
struct Script {
    std::string name;
    std::string text;
    std::vector<std::string> hosts;
};

std::string ManyRules()
{
    std::string text = "function FindProxyForURL(url, host) {\n  // one rule per partner domain\n";
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        text += "  if (shExpMatch(host, '*.partner" + n + ".example')) { return 'PROXY p" + n + ".proxy:8080; DIRECT'; }\n";
    }
    // Only dotted addresses reach isInNet: a name would need a name server.
    text += "  if (shExpMatch(host, '10.*')) {\n    if (isInNet(host, '10.0.0.0', '255.0.0.0')) { return 'DIRECT'; }\n"
            "  }\n  return 'PROXY gate.proxy:8080';\n}\n";
    return text;
}

const std::vector<Script>& Scripts()
{
    // Built once and never changed, because the registered benchmarks keep pointers to its
    // elements. In "corporate" the host names listed all return before the isInNet rules; a new
    // name that matches no earlier rule would reach them. In "strings" the weekday range spans the
    // whole week, so the answer does not depend on the day of the run.
    static const std::vector<Script> scripts = {
        {"direct", "function FindProxyForURL(url, host) { return 'DIRECT'; }", {"www.example.org", "intranet"}},
        {"corporate",
            "/* The company's rules. */\n"
            "function FindProxyForURL(url, host) {\n"
            "  // plain names go direct\n"
            "  if (isPlainHostName(host)) { return 'DIRECT'; }\n"
            "  if (shExpMatch(host, '*.corp.example')) { return 'DIRECT'; }\n"
            "  if (shExpMatch(host, '*.lab.example')) { return 'PROXY lab.proxy:3128'; }\n"
            "  if (shExpMatch(host, '*.org')) { return 'PROXY org.proxy:3128; DIRECT'; }\n"
            "  if (isInNet(host, '10.0.0.0', '255.0.0.0')) { return 'DIRECT'; }\n"
            "  if (isInNet(host, '192.168.0.0', '255.255.0.0')) { return 'PROXY lan.proxy:8080'; }\n"
            "  if (shExpMatch(url, 'https:*')) { return 'PROXY secure.proxy:8443; DIRECT'; }\n"
            "  return 'PROXY gate.proxy:8080; DIRECT';\n"
            "}\n",
            {"intranet", "www.corp.example", "build.lab.example", "www.example.org", "10.1.2.3", "192.168.7.7",
                "172.16.5.5"}},
        {"strings",
            "function FindProxyForURL(url, host) {\n"
            "  if (host.substring('0', '4') == 'www.') { return 'PROXY ' + host; }\n"
            "  if (dnsDomainLevels(host) == '0') { return 'DIRECT'; }\n"
            "  if (weekdayRange('SUN', 'SAT')) {\n"
            "    if (shExpMatch(host, '*.test')) { return 'PROXY test.proxy:1'; } else { return 'PROXY ' + 'any.proxy:2'; }\n"
            "  }\n"
            "  return 'DIRECT';\n"
            "}\n",
            {"www.example.org", "intranet", "a.b.test", "mail.example.net"}},
        {"many-rules", ManyRules(), {"www.partner3.example", "cdn.partner39.example", "10.20.30.40", "www.example.org"}},
    };
    return scripts;
}

std::string Url(const std::string& host)
{
    return "http://" + host + "/index.html";
}

// The script arrives already widened, which keeps that conversion out of the timing; converting
// the URL, the host and the answer is part of each timed query.
std::string Ours(const Script& script, const std::wstring& wideScript, const std::string& host)
{
    PacScriptInterpreter interpreter;
    return CUtils::WstringToStringUTF8(
        interpreter.Run(wideScript, CUtils::StringUTF8ToWstring(Url(host)), CUtils::StringUTF8ToWstring(host)));
}

std::string Theirs(const std::string& host)
{
    // A null answer becomes a marker text, since a std::string must not be built from null.
    const char* answer = Peer().findProxy(Url(host).c_str(), host.c_str());
    return answer == nullptr ? std::string("<error>") : std::string(answer);
}

// Every answer of both, compared; false after printing the differences.
bool SameAnswers()
{
    // A difference does not end the loop, so one run prints them all; only an unreadable script
    // returns at once.
    bool same = true;
    for (const Script& script : Scripts()) {
        if (!Peer().Use(script.text)) {
            std::printf("pacparser cannot read the script %s\n", script.name.c_str());
            return false;
        }
        const std::wstring wide = CUtils::StringUTF8ToWstring(script.text);
        for (const std::string& host : script.hosts) {
            const std::string ours = Ours(script, wide, host);
            const std::string theirs = Theirs(host);
            if (ours != theirs) {
                std::printf("DIFFERENT %s %s: ours \"%s\", pacparser \"%s\"\n", script.name.c_str(), host.c_str(),
                    ours.c_str(), theirs.c_str());
                same = false;
            }
        }
    }
    return same;
}

void BM_Ours(benchmark::State& state, const Script* script)
{
    const std::wstring wide = CUtils::StringUTF8ToWstring(script->text);
    for (auto _ : state) {
        for (const std::string& host : script->hosts)
            benchmark::DoNotOptimize(Ours(*script, wide, host));
    }
    // An iteration asks for every host, so 1,000 iterations over the 7 hosts of "corporate" count
    // as 7,000 evaluations, which kIsRate divides by the run's time.
    state.counters["evaluations/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * script->hosts.size()), benchmark::Counter::kIsRate);
}

void BM_Pacparser(benchmark::State& state, const Script* script)
{
    // The engine still holds the script of an earlier run, so it is replaced here, before the
    // timed loop. On failure the counter is never set and the reporter stores no rate.
    if (!Peer().Use(script->text)) {
        state.SkipWithError("pacparser cannot read the script");
        return;
    }
    for (auto _ : state) {
        for (const std::string& host : script->hosts)
            benchmark::DoNotOptimize(Theirs(host));
    }
    state.counters["evaluations/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * script->hosts.size()), benchmark::Counter::kIsRate);
}

// Collects the evaluations per second of each run for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto counter = run.counters.find("evaluations/s");
            if (counter != run.counters.end())
                rates[run.benchmark_name()] = counter->second.value;
        }
    }
    std::map<std::string, double> rates;
};

int Quiet(const char*, va_list)
{
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (!Peer().Load()) {
        std::printf("libpacparser.so.1 is not installed (Debian package libpacparser1)\n");
        return 1;
    }
    // Set before the comparison, the first step that makes the engine read scripts.
    if (Peer().setErrorPrinter)
        Peer().setErrorPrinter(Quiet);
    if (!SameAnswers()) {
        std::printf("The answers differ: no timing.\n");
        return 1;
    }
    std::printf("All answers equal.\n");
    for (const Script& script : Scripts()) {
        // Each name must equal the key built from it after the runs, or the rate is not found.
        benchmark::RegisterBenchmark(("Ours/" + script.name).c_str(), BM_Ours, &script);
        benchmark::RegisterBenchmark(("Pacparser/" + script.name).c_str(), BM_Pacparser, &script);
    }
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Evaluations per second over all scripts: each script's query set counts once.
    double oursSeconds = 0;
    double theirsSeconds = 0;
    size_t queries = 0;
    for (const Script& script : Scripts()) {
        // A missing key reads as 0, for instance when a command-line filter left the benchmark
        // out. The script is then dropped for both sides, so both sums cover the same queries.
        const double ours = reporter.rates["Ours/" + script.name];
        const double theirs = reporter.rates["Pacparser/" + script.name];
        if (ours <= 0 || theirs <= 0)
            continue;
        // Hosts divided by rate gives the seconds for one pass. With 2 hosts at 200/s and 7 at
        // 70/s that is 0.01 + 0.1 s, so 9 queries make about 82/s, not the 135/s a plain mean of
        // the rates would give.
        oursSeconds += static_cast<double>(script.hosts.size()) / ours;
        theirsSeconds += static_cast<double>(script.hosts.size()) / theirs;
        queries += script.hosts.size();
    }
    // Stays 0, below the goal of 1.0, when no script was timed on both sides.
    double ratio = 0;
    if (queries > 0) {
        const double oursRate = static_cast<double>(queries) / oursSeconds;
        const double theirsRate = static_cast<double>(queries) / theirsSeconds;
        ratio = oursRate / theirsRate;
        std::printf("ours: %.0f evaluations/s, pacparser: %.0f evaluations/s, ratio (ours / pacparser): %.2f\n", oursRate,
            theirsRate, ratio);
    }
    korvex::bench::SummaryAtLeast("PAC scripts", "pacparser", ratio, 1.0);
    benchmark::Shutdown();
    return 0;
}
