// Zip archives: extraction, reading (every member with its checks) and creation of
// the same archive of a few hundred files (some MB of text and binary data) by our
// code, by Info-ZIP (zip, unzip) and by 7-Zip, in one run; prints the ratios, the
// sizes of the archives made, and the goal rows. Every row runs at a thread
// count, and both sides of a row get the same processors: the process is pinned
// to that many while the row runs (our archive makes one thread per usable
// processor, our unpacking as many as the machine's load leaves room for), and
// 7-Zip is given them too (-mmt). The peer of each row is named with the threads
// it kept busy (its processor time over its real time, against the same with one
// processor): 7-Zip extracts a zip archive on one thread whatever it is given.
// zip and unzip have no threads: they meet ours at one thread only. Each peer
// runs as a user who cares for speed sets it up: zip makes the archive that ours makes, without folder entries and
// extra fields (-X -D) at its default level (-6); 7-Zip makes its archives at its
// fastest level (-mx=1), a level fixed beforehand (the sizes of every level are
// printed). The size rows compare the compressed data of the members (the
// archives' sizes are printed). Every side extracts into a folder it did not make
// yet: the deletion of the previous run's output is not timed on any side. Every
// extracted tree, and the trees of the archives our creation made (as unzip
// extracts them), is compared with the source, names and contents. Our archive
// is made from memory members (compressed on the archive's threads, written at
// Close while the last of them are compressed, beside the archive's place,
// flushed to the disk and moved into place); the peers' archives are flushed to
// the disk in their timed runs too. The stream members' way, which writes each
// member straight into the file, is timed beside it. Each side's processor time
// per run is printed too: unlike the real time, it hardly depends on what else
// the machine runs. Every row runs in five rounds, the rounds of all rows taking
// turns in a random order, and each row's best round counts: a slow spell of the
// machine falls on rounds of both sides of a ratio alike, not on one side alone.
// The peers' programs are timed to their end (a blocking wait for them), and a
// round in which a program fails or exits non-zero fails its rows.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness/Summary.h"
#include "MTUtils/WorkerGroup.h"
#include "support/ToolRun.h"
#include "Streams/FileInputStream.h"
#include "Streams/Streams.h"
#include "Zip/TZipFileEntryIterator.h"
#include "Zip/ZipFile.h"
#include "Zip/ZipFileMemberOutputStream.h"
#include "Library/utils.h"

namespace fs = std::filesystem;

namespace {

struct Workspace {
    fs::path root;
    fs::path source;
    fs::path archive; // made by zip -6: what every reader reads
    std::vector<std::string> names;
    // The processors the run may use: the thread count of the rows with threads.
    unsigned threads = 1;
};

Workspace& Space()
{
    static Workspace space;
    return space;
}

// A peer's run, its output dropped.
int Run(const std::vector<std::string>& arguments, const std::string& folder = "")
{
    return korvex::test::RunTool(arguments, nullptr, folder);
}

std::wstring Wide(const fs::path& path)
{
    return CUtils::StringUTF8ToWstring(path.string());
}

std::string ThreadsText(unsigned threads)
{
    return std::to_string(threads) + (threads == 1 ? " thread" : " threads");
}

// While it lives, the calling thread (and every thread and process it starts) may
// run on `threads` of the processors the run was given only; the first of them.
class Pinned {
public:
    explicit Pinned(unsigned threads)
    {
        sched_getaffinity(0, sizeof m_before, &m_before);
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        unsigned taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < threads; ++cpu) {
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &pinned);
                ++taken;
            }
        }
        sched_setaffinity(0, sizeof pinned, &pinned);
    }
    ~Pinned() { sched_setaffinity(0, sizeof m_before, &m_before); }
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;

private:
    cpu_set_t m_before;
};

