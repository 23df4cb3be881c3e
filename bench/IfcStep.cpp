// STEP/IFC files: generated IFC files of about 5, 50 and 300 MB (elements with
// property sets, quantities and escaped strings) are read and written by our
// StepFile and by web-ifc under node (open, then save) in one run, and records are
// looked up by id (twice: both sides do the same second pass, ours finding the
// records it made on the first) and by the GlobalIds of 20,000 walls, the same
// list for both (ours: FindRecordByGlobalId, which hands over the record; web-ifc:
// GetExpressIdFromGuid and GetLine, after it built its GlobalId map untimed; its
// map look-up alone is printed too). Each reader runs in a process of its own,
// whose peak resident memory the kernel reports. Prints MB/s of open and of save
// apart, peak memory per byte of file (less the idle process), microseconds per
// look-up and the ratios. The goals: opening at web-ifc's MB/s or more with no
// more peak memory, and the look-up by GlobalId at least as fast.
//
// First it measures the bytes per argument of the argument tree (StepArgument
// values, each owning a string and a list) against the compact form the model
// keeps records in.
//   bench_IfcStep [size in MB ...]        default: 5 50 300
//   bench_IfcStep --write <MB> <file> <GlobalIds file>
//                                         writes one size's file and its looked-up
//                                         GlobalIds (to profile a reader on it)
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <json/json.h>

#include "Ifc/StepFile.h"
#include "harness/Summary.h"
#include "Streams/FileOutputStream.h"
#include "support/ToolRun.h"
#include "support/WebIfcPeer.h"
#include "Library/utils.h"

namespace fs = std::filesystem;

namespace {

constexpr int Lookups = 20000;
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

// Writes an IFC file of about `bytes`; answers the number of elements (walls) and
// adds their GlobalIds to `wallIds` when given.
long Generate(const fs::path& path, size_t bytes, std::vector<std::string>* wallIds = nullptr)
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
        if (wallIds != nullptr)
            wallIds->push_back(wallId);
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
    return element;
}

size_t HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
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
    const size_t before = HeapBytes();
    size_t arguments = 0;
    for (size_t position = 0; position < file.GetRecordCount(); ++position)
        arguments += CountArguments(file.GetRecordAt(position).arguments);
    const size_t tree = HeapBytes() - before;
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

// Child: open, save, look up (the GlobalIds listed in `globalIds` first, then
// random ids twice, then random tags); the times as JSON.
int ReadOurs(const fs::path& path, const fs::path& out, long elements, const fs::path& globalIds)
{
    const Clock::time_point start = Clock::now();
    StepFile file(Wide(path));
    const double open = Seconds(start);
    const Clock::time_point saving = Clock::now();
    {
        FileOutputStream stream(Wide(out), FileOutputStream::EOverwrite);
        file.Write(stream, nullptr);
        stream.Close();
    }
    const double save = Seconds(saving);
    const std::vector<std::string> guids = ReadLines(globalIds);
    std::mt19937_64 random(7);
    std::vector<int64_t> ids;
    std::vector<std::string> tags;
    for (int index = 0; index < Lookups; ++index) {
        ids.push_back(1 + static_cast<int64_t>(random() % static_cast<uint64_t>(file.GetLastId())));
        tags.push_back(Tag(1 + static_cast<long>(random() % static_cast<uint64_t>(std::max(elements, 1L)))));
    }
    const auto timed = [](size_t count, const std::function<void()>& work) {
        const Clock::time_point begin = Clock::now();
        work();
        return count > 0 ? Seconds(begin) / static_cast<double>(count) : 0.0;
    };
    size_t found = 0, guidsFound = 0;
    const double byGuid = timed(guids.size(), [&] {
        for (const std::string& guid : guids)
            guidsFound += file.FindRecordByGlobalId(guid) != nullptr;
    });
    const double byId = timed(ids.size(), [&] {
        for (const int64_t id : ids)
            found += file.FindRecordByRef(id) != nullptr;
    });
    const double byIdAgain = timed(ids.size(), [&] {
        for (const int64_t id : ids)
            found += file.FindRecordByRef(id) != nullptr;
    });
    const double byTag = timed(tags.size(), [&] {
        for (const std::string& tag : tags)
            found += file.FindRecordByTag(tag) != nullptr;
    });
    std::printf("{\"open\": %.6f, \"save\": %.6f, \"byId\": %.9f, \"byIdAgain\": %.9f, \"byGuid\": %.9f, "
                "\"byTag\": %.9f, \"lines\": %zu, \"found\": %zu, \"guidsFound\": %zu}\n",
        open, save, byId, byIdAgain, byGuid, byTag, file.GetRecordCount(), found, guidsFound);
    return 0;
}

