// DXF reading: four drawings that ezdxf writes (fixed seed, generated once and kept
// in the tool folder under "dxf-bench"): 1M LINEs in R12, 200k closed LWPOLYLINEs of
// 8 vertices with bulges, 10k HATCHes with islands (polyline, line and arc paths)
// and nested blocks (1,000 INSERTs of a block three levels deep, 10 INSERTs per
// level, 10 LINEs per leaf: 111,000 uses placing 1M LINEs). Each is read in the
// same run, each reading in a child process of its own started fresh, by our reader
// twice (up to the entity records, building no elements and expanding no INSERT,
// as dxflib; and the whole read into a document: elements, blocks, INSERT
// expansion, line types), dxflib (an adapter that keeps what it is given), GDAL's
// ogrinfo (every feature read to count them, blocks inlined as GDAL does by
// default) and ezdxf (readfile and a walk over the model space; on the nested
// blocks also ezdxf expanding the INSERTs: every use's placement through its
// parents', the blocks' entities not copied, as ours does not copy them), each
// reader's best of up to five runs. Prints per drawing and reader: seconds, MB/s,
// entities/s, peak resident memory against the file size (seconds and peak also
// less the reader's on an empty drawing, which is what starting it takes), and
// the ratios of each peer to our whole read and to our records; the seconds each
// reader's own clock gives its read (from opening the file to having read it, and
// expanded the INSERTs where it expands them: no process start, no exit, which
// dwarf the reading of the 0.2 MB nested blocks); for the whole read also the
// time per stage (as the read's progress reports divide it: a stage
// that reports nothing is counted with the one before), the INSERT expansions
// (uses made) per second of the expansion stage and the peak added per use. The
// counts are cross-checked where the readers read the same. The goals: on the
// nested blocks our records at least as fast as dxflib (which does not expand
// INSERTs) and our whole read at least as fast as ezdxf expanding them, by each
// reader's own clock (best of the runs); on the others the whole read faster than
// every peer; a peak of at most three times the file size.
//   bench_DxfRead [drawing ...]     drawings by kind: lines polylines hatches blocks
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Addon/MKXProgressListener.h"
#include "DXF/DXFEntityConverter.h"
#include "DXF/DXFEntities.h"
#include "DXF/DXFReader.h"
#include "DXF/DXFTables.h"
#include "DXF/Records/CDXFBlock.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACUse.h"
#include "harness/DxfDrawings.h"
#include "harness/Summary.h"
#include "support/ToolRun.h"
#include "Library/utils.h"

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

using ReadClock = std::chrono::steady_clock;