// 300 files, about 9 MB: prose-like text, source-like text, random bytes and
// repetitive binary records, in a few folders.
void MakeSource(Workspace& space)
{
    space.root = fs::temp_directory_path() / ("korvex-zip-bench-" + std::to_string(getpid()));
    space.source = space.root / "src";
    const char* words[] = {"wall", "slab", "material", "layer", "thermal", "anchor", "composite", "surface", "ifc", "beam"};
    uint32_t state = 12345;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int index = 0; index < 300; ++index) {
        const fs::path folder = space.source / ("group" + std::to_string(index % 6)) / (index % 2 ? "text" : "data");
        fs::create_directories(folder);
        const size_t size = 2000 + next() % 60000;
        std::string bytes;
        bytes.reserve(size);
        switch (index % 4) {
        case 0:
            while (bytes.size() < size)
                bytes += std::string(words[next() % 10]) + (next() % 9 ? " " : ".\n");
            break;
        case 1:
            while (bytes.size() < size)
                bytes += "    value_" + std::to_string(next() % 1000) + " = compute(" + words[next() % 10] + ");\n";
            break;
        case 2:
            while (bytes.size() < size)
                bytes += static_cast<char>(next() >> 24);
            break;
        default:
            while (bytes.size() < size) {
                const uint32_t value = next() % 64;
                bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
                bytes.append(12, '\0');
            }
        }
        const std::string name = fs::relative(folder, space.source).string() + "/file" + std::to_string(index) + ".dat";
        std::ofstream(space.source / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        space.names.push_back(name);
    }
    space.archive = space.root / "peer.zip";
    Run({"zip", "-q", "-r", "-6", space.archive.string(), "."}, space.source.string());
}

// The run's "cpu_ms" counter, set when the benchmark function ends: processor
// time (user and system, every thread) per iteration, of this process for our
// side, of the peer processes it waited for on theirs. Unlike the real time it
// hardly depends on what else the machine runs.
class CpuPerIteration {
public:
    CpuPerIteration(benchmark::State& state, int who) : m_state(state), m_who(who), m_start(CpuMs(who)) {}
    ~CpuPerIteration()
    {
        const auto iterations = static_cast<double>(std::max<benchmark::IterationCount>(1, m_state.iterations()));
        m_state.counters["cpu_ms"] = (CpuMs(m_who) - m_start) / iterations;
    }
    CpuPerIteration(const CpuPerIteration&) = delete;
    CpuPerIteration& operator=(const CpuPerIteration&) = delete;

private:
    static double CpuMs(int who)
    {
        rusage usage {};
        getrusage(who, &usage);
        const auto ms = [](const timeval& time) { return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3; };
        return ms(usage.ru_utime) + ms(usage.ru_stime);
    }

    benchmark::State& m_state;
    int m_who;
    double m_start;
};

// The previous run's output is deleted with the timer stopped.
void RemoveUntimed(benchmark::State& state, const fs::path& target)
{
    state.PauseTiming();
    fs::remove_all(target);
    state.ResumeTiming();
}

fs::path Output(const std::string& who, unsigned threads)
{
    return Space().root / ("out-" + who + "-" + std::to_string(threads));
}

fs::path Made(const std::string& who, unsigned threads)
{
    return Space().root / (who + "-" + std::to_string(threads) + ".zip");
}

// Flushes a peer's archive to the disk, and the folder's entry for it, as our
// archive's save does before it counts as made (zip and 7-Zip leave both to the
// system): so both sides' creation rows do the same work.
bool MakeDurable(const fs::path& archive)
{
    bool flushed = true;
    for (const fs::path& path : {archive, archive.parent_path()}) {
        const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        flushed = descriptor >= 0 && fsync(descriptor) == 0 && flushed;
        if (descriptor >= 0)
            close(descriptor);
    }
    return flushed;
}