// Writes `count` GlobalIds drawn from `wallIds` (a fixed draw) to a file, one a line.
void WriteLookedUpIds(const fs::path& path, const std::vector<std::string>& wallIds, int count)
{
    std::mt19937_64 random(11);
    std::ofstream output(path);
    for (int index = 0; index < count && !wallIds.empty(); ++index)
        output << wallIds[random() % wallIds.size()] << '\n';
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

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--arguments")
        return MeasureArguments(argv[2]);
    if (argc == 5 && std::string(argv[1]) == "--write") {
        std::vector<std::string> wallIds;
        const long elements = Generate(argv[3], static_cast<size_t>(std::atol(argv[2])) << 20, &wallIds);
        WriteLookedUpIds(argv[4], wallIds, Lookups);
        std::printf("%ld\n", elements);
        return 0;
    }
    if (argc == 6 && std::string(argv[1]) == "--read")
        return ReadOurs(argv[2], argv[3], std::atol(argv[4]), argv[5]);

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

    // The idle processes: a file of one element.
    const fs::path tiny = folder / "tiny.ifc";
    const fs::path noIds = folder / "no-ids.txt";
    Generate(tiny, 1);
    WriteLookedUpIds(noIds, {}, 0);
    const double oursIdle =
        Run({Self(), "--read", tiny.string(), (folder / "tiny-ours.ifc").string(), "1", noIds.string()}).peakMB;
    const double theirsIdle = missing.empty()
        ? Run(korvex::test::WebIfcCommand(
              {"bench", tiny.string(), (folder / "tiny-web-ifc.ifc").string(), "1", noIds.string()}))
              .peakMB
        : 0;
    std::printf("Idle peak memory: ours %.1f MB, web-ifc under node %.1f MB\n", oursIdle, theirsIdle);
    std::printf("Ratios: above 1 where ours is faster or smaller.\n\n");

    bool first = true;
    for (const size_t megabytes : sizes) {
        const fs::path file = folder / ("model-" + std::to_string(megabytes) + ".ifc");
        const fs::path lookedUp = folder / "global-ids.txt";
        std::vector<std::string> wallIds;
        const long elements = Generate(file, megabytes << 20, &wallIds);
        WriteLookedUpIds(lookedUp, wallIds, Lookups);
        wallIds = {};
        const double size = static_cast<double>(fs::file_size(file));
        const double mb = size / 1e6;
        if (first)
            PrintArguments(file);
        first = false;
        const ChildRun ours = Run({Self(), "--read", file.string(), (folder / "ours-out.ifc").string(),
            std::to_string(elements), lookedUp.string()});
        ChildRun theirs;
        if (missing.empty())
            theirs = Run(korvex::test::WebIfcCommand({"bench", file.string(), (folder / "web-ifc-out.ifc").string(),
                std::to_string(Lookups), lookedUp.string()}));
        std::printf("== %.1f MB, %zu records, %ld walls\n", mb, ours.result["lines"].asUInt64(), elements);
        // `higher`: a rate, where more is better; else a cost, where less is.
        const auto row = [&](const char* what, double oursValue, double theirsValue, bool higher) {
            const double ratio = higher ? Ratio(oursValue, theirsValue) : Ratio(theirsValue, oursValue);
            std::printf("  %-34s ours %10.3f  web-ifc %10.3f  ratio %6.2f\n", what, oursValue, theirsValue, ratio);
            return ratio;
        };
        const auto rate = [&](const ChildRun& run, const char* key) {
            return run.ok && run.result[key].asDouble() > 0 ? mb / run.result[key].asDouble() : 0.0;
        };
        const auto micros = [](const ChildRun& run, const char* key) { return run.result[key].asDouble() * 1e6; };
        const double open = row("open (read) MB/s", rate(ours, "open"), rate(theirs, "open"), true);
        row("save (write) MB/s", rate(ours, "save"), rate(theirs, "save"), true);
        const double memory = row("peak memory MB", ours.peakMB, theirs.peakMB, false);
        row("peak memory per byte", (ours.peakMB - oursIdle) * 1048576 / size,
            theirs.ok ? (theirs.peakMB - theirsIdle) * 1048576 / size : 0, false);
        row("look-up by id, first pass us", micros(ours, "byId"), micros(theirs, "byId"), false);
        row("look-up by id, second pass us", micros(ours, "byIdAgain"), micros(theirs, "byIdAgain"), false);
        const double byGuid = row("look-up by GlobalId, record us", micros(ours, "byGuid"), micros(theirs, "byGuid"), false);
        std::printf("  %-34s %s %.3f us (web-ifc's map look-up alone)\n", "", "web-ifc", micros(theirs, "byGuidIndex"));
        std::printf("  %-34s ours %10.3f\n", "look-up by tag us", micros(ours, "byTag"));
        if (ours.result["guidsFound"].asInt() != Lookups || (theirs.ok && theirs.result["guidsFound"].asInt() != Lookups))
            std::printf("  GlobalIds found: ours %d, web-ifc %d of %d: NOT THE SAME WORK\n",
                ours.result["guidsFound"].asInt(), theirs.result["guidsFound"].asInt(), Lookups);
        if (!theirs.ok)
            std::printf("  web-ifc did not finish: the goals of this size are not shown\n");
        {
            const std::string what = std::to_string(megabytes) + " MB";
            korvex::bench::SummaryAtLeast("STEP open " + what, "web-ifc", open, 1.0);
            korvex::bench::SummaryAtLeast("STEP open peak memory " + what, "web-ifc", memory, 1.0);
            korvex::bench::SummaryAtLeast("STEP look-up by GlobalId " + what, "web-ifc", byGuid, 1.0);
        }
        fs::remove(file);
        fs::remove(lookedUp);
        fs::remove(folder / "ours-out.ifc");
        fs::remove(folder / "web-ifc-out.ifc");
    }
    fs::remove_all(folder);
    return 0;
}
