// Placing drawing documents as host elements: the tools add-on's document creator
// in the host stand-in (this thread is the host's main thread, the project one
// the builder made, with a full active pen table), each document placed into a
// fresh project once with the creator's caches on and once with them off, in the
// same run. The documents:
//   - colours: 200,000 lines, arcs, texts and polylines (one document per kind) in
//     500 colours, none of them the colour of a pen, so that every element asks
//     for the nearest pen;
//   - line types: 50 line types of a dash pattern, widths 0.1 to 100, on lines;
//   - hatches: 2,000 hatches of an outline with 4 islands, and one hatch of an
//     outline with 2,000 islands;
//   - the DXF reading benchmark's 1M LINE drawing (bench/peers/dxf_drawings.py
//     writes it once into the tool folder), read and placed.
// Prints per document the elements per second cached and uncached, both placing
// the same first tenth of the document, and their ratio (goal: cached at least
// 10 times uncached on the colour documents), the 2,000-island hatch's time
// (goal: under a second), and, for linearity, the time per element when a
// quarter, half and the whole of each colour document and of the DXF drawing are
// placed, in three rounds (goal: the whole's at most 1.5 times the quarter's, the
// median of the rounds). Each goal is a Summary row. Fails when a cached and an
// uncached placement differ in what they created.
//   bench_DocumentPlace [--divide N] [document ...]
//     documents: colours linetypes hatches dxf (all when none is named)
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Addon/CKXDummyProgressListener.h"
#include "Api/AttributeTypes.h"
#include "DXF/DXFReader.h"
#include "DocumentCreator/CACDocumentCreator.h"
#include "Drawing/CACArc.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACHatch.h"
#include "Drawing/CACLine.h"
#include "Drawing/CACPath.h"
#include "Drawing/CACPolyline.h"
#include "Drawing/CACText.h"
#include "Library/utils.h"
#include "Project/ProjectBuilder.h"
#include "Runtime/AddonHost.h"
#include "harness/DxfDrawings.h"
#include "harness/InProcessHost.h"
#include "harness/Summary.h"
#include "support/ToolRun.h"

namespace fs = std::filesystem;

namespace {

constexpr long kColourElements = 200000;
constexpr int kColours = 500;
constexpr int kLineTypes = 50;
constexpr long kLineTypeElements = 50000;
constexpr long kHatches = 2000;
constexpr int kIslandsPerHatch = 4;
constexpr int kIslandsOfOne = 2000;
constexpr long kDxfLines = 1000000;
constexpr double kCachedGoal = 10.0;
// Cached and uncached placements take this share of the document (the same first
// elements): an uncached element costs the same wherever it stands, and the whole
// would take minutes.
constexpr std::size_t kUncachedShare = 10;
constexpr double kIslandHatchGoalSeconds = 1.0;
// A time per element this much above the quarter's is no longer linear.
constexpr double kLinearTolerance = 1.5;
// Rounds of the linearity placements (see Linearity).
constexpr int kLinearRounds = 3;
const std::string kBenchmark = "DocumentPlace";

// Element counts are divided by this (--divide N): a quicker run, or one small
// enough for a profiler. The 2,000-island hatch keeps its islands.
long g_divisor = 1;

long Scaled(long count)
{
    return std::max(1L, count / g_divisor);
}

// ---- The project ----

// A fixed sequence of numbers in [0, 1), the same on every run.
class Sequence {
public:
    double Next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(m_state >> 11) / 9007199254740992.0;
    }

private:
    unsigned long long m_state = 20261213;
};

// 255 pens: a grey ramp and hues at three saturations, widths 0.1 to 0.5.
std::vector<Host::PenRecord> Pens()
{
    std::vector<Host::PenRecord> pens;
    for (Int16 i = 1; i <= 255; ++i) {
        const double v = (i % 16) / 15.0;
        const double s = ((i / 16) % 3 + 1) / 3.0;
        const double h = (i % 12) / 12.0;
        const Host::Color grey{v, v, v};
        const Host::Color hue{v, v * (1.0 - s * h), v * (1.0 - s * (1.0 - h))};
        pens.push_back({i, i <= 16 ? grey : hue, 0.1 + (i % 5) * 0.1, {}});
    }
    return pens;
}