void ExtractOurs(benchmark::State& state, unsigned threads)
{
    const Pinned pinned(threads);
    CpuPerIteration cpu(state, RUSAGE_SELF);
    const fs::path target = Output("ours", threads);
    state.counters["unpack_threads"] = MTUtils::WorkerGroup::BusyWorkThreads();
    for (auto _ : state) {
        RemoveUntimed(state, target);
        if (!CUtils::UnzipFile(Wide(Space().archive), Wide(target), false))
            state.SkipWithError("UnzipFile failed");
    }
}

void ExtractUnzip(benchmark::State& state, unsigned threads)
{
    const Pinned pinned(threads);
    CpuPerIteration cpu(state, RUSAGE_CHILDREN);
    const fs::path target = Output("unzip", threads);
    for (auto _ : state) {
        RemoveUntimed(state, target);
        if (Run({"unzip", "-q", "-o", Space().archive.string(), "-d", target.string()}) != 0)
            state.SkipWithError("unzip failed");
    }
}

std::string SevenZipThreads(unsigned threads)
{
    return "-mmt=" + std::to_string(threads);
}

void Extract7Zip(benchmark::State& state, unsigned threads)
{
    const Pinned pinned(threads);
    CpuPerIteration cpu(state, RUSAGE_CHILDREN);
    const fs::path target = Output("7z", threads);
    for (auto _ : state) {
        RemoveUntimed(state, target);
        if (Run({"7z", "x", "-y", "-bd", SevenZipThreads(threads), "-o" + target.string(), Space().archive.string()}) != 0)
            state.SkipWithError("7z failed");
    }
}

void ReadOurs(benchmark::State& state, unsigned threads)
{
    const Pinned pinned(threads);
    CpuPerIteration cpu(state, RUSAGE_SELF);
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        ZipFile archive(Wide(Space().archive), nullptr, false, false, false);
        TZipFileEntryIterator iterator = archive.IterateEntries(L"", 1);
        TZipFileIteratorEntry entry;
        while (iterator.NextEntry(entry)) {
            std::unique_ptr<InputStream> data(entry.GetUncompressedData());
            while (data->Read(buffer.data(), buffer.size()) != -1) {
            }
        }
    }
}

void ReadUnzip(benchmark::State& state, unsigned threads)
{
    const Pinned pinned(threads);
    CpuPerIteration cpu(state, RUSAGE_CHILDREN);
    for (auto _ : state)
        if (Run({"unzip", "-tq", Space().archive.string()}) != 0)
            state.SkipWithError("unzip -t failed");
}

void Read7Zip(benchmark::State& state, unsigned threads)
{
    const Pinned pinned(threads);
    CpuPerIteration cpu(state, RUSAGE_CHILDREN);
    for (auto _ : state)
        if (Run({"7z", "t", "-bd", SevenZipThreads(threads), Space().archive.string()}) != 0)
            state.SkipWithError("7z t failed");
}

// Memory members: each file read and handed over, compressed on the archive's
// threads, all written at Close.
bool MakeOurs(const fs::path& path)
{
    fs::remove(path);
    ZipFile archive(Wide(path), nullptr, true, false, false);
    for (const std::string& name : Space().names) {
        FileInputStream in(Wide(Space().source / name));
        archive.AddFile(CUtils::StringUTF8ToWstring(name), in, false);
    }
    return archive.Close() == 0;
}

void CreateOurs(benchmark::State& state, unsigned threads)
{
    const Pinned pinned(threads);
    CpuPerIteration cpu(state, RUSAGE_SELF);
    for (auto _ : state)
        if (!MakeOurs(Made("ours", threads)))
            state.SkipWithError("Close failed");
}

// Stream members: each written straight into the archive file, which is whole
// again after every member.
void CreateOursStreamMembers(benchmark::State& state, unsigned threads)
{
    const Pinned pinned(threads);
    CpuPerIteration cpu(state, RUSAGE_SELF);
    const fs::path path = Made("ours-stream", threads);
    for (auto _ : state) {
        fs::remove(path);
        ZipFile archive(Wide(path), nullptr, true, false, false);
        for (const std::string& name : Space().names) {
            RefPtr<OutputStream> member = archive.AddFile(CUtils::StringUTF8ToWstring(name), nullptr, nullptr);
            FileInputStream in(Wide(Space().source / name));
            Streams::Transfer(in, *member, -1);
            static_cast<ZipFileMemberOutputStream&>(*member).Finish();
        }
        if (archive.Close() != 0)
            state.SkipWithError("Close failed");
    }
}

