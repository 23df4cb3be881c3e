// Cadastral areas: a generated area of about 100,000 parcels (shared boundaries,
// some of them arcs, buildings and texts; Windows-1250, tens of MB) is read by
// our parser and written as an SVG map, and read by GDAL's ogr2ogr and written as
// the map's layers (parcels, parcel numbers, buildings, other map elements: what
// the SVG map draws) with their geometry as text (CSV with WKT), each in a process
// of its own started fresh in the same run. GDAL's VFK reader builds an SQLite
// database of the file first: for the speed it builds it in memory, as a user
// who cares for speed sets it (OGR_VFK_DB_NAME=:memory:); for the memory it
// builds it on the disk beside the file (its default, which keeps less in
// memory), so that each row meets GDAL's better set-up. The sides take turns,
// several runs each, and each side's best time counts (its highest peak). A run
// of either side that fails or exits non-zero fails both rows. Prints lines/s,
// MB/s, peak memory and the ratios. Memory is judged net of each tool's idle
// peak, measured the same way: the same run on an area of one parcel. The goals:
// at least twice GDAL's speed, and no more memory for the data than GDAL (ours
// over GDAL's, net of idle).
//
// The parcels and texts are checked against GDAL's: the parcel count, the parcel
// numbers and the other texts (as GDAL reads them, Windows-1250 made UTF-8) must
// be the same.
//
// A parcel with 10,000 and one with 100,000 boundaries (each a separate ring) are
// ordered too, in turn, each the best of many runs in the thread's CPU time: the
// time per boundary must stay flat (n log n at worst: at most log(100,000) /
// log(10,000) = 1.25 times). The Finish of a fresh map holding them, which orders
// them first, is printed too.
//   bench_VfkMap [columns rows]        default: 320 320
//   bench_VfkMap --write <file> [columns rows]
//                                      writes the area (to profile a reader on it)
#include <time.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Drawing/VfkMapData.h"
#include "Drawing/VfkParser.h"
#include "Drawing/VfkSvgWriter.h"
#include "Library/utils.h"
#include "harness/Summary.h"
#include "support/ToolRun.h"
#include "support/VfkGenerator.h"

namespace fs = std::filesystem;

namespace {

std::string Self()
{
    return fs::read_symlink("/proc/self/exe").string();
}

// With KORVEX_VFK_STAGES set: the resident memory now and at its peak so far, on
// the standard error stream (to see which stage a change of the peak comes from).
void PrintStage(const char* stage)
{
    if (std::getenv("KORVEX_VFK_STAGES") == nullptr)
        return;
    std::ifstream status("/proc/self/status");
    std::string line, resident, peak;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            resident = line.substr(6);
        if (line.rfind("VmHWM:", 0) == 0)
            peak = line.substr(6);
    }
    std::fprintf(stderr, "%-12s resident %s, peak %s\n", stage, resident.c_str(), peak.c_str());
}

int ReadOurs(const std::string& file)
{
    VfkMapData map;
    if (!VfkParser::Parse(CUtils::StringUTF8ToWstring(file), map, nullptr))
        return 1;
    PrintStage("parsed");
    fs::path svg = file;
    svg.replace_extension(".svg");
    const bool written = VfkSvgWriter::Write(map, CUtils::StringUTF8ToWstring(svg.string()), 1000, false, 0, 0);
    PrintStage("written");
    return written ? 0 : 1;
}

struct Timed {
    double seconds = 0;
    double peakMB = 0;
    bool ok = false; // the program ran and exited 0
};

Timed Run(const std::vector<std::string>& arguments)
{
    const korvex::test::TimedToolRun timed = korvex::test::RunToolTimed(arguments);
    if (timed.exitCode != 0)
        std::fprintf(stderr, "%s failed (%d): %s\n", arguments[0].c_str(), timed.exitCode, timed.output.c_str());
    return {timed.seconds, static_cast<double>(timed.peakKilobytes) / 1024, timed.exitCode == 0};
}

// The best of several runs: the shortest time and the highest peak; failed when any run failed.
Timed Best(const Timed& kept, const Timed& again, bool first)
{
    if (first)
        return again;
    return {std::min(kept.seconds, again.seconds), std::max(kept.peakMB, again.peakMB), kept.ok && again.ok};
}

