// Zip archives: extraction, reading (every member with its checks) and creation of
// the same archive of a few hundred files (some MB of text and binary data) by our
// code, by Info-ZIP (zip -6, unzip) and by 7-Zip, in one run; prints the ratios,
// the sizes of the archives made, and the goal rows. Every side extracts into a
// folder it did not make yet: the deletion of the previous run's output is not
// timed on any side. Our archive is made from memory members (compressed on
// several threads, written once at Close); the stream members' way, which writes
// each member straight into the file, is timed beside it. Each side's processor
// time per run is printed too: unlike the real time, it hardly depends on what
// else the machine runs.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harness/Summary.h"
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

void ExtractOurs(benchmark::State& state)
{
    CpuPerIteration cpu(state, RUSAGE_SELF);
    const Workspace& space = Space();
    const fs::path target = space.root / "out-ours";
    for (auto _ : state) {
        RemoveUntimed(state, target);
        if (!CUtils::UnzipFile(Wide(space.archive), Wide(target), false))
            state.SkipWithError("UnzipFile failed");
    }
}

void ExtractUnzip(benchmark::State& state)
{
    CpuPerIteration cpu(state, RUSAGE_CHILDREN);
    const Workspace& space = Space();
    const fs::path target = space.root / "out-unzip";
    for (auto _ : state) {
        RemoveUntimed(state, target);
        if (Run({"unzip", "-q", "-o", space.archive.string(), "-d", target.string()}) != 0)
            state.SkipWithError("unzip failed");
    }
}

void Extract7Zip(benchmark::State& state)
{
    CpuPerIteration cpu(state, RUSAGE_CHILDREN);
    const Workspace& space = Space();
    const fs::path target = space.root / "out-7z";
    for (auto _ : state) {
        RemoveUntimed(state, target);
        if (Run({"7z", "x", "-y", "-bd", "-o" + target.string(), space.archive.string()}) != 0)
            state.SkipWithError("7z failed");
    }
}

void ReadOurs(benchmark::State& state)
{
    CpuPerIteration cpu(state, RUSAGE_SELF);
    const Workspace& space = Space();
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        ZipFile archive(Wide(space.archive), nullptr, false, false, false);
        TZipFileEntryIterator iterator = archive.IterateEntries(L"", 1);
        TZipFileIteratorEntry entry;
        while (iterator.NextEntry(entry)) {
            std::unique_ptr<InputStream> data(entry.GetUncompressedData());
            while (data->Read(buffer.data(), buffer.size()) != -1) {
            }
        }
    }
}

void ReadUnzip(benchmark::State& state)
{
    CpuPerIteration cpu(state, RUSAGE_CHILDREN);
    const Workspace& space = Space();
    for (auto _ : state)
        if (Run({"unzip", "-tq", space.archive.string()}) != 0)
            state.SkipWithError("unzip -t failed");
}

void Read7Zip(benchmark::State& state)
{
    CpuPerIteration cpu(state, RUSAGE_CHILDREN);
    const Workspace& space = Space();
    for (auto _ : state)
        if (Run({"7z", "t", "-bd", space.archive.string()}) != 0)
            state.SkipWithError("7z t failed");
}

// Memory members: each file read and handed over, compressed on the archive's
// threads, all written at Close.
void CreateOurs(benchmark::State& state)
{
    CpuPerIteration cpu(state, RUSAGE_SELF);
    const Workspace& space = Space();
    const fs::path path = space.root / "ours.zip";
    for (auto _ : state) {
        fs::remove(path);
        ZipFile archive(Wide(path), nullptr, true, false, false);
        for (const std::string& name : space.names) {
            FileInputStream in(Wide(space.source / name));
            archive.AddFile(CUtils::StringUTF8ToWstring(name), in, false);
        }
        if (archive.Close() != 0)
            state.SkipWithError("Close failed");
    }
}

// Stream members: each written straight into the archive file, which is whole
// again after every member.
void CreateOursStreamMembers(benchmark::State& state)
{
    CpuPerIteration cpu(state, RUSAGE_SELF);
    const Workspace& space = Space();
    const fs::path path = space.root / "ours-stream.zip";
    for (auto _ : state) {
        fs::remove(path);
        ZipFile archive(Wide(path), nullptr, true, false, false);
        for (const std::string& name : space.names) {
            RefPtr<OutputStream> member = archive.AddFile(CUtils::StringUTF8ToWstring(name), nullptr, nullptr);
            FileInputStream in(Wide(space.source / name));
            Streams::Transfer(in, *member, -1);
            static_cast<ZipFileMemberOutputStream&>(*member).Finish();
        }
        if (archive.Close() != 0)
            state.SkipWithError("Close failed");
    }
}

void CreateZip(benchmark::State& state)
{
    CpuPerIteration cpu(state, RUSAGE_CHILDREN);
    const Workspace& space = Space();
    const fs::path path = space.root / "zip6.zip";
    for (auto _ : state) {
        fs::remove(path);
        if (Run({"zip", "-q", "-r", "-6", path.string(), "."}, space.source.string()) != 0)
            state.SkipWithError("zip failed");
    }
}