// The project: a story, the font "Arial", text and label defaults, fills (one
// solid) and the active pen table.
HostProject::Project BuildProject()
{
    HostProject::ProjectBuilder builder;
    builder.AddStory("Ground floor", 0.0);
    builder.AddAttribute(Host::FontAttribute, "Arial");
    builder.AddFill("Empty");
    builder.AddFill("Solid", 2);
    HostProject::Project project = builder.Build();
    HostProject::ProjectAttribute table;
    table.record.header.type = Host::PenTableAttribute;
    table.record.penTable.activeForModel = true;
    table.name = GS::UniString::FromUtf8("Model");
    table.pens = Pens();
    table.pens.resize(256);
    project.AddAttribute(std::move(table));
    API_Element textDefaults{};
    textDefaults.textStyle.font = 1;
    project.Catalogue().elementDefaults[Host::TextElement] = textDefaults;
    API_Element labelDefaults{};
    labelDefaults.label.labelClass = Host::TextLabelClass;
    project.Catalogue().elementDefaults[Host::LabelElement] = labelDefaults;
    return project;
}

// 500 colours (0xRRGGBB) that no pen has.
std::vector<int32_t> Colours()
{
    const std::vector<Host::PenRecord> pens = Pens();
    const auto isPen = [&pens](int r, int g, int b) {
        return std::any_of(pens.begin(), pens.end(), [&](const Host::PenRecord& pen) {
            return std::lround(pen.color.red * 255) == r && std::lround(pen.color.green * 255) == g &&
                   std::lround(pen.color.blue * 255) == b;
        });
    };
    Sequence sequence;
    std::vector<int32_t> colours;
    while (colours.size() < static_cast<std::size_t>(kColours)) {
        const int r = static_cast<int>(sequence.Next() * 256);
        const int g = static_cast<int>(sequence.Next() * 256);
        const int b = static_cast<int>(sequence.Next() * 256);
        if (!isPen(r, g, b))
            colours.push_back((r << 16) | (g << 8) | b);
    }
    return colours;
}

// ---- The documents ----

Point3DKX Somewhere(Sequence& sequence)
{
    return {sequence.Next() * 1000.0, sequence.Next() * 1000.0, 0.0};
}

// `count` elements of one kind, shaped by `shape` from the sequence, in turn of
// the 500 colours.
template <typename Element, typename Shape>
void AddColoured(CACDocument& document, long count, Shape shape)
{
    const std::vector<int32_t> colours = Colours();
    Sequence sequence;
    for (long i = 0; i < count; ++i) {
        auto* element = document.NewElement<Element>();
        shape(*element, sequence, i);
        element->SetColor(colours[i % kColours]);
        document.elements.push_back(element);
    }
}

void AddColouredLines(CACDocument& document, long count)
{
    AddColoured<CACLine>(document, count, [](CACLine& line, Sequence& sequence, long) {
        line.start = Somewhere(sequence);
        line.end = Somewhere(sequence);
    });
}

void AddColouredArcs(CACDocument& document, long count)
{
    AddColoured<CACArc>(document, count, [](CACArc& arc, Sequence& sequence, long) {
        const Point3DKX centre = Somewhere(sequence);
        arc.centerX = centre.x;
        arc.centerY = centre.y;
        arc.radius = 1.0 + sequence.Next() * 20.0;
        arc.startAngle = sequence.Next() * 180.0;
        arc.endAngle = arc.startAngle + 10.0 + sequence.Next() * 170.0;
    });
}

void AddColouredTexts(CACDocument& document, long count)
{
    AddColoured<CACText>(document, count, [](CACText& text, Sequence& sequence, long i) {
        text.text = L"Room " + std::to_wstring(i);
        const Point3DKX at = Somewhere(sequence);
        text.x = at.x;
        text.y = at.y;
        text.direction = {1.0, 0.0, 0.0};
    });
}

void AddColouredPolylines(CACDocument& document, long count)
{
    AddColoured<CACPolyline>(document, count, [](CACPolyline& polyline, Sequence& sequence, long) {
        const Point3DKX start = Somewhere(sequence);
        for (int k = 0; k < 8; ++k)
            polyline.points.push_back({start.x + k * 2.0, start.y + sequence.Next() * 5.0, 0.0});
    });
}