// zip's archive as ours is made: files only, without folder entries (-D) and
// without the extra fields of times and owners (-X), at its default level.
const char* const ZipOptions = "-6 -X -D";

void CreateZip(benchmark::State& state, unsigned threads)
{
    const Pinned pinned(threads);
    CpuPerIteration cpu(state, RUSAGE_CHILDREN);
    const fs::path path = Made("zip6", threads);
    for (auto _ : state) {
        fs::remove(path);
        if (Run({"zip", "-q", "-r", "-6", "-X", "-D", path.string(), "."}, Space().source.string()) != 0
            || !MakeDurable(path))
            state.SkipWithError("zip failed");
    }
}

// 7-Zip's level: its fastest, as a user who cares for speed sets it.
constexpr int SevenZipLevel = 1;

// 7-Zip's zip archive of the source at a level (-mx) on that many threads.
int Make7Zip(const fs::path& path, int level, unsigned threads)
{
    fs::remove(path);
    return Run({"7z", "a", "-tzip", "-bd", "-mx=" + std::to_string(level), SevenZipThreads(threads), path.string(), "."},
        Space().source.string());
}

void Create7Zip(benchmark::State& state, unsigned threads)
{
    const Pinned pinned(threads);
    CpuPerIteration cpu(state, RUSAGE_CHILDREN);
    const fs::path path = Made("7z", threads);
    for (auto _ : state)
        if (Make7Zip(path, SevenZipLevel, threads) != 0 || !MakeDurable(path))
            state.SkipWithError("7z a failed");
}

double FileSize(const fs::path& path)
{
    std::error_code error;
    const auto bytes = fs::file_size(path, error);
    return error ? 0.0 : static_cast<double>(bytes);
}

// The compressed bytes of an archive's members together, as unzip lists them
// (its total line: length, size, ratio, files); 0 when it cannot list them.
double CompressedBytes(const fs::path& archive)
{
    std::string listing;
    if (korvex::test::RunTool({"unzip", "-v", archive.string()}, &listing) != 0)
        return 0;
    const size_t last = listing.find_last_not_of(" \n");
    const size_t start = last == std::string::npos ? std::string::npos : listing.rfind('\n', last);
    double length = 0, compressed = 0;
    if (start == std::string::npos || std::sscanf(listing.c_str() + start + 1, "%lf %lf", &length, &compressed) != 2)
        return 0;
    return compressed;
}

// The sizes of 7-Zip's archives at every level, against ours (printed only).
void PrintSevenZipLevels()
{
    const fs::path ours = Space().root / "level-ours.zip";
    MakeOurs(ours);
    const double oursData = CompressedBytes(ours);
    std::printf("7-Zip's compressed data by level, against ours (%.0f bytes):", oursData);
    for (const int level : {1, 3, 5, 7, 9}) {
        const fs::path path = Space().root / ("level-" + std::to_string(level) + ".zip");
        Make7Zip(path, level, Space().threads);
        const double data = CompressedBytes(path);
        std::printf(" -mx=%d %.0f bytes (%+.1f %%);", level, data, oursData > 0 ? (data / oursData - 1) * 100 : 0.0);
        fs::remove(path);
    }
    fs::remove(ours);
    std::printf(" the rows use -mx=%d\n\n", SevenZipLevel);
}