void Create7Zip(benchmark::State& state)
{
    CpuPerIteration cpu(state, RUSAGE_CHILDREN);
    const Workspace& space = Space();
    const fs::path path = space.root / "7z.zip";
    for (auto _ : state) {
        fs::remove(path);
        if (Run({"7z", "a", "-tzip", "-bd", path.string(), "."}, space.source.string()) != 0)
            state.SkipWithError("7z a failed");
    }
}

// Keeps the mean real time of every benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.benchmark_name().substr(0, run.benchmark_name().find('/'));
            times[name] = run.GetAdjustedRealTime();
            if (const auto cpu = run.counters.find("cpu_ms"); cpu != run.counters.end())
                cpuMs[name] = cpu->second;
        }
    }
    std::map<std::string, double> times;
    std::map<std::string, double> cpuMs;
};

} // namespace

BENCHMARK(ExtractOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(ExtractUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(Extract7Zip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(ReadOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(ReadUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(Read7Zip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(CreateOurs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(CreateOursStreamMembers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(CreateZip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(Create7Zip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

int main(int argc, char** argv)
{
    setenv("KORVEX_PROGRAMDATA", (fs::temp_directory_path() / ("korvex-zip-bench-data-" + std::to_string(getpid()))).c_str(), 1);
    benchmark::Initialize(&argc, argv);
    MakeSource(Space());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* ours, const char* peer) {
        const auto a = reporter.times.find(ours);
        const auto b = reporter.times.find(peer);
        const double value = a != reporter.times.end() && b != reporter.times.end() && a->second > 0
            ? b->second / a->second : 0;
        std::printf("%-40s %6.2f  (peer time / our time; above 1: we are faster)\n",
            (std::string(ours) + " vs " + peer).c_str(), value);
        return value;
    };
    std::printf("\nRatios\n");
    const double extractUnzip = ratio("ExtractOurs", "ExtractUnzip");
    const double extract7Zip = ratio("ExtractOurs", "Extract7Zip");
    ratio("ReadOurs", "ReadUnzip");
    ratio("ReadOurs", "Read7Zip");
    const double createZip = ratio("CreateOurs", "CreateZip");
    const double create7Zip = ratio("CreateOurs", "Create7Zip");
    ratio("CreateOursStreamMembers", "CreateZip");

    // Processor time per run: what each side costs whatever else the machine runs.
    std::printf("\nProcessor time per run (ms, every thread; ours includes the untimed deletions)\n");
    for (const auto& [ours, peer] : std::vector<std::pair<std::string, std::string>> {{"ExtractOurs", "ExtractUnzip"},
             {"ExtractOurs", "Extract7Zip"}, {"CreateOurs", "CreateZip"}, {"CreateOurs", "Create7Zip"}}) {
        const double a = reporter.cpuMs[ours];
        const double b = reporter.cpuMs[peer];
        std::printf("%-40s %7.1f %7.1f  %5.2f\n", (ours + " vs " + peer).c_str(), a, b, a > 0 ? b / a : 0.0);
    }

    // The archives each side made, and whether the peers accept ours.
    std::printf("\nArchive sizes (bytes)\n");
    const auto size = [](const fs::path& path) {
        std::error_code error;
        const auto bytes = fs::file_size(path, error);
        std::printf("%-28s %10lld\n", path.filename().c_str(), error ? -1LL : static_cast<long long>(bytes));
        return error ? 0.0 : static_cast<double>(bytes);
    };
    const double ours = size(Space().root / "ours.zip");
    size(Space().root / "ours-stream.zip");
    const double zip6 = size(Space().root / "zip6.zip");
    size(Space().root / "7z.zip");
    const bool accepted = Run({"unzip", "-tq", (Space().root / "ours.zip").string()}) == 0
        && Run({"7z", "t", "-bd", (Space().root / "ours.zip").string()}) == 0;
    std::printf("our archive %s by unzip -t and 7z t\n", accepted ? "accepted" : "NOT ACCEPTED");

    using korvex::bench::SummaryAtLeast;
    SummaryAtLeast("Zip extract", "unzip", extractUnzip, 1.5);
    SummaryAtLeast("Zip extract", "7-Zip", extract7Zip, 1.5);
    SummaryAtLeast("Zip create", "zip -6", createZip, 1.5);
    SummaryAtLeast("Zip create", "7-Zip", create7Zip, 1.5);
    // zip -6's size over ours: at least 1 when ours is no larger.
    SummaryAtLeast("Zip create, archive size", "zip -6", accepted && ours > 0 ? zip6 / ours : 0, 1.0);
    std::error_code ignored;
    fs::remove_all(Space().root, ignored);
    fs::remove_all(std::getenv("KORVEX_PROGRAMDATA"), ignored);
    return 0;
}