// Lines in turn of 50 dash-pattern line types, widths from 0.1 to 100 spread
// evenly on a logarithmic scale.
void AddLineTypedLines(CACDocument& document, long count)
{
    std::vector<CACSharedName> names;
    for (int k = 0; k < kLineTypes; ++k)
        names.push_back(document.ShareName(L"BENCH_DASHED_" + std::to_wstring(k)));
    Sequence sequence;
    for (long i = 0; i < count; ++i) {
        const int k = static_cast<int>(i % kLineTypes);
        auto* line = document.NewElement<CACLine>();
        line->start = Somewhere(sequence);
        line->end = Somewhere(sequence);
        line->lineTypeName = names[k];
        line->lineTypeDef = std::make_unique<TACLineTypeDef>();
        line->lineTypeDef->name = names[k];
        line->lineTypeDef->dashes = {5.0 + k, -2.5, 1.0, -2.5};
        line->lineTypeDef->length = 11.0 + k;
        line->lineTypeSize = 0.1 * std::pow(1000.0, k / (kLineTypes - 1.0));
        line->lineTypeScale = 1.0;
        document.elements.push_back(line);
    }
}

TACSubPath Square(double x, double y, double size)
{
    TACSubPath loop;
    loop.inside = true;
    loop.segments = {{TACPathSegment::EMove, x, y, 0, 0}, {TACPathSegment::ELine, x + size, y, 0, 0},
        {TACPathSegment::ELine, x + size, y + size, 0, 0}, {TACPathSegment::ELine, x, y + size, 0, 0},
        {TACPathSegment::EClose, x, y, 0, 0}};
    return loop;
}

CACHatch* AddHatch(CACDocument& document, std::vector<TACSubPath> loops, int32_t colour)
{
    auto* hatch = document.NewElement<CACHatch>();
    hatch->boundary = document.NewElement<CACPath>();
    hatch->boundary->segmentCount = static_cast<int32_t>(loops.size() * 5);
    hatch->boundary->subpaths = std::move(loops);
    hatch->fillRed = (colour >> 16) & 0xFF;
    hatch->fillGreen = (colour >> 8) & 0xFF;
    hatch->fillBlue = colour & 0xFF;
    document.elements.push_back(hatch);
    return hatch;
}

// Hatches of a 10 m square with 4 islands, on a grid.
void AddIslandHatches(CACDocument& document, long count)
{
    const std::vector<int32_t> colours = Colours();
    for (long i = 0; i < count; ++i) {
        const double x = (i % 50) * 12.0, y = (i / 50) * 12.0;
        std::vector<TACSubPath> loops{Square(x, y, 10.0)};
        for (int k = 0; k < kIslandsPerHatch; ++k)
            loops.push_back(Square(x + 1.0 + (k % 2) * 5.0, y + 1.0 + (k / 2) * 5.0, 3.0));
        AddHatch(document, std::move(loops), colours[i % kColours]);
    }
}

// One hatch: a square outline with `islands` small squares inside.
void AddManyIslandHatch(CACDocument& document, long islands)
{
    const long side = static_cast<long>(std::ceil(std::sqrt(static_cast<double>(islands))));
    std::vector<TACSubPath> loops{Square(0.0, 0.0, side * 2.0 + 1.0)};
    for (long k = 0; k < islands; ++k)
        loops.push_back(Square(1.0 + (k % side) * 2.0, 1.0 + (k / side) * 2.0, 1.0));
    AddHatch(document, std::move(loops), 0x3C7A2B);
}

// ---- Placing ----

using Clock = std::chrono::steady_clock;

struct Placement {
    double seconds = 0.0;
    // The creator answered 0 (no error).
    bool ok = false;
    std::size_t created = 0;
    // What was created, element by element, without GUIDs: kind, layer, story,
    // pens, line type and contours.
    std::vector<std::array<Int32, 7>> made;
};

std::array<Int32, 7> Made(const HostProject::ProjectElement& element)
{
    const API_Element& record = element.record;
    return {record.header.type, record.header.layer, record.header.story, record.drawing.pen,
        record.drawing.lineType, record.hatch.fillPen, record.hatch.contourCount};
}

// Places the first `count` elements of the document into a fresh project with a
// fresh creator, its caches on or off.
Placement Place(HostRuntime::AddonHost& host, CACDocument& document, std::size_t count, bool cached)
{
    host.OpenProject(BuildProject());
    std::vector<CACDocumentElement*> all = document.elements;
    document.elements.resize(std::min(count, all.size()));
    Placement placement;
    {
        CACDocumentCreator creator;
        creator.SetCaches(cached);
        double size = 1.0;
        std::vector<TTextureImageInfo> pictures;
        CKXDummyProgressListener listener;
        const Clock::time_point start = Clock::now();
        const int result = creator.CreateDocument(document, "bench", 1.0, TACTransformation{}, false, true, size,
            pictures, listener, 0, TACBoundingBox{});
        placement.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        placement.ok = result == 0;
        if (result != 0)
            std::printf("  the placement answered %d\n", result);
    }
    document.elements = std::move(all);
    const HostProject::Project& project = host.GetProject();
    for (const API_Guid& guid : project.Elements(Host::NoElement))
        placement.made.push_back(Made(*project.FindElement(guid)));
    placement.created = placement.made.size();
    host.OpenProject(BuildProject());
    return placement;
}