// Every regular file below a folder: its path relative to the folder and its bytes.
std::map<std::string, std::string> Tree(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        files[fs::relative(it->path(), folder).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// Whether the tree below `folder` holds the source's files, names and contents,
// and nothing else; prints the verdict.
bool SameAsSource(const std::string& what, const fs::path& folder)
{
    static const std::map<std::string, std::string> source = Tree(Space().source);
    const bool same = !source.empty() && Tree(folder) == source;
    std::printf("  %-44s %s\n", what.c_str(), same ? "the same as the source" : "NOT THE SAME AS THE SOURCE");
    return same;
}

// The extracted trees of every extraction row, and the trees of our created
// archives as unzip extracts them, against the source.
bool CheckTrees(const std::vector<unsigned>& threadCounts)
{
    std::printf("\nExtracted trees (file names and contents)\n");
    bool same = true;
    for (const unsigned threads : threadCounts) {
        same = SameAsSource("ours, " + ThreadsText(threads), Output("ours", threads)) && same;
        same = SameAsSource("7-Zip, " + ThreadsText(threads), Output("7z", threads)) && same;
        for (const std::string made : {"ours", "ours-stream"}) {
            const fs::path archive = Made(made, threads);
            if (!fs::exists(archive))
                continue;
            const fs::path target = Output("check-" + made, threads);
            fs::remove_all(target);
            same = Run({"unzip", "-q", "-o", archive.string(), "-d", target.string()}) == 0 && same;
            same = SameAsSource("our archive (" + made + ", " + ThreadsText(threads) + ") by unzip", target) && same;
        }
    }
    return SameAsSource("unzip, 1 thread", Output("unzip", 1)) && same;
}

// The rounds of every row; each row's best counts (its "best" statistic).
constexpr int Rounds = 5;
const char* const Best = "best";

// Keeps the best round's real time (and processor time) of every benchmark for
// the ratios; a benchmark with a failed round keeps none, which fails its rows
// (the statistics leave failed rounds out). The console shows each benchmark's
// statistics and every failed round.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        bool failed = false;
        for (const Run& run : runs) {
            failed = failed || run.error_occurred;
            if (run.run_type == Run::RT_Aggregate || run.error_occurred)
                shown.push_back(run);
        }
        ConsoleReporter::ReportRuns(shown);
        for (const Run& run : runs) {
            if (failed || run.run_type != Run::RT_Aggregate || run.aggregate_name != Best)
                continue;
            // "<name>/<threads>" of "<name>/<threads>/min_time:.../repeats:5/real_time_best".
            const std::string& full = run.benchmark_name();
            const std::string name = full.substr(0, full.find('/', full.find('/') + 1));
            times[name] = run.GetAdjustedRealTime();
            if (const auto cpu = run.counters.find("cpu_ms"); cpu != run.counters.end())
                cpuMs[name] = cpu->second;
        }
    }
    std::map<std::string, double> times;
    std::map<std::string, double> cpuMs;
};

// Registers a benchmark run at a thread count, named "<name>/<threads>", in
// rounds of at least half a second each.
void Register(const char* name, void (*function)(benchmark::State&, unsigned), unsigned threads)
{
    benchmark::RegisterBenchmark((std::string(name) + "/" + std::to_string(threads)).c_str(), function, threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.5)
        ->Repetitions(Rounds)
        ->ComputeStatistics(Best, [](const std::vector<double>& values) {
            return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
        });
}

// The thread counts of the rows: one, and every processor the run may use.
std::vector<unsigned> ThreadCounts()
{
    return Space().threads > 1 ? std::vector<unsigned> {1, Space().threads} : std::vector<unsigned> {1};
}

void RegisterAll()
{
    for (const unsigned threads : ThreadCounts()) {
        Register("ExtractOurs", ExtractOurs, threads);
        Register("Extract7Zip", Extract7Zip, threads);
        Register("CreateOurs", CreateOurs, threads);
        Register("Create7Zip", Create7Zip, threads);
    }
    Register("ExtractUnzip", ExtractUnzip, 1);
    Register("ReadOurs", ReadOurs, 1);
    Register("Read7Zip", Read7Zip, 1);
    Register("ReadUnzip", ReadUnzip, 1);
    Register("CreateZip", CreateZip, 1);
    Register("CreateOursStreamMembers", CreateOursStreamMembers, 1);
}

