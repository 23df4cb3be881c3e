// DXF reading: four drawings that ezdxf writes (fixed seed, generated once and kept
// in the tool folder under "dxf-bench"): 1M LINEs in R12, 200k closed LWPOLYLINEs of
// 8 vertices with bulges, 10k HATCHes with islands (polyline, line and arc paths)
// and nested blocks (1,000 INSERTs of a block three levels deep, 10 INSERTs per
// level, 10 LINEs per leaf). Each is read in the same run, each reading in a child
// process of its own started fresh, by our reader (ReadDxfToDocument up to the
// entity records), dxflib (an adapter that keeps what it is given), GDAL's ogrinfo
// (every feature read to count them) and ezdxf (readfile and a walk over the model
// space), each reader's best of up to five runs. Prints per drawing and reader:
// seconds, MB/s, entities/s, peak resident memory against the file size (seconds
// and peak also less the reader's on an empty drawing, which is what starting it
// takes), and our ratios to each peer. The goal: faster than every peer on every
// drawing, and a peak of at most three times the file size.
//   bench_DxfRead [drawing ...]     drawings by kind: lines polylines hatches blocks
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "DXF/DXFEntityConverter.h"
#include "DXF/DXFReader.h"
#include "Drawing/CACDocument.h"
#include "support/ToolRun.h"
#include "utils.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

struct Drawing {
    const char* title;
    const char* kind; // the generator's kind
    long count;       // what the generator is asked for
    long entities;    // entities in the file, blocks' included
};

constexpr Drawing kDrawings[] = {
    {"1M LINE, R12", "lines", 1000000, 1000000},
    {"200k closed LWPOLYLINE of 8 vertices with bulges, R2000", "polylines", 200000, 200000},
    {"10k HATCH with islands (polyline, line and arc paths), R2000", "hatches", 10000, 10000},
    {"nested blocks: 1,000 INSERTs of a block three levels deep, R2000", "blocks", 1000, 1000 + 10 + 10 + 10},
};

std::string Self()
{
    return fs::read_symlink("/proc/self/exe").string();
}

// Counts the records the entity walk hands over; builds no element.
class CountingConverter : public DXFEntityConverter {
public:
    CACDocumentElement* Convert(int, const CDXFEntity&, const TDXFTables&, CACDocument&) override
    {
        ++records;
        return nullptr;
    }
    long records = 0;
};

int ReadOurs(const std::string& file)
{
    CountingConverter converter;
    CACDocument document(L"bench.dxf");
    const int result = CDXFReader(converter).ReadDxfToDocument(CUtils::StringUTF8ToWstring(file), document, nullptr);
    std::printf("%ld\n", converter.records);
    return result == kDxfRead ? 0 : 1;
}

// The drawing's file in the cache, written by the generator when it is not there
// yet (under a temporary name first, so that an interrupted run leaves nothing
// that looks whole).
fs::path CachedDrawing(const fs::path& folder, const char* kind, long count)
{
    const fs::path file = folder / (std::string(kind) + "-" + std::to_string(count) + ".dxf");
    if (fs::exists(file))
        return file;
    fs::create_directories(folder);
    const fs::path part = folder / (file.filename().string() + ".part");
    std::printf("writing %s with ezdxf (once) ...\n", file.c_str());
    std::fflush(stdout);
    std::string output;
    if (korvex::test::RunTool({kPython, KORVEX_DXF_DRAWINGS_SCRIPT, "write", kind, std::to_string(count), part.string()},
            &output)
        != 0) {
        std::fprintf(stderr, "ezdxf could not write %s (python3-ezdxf missing?): %s\n", file.c_str(), output.c_str());
        std::exit(1);
    }
    fs::rename(part, file);
    return file;
}

struct Reader {
    const char* name;
    std::vector<std::string> (*command)(const std::string& file);
};

const Reader kReaders[] = {
    {"ours", [](const std::string& file) { return std::vector<std::string> {Self(), "--ours", file}; }},
    {"dxflib", [](const std::string& file) { return std::vector<std::string> {KORVEX_DXFLIB_KEEPER, file}; }},
    {"GDAL ogrinfo",
        [](const std::string& file) {
            // The feature count reads every feature; the extent would read them twice.
            return std::vector<std::string> {"ogrinfo", "-ro", "-so", "-al", "-noextent", file};
        }},
    {"ezdxf",
        [](const std::string& file) {
            return std::vector<std::string> {kPython, KORVEX_DXF_DRAWINGS_SCRIPT, "read", file};
        }},
};
constexpr size_t kReaderCount = sizeof kReaders / sizeof kReaders[0];

struct Timed {
    double seconds = 0;
    double peakMB = 0;
    long entities = -1; // as the reader counts them; -1 when it failed
};