struct Comparison {
    double ratio = 0.0;
    bool same = false;
};

// Places the same elements, the first tenth of the document, cached and
// uncached; prints both rates and the ratio. A first placement, not counted,
// makes the heap as large as the placement needs.
Comparison Compare(HostRuntime::AddonHost& host, const char* title, CACDocument& document)
{
    const std::size_t count = std::max<std::size_t>(1, document.elements.size() / kUncachedShare);
    Place(host, document, count, true);
    const Placement cached = Place(host, document, count, true);
    const Placement uncached = Place(host, document, count, false);
    const double cachedRate = count / cached.seconds, uncachedRate = count / uncached.seconds;
    // A placement that failed is no measure: its rows fail.
    const bool ok = cached.ok && uncached.ok;
    Comparison comparison{ok ? cachedRate / uncachedRate : 0.0, cached.made == uncached.made};
    std::printf("%-30s first %7zu elements -> %7zu host elements  cached %7.3f s %9.0f el/s  uncached %7.3f s "
                "%9.0f el/s  cached x %6.2f%s\n",
        title, count, cached.created, cached.seconds, cachedRate, uncached.seconds, uncachedRate, comparison.ratio,
        comparison.same ? "" : "  CACHED AND UNCACHED MADE DIFFERENT ELEMENTS");
    std::fflush(stdout);
    return comparison;
}

// Places a quarter, half and the whole (cached) in rounds, the sizes in turn, so
// that a slow spell of the machine falls on neighbouring sizes alike; prints the
// time per element of each size in every round and gives the row the median over
// the rounds of the whole's time per element over the quarter's.
void Linearity(HostRuntime::AddonHost& host, const char* title, CACDocument& document)
{
    const std::string row = std::string(title) + " time per element, whole over a quarter (linear)";
    const std::size_t whole = document.elements.size();
    if (whole == 0) {
        std::printf("%-34s nothing to place\n", title);
        korvex::bench::SummaryRow(kBenchmark, row, "nothing placed", "<= " + korvex::bench::RatioText(kLinearTolerance),
            false);
        return;
    }
    // At least one element each: a tiny document (a large --divide) still divides by its count.
    const std::size_t counts[3] = {std::max<std::size_t>(1, whole / 4), std::max<std::size_t>(1, whole / 2), whole};
    std::vector<double> growths;
    bool allPlaced = true;
    for (int round = 0; round < kLinearRounds; ++round) {
        double perElement[3] = {};
        for (int i = 0; i < 3; ++i) {
            const Placement placed = Place(host, document, counts[i], true);
            allPlaced = allPlaced && placed.ok;
            perElement[i] = placed.seconds / counts[i] * 1e6;
        }
        growths.push_back(perElement[2] / perElement[0]);
        std::printf("%-34s per element: 1/4 (%zu) %7.3f us, 1/2 %7.3f us, whole %7.3f us  whole / quarter %5.2f\n",
            title, counts[0], perElement[0], perElement[1], perElement[2], growths.back());
    }
    std::fflush(stdout);
    // A failed placement fails the row (the at-most row fails a ratio of 0).
    korvex::bench::SummaryAtMost(kBenchmark, row, allPlaced ? korvex::bench::Median(growths) : 0.0, kLinearTolerance);
}

// ---- The runs ----

struct Outcome {
    bool sameElements = true;
};

// Notes whether the placements made the same elements, and gives the comparison
// its row when it has a goal.
void Note(Outcome& outcome, const char* title, const Comparison& comparison, double goal = 0.0)
{
    outcome.sameElements = outcome.sameElements && comparison.same;
    if (goal > 0)
        korvex::bench::SummaryAtLeast(kBenchmark, std::string(title) + " el/s, cached over uncached", comparison.ratio,
            goal);
}

void RunColours(HostRuntime::AddonHost& host, Outcome& outcome)
{
    const std::pair<const char*, void (*)(CACDocument&, long)> kinds[] = {{"colours: lines", AddColouredLines},
        {"colours: arcs", AddColouredArcs}, {"colours: texts", AddColouredTexts},
        {"colours: polylines (8 points)", AddColouredPolylines}};
    std::printf("\n%ld elements per kind in %d colours, no pen of any of them (goal: cached at least %.0f x "
                "uncached)\n", Scaled(kColourElements), kColours, kCachedGoal);
    for (const auto& [title, add] : kinds) {
        CACDocument document(L"colours");
        add(document, Scaled(kColourElements));
        Note(outcome, title, Compare(host, title, document), kCachedGoal);
        Linearity(host, title, document);
    }
}