// The ratios of the run, by benchmark name ("<name>/<threads>").
class Ratios {
public:
    explicit Ratios(const RatioReporter& reporter) : m_reporter(reporter) {}

    // Peer time over our time (above 1: we are faster), printed.
    double Time(const std::string& ours, const std::string& peer) const
    {
        const double value = Of(m_reporter.times, ours, peer);
        std::printf("%-48s %6.2f  (peer time / our time; above 1: we are faster)\n", (ours + " vs " + peer).c_str(), value);
        return value;
    }
    // The threads a side kept busy in its best round: its processor time over its
    // real time.
    double Busy(const std::string& name) const
    {
        const auto cpu = m_reporter.cpuMs.find(name);
        const auto real = m_reporter.times.find(name);
        return cpu != m_reporter.cpuMs.end() && real != m_reporter.times.end() && real->second > 0
            ? cpu->second / real->second
            : 0;
    }
    // Peer processor time over ours, printed with both.
    void Cpu(const std::string& ours, const std::string& peer) const
    {
        const auto at = [&](const std::string& name) {
            const auto found = m_reporter.cpuMs.find(name);
            return found == m_reporter.cpuMs.end() ? 0.0 : found->second;
        };
        std::printf("%-48s %7.1f %7.1f  %5.2f\n", (ours + " vs " + peer).c_str(), at(ours), at(peer),
            Of(m_reporter.cpuMs, ours, peer));
    }

private:
    static double Of(const std::map<std::string, double>& values, const std::string& ours, const std::string& peer)
    {
        const auto a = values.find(ours);
        const auto b = values.find(peer);
        return a != values.end() && b != values.end() && a->second > 0 ? b->second / a->second : 0;
    }
    const RatioReporter& m_reporter;
};

