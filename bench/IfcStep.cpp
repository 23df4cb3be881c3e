// STEP/IFC files: generated IFC files of about 5, 50 and 300 MB (elements with
// property sets, quantities and escaped strings) are read and written by our
// StepFile and by web-ifc under node (open, then save) in one run, and records are
// looked up, the same lists on both sides: by id (distinct ids, shuffled, none of
// a wall looked up by GlobalId after, whose record ours would keep), and by
// the GlobalIds of the walls, each looked up once (min(20,000, walls), shuffled;
// ours: FindRecordByGlobalId, which hands over the record; web-ifc:
// GetExpressIdFromGuid and GetLine). The record id of every answer is checked
// against web-ifc's express id. Opening is timed apart and with its index: ours
// builds its GlobalId index while it opens, web-ifc builds its GlobalId map after
// opening (CreateIfcGuidToExpressIdMapping), whose time is printed apart too.
// web-ifc runs in its leanest set-up (support/WebIfcPeer.h): it opens the file
// through OpenModelFromCallback in pieces of 1 MB with a tape of that size, so
// node never holds the whole file, and saves through SaveModelToCallback.
// Each reader runs in a process of its own, which reports its peak resident memory
// once the file is open and indexed (the kernel's count, less that of the same
// reader on a file of one element); the peak of the whole run is printed too.
// Our look-ups by GlobalId are run a second time, on the records the first pass
// made: that line (printed, no goal) compares with our first pass, not with
// web-ifc, which reads each record again on every GetLine. Every look-up pass is
// timed in 20 runs of consecutive items on both sides, and its time per look-up
// is the median run's: a pass lasts a few tens of milliseconds, so that one stall
// of a shared machine would otherwise decide the row. Each reader runs twice, the second time without
// saving, and each look-up row takes each side's faster run (see MeasureSize).
// The goals: opening (alone and with the index) at web-ifc's MB/s or more with no
// more memory, and each GlobalId looked up at least five times as fast.
//
// First it measures the bytes per argument of the argument tree (the resident memory
// that StepArgument values, each owning a string and a list, add) against the compact form the model
// keeps records in.
//   bench_IfcStep [size in MB ...]        default: 5 50 300
//   bench_IfcStep --write <MB> <file> <GlobalIds file> <ids file>
//                                         writes one size's file and its looked-up
//                                         GlobalIds and ids (to profile a reader on it)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <json/json.h>

#include "Ifc/StepFile.h"
#include "harness/ProcessStatus.h"
#include "harness/Summary.h"
#include "Streams/FileOutputStream.h"
#include "support/ToolRun.h"
#include "support/WebIfcPeer.h"
#include "Library/utils.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t Lookups = 20000;
// The output file of a reader's run that does not save (both readers know it).
const fs::path NoSave = "-";
constexpr const char* TagPrefix = "3a1c5f2e-7b9d-4c1a-8e2f-";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::wstring Wide(const fs::path& path)
{
    return CUtils::StringUTF8ToWstring(path.string());
}

std::string Tag(long element)
{
    char digits[24];
    std::snprintf(digits, sizeof digits, "%012ld", element);
    return TagPrefix + std::string(digits);
}

// What Generate wrote: the number of elements (walls) and the last record id.
struct Generated {
    long elements = 0;
    long lastId = 0;
};

// A wall of a generated file: its GlobalId and its record id.
struct Wall {
    std::string globalId;
    long record = 0;
};