void RunLineTypes(HostRuntime::AddonHost& host, Outcome& outcome)
{
    std::printf("\n%d line types of a dash pattern, widths 0.1 to 100, on %ld lines\n", kLineTypes, Scaled(kLineTypeElements));
    CACDocument document(L"line types");
    AddLineTypedLines(document, Scaled(kLineTypeElements));
    Note(outcome, "line types: lines", Compare(host, "line types: lines", document));
}

void RunHatches(HostRuntime::AddonHost& host, Outcome& outcome)
{
    std::printf("\nhatches (goal: the %d-island hatch in under %.0f s)\n", kIslandsOfOne, kIslandHatchGoalSeconds);
    CACDocument several(L"hatches");
    AddIslandHatches(several, Scaled(kHatches));
    Note(outcome, "hatches with 4 islands", Compare(host, "hatches with 4 islands", several));
    CACDocument one(L"islands");
    AddManyIslandHatch(one, kIslandsOfOne);
    Note(outcome, "one hatch with 2,000 islands", Compare(host, "one hatch with 2,000 islands", one));
    const Placement placed = Place(host, one, 1, true);
    const double seconds = placed.ok ? placed.seconds : 1e9;
    std::printf("the %d-island hatch: %.3f s, one host hatch of %d contours\n", kIslandsOfOne, seconds,
        placed.made.empty() ? 0 : placed.made[0][6]);
    char measured[32];
    char goal[32];
    std::snprintf(measured, sizeof measured, "%.3f s", seconds);
    std::snprintf(goal, sizeof goal, "< %.2f s", kIslandHatchGoalSeconds);
    korvex::bench::SummaryRow(kBenchmark, "the 2,000-island hatch, placed", measured, goal,
        seconds < kIslandHatchGoalSeconds);
}

void RunDxf(HostRuntime::AddonHost& host, Outcome& outcome)
{
    const fs::path file =
        korvex::bench::CachedDrawing(fs::path(korvex::test::ToolsFolder()) / "dxf-bench", "lines", kDxfLines);
    CACDocument document(L"bench.dxf");
    const Clock::time_point start = Clock::now();
    const int read = CDXFReader().ReadDxfToDocument(CUtils::StringUTF8ToWstring(file.string()), document, nullptr);
    std::printf("\nthe reading benchmark's drawing %s: read in %.3f s (%d), %zu elements\n", file.c_str(),
        std::chrono::duration<double>(Clock::now() - start).count(), read, document.elements.size());
    if (read != kDxfRead || document.elements.empty()) {
        std::printf("the drawing was not read: nothing to place\n");
        document.elements.clear();
    } else {
        document.elements.resize(std::min<std::size_t>(document.elements.size(), Scaled(kDxfLines)));
        Note(outcome, "DXF: 1M LINE", Compare(host, "DXF: 1M LINE", document));
    }
    Linearity(host, "DXF: 1M LINE", document);
}

// Freed memory stays with the process for the next placement. A page the
// process touches for the first time costs this machine about 20 us, several
// times what creating an element costs: without this, the rates would show how
// fast the system hands out pages, and the first of two placements would pay
// for both.
void KeepFreedMemory()
{
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1); // never
}

bool Chosen(const std::vector<std::string>& chosen, const char* name)
{
    return chosen.empty() || std::find(chosen.begin(), chosen.end(), name) != chosen.end();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> chosen(argv + 1, argv + argc);
    if (chosen.size() >= 2 && chosen[0] == "--divide") {
        g_divisor = std::max(1L, std::atol(chosen[1].c_str()));
        chosen.erase(chosen.begin(), chosen.begin() + 2);
    }
    KeepFreedMemory();
    Outcome outcome;
    try {
        korvex::bench::InProcessHost inProcess(BuildProject());
        HostRuntime::AddonHost& host = inProcess.Host();
        if (Chosen(chosen, "colours"))
            RunColours(host, outcome);
        if (Chosen(chosen, "linetypes"))
            RunLineTypes(host, outcome);
        if (Chosen(chosen, "hatches"))
            RunHatches(host, outcome);
        if (Chosen(chosen, "dxf"))
            RunDxf(host, outcome);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return outcome.sameElements ? 0 : 1;
}