// CPU seconds of this thread: the time other work on the machine takes from it is
// not counted, which a longer run would meet more often than a short one.
double ThreadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One parcel's n separate two-point boundaries (each a ring of its own) in a map of
// their own, and the parcel's list of them.
struct SeparateBoundaries {
    explicit SeparateBoundaries(int n)
        : size(n)
    {
        for (int i = 0; i < n; ++i) {
            const int32_t a = map.AddPoint(i, 0);
            const int32_t b = map.AddPoint(i, 1);
            list.push_back(map.AddParcelBoundary(VfkSegments {{a, 3, 0}, {b, 3, 0}}, "1", "", 0));
        }
    }
    int size;
    VfkMapData map;
    std::vector<int32_t> list;
};

constexpr int kSmall = 10000;
constexpr int kLarge = 100000;

// Seconds per boundary with 10,000 and with 100,000 separate boundaries.
struct PerBoundary {
    double small = 0;
    double large = 0;
};

// The Finish of a fresh map, which orders its parcel's boundaries; the best of
// `runs`. Its index's pages are the first touched there: on a loaded virtual
// machine tens of microseconds each, and how many depends on what the allocator
// kept from the runs before, not on the ordering.
PerBoundary FinishSecondsPerBoundary(int runs)
{
    PerBoundary best {1e9, 1e9};
    for (int run = 0; run < runs; ++run) {
        for (double* figure : {&best.small, &best.large}) {
            SeparateBoundaries fresh(figure == &best.small ? kSmall : kLarge);
            const double start = ThreadSeconds();
            fresh.map.Finish(); // no vertex is missing: nothing is printed
            *figure = std::min(*figure, (ThreadSeconds() - start) / fresh.size);
        }
    }
    return best;
}

// The ordering alone, again on maps finished already, the two sizes in turn so that
// both meet the same machine; each the best of `runs`. Every run of one size follows
// a run of the other, never one of its own: the smaller's data fits in the core's
// cache, and run twice in a row it would find all of it there, which the larger's
// never can. The larger's data does not fit in the core's cache: other work on the
// machine that fills the shared cache slows it more than the smaller, and many short
// runs find the quiet moments.
PerBoundary OrderingSecondsPerBoundary(int runs)
{
    SeparateBoundaries small(kSmall);
    SeparateBoundaries large(kLarge);
    small.map.Finish();
    large.map.Finish();
    PerBoundary best {1e9, 1e9};
    for (int run = 0; run < runs; ++run) {
        for (auto [boundaries, figure] : {std::pair {&small, &best.small}, std::pair {&large, &best.large}}) {
            std::vector<int32_t> order = boundaries->list;
            const double start = ThreadSeconds();
            const bool severalRings = boundaries->map.OrderBoundaries(order, boundaries->map.ParcelBoundaries());
            *figure = std::min(*figure, (ThreadSeconds() - start) / boundaries->size);
            if (!severalRings || order != boundaries->list)
                std::fprintf(stderr, "the separate boundaries were not kept as they came\n");
        }
    }
    return best;
}

// What both readers must agree on: the parcels, their numbers and the other texts.
struct Contents {
    long parcels = -1;
    std::vector<std::string> numbers;
    std::vector<std::string> texts;
};

Contents OurContents(const fs::path& file)
{
    VfkMapData map;
    Contents ours;
    if (!VfkParser::Parse(CUtils::StringUTF8ToWstring(file.string()), map, nullptr))
        return ours;
    ours.parcels = static_cast<long>(map.Parcels().size());
    for (const auto& [id, parcel] : map.Parcels())
        if (!parcel.number.text.empty())
            ours.numbers.push_back(parcel.number.text);
    for (const VfkText& text : map.OtherTexts())
        ours.texts.push_back(text.text);
    std::sort(ours.numbers.begin(), ours.numbers.end());
    std::sort(ours.texts.begin(), ours.texts.end());
    return ours;
}

// The values of one column of an ogrinfo SQL result, sorted; empty when it failed.
std::vector<std::string> GdalColumn(const fs::path& file, const std::string& sql, const std::string& column)
{
    std::string output;
    if (korvex::test::RunTool({"ogrinfo", "-ro", "-q", file.string(), "-sql", sql}, &output) != 0)
        return {};
    std::vector<std::string> values;
    std::istringstream lines(output);
    const std::string prefix = "  " + column + " (";
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find(") = ");
        if (line.rfind(prefix, 0) == 0 && equals != std::string::npos)
            values.push_back(line.substr(equals + 4));
    }
    std::sort(values.begin(), values.end());
    return values;
}