// Writes an IFC file of about `bytes`, adding its walls to `walls` when given.
Generated Generate(const fs::path& path, size_t bytes, std::vector<Wall>* walls = nullptr)
{
    static const char GuidAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> coordinate(-10000, 10000);
    const auto guid = [&] {
        std::string text(22, '0');
        for (char& c : text)
            c = GuidAlphabet[random() % 64];
        return text;
    };
    FILE* file = std::fopen(path.c_str(), "wb");
    std::string text = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');\n"
                       "FILE_NAME('bench.ifc','2024-01-01T00:00:00',('Korvex'),('Korvex'),'Korvex','bench','');\n"
                       "FILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n"
                       "#1=IFCPERSON($,$,'',$,$,$,$,$);\n#2=IFCORGANIZATION($,'Korvex',$,$,$);\n"
                       "#3=IFCPERSONANDORGANIZATION(#1,#2,$);\n#4=IFCAPPLICATION(#2,'21','ArchiCAD','IFC');\n"
                       "#5=IFCOWNERHISTORY(#3,#4,$,.ADDED.,$,$,$,1700000000);\n"
                       "#6=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#7=IFCUNITASSIGNMENT((#6));\n";
    size_t written = 0;
    long id = 8;
    long element = 0;
    char line[512];
    const auto add = [&](const char* format, auto... values) {
        const int length = std::snprintf(line, sizeof line, format, values...);
        text.append(line, static_cast<size_t>(length));
        return id++;
    };
    while (written + text.size() < bytes) {
        ++element;
        const long point = add("#%ld=IFCCARTESIANPOINT((%.4f,%.4f,0.));\n", id, coordinate(random), coordinate(random));
        const std::string wallId = guid();
        if (walls != nullptr)
            walls->push_back({wallId, id});
        const long wall = add("#%ld=IFCWALLSTANDARDCASE('%s',#5,'Wand \\X2\\00E4\\X0\\ %ld','It''s wall %ld',$,#%ld,$,'%s');\n",
            id, wallId.c_str(), element, element, point, Tag(element).c_str());
        std::vector<long> quantities;
        for (const char* name : {"Length", "Width", "Height"})
            quantities.push_back(add("#%ld=IFCQUANTITYLENGTH('%s',$,$,%.3f);\n", id, name, coordinate(random) + 10000));
        quantities.push_back(add("#%ld=IFCQUANTITYAREA('NetSideArea',$,$,%.6f);\n", id, coordinate(random) / 100 + 100));
        quantities.push_back(add("#%ld=IFCQUANTITYVOLUME('NetVolume',$,$,%.9f);\n", id, coordinate(random) / 1000 + 10));
        const long quantitySet = add("#%ld=IFCELEMENTQUANTITY('%s',#5,'BaseQuantities',$,$,(#%ld,#%ld,#%ld,#%ld,#%ld));\n", id,
            guid().c_str(), quantities[0], quantities[1], quantities[2], quantities[3], quantities[4]);
        add("#%ld=IFCRELDEFINESBYPROPERTIES('%s',#5,$,$,(#%ld),#%ld);\n", id, guid().c_str(), wall, quantitySet);
        std::vector<long> properties;
        for (int index = 0; index < 3; ++index)
            properties.push_back(add("#%ld=IFCPROPERTYSINGLEVALUE('Prop%d',$,IFCLABEL('Value \\\\ %d \\X2\\010D\\X0\\'),$);\n",
                id, index, index));
        properties.push_back(add("#%ld=IFCPROPERTYSINGLEVALUE('IsExternal',$,IFCBOOLEAN(.T.),$);\n", id));
        properties.push_back(add("#%ld=IFCPROPERTYSINGLEVALUE('ThermalTransmittance',$,IFCREAL(%.5f),$);\n", id,
            coordinate(random) / 10000 + 1));
        const long propertySet = add("#%ld=IFCPROPERTYSET('%s',#5,'Pset_WallCommon',$,(#%ld,#%ld,#%ld,#%ld,#%ld));\n", id,
            guid().c_str(), properties[0], properties[1], properties[2], properties[3], properties[4]);
        add("#%ld=IFCRELDEFINESBYPROPERTIES('%s',#5,$,$,(#%ld),#%ld);\n", id, guid().c_str(), wall, propertySet);
        if (text.size() > (1 << 20)) {
            std::fwrite(text.data(), 1, text.size(), file);
            written += text.size();
            text.clear();
        }
    }
    text += "ENDSEC;\nEND-ISO-10303-21;\n";
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return {element, id - 1};
}

size_t ResidentBytes()
{
    return static_cast<size_t>(std::max(StatusKb("VmRSS"), 0LL)) * 1024;
}

size_t CountArguments(const std::vector<StepArgument>& arguments)
{
    size_t count = arguments.size();
    for (const StepArgument& argument : arguments)
        count += CountArguments(argument.items);
    return count;
}