// The entities a reader says it read: the sum of ogrinfo's feature counts, or
// the number on the last line the others print.
long SeenEntities(const std::string& output)
{
    const std::string marker = "Feature Count:";
    long sum = 0;
    bool found = false;
    for (size_t at = output.find(marker); at != std::string::npos; at = output.find(marker, at + 1)) {
        sum += std::atol(output.c_str() + at + marker.size());
        found = true;
    }
    if (found)
        return sum;
    const size_t end = output.find_last_not_of("\r\n");
    if (end == std::string::npos)
        return -1;
    const size_t start = output.find_last_of('\n', end);
    return std::atol(output.c_str() + (start == std::string::npos ? 0 : start + 1));
}

Timed Run(const std::vector<std::string>& arguments)
{
    const korvex::test::TimedToolRun timed = korvex::test::RunToolTimed(arguments);
    Timed run {timed.seconds, static_cast<double>(timed.peakKilobytes) * 1024 / 1e6};
    if (timed.exitCode != 0)
        std::fprintf(stderr, "%s failed (%d): %.2000s\n", arguments[0].c_str(), timed.exitCode, timed.output.c_str());
    else
        run.entities = SeenEntities(timed.output);
    return run;
}

// A reader's best time of up to five runs, fewer once its runs took 20 s: other
// work on the machine only ever adds time. The peak is the highest of the runs.
Timed RunBest(const std::vector<std::string>& arguments)
{
    constexpr int kRuns = 5;
    constexpr double kRepeatSeconds = 20;
    Timed best = Run(arguments);
    double spent = best.seconds;
    for (int i = 1; i < kRuns && spent < kRepeatSeconds && best.entities >= 0; ++i) {
        const Timed again = Run(arguments);
        spent += again.seconds;
        best.seconds = std::min(best.seconds, again.seconds);
        best.peakMB = std::max(best.peakMB, again.peakMB);
    }
    return best;
}

// The seconds of a run less the reader's run on an empty drawing (starting the
// process, loading its libraries), at least a millisecond.
double NetSeconds(const Timed& run, const Timed& empty)
{
    return std::max(0.001, run.seconds - empty.seconds);
}

void PrintDrawing(const Drawing& drawing, double fileMB, const Timed (&runs)[kReaderCount],
    const Timed (&empty)[kReaderCount])
{
    std::printf("\n== %s: %.1f MB, %ld entities\n", drawing.title, fileMB, drawing.entities);
    std::printf("%-13s %8s %8s %8s %12s %9s %9s %9s %9s %8s %8s %9s\n", "reader", "seconds", "net s", "MB/s",
        "entities/s", "entities", "peak MB", "peak/file", "added/file", "ours x", "net x", "our mem x");
    const Timed& ours = runs[0];
    const double oursNet = NetSeconds(ours, empty[0]);
    for (size_t i = 0; i < kReaderCount; ++i) {
        const Timed& run = runs[i];
        const double net = NetSeconds(run, empty[i]);
        std::printf("%-13s %8.2f %8.3f %8.1f %12.0f %9ld %9.1f %9.2f %9.2f", kReaders[i].name, run.seconds, net,
            fileMB / run.seconds, static_cast<double>(drawing.entities) / run.seconds, run.entities, run.peakMB,
            run.peakMB / fileMB, (run.peakMB - empty[i].peakMB) / fileMB);
        // Our speed as a multiple of the peer's (whole runs, and less their start), and
        // our peak as a fraction of the peer's.
        if (i > 0)
            std::printf(" %8.2f %8.2f %9.2f", run.seconds / ours.seconds, net / oursNet, ours.peakMB / run.peakMB);
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--ours")
        return ReadOurs(argv[2]);
    const fs::path folder = fs::path(korvex::test::ToolsFolder()) / "dxf-bench";
    std::vector<std::string> chosen(argv + 1, argv + argc);

    // Each reader's peak on an empty drawing: what it needs whatever the file.
    const fs::path emptyFile = CachedDrawing(folder, "lines", 0);
    Timed empty[kReaderCount];
    for (size_t i = 0; i < kReaderCount; ++i)
        empty[i] = RunBest(kReaders[i].command(emptyFile.string()));
    std::printf("an empty drawing (the reader's start):");
    for (size_t i = 0; i < kReaderCount; ++i)
        std::printf(" %s %.3f s, %.1f MB;", kReaders[i].name, empty[i].seconds, empty[i].peakMB);
    std::printf("\n\"net\": less the empty drawing's; \"ours x\", \"net x\": the peer's time over ours; "
                "\"our mem x\": our peak over the peer's; \"added\": the peak less the empty drawing's.\n");

    for (const Drawing& drawing : kDrawings) {
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), drawing.kind) == chosen.end())
            continue;
        const fs::path file = CachedDrawing(folder, drawing.kind, drawing.count);
        const double fileMB = static_cast<double>(fs::file_size(file)) / 1e6;
        Timed runs[kReaderCount];
        for (size_t i = 0; i < kReaderCount; ++i)
            runs[i] = RunBest(kReaders[i].command(file.string()));
        PrintDrawing(drawing, fileMB, runs, empty);
        std::fflush(stdout);
    }
    return 0;
}