std::string At(const char* name, unsigned threads)
{
    return std::string(name) + "/" + std::to_string(threads);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("KORVEX_PROGRAMDATA", (fs::temp_directory_path() / ("korvex-zip-bench-data-" + std::to_string(getpid()))).c_str(), 1);
    // The rounds of all rows take turns (see the top); a flag given on the
    // command line still decides.
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleaved = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleaved.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    Workspace& space = Space();
    space.threads = MTUtils::WorkerGroup::UsableProcessors();
    MakeSource(space);
    PrintSevenZipLevels();
    RegisterAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const Ratios ratios(reporter);
    const unsigned n = space.threads;
    std::printf("\nRatios (zip creates with %s, 7-Zip at -mx=%d; unpacking threads of ours: as the load leaves room "
                "for, see unpack_threads)\n", ZipOptions, SevenZipLevel);
    const double extractUnzip = ratios.Time(At("ExtractOurs", 1), At("ExtractUnzip", 1));
    ratios.Time(At("ExtractOurs", 1), At("Extract7Zip", 1));
    const double extract7Zip = ratios.Time(At("ExtractOurs", n), At("Extract7Zip", n));
    ratios.Time(At("ReadOurs", 1), At("ReadUnzip", 1));
    ratios.Time(At("ReadOurs", 1), At("Read7Zip", 1));
    const double createZip = ratios.Time(At("CreateOurs", 1), At("CreateZip", 1));
    ratios.Time(At("CreateOurs", 1), At("Create7Zip", 1));
    const double create7Zip = ratios.Time(At("CreateOurs", n), At("Create7Zip", n));
    ratios.Time(At("CreateOursStreamMembers", 1), At("CreateZip", 1));

    // Processor time per run: what each side costs whatever else the machine runs.
    std::printf("\nProcessor time per run (ms, every thread, the best round; ours includes the untimed deletions)\n");
    for (const unsigned threads : ThreadCounts()) {
        ratios.Cpu(At("ExtractOurs", threads), At("Extract7Zip", threads));
        ratios.Cpu(At("CreateOurs", threads), At("Create7Zip", threads));
    }
    ratios.Cpu(At("ExtractOurs", 1), At("ExtractUnzip", 1));
    ratios.Cpu(At("CreateOurs", 1), At("CreateZip", 1));
    // The threads 7-Zip kept busy with n processors given: its processor time over
    // its real time, against the same with one processor (waits for the disk and
    // for the machine's other work leave a run busy for less than its time).
    const auto threadsBusy = [&](const char* name) {
        const double one = ratios.Busy(At(name, 1));
        const double many = ratios.Busy(At(name, n));
        std::printf("%-14s busy %.2f of its time with 1 processor, %.2f with %u: %.2f threads\n", name, one, many, n,
            one > 0 ? many / one : 0.0);
        return one > 0 ? many / one : 0.0;
    };
    std::printf("\n7-Zip's threads (-mmt=%u):\n", n);
    const double extractBusy = threadsBusy("Extract7Zip");
    const double createBusy = threadsBusy("Create7Zip");

    // The archives each side made, and whether the peers accept ours.
    std::printf("\nArchives (bytes): the whole file, and the members' compressed data\n");
    const auto size = [](const fs::path& path) {
        const double data = CompressedBytes(path);
        std::printf("%-28s %10.0f %10.0f\n", path.filename().c_str(), FileSize(path), data);
        return data;
    };
    const double ours = size(Made("ours", 1));
    size(Made("ours", n));
    size(Made("ours-stream", 1));
    const double zip6 = size(Made("zip6", 1));
    const double sevenZip = size(Made("7z", n));
    const fs::path oursArchive = Made("ours", 1);
    const bool accepted = Run({"unzip", "-tq", oursArchive.string()}) == 0
        && Run({"7z", "t", "-bd", oursArchive.string()}) == 0;
    std::printf("our archive %s by unzip -t and 7z t\n", accepted ? "accepted" : "NOT ACCEPTED");
    const bool same = CheckTrees(ThreadCounts());

    using korvex::bench::SummaryAtLeast;
    const std::string many = ThreadsText(n);
    const std::string level = "7-Zip -mx=" + std::to_string(SevenZipLevel);
    // The threads the peer kept busy: to the nearest whole, from one to those it was given.
    const auto busy = [n](double threads) {
        return ThreadsText(std::clamp(static_cast<unsigned>(threads + 0.5), 1u, n)) + " busy";
    };
    const std::string zipPeer = std::string("zip ") + ZipOptions;
    SummaryAtLeast("Zip extract, 1 thread", "unzip (1 thread)", extractUnzip, 1.5);
    SummaryAtLeast("Zip create, 1 thread", zipPeer + " (1 thread)", createZip, 1.0);
    // The peer's compressed data over ours: at least 1 when ours is no larger.
    SummaryAtLeast("Zip create, 1 thread, compressed data", zipPeer, accepted && ours > 0 ? zip6 / ours : 0, 1.0);
    SummaryAtLeast("Zip extract, " + many, "7-Zip -mmt=" + std::to_string(n) + " (" + busy(extractBusy) + ")",
        extract7Zip, 1.5);
    SummaryAtLeast("Zip create, " + many, level + " -mmt=" + std::to_string(n) + " (" + busy(createBusy) + ")",
        create7Zip, 1.5);
    SummaryAtLeast("Zip create, compressed data", level, accepted && ours > 0 ? sevenZip / ours : 0, 1.0);
    korvex::bench::SummaryRatio("Zip extracted trees (cross-check)", "the source", same ? 1.0 : 0.0,
        "the same (1.00x)", same);
    std::error_code ignored;
    fs::remove_all(Space().root, ignored);
    fs::remove_all(std::getenv("KORVEX_PROGRAMDATA"), ignored);
    return 0;
}