// The seconds from `start` to `end` as the line "read-seconds <s>", which every
// reader prints before its count.
void PrintReadSeconds(ReadClock::time_point start, ReadClock::time_point end = ReadClock::now())
{
    std::printf("read-seconds %.6f\n", std::chrono::duration<double>(end - start).count());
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

// The entity records as dxflib reads them: the file into sections, the tables, the
// entities and the blocks' entities read into their records (handed to a
// converter that counts them and builds nothing; INSERTs kept as records), with
// no INSERT expanded and no line type assigned: the stages of
// CDXFReader::ReadDxfToDocument before the expansion. Prints the seconds of the
// read ("read-seconds") and, last, the records read, INSERTs included.
int ReadOurs(const std::string& file)
{
    const ReadClock::time_point start = ReadClock::now();
    CountingConverter converter;
    CACDocument document(L"bench.dxf");
    TDXFSections sections;
    if (CDXFReader::ReadFileToSections(CUtils::StringUTF8ToWstring(file), sections, nullptr) != kDxfRead)
        return 1;
    const auto objects = [&sections](int section) {
        TDXFObjectList list;
        CDXFReader::SplitIntoObjects(sections.pairs[section], list, nullptr);
        return list;
    };
    TDXFTables tables;
    CDXFReader::ReadTables(tables, objects(DXFSection::Tables));
    CDXFEntities entities;
    ConvertDxfEntities(entities, objects(DXFSection::Entities), tables, document, converter);
    std::vector<std::unique_ptr<CDXFBlock>> blocks;
    CDXFReader(converter).ReadBlocks(blocks, objects(DXFSection::Blocks), tables, document);
    size_t inserts = entities.GetInserts().size();
    for (const auto& block : blocks)
        inserts += block->GetInserts().size();
    PrintReadSeconds(start);
    std::printf("%zu\n", static_cast<size_t>(converter.records) + inserts);
    return 0;
}

// The stages of a whole read, in the order of its progress units: the file takes
// the first CDXFReader::kFileReadUnits, every later stage one.
constexpr const char* kStages[] = {"file", "tables", "entities", "blocks", "expansion", "line types"};
constexpr size_t kStageCount = sizeof kStages / sizeof kStages[0];
constexpr size_t kExpansionStage = 4;

// Notes when the read's progress first reaches each stage; never cancels.
class StageClock : public MKXProgressListener {
public:
    using Clock = std::chrono::steady_clock;

    bool SetProgressValue(double value, double maximum, double minimum) override
    {
        const double units = (value - minimum) / std::max(1e-9, maximum - minimum) * CDXFReader::kProgressUnits;
        const double unit = std::floor(units + 1e-9);
        const size_t stage =
            unit < CDXFReader::kFileReadUnits ? 0 : static_cast<size_t>(unit) - CDXFReader::kFileReadUnits + 1;
        if (stage < kStageCount && !begun[stage])
            begun[stage] = Clock::now();
        return true;
    }
    double GetCurrentProgressPercentage() override { return 0.0; }

    // Seconds per stage up to `end`; -1 for a stage that reported nothing (its time
    // goes to the stage before).
    std::vector<double> Seconds(Clock::time_point start, Clock::time_point end) const
    {
        std::vector<double> seconds(kStageCount, -1.0);
        Clock::time_point from = start;
        size_t current = 0;
        for (size_t i = 1; i <= kStageCount; ++i) {
            if (i < kStageCount && !begun[i])
                continue;
            const Clock::time_point to = i < kStageCount ? *begun[i] : end;
            seconds[current] = std::chrono::duration<double>(to - from).count();
            from = to;
            current = i;
        }
        return seconds;
    }

    std::optional<Clock::time_point> begun[kStageCount];
};

// The whole read into a document. Prints the seconds per stage ("stages" and one
// number per stage), the uses made ("uses"), the seconds of the read
// ("read-seconds") and, last, the elements listed.
int ReadOursIntoDocument(const std::string& file)
{
    StageClock clock;
    CACDocument document(L"bench.dxf");
    const ReadClock::time_point start = ReadClock::now();
    const int result = CDXFReader().ReadDxfToDocument(CUtils::StringUTF8ToWstring(file), document, &clock);
    const ReadClock::time_point end = ReadClock::now();
    const std::vector<double> seconds = clock.Seconds(start, end);
    std::printf("stages");
    for (const double stage : seconds)
        std::printf(" %.6f", stage);
    long uses = 0;
    for (const CACDocumentElement* element : document.elements)
        uses += dynamic_cast<const CACUse*>(element) != nullptr ? 1 : 0;
    std::printf("\nuses %ld\n", uses);
    PrintReadSeconds(start, end);
    std::printf("%zu\n", document.elements.size());
    return result == kDxfRead ? 0 : 1;
}

using korvex::bench::CachedDrawing;

struct Reader {
    const char* name;
    std::vector<std::string> (*command)(const std::string& file);
    // Run on the nested blocks only: its work is expanding INSERTs.
    bool blocksOnly = false;
};

// Our two readings first: the records, then the whole read (which the ratios take).
const Reader kReaders[] = {
    {"ours records", [](const std::string& file) { return std::vector<std::string> {Self(), "--ours", file}; }},
    {"ours document",
        [](const std::string& file) { return std::vector<std::string> {Self(), "--document", file}; }},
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
    {"ezdxf expand",
        [](const std::string& file) {
            return std::vector<std::string> {kPython, KORVEX_DXF_DRAWINGS_SCRIPT, "expand", file};
        },
        true},
};
constexpr size_t kReaderCount = sizeof kReaders / sizeof kReaders[0];
constexpr size_t kOurRecords = 0;
constexpr size_t kOurDocument = 1;
constexpr size_t kDxflib = 2;
constexpr size_t kGdal = 3;
constexpr size_t kEzdxf = 4;
constexpr size_t kEzdxfExpand = 5;

struct Timed {
    double seconds = 0;
    // The read as the reader's own clock gives it; -1 when it gives none (ogrinfo).
    double readSeconds = -1;
    double peakMB = 0;
    long entities = -1; // as the reader counts them; -1 when it failed
    std::string output; // what the fastest run printed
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

// The numbers after `key` on the last line of a reader's output that holds it (none when absent).
std::vector<double> NumbersAfter(const std::string& output, const std::string& key)
{
    std::vector<double> numbers;
    const size_t at = output.rfind(key + " ");
    if (at == std::string::npos)
        return numbers;
    std::istringstream line(output.substr(at + key.size(), output.find('\n', at) - at - key.size()));
    for (double number; line >> number;)
        numbers.push_back(number);
    return numbers;
}

Timed Run(const std::vector<std::string>& arguments)
{
    const korvex::test::TimedToolRun timed = korvex::test::RunToolTimed(arguments);
    Timed run;
    run.seconds = timed.seconds;
    run.peakMB = static_cast<double>(timed.peakKilobytes) * 1024 / 1e6;
    if (timed.exitCode != 0)
        std::fprintf(stderr, "%s failed (%d): %.2000s\n", arguments[0].c_str(), timed.exitCode, timed.output.c_str());
    else
        run.entities = SeenEntities(timed.output);
    if (const std::vector<double> read = NumbersAfter(timed.output, "read-seconds"); read.size() == 1)
        run.readSeconds = read[0];
    run.output = timed.output;
    return run;
}

// A reader's best time of up to five runs, fewer once its runs took 20 s: other
// work on the machine only ever adds time. The read by the reader's clock is the
// best of the runs too; the peak is the highest of the runs.
Timed RunBest(const std::vector<std::string>& arguments)
{
    constexpr int kRuns = 5;
    constexpr double kRepeatSeconds = 20;
    Timed best = Run(arguments);
    double spent = best.seconds;
    for (int i = 1; i < kRuns && spent < kRepeatSeconds && best.entities >= 0; ++i) {
        const Timed again = Run(arguments);
        spent += again.seconds;
        const double peakMB = std::max(best.peakMB, again.peakMB);
        const double readSeconds = again.entities >= 0 && again.readSeconds >= 0
            ? (best.readSeconds >= 0 ? std::min(best.readSeconds, again.readSeconds) : again.readSeconds)
            : best.readSeconds;
        if (again.entities >= 0 && again.seconds < best.seconds)
            best = again;
        best.peakMB = peakMB;
        best.readSeconds = readSeconds;
    }
    return best;
}

// The seconds of a run less the reader's run on an empty drawing (starting the
// process, loading its libraries), at least a millisecond.
double NetSeconds(const Timed& run, const Timed& empty)
{
    return std::max(0.001, run.seconds - empty.seconds);
}

// Our whole read's time per stage, its INSERT expansions per second and the peak
// it adds per use (less its peak on an empty drawing).
void PrintStages(const Timed& document, const Timed& empty)
{
    const std::vector<double> seconds = NumbersAfter(document.output, "stages");
    const std::vector<double> uses = NumbersAfter(document.output, "uses");
    if (seconds.size() != kStageCount || uses.size() != 1)
        return;
    std::printf("our whole read by stage:");
    for (size_t i = 0; i < kStageCount; ++i) {
        if (seconds[i] < 0)
            std::printf(" %s (with the one before);", kStages[i]);
        else
            std::printf(" %s %.3f s;", kStages[i], seconds[i]);
    }
    std::printf("\n%.0f uses made", uses[0]);
    if (uses[0] > 0 && seconds[kExpansionStage] > 0)
        std::printf(", %.0f INSERT expansions/s", uses[0] / seconds[kExpansionStage]);
    if (uses[0] > 0)
        std::printf(", %.0f bytes of added peak per use", (document.peakMB - empty.peakMB) * 1e6 / uses[0]);
    std::printf("\n");
}

void PrintDrawing(const Drawing& drawing, double fileMB, const Timed (&runs)[kReaderCount],
    const Timed (&empty)[kReaderCount])
{
    std::printf("\n== %s: %.1f MB, %ld entities\n", drawing.title, fileMB, drawing.entities);
    std::printf("%-13s %8s %8s %8s %8s %12s %9s %9s %9s %9s %8s %8s %9s %8s\n", "reader", "seconds", "net s",
        "read s", "MB/s", "entities/s", "entities", "peak MB", "peak/file", "added/file", "ours x", "net x",
        "our mem x", "rec x");
    const Timed& ours = runs[kOurDocument];
    const double oursNet = NetSeconds(ours, empty[kOurDocument]);
    for (size_t i = 0; i < kReaderCount; ++i) {
        const Timed& run = runs[i];
        if (run.seconds <= 0)
            continue; // not run on this drawing
        const double net = NetSeconds(run, empty[i]);
        char read[16] = "-";
        if (run.readSeconds >= 0)
            std::snprintf(read, sizeof read, "%.4f", run.readSeconds);
        std::printf("%-13s %8.2f %8.3f %8s %8.1f %12.0f %9ld %9.1f %9.2f %9.2f", kReaders[i].name, run.seconds, net,
            read, fileMB / run.seconds, static_cast<double>(drawing.entities) / run.seconds, run.entities, run.peakMB,
            run.peakMB / fileMB, (run.peakMB - empty[i].peakMB) / fileMB);
        // The reader's speed as a multiple of our whole read's (whole runs, and less
        // their start), our whole read's peak as a fraction of the reader's, and the
        // reader's time over our records' (the reading alone).
        if (i != kOurDocument)
            std::printf(" %8.2f %8.2f %9.2f %8.2f", run.seconds / ours.seconds, net / oursNet, ours.peakMB / run.peakMB,
                run.seconds / runs[kOurRecords].seconds);
        std::printf("\n");
    }
    PrintStages(ours, empty[kOurDocument]);
}

// Whether each reader counted what ours counts where both read the same: every
// reader the entity records on drawings without blocks (ours: its records), dxflib
// also with blocks (it lists the blocks' entities too), and ezdxf's expansion the
// uses that our expansion made. Prints one line per comparison; false on a difference.
bool CrossCheck(const Drawing& drawing, const Timed (&runs)[kReaderCount])
{
    const bool blocks = std::string(drawing.kind) == "blocks";
    std::vector<std::pair<size_t, long>> expected; // reader, what ours counted
    const long records = runs[kOurRecords].entities;
    expected.push_back({kDxflib, records});
    if (blocks) {
        const std::vector<double> uses = NumbersAfter(runs[kOurDocument].output, "uses");
        expected.push_back({kEzdxfExpand, uses.size() == 1 ? static_cast<long>(uses[0]) : -1});
    } else {
        expected.push_back({kGdal, records});
        expected.push_back({kEzdxf, records});
    }
    bool same = records >= 0;
    std::printf("cross-check of the counts (ours / the reader's):");
    for (const auto& [reader, ours] : expected) {
        const long theirs = runs[reader].entities;
        std::printf(" %s %ld / %ld%s;", kReaders[reader].name, ours, theirs, ours == theirs ? "" : " DIFFERENT");
        same = same && ours == theirs;
    }
    std::printf(" %s\n", same ? "the same" : "NOT THE SAME");
    return same;
}

// The goal rows: on the nested blocks our records-only read against dxflib (which
// does not expand INSERTs) and our whole read against ezdxf expanding the same
// INSERTs, each by its own clock: the file is 0.2 MB, so a whole run of it is
// mostly the start and the exit of the process (which in the product the host has
// made long before), and the difference of two runs' times (less the empty
// drawing's) is mostly their noise. On the others our whole read against every
// peer on net times (less each reader's start on an empty drawing), GDAL giving no
// time of its own.
void PrintSummary(const Drawing& drawing, const Timed (&runs)[kReaderCount], const Timed (&empty)[kReaderCount],
    bool countsAgree)
{
    const std::string title = std::string("DXF ") + drawing.kind;
    const auto row = [&](const std::string& what, size_t ours, size_t peer) {
        const bool ran = runs[ours].entities >= 0 && runs[peer].entities >= 0;
        const double ratio = ran ? NetSeconds(runs[peer], empty[peer]) / NetSeconds(runs[ours], empty[ours]) : 0.0;
        korvex::bench::SummaryAtLeast(title + ", " + what + " (net)", kReaders[peer].name, ratio, 1.0);
    };
    const auto readRow = [&](const std::string& what, size_t ours, size_t peer) {
        const bool timed = runs[ours].readSeconds > 0 && runs[peer].readSeconds > 0;
        const double ratio = timed ? runs[peer].readSeconds / runs[ours].readSeconds : 0.0;
        korvex::bench::SummaryAtLeast(title + ", " + what + " (read)", kReaders[peer].name, ratio, 1.0);
    };
    if (std::string(drawing.kind) == "blocks") {
        readRow("records only", kOurRecords, kDxflib);
        readRow("expanded", kOurDocument, kEzdxfExpand);
    } else {
        for (const size_t peer : {kDxflib, kGdal, kEzdxf})
            row("whole read", kOurDocument, peer);
    }
    korvex::bench::SummaryRatio(title + ", counts (cross-check)", "dxflib, GDAL, ezdxf", countsAgree ? 1.0 : 0.0, "the same (1.00x)",
        countsAgree);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--ours")
        return ReadOurs(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--document")
        return ReadOursIntoDocument(argv[2]);
    const fs::path folder = fs::path(korvex::test::ToolsFolder()) / "dxf-bench";
    std::vector<std::string> chosen(argv + 1, argv + argc);

    // Each reader's peak on an empty drawing: what it needs whatever the file.
    const fs::path emptyFile = CachedDrawing(folder, "lines", 0);
    Timed empty[kReaderCount];
    for (size_t i = 0; i < kReaderCount; ++i)
        if (!kReaders[i].blocksOnly)
            empty[i] = RunBest(kReaders[i].command(emptyFile.string()));
    empty[kEzdxfExpand] = empty[kEzdxf]; // the same start
    std::printf("an empty drawing (the reader's start):");
    for (size_t i = 0; i < kReaderCount; ++i)
        if (!kReaders[i].blocksOnly)
            std::printf(" %s %.3f s, %.1f MB;", kReaders[i].name, empty[i].seconds, empty[i].peakMB);
    std::printf("\n\"net\": less the empty drawing's; \"ours x\", \"net x\": the reader's time over our whole "
                "read's; \"our mem x\": our whole read's peak over the reader's; \"rec x\": the reader's time over "
                "our records'; \"added\": the peak less the empty drawing's.\n");

    for (const Drawing& drawing : kDrawings) {
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), drawing.kind) == chosen.end())
            continue;
        const fs::path file = CachedDrawing(folder, drawing.kind, drawing.count);
        const double fileMB = static_cast<double>(fs::file_size(file)) / 1e6;
        const bool blocks = std::string(drawing.kind) == "blocks";
        Timed runs[kReaderCount];
        for (size_t i = 0; i < kReaderCount; ++i)
            if (blocks || !kReaders[i].blocksOnly)
                runs[i] = RunBest(kReaders[i].command(file.string()));
        PrintDrawing(drawing, fileMB, runs, empty);
        PrintSummary(drawing, runs, empty, CrossCheck(drawing, runs));
        std::fflush(stdout);
    }
    return 0;
}