Contents GdalContents(const fs::path& file)
{
    Contents gdal;
    const std::vector<std::string> count = GdalColumn(file, "SELECT COUNT(*) AS N FROM PAR", "N");
    gdal.parcels = count.size() == 1 ? std::atol(count[0].c_str()) : -1;
    gdal.numbers = GdalColumn(file, "SELECT TEXT FROM OP WHERE OPAR_TYPE = 'PC'", "TEXT");
    gdal.texts = GdalColumn(file, "SELECT TEXT FROM DPM WHERE DPM_TYPE IN ('TPP', 'BPP')", "TEXT");
    return gdal;
}

// Writes a generated area; answers its number of lines.
long WriteArea(const fs::path& file, const korvex::test::VfkGridOptions& options, double* megabytes = nullptr)
{
    const korvex::test::VfkGrid grid = korvex::test::GenerateVfkGrid(options);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    std::fwrite(grid.text.data(), 1, grid.text.size(), out);
    std::fclose(out);
    if (megabytes != nullptr)
        *megabytes = static_cast<double>(grid.text.size()) / 1e6;
    return grid.lines;
}

// Both readers on one file, each in a process of its own; GDAL's side database
// is deleted before and after each of its runs.
struct BothRuns {
    Timed ours;
    Timed gdalInMemory; // its database in memory: the speed row's peer
    Timed gdalOnDisk;   // its database on the disk: the memory row's peer
};

// The database GDAL's reader keeps beside the file it read.
fs::path SideDatabase(const fs::path& file)
{
    fs::path database = file;
    return database.replace_extension(".db");
}

// The layers of the SVG map: parcels, parcel numbers, buildings and the other map elements.
const char* const MapLayers[] = {"PAR", "OP", "BUD", "DPM"};

// GDAL's run: the file read and its map layers written into `output` (a folder of
// CSV files, geometry as WKT), its database in memory or on the disk.
Timed RunGdal(const fs::path& file, const fs::path& output, bool inMemory)
{
    fs::remove_all(output);
    fs::remove(SideDatabase(file));
    std::vector<std::string> arguments = {"ogr2ogr"};
    if (inMemory)
        arguments.insert(arguments.end(), {"--config", "OGR_VFK_DB_NAME", ":memory:"});
    arguments.insert(arguments.end(), {"-f", "CSV", "-lco", "GEOMETRY=AS_WKT", output.string(), file.string()});
    arguments.insert(arguments.end(), std::begin(MapLayers), std::end(MapLayers));
    const Timed run = Run(arguments);
    fs::remove(SideDatabase(file));
    fs::remove_all(output);
    return run;
}

// `runs` runs of each, in turn.
BothRuns RunBoth(const fs::path& file, int runs)
{
    const fs::path output = file.parent_path() / "gdal-layers";
    BothRuns both;
    for (int run = 0; run < runs; ++run) {
        both.ours = Best(both.ours, Run({Self(), "--ours", file.string()}), run == 0);
        both.gdalInMemory = Best(both.gdalInMemory, RunGdal(file, output, true), run == 0);
        both.gdalOnDisk = Best(both.gdalOnDisk, RunGdal(file, output, false), run == 0);
    }
    return both;
}