// Child: the bytes per argument of the tree against the compact form.
int MeasureArguments(const fs::path& path)
{
    StepFile file(Wide(path));
    const size_t before = ResidentBytes();
    size_t arguments = 0;
    for (size_t position = 0; position < file.GetRecordCount(); ++position)
        arguments += CountArguments(file.GetRecordAt(position).arguments);
    const size_t tree = ResidentBytes() - before;
    std::printf("{\"records\": %zu, \"arguments\": %zu, \"tree\": %zu, \"compact\": %zu, \"sizeofArgument\": %zu}\n",
        file.GetRecordCount(), arguments, tree, file.GetCompactBytes(), sizeof(StepArgument));
    return 0;
}

// The lines of a text file.
std::vector<std::string> ReadLines(const fs::path& path)
{
    std::ifstream input(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(input, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Writes the lines to a file, one a line.
template <typename Lines>
void WriteLines(const fs::path& path, const Lines& lines)
{
    std::ofstream output(path);
    for (const auto& line : lines)
        output << line << '\n';
}

// This process's peak resident memory so far, in kilobytes (as the kernel counts
// it for node's process.resourceUsage().maxRSS too).
long PeakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The runs of consecutive items a look-up pass is timed in, on both sides. A pass
// of 20,000 look-ups lasts a few tens of milliseconds: timed whole, one stall of
// a shared machine (another process's turn, a page reclaim) would be most of it.
constexpr size_t TimedBlocks = 20;

// Seconds per item of a pass over `items`, timed in TimedBlocks runs of
// consecutive items (fewer when there are fewer items): the median run's time per
// item (of an even number of runs, the upper middle one, as the peer script takes).
template <typename Items, typename Work>
double PerItem(const Items& items, Work&& work)
{
    const size_t blocks = std::min(items.size(), TimedBlocks);
    std::vector<double> times;
    for (size_t block = 0, begin = 0; block < blocks; ++block) {
        const size_t end = items.size() * (block + 1) / blocks;
        const Clock::time_point start = Clock::now();
        for (size_t index = begin; index < end; ++index)
            work(items[index]);
        times.push_back(Seconds(start) / static_cast<double>(end - begin));
        begin = end;
    }
    if (times.empty())
        return 0.0;
    const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    return *middle;
}

// Child: open, save (not when `out` is NoSave), then the look-ups: the ids listed
// in `idsFile`, the GlobalIds listed in `guidsFile` (the record id of each answer
// written to `answersFile`, 0 for none), the same GlobalIds again, then tags; the
// times as JSON.
int ReadOurs(const fs::path& path, const fs::path& out, const fs::path& idsFile, const fs::path& guidsFile,
    const fs::path& answersFile)
{
    const Clock::time_point start = Clock::now();
    StepFile file(Wide(path));
    const double open = Seconds(start);
    const long indexedPeak = PeakKilobytes();
    const Clock::time_point saving = Clock::now();
    if (out != NoSave) {
        FileOutputStream stream(Wide(out), FileOutputStream::EOverwrite);
        file.Write(stream, nullptr);
        stream.Close();
    }
    const double save = Seconds(saving);
    std::vector<int64_t> ids;
    for (const std::string& line : ReadLines(idsFile))
        ids.push_back(std::atoll(line.c_str()));
    const std::vector<std::string> guids = ReadLines(guidsFile);
    std::vector<int64_t> answers;
    answers.reserve(guids.size());
    size_t idsFound = 0, guidsFoundAgain = 0, tagsFound = 0;
    const double byId = PerItem(ids, [&](int64_t id) { idsFound += file.FindRecordByRef(id) != nullptr; });
    const double byGuid = PerItem(guids, [&](const std::string& guid) {
        const StepRecord* record = file.FindRecordByGlobalId(guid);
        answers.push_back(record != nullptr ? record->id : 0);
    });
    const double byGuidAgain = PerItem(
        guids, [&](const std::string& guid) { guidsFoundAgain += file.FindRecordByGlobalId(guid) != nullptr; });
    // Tags: the elements' of the same GlobalIds (the tag holds the element number).
    std::vector<std::string> tags;
    for (const int64_t id : answers)
        if (const StepRecord* record = file.FindRecordByRef(id); record != nullptr && record->arguments.size() > 7)
            tags.emplace_back(record->arguments[7].text);
    const double byTag = PerItem(tags, [&](const std::string& tag) { tagsFound += file.FindRecordByTag(tag) != nullptr; });
    WriteLines(answersFile, answers);
    std::printf("{\"open\": %.6f, \"save\": %.6f, \"byId\": %.9f, \"byGuid\": %.9f, \"byGuidAgain\": %.9f, "
                "\"byTag\": %.9f, \"lines\": %zu, \"idsFound\": %zu, \"guidsFound\": %zu, \"guidsFoundAgain\": %zu, "
                "\"tagsFound\": %zu, \"indexedPeakKB\": %ld}\n",
        open, save, byId, byGuid, byGuidAgain, byTag, file.GetRecordCount(), idsFound,
        static_cast<size_t>(std::count_if(answers.begin(), answers.end(), [](int64_t id) { return id != 0; })),
        guidsFoundAgain, tagsFound, indexedPeak);
    return 0;
}

// The looked-up lists of one file: the GlobalIds of min(Lookups, walls) walls and
// min(Lookups, records) distinct record ids, each shuffled (a fixed draw). The ids
// leave out the records of the looked-up walls: our reader keeps the records it
// has built, and the GlobalId look-ups, which come after the ids, must each build
// theirs as web-ifc does.
void WriteLookedUp(const fs::path& guidsFile, const fs::path& idsFile, std::vector<Wall> walls, long lastId)
{
    std::mt19937_64 random(11);
    std::shuffle(walls.begin(), walls.end(), random);
    walls.resize(std::min(walls.size(), Lookups));
    std::vector<std::string> globalIds;
    std::vector<char> lookedUpWall(static_cast<size_t>(std::max(lastId, 0L)) + 1, 0);
    for (const Wall& wall : walls) {
        globalIds.push_back(wall.globalId);
        lookedUpWall[static_cast<size_t>(wall.record)] = 1;
    }
    WriteLines(guidsFile, globalIds);
    std::vector<int64_t> ids;
    for (long id = 1; id <= lastId; ++id)
        if (lookedUpWall[static_cast<size_t>(id)] == 0)
            ids.push_back(id);
    std::shuffle(ids.begin(), ids.end(), random);
    ids.resize(std::min(ids.size(), Lookups));
    WriteLines(idsFile, ids);
}

struct ChildRun {
    bool ok = false;
    Json::Value result;
    double peakMB = 0;
};

// Runs a program, collecting its last line of JSON and its peak resident memory.
ChildRun Run(const std::vector<std::string>& arguments)
{
    ChildRun run;
    std::string output;
    long peakKilobytes = 0;
    const int exitCode = korvex::test::RunTool(arguments, &output, "", &peakKilobytes);
    run.peakMB = static_cast<double>(peakKilobytes) / 1024;
    std::istringstream lines(output);
    std::string line, last;
    while (std::getline(lines, line))
        if (!line.empty() && line[0] == '{')
            last = line;
    Json::CharReaderBuilder builder;
    std::istringstream json(last);
    std::string error;
    run.ok = exitCode == 0 && Json::parseFromStream(builder, json, &run.result, &error);
    if (!run.ok)
        std::fprintf(stderr, "%s failed: %s\n", arguments[0].c_str(), output.c_str());
    return run;
}

std::string Self()
{
    return fs::read_symlink("/proc/self/exe").string();
}

// The files of one reader's run in `folder`, named by `who`; a run that does not
// save has NoSave for its output.
struct RunFiles {
    RunFiles(const fs::path& folder, const std::string& who, bool save = true)
        : out(save ? folder / (who + "-out.ifc") : NoSave)
        , answers(folder / (who + "-answers.txt"))
    {
    }
    fs::path out;
    fs::path answers;
};

ChildRun RunOurs(const fs::path& file, const RunFiles& files, const fs::path& ids, const fs::path& guids)
{
    return Run({Self(), "--read", file.string(), files.out.string(), ids.string(), guids.string(), files.answers.string()});
}

ChildRun RunWebIfc(const fs::path& file, const RunFiles& files, const fs::path& ids, const fs::path& guids)
{
    return Run(korvex::test::WebIfcCommand(
        {"bench", file.string(), files.out.string(), ids.string(), guids.string(), files.answers.string(),
            std::to_string(TimedBlocks)}));
}

// A run's peak once the file was open and indexed, in MB.
double IndexedPeakMB(const ChildRun& run)
{
    return run.result["indexedPeakKB"].asDouble() / 1024;
}

void PrintArguments(const fs::path& file)
{
    const ChildRun run = Run({Self(), "--arguments", file.string()});
    if (!run.ok)
        return;
    const double arguments = run.result["arguments"].asDouble();
    const double records = run.result["records"].asDouble();
    const double size = static_cast<double>(fs::file_size(file));
    std::printf("Bytes per argument (%s, %.0f records, %.0f arguments, %.1f bytes of file per argument):\n",
        file.filename().c_str(), records, arguments, size / arguments);
    std::printf("  argument tree (StepArgument values: sizeof %u, each owning a string and a list): %.1f bytes, "
                "%.2f bytes per byte of file\n",
        run.result["sizeofArgument"].asUInt(), run.result["tree"].asDouble() / arguments,
        run.result["tree"].asDouble() / size);
    std::printf("  compact form (tape, slots, indexes): %.1f bytes, %.2f bytes per byte of file\n\n",
        run.result["compact"].asDouble() / arguments, run.result["compact"].asDouble() / size);
}

double Ratio(double ours, double theirs)
{
    return theirs > 0 ? ours / theirs : 0;
}

// The look-ups of a reader's second run (which did not save) into the first's:
// the shorter time of each pass and the fewer found of each count; a failed second
// run fails the reader.
void KeepFasterLookups(ChildRun& run, const ChildRun& again)
{
    run.ok = run.ok && again.ok;
    if (!run.ok)
        return;
    for (const char* key : {"byId", "byGuid", "byGuidIndex", "byGuidAgain", "byTag"})
        if (again.result.isMember(key))
            run.result[key] = std::min(run.result[key].asDouble(), again.result[key].asDouble());
    for (const char* key : {"idsFound", "guidsFound", "guidsFoundAgain", "tagsFound"})
        if (again.result.isMember(key))
            run.result[key] = std::min(run.result[key].asUInt64(), again.result[key].asUInt64());
}

// The answers of both sides, line by line: how many differ (all of them when the
// lists differ in length).
size_t DifferentAnswers(const fs::path& ours, const fs::path& theirs)
{
    const std::vector<std::string> a = ReadLines(ours);
    const std::vector<std::string> b = ReadLines(theirs);
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    size_t different = 0;
    for (size_t index = 0; index < a.size(); ++index)
        different += a[index] != b[index];
    return different;
}

// The idle peaks of both readers: a file of one element, nothing looked up.
struct Idle {
    double ours = 0, theirs = 0;               // whole run
    double oursIndexed = 0, theirsIndexed = 0; // once open and indexed
};

Idle MeasureIdle(const fs::path& folder, bool withPeer)
{
    const fs::path tiny = folder / "tiny.ifc";
    const fs::path none = folder / "none.txt";
    Generate(tiny, 1);
    WriteLines(none, std::vector<std::string>());
    Idle idle;
    const ChildRun ours = RunOurs(tiny, RunFiles(folder, "tiny-ours"), none, none);
    idle.ours = ours.peakMB;
    idle.oursIndexed = IndexedPeakMB(ours);
    if (withPeer) {
        const ChildRun theirs = RunWebIfc(tiny, RunFiles(folder, "tiny-web-ifc"), none, none);
        idle.theirs = theirs.peakMB;
        idle.theirsIndexed = IndexedPeakMB(theirs);
    }
    std::printf("Idle peak memory (a file of one element): ours %.1f MB (open and indexed %.1f MB), web-ifc under node "
                "%.1f MB (open and indexed %.1f MB)\n",
        idle.ours, idle.oursIndexed, idle.theirs, idle.theirsIndexed);
    return idle;
}

// Runs both readers on one size and prints its rows.
void MeasureSize(const fs::path& folder, size_t megabytes, const Idle& idle, bool withPeer, bool printArguments)
{
    const fs::path file = folder / ("model-" + std::to_string(megabytes) + ".ifc");
    const fs::path guidsFile = folder / "global-ids.txt";
    const fs::path idsFile = folder / "ids.txt";
    const RunFiles oursFiles(folder, "ours"), theirsFiles(folder, "web-ifc");
    const RunFiles oursAgainFiles(folder, "ours-again", false), theirsAgainFiles(folder, "web-ifc-again", false);
    Generated generated;
    {
        std::vector<Wall> walls;
        generated = Generate(file, megabytes << 20, &walls);
        WriteLookedUp(guidsFile, idsFile, std::move(walls), generated.lastId);
    }
    const double size = static_cast<double>(fs::file_size(file));
    const double mb = size / 1e6;
    if (printArguments)
        PrintArguments(file);
    // Each reader runs twice, in turn (ours, web-ifc, ours, web-ifc); the second
    // run opens and looks up without saving, and each look-up row takes each
    // side's faster run. A spell in which this machine is slow to hand out fresh
    // memory lasts a whole run: our save and our first look-ups by GlobalId (which
    // build records) were 2.6x and 2.7x as slow as in other runs, our cached
    // look-ups not at all.
    ChildRun ours = RunOurs(file, oursFiles, idsFile, guidsFile);
    ChildRun theirs = withPeer ? RunWebIfc(file, theirsFiles, idsFile, guidsFile) : ChildRun();
    KeepFasterLookups(ours, RunOurs(file, oursAgainFiles, idsFile, guidsFile));
    if (withPeer)
        KeepFasterLookups(theirs, RunWebIfc(file, theirsAgainFiles, idsFile, guidsFile));
    const size_t guids = ReadLines(guidsFile).size();
    std::printf("== %.1f MB, %zu records, %ld walls, %zu GlobalIds and %zu ids looked up (each once; per look-up: "
                "the median of %zu timed runs, the faster of each reader's two runs)\n",
        mb, ours.result["lines"].asUInt64(), generated.elements, guids, ReadLines(idsFile).size(), TimedBlocks);
    // `higher`: a rate, where more is better; else a cost, where less is.
    const auto row = [&](const char* what, double oursValue, double theirsValue, bool higher) {
        const double ratio = higher ? Ratio(oursValue, theirsValue) : Ratio(theirsValue, oursValue);
        std::printf("  %-46s ours %10.3f  web-ifc %10.3f  ratio %6.2f\n", what, oursValue, theirsValue, ratio);
        return ratio;
    };
    const auto rate = [&](const ChildRun& run, std::initializer_list<const char*> keys) {
        double seconds = 0;
        for (const char* key : keys)
            seconds += run.result[key].asDouble();
        return run.ok && seconds > 0 ? mb / seconds : 0.0;
    };
    const auto micros = [](const ChildRun& run, const char* key) { return run.result[key].asDouble() * 1e6; };
    // Our open builds its indexes, web-ifc's does not: shown for what each open costs,
    // compared (a goal) only as open + GlobalId index on both sides.
    row("open MB/s (ours with its indexes, web-ifc without)", rate(ours, {"open"}), rate(theirs, {"open"}), true);
    const double openIndexed =
        row("open + GlobalId index MB/s", rate(ours, {"open"}), rate(theirs, {"open", "index"}), true);
    std::printf("  %-46s web-ifc %.3f s (CreateIfcGuidToExpressIdMapping; ours is inside its open)\n",
        "GlobalId map", theirs.result["index"].asDouble());
    row("save (write) MB/s", rate(ours, {"save"}), rate(theirs, {"save"}), true);
    const double oursIndexed = IndexedPeakMB(ours) - idle.oursIndexed;
    const double theirsIndexed = theirs.ok ? IndexedPeakMB(theirs) - idle.theirsIndexed : 0;
    const double memory = row("open + index peak MB, net of idle", oursIndexed, theirsIndexed, false);
    row("open + index peak per byte, net of idle", oursIndexed * 1048576 / size, theirsIndexed * 1048576 / size, false);
    std::printf("  %-46s ours %10.3f  web-ifc %10.3f  (ours keeps the records it was asked for)\n",
        "whole run peak MB, net of idle", ours.peakMB - idle.ours, theirs.ok ? theirs.peakMB - idle.theirs : 0.0);
    row("look-up by id us (distinct ids)", micros(ours, "byId"), micros(theirs, "byId"), false);
    const double byGuid = row("look-up by GlobalId, record us (each once)", micros(ours, "byGuid"), micros(theirs, "byGuid"), false);
    std::printf("  %-46s web-ifc %.3f us (web-ifc's map look-up alone)\n", "", micros(theirs, "byGuidIndex"));
    const double again = Ratio(micros(ours, "byGuid"), micros(ours, "byGuidAgain"));
    std::printf("  %-46s ours %10.3f  (our first look-ups: %.2fx)\n", "look-up by GlobalId again, our cache us",
        micros(ours, "byGuidAgain"), again);
    std::printf("  %-46s ours %10.3f\n", "look-up by tag us", micros(ours, "byTag"));
    const size_t oursFound = ours.result["guidsFound"].asUInt64();
    size_t different = 0;
    if (withPeer)
        different = DifferentAnswers(oursFiles.answers, theirsFiles.answers)
            + DifferentAnswers(oursAgainFiles.answers, theirsAgainFiles.answers);
    const bool same = ours.ok && theirs.ok && oursFound == guids && theirs.result["guidsFound"].asUInt64() == guids
        && ours.result["guidsFoundAgain"].asUInt64() == guids && different == 0;
    std::printf("  GlobalIds found: ours %zu, web-ifc %llu of %zu; record ids that differ from web-ifc's express ids: "
                "%zu%s\n",
        oursFound, static_cast<unsigned long long>(theirs.result["guidsFound"].asUInt64()), guids, different,
        same ? "" : ": NOT THE SAME WORK");
    if (!theirs.ok)
        std::printf("  web-ifc did not finish: the goals of this size are not met\n");
    const std::string what = std::to_string(megabytes) + " MB";
    using korvex::bench::SummaryAtLeast;
    SummaryAtLeast("STEP open + GlobalId index " + what, "web-ifc (open + GUID map)", openIndexed, 1.0);
    SummaryAtLeast("STEP open + index peak memory, net of idle " + what, "web-ifc", memory, 1.0);
    SummaryAtLeast("STEP look-up by GlobalId, each once " + what, "web-ifc", byGuid, 5.0);
    korvex::bench::SummaryRatio("STEP look-up answers, record ids (cross-check) " + what, "web-ifc", same ? 1.0 : 0.0,
        "the same (1.00x)", same);
    for (const fs::path& done : {file, guidsFile, idsFile, oursFiles.out, oursFiles.answers, theirsFiles.out,
             theirsFiles.answers, oursAgainFiles.answers, theirsAgainFiles.answers})
        fs::remove(done);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--arguments")
        return MeasureArguments(argv[2]);
    if (argc == 6 && std::string(argv[1]) == "--write") {
        std::vector<Wall> walls;
        const Generated generated = Generate(argv[3], static_cast<size_t>(std::atol(argv[2])) << 20, &walls);
        WriteLookedUp(argv[4], argv[5], std::move(walls), generated.lastId);
        std::printf("%ld\n", generated.elements);
        return 0;
    }
    if (argc == 7 && std::string(argv[1]) == "--read")
        return ReadOurs(argv[2], argv[3], argv[4], argv[5], argv[6]);

    std::vector<size_t> sizes;
    for (int index = 1; index < argc; ++index)
        sizes.push_back(static_cast<size_t>(std::atol(argv[index])));
    if (sizes.empty())
        sizes = {5, 50, 300};
    const std::string missing = korvex::test::WebIfcMissing();
    if (!missing.empty())
        std::printf("%s; measuring ours only\n", missing.c_str());

    char folderTemplate[] = "/tmp/korvex-ifc-bench-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr)
        return 1;
    const fs::path folder(folderTemplate);
    setenv("KORVEX_PROGRAMDATA", folder.c_str(), 1);

    const Idle idle = MeasureIdle(folder, missing.empty());
    std::printf("Ratios: above 1 where ours is faster or smaller.\n\n");
    bool first = true;
    for (const size_t megabytes : sizes) {
        MeasureSize(folder, megabytes, idle, missing.empty(), first);
        first = false;
    }
    fs::remove_all(folder);
    return 0;
}