void PrintRun(const char* who, const Timed& run, double idlePeakMB, double lines, double mb)
{
    std::printf("%-40s %6.2f s, %8.0f lines/s, %5.1f MB/s, peak %6.1f MB, idle %5.1f MB, net %6.1f MB%s\n", who,
        run.seconds, lines / run.seconds, mb / run.seconds, run.peakMB, idlePeakMB, run.peakMB - idlePeakMB,
        run.ok ? "" : "  FAILED");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--ours")
        return ReadOurs(argv[2]);
    korvex::test::VfkGridOptions options {320, 320, 7, true};
    const bool write = argc >= 3 && std::string(argv[1]) == "--write";
    const int sizeAt = write ? 3 : 1;
    if (argc == sizeAt + 2) {
        options.columns = std::atoi(argv[sizeAt]);
        options.rows = std::atoi(argv[sizeAt + 1]);
    }
    if (write) {
        std::printf("%ld lines\n", WriteArea(argv[2], options));
        return 0;
    }
    // The orderings first, before the area is read: where their boundaries' segments
    // land in memory would otherwise depend on what the allocator kept from reading
    // a hundred thousand parcels.
    constexpr int kOrderingRuns = 200;
    constexpr int kFinishRuns = 5;
    const PerBoundary ordering = OrderingSecondsPerBoundary(kOrderingRuns);
    const PerBoundary finish = FinishSecondsPerBoundary(kFinishRuns);

    char folderTemplate[] = "/tmp/korvex-vfk-bench-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr)
        return 1;
    const fs::path folder(folderTemplate);
    const fs::path file = folder / "area.vfk";
    double mb = 0;
    const double lines = static_cast<double>(WriteArea(file, options, &mb));
    std::printf("Cadastral area: %d parcels, %.0f lines, %.1f MB\n", options.columns * options.rows, lines, mb);

    // The idle peaks: the same runs on an area of one parcel.
    constexpr int kRuns = 3;
    const fs::path tiny = folder / "tiny.vfk";
    WriteArea(tiny, korvex::test::VfkGridOptions {1, 1, 0, true});
    const BothRuns idle = RunBoth(tiny, 1);
    const BothRuns runs = RunBoth(file, kRuns);
    const Timed& ours = runs.ours;
    const Timed& gdal = runs.gdalInMemory;
    const bool ok = ours.ok && gdal.ok && runs.gdalOnDisk.ok && idle.ours.ok && idle.gdalOnDisk.ok;
    std::printf("each side's best of %d runs, in turn (time: the shortest; peak: the highest)\n", kRuns);
    PrintRun("ours (parse + SVG):", ours, idle.ours.peakMB, lines, mb);
    PrintRun("GDAL ogr2ogr, database in memory:", gdal, idle.gdalInMemory.peakMB, lines, mb);
    PrintRun("GDAL ogr2ogr, database on the disk:", runs.gdalOnDisk, idle.gdalOnDisk.peakMB, lines, mb);
    const double oursNet = ours.peakMB - idle.ours.peakMB;
    const double gdalNet = runs.gdalOnDisk.peakMB - idle.gdalOnDisk.peakMB;
    const double speed = ok ? gdal.seconds / ours.seconds : 0;
    const double memory = ok && gdalNet > 0 ? oursNet / gdalNet : 0;
    std::printf("speed ratio (GDAL's time, database in memory / ours): %.2f; memory ratio, net of idle (ours / GDAL, "
                "database on the disk): %.2f (gross: %.2f)%s\n",
        speed, memory, ours.peakMB / runs.gdalOnDisk.peakMB, ok ? "" : "; A RUN FAILED");
    const double parcels = static_cast<double>(options.columns) * options.rows;
    std::printf("net peak memory per parcel (its boundaries, points and texts with it): ours %.0f bytes, GDAL %.0f "
                "bytes\n",
        oursNet * 1048576 / parcels, gdalNet * 1048576 / parcels);

    korvex::bench::SummaryAtLeast("VFK read + map written, 100k parcels", "GDAL ogr2ogr to CSV, database in memory",
        speed, 2.0);
    korvex::bench::SummaryAtMost("VFK peak memory, net of idle (ours / GDAL)", "GDAL ogr2ogr to CSV, database on the disk",
        memory, 1.0);

    const Contents oursRead = OurContents(file);
    const Contents gdalRead = GdalContents(file);
    fs::remove(SideDatabase(file));
    const bool same = oursRead.parcels == gdalRead.parcels && oursRead.numbers == gdalRead.numbers
        && oursRead.texts == gdalRead.texts;
    std::printf("cross-check against GDAL: parcels %ld / %ld, parcel numbers %zu / %zu, other texts %zu / %zu (ours / "
                "GDAL's): %s\n",
        oursRead.parcels, gdalRead.parcels, oursRead.numbers.size(), gdalRead.numbers.size(), oursRead.texts.size(),
        gdalRead.texts.size(), same ? "the same" : "DIFFERENT");
    korvex::bench::SummaryRatio("VFK parcels and texts (cross-check)", "GDAL ogrinfo", same ? 1.0 : 0.0, "the same (1.00x)", same);

    std::printf("ordering the separate boundaries of one parcel (CPU time, best of %d): 10000: %.3f us, 100000: %.3f "
                "us per boundary\n",
        kOrderingRuns, ordering.small * 1e6, ordering.large * 1e6);
    std::printf("the same in the Finish of a fresh map (its first pages included, CPU time, best of %d): 10000: %.3f "
                "us, 100000: %.3f us per boundary\n",
        kFinishRuns, finish.small * 1e6, finish.large * 1e6);
    // The time per boundary at 10,000 over that at 100,000: 1 when flat, 0.8 for n log n.
    const double flatness = ordering.small / ordering.large;
    korvex::bench::SummaryRatio("VFK boundary ordering 10k -> 100k", "flat (n log n at worst)", flatness, ">= 0.8x",
        flatness >= 0.8);
    fs::remove_all(folder);
    return 0;
}
