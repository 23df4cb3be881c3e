// The reader against its peers on drawings that ezdxf writes (fixed seed): ezdxf's
// own reading of them, GDAL's ogrinfo and dxflib.
#include <gtest/gtest.h>

#include <json/json.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DXF/Conversion/DXFColors.h"
#include "DXF/DXFEntities.h"
#include "DXF/DXFEntityConverter.h"
#include "DXF/DXFReader.h"
#include "DXF/DXFTables.h"
#include "DXF/Records/CDXFArc.h"
#include "DXF/Records/CDXFCircle.h"
#include "DXF/Records/CDXFDimension.h"
#include "DXF/Records/CDXFLWPolyline.h"
#include "DXF/Records/CDXFLine.h"
#include "DXF/Records/CDXFMText.h"
#include "DXF/Records/CDXFMultileader.h"
#include "DXF/Records/CDXFPolyline.h"
#include "DXF/Records/CDXFSpline.h"
#include "DXF/Records/CDXFText.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACArc.h"
#include "Drawing/CACDimension.h"
#include "Drawing/CACLine.h"
#include "Drawing/CACMultiLeader.h"
#include "Drawing/CACText.h"
#include "support/JsonFile.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "Library/utils.h"

namespace {

using korvex::test::ReadJsonFile;
using korvex::test::RunTool;
using korvex::test::TempDir;
using korvex::test::WidePath;

// An absolute path, so the interpreter and the ezdxf it sees do not depend on the PATH of the test
// run.
constexpr const char* kPython = "/usr/bin/python3";

// One entity as both sides describe it.
struct Described {
    // Holds one of the names of kKindNames, or "?" for a kind that has no name there. OfKind
    // compares it as plain text, so both sides must spell it alike.
    std::string kind;
    std::wstring layer;
    // For an INSERT this is the block name. Kinds that TextOf does not know leave it empty, and
    // the peer's side must then be empty too, because the two are compared for every counted kind.
    std::wstring text;
    // A flat list whose layout depends on the kind. Values sets the order for our records and the
    // fixture's JSON must use the same one, since the two lists are compared index by index.
    std::vector<double> values;
};

// The braces at the call sites allow no narrowing, so a value of an integer type needs a cast to
// double before it can stand in such a list.
void Append(std::vector<double>& values, std::initializer_list<double> more)
{
    values.insert(values.end(), more);
}

// Takes any container whose items bind to a CDXFCoord, which lets both polyline records and the
// leader share it. A vertex adds three numbers with its bulge and two without; z is never added.
template <typename Vertices>
void AppendVertices(std::vector<double>& values, const Vertices& vertices, bool withBulge)
{
    for (const CDXFCoord& vertex : vertices) {
        Append(values, {vertex.x, vertex.y});
        if (withBulge)
            values.push_back(vertex.bulge);
    }
}

// Our records described as the fixture generator describes ezdxf's entities.
std::vector<double> Values(int kind, const CDXFEntity& record)
{
    // The casts below are to references, so a record whose type does not fit its kind throws
    // std::bad_cast and fails the test instead of yielding numbers from the wrong fields.
    std::vector<double> v;
    switch (kind) {
    case DXFKind::Line: {
        const auto& line = dynamic_cast<const CDXFLine&>(record);
        Append(v, {line.x, line.y, line.z, line.endX, line.endY, line.endZ});
        break;
    }
    case DXFKind::Arc: {
        const auto& arc = dynamic_cast<const CDXFArc&>(record);
        Append(v, {arc.x, arc.y, arc.z, arc.r, arc.startAngle, arc.endAngle});
        break;
    }
    case DXFKind::Circle: {
        const auto& circle = dynamic_cast<const CDXFCircle&>(record);
        Append(v, {circle.x, circle.y, circle.z, circle.r});
        break;
    }
    case DXFKind::LWPolyline: {
        const auto& polyline = dynamic_cast<const CDXFLWPolyline&>(record);
        // Three leading numbers, then x, y and bulge per vertex: a polyline of two vertices gives
        // 3 + 2 * 3 = 9 values. AsDxflibPrints reads the closed flag at index 0 and the vertices
        // from index 3, so a change of this layout has to be made there too.
        Append(v, {polyline.IsClosed() ? 1.0 : 0.0, polyline.startWidth, polyline.endWidth});
        AppendVertices(v, polyline.vertices, true);
        break;
    }
    // A leader arrives in the same record type as an LWPOLYLINE, but its closed flag, widths and
    // bulges are left out of the comparison.
    case DXFKind::Leader: AppendVertices(v, dynamic_cast<const CDXFLWPolyline&>(record).vertices, false); break;
    case DXFKind::Polyline: {
        const auto& polyline = dynamic_cast<const CDXFPolyline&>(record);
        // Same layout as for LWPOLYLINE, which allows AsDxflibPrints to treat both kinds with one
        // loop.
        Append(v, {polyline.IsClosed() ? 1.0 : 0.0, polyline.startWidth, polyline.endWidth});
        AppendVertices(v, polyline.vertices, true);
        break;
    }
    case DXFKind::Spline: {
        const auto& spline = dynamic_cast<const CDXFSpline&>(record);
        // The stored knot count goes in front of the knots themselves, so a count that disagrees
        // with the peer's shows up as a difference at index 0. A spline with 8 knots and 4 control
        // points gives 1 + 8 + 4 * 3 = 21 values.
        v.push_back(spline.knotCount);
        v.insert(v.end(), spline.knots.begin(), spline.knots.end());
        for (const TDXFPoint& point : spline.controlPoints)
            Append(v, {point.x, point.y, point.z});
        break;
    }
    case DXFKind::Text: {
        const auto& text = dynamic_cast<const CDXFText&>(record);
        Append(v, {text.x, text.y, text.z, text.height});
        break;
    }
    case DXFKind::MText: {
        const auto& text = dynamic_cast<const CDXFMText&>(record);
        Append(v, {text.x, text.y, text.z, text.nominalHeight});
        break;
    }
    case DXFKind::Multileader: {
        const auto& leader = dynamic_cast<const CDXFMultileader&>(record);
        // The text position and height come first and the leader's points follow with their z, so
        // the length of the list also tells how many points were read.
        Append(v, {leader.x, leader.y, leader.z, leader.textHeight});
        for (const CDXFCoord& point : leader.points)
            Append(v, {point.x, point.y, point.z});
        break;
    }
    case DXFKind::Insert: {
        // The entity walk does not hand INSERT records to the converter but collects them, so this
        // case is reached through GetInserts in the entity test.
        const auto& insert = dynamic_cast<const CDXFInsert&>(record);
        Append(v, {insert.x, insert.y, insert.z, insert.xScale, insert.yScale, insert.zScale, insert.rotation});
        break;
    }
    case DXFKind::Dimension: {
        const auto& dimension = dynamic_cast<const CDXFDimension&>(record);
        // Takes the place of a measured point that the record does not have. The list therefore
        // has ten values for any dimension, and a missing second point cannot shift the type at
        // its end.
        const CDXFCoord none;
        const CDXFCoord& first = dimension.measuredPoints.size() > 0 ? dimension.measuredPoints[0] : none;
        const CDXFCoord& second = dimension.measuredPoints.size() > 1 ? dimension.measuredPoints[1] : none;
        Append(v, {dimension.definitionPoint.x, dimension.definitionPoint.y, dimension.definitionPoint.z, first.x,
            first.y, first.z, second.x, second.y, second.z, static_cast<double>(dimension.dimensionType)});
        break;
    }
    // A kind without a case yields an empty list, and Describe names it "?" because kKindNames
    // lacks it as well.
    default: break;
    }
    return v;
}

std::wstring TextOf(int kind, const CDXFEntity& record)
{
    if (kind == DXFKind::Text)
        return dynamic_cast<const CDXFText&>(record).text;
    if (kind == DXFKind::MText)
        return dynamic_cast<const CDXFMText&>(record).text;
    // The block name travels in the text field, so the comparison of texts also checks that an
    // INSERT refers to the right block.
    if (kind == DXFKind::Insert)
        return dynamic_cast<const CDXFInsert&>(record).GetBlockName();
    if (kind == DXFKind::Multileader)
        return dynamic_cast<const CDXFMultileader&>(record).text;
    return L"";
}

// These names must equal the keys that the fixture uses under "counts" and as entity kinds.
// AsDxflibPrints also prints them as the first word of its LINE, ARC and CIRCLE rows.
const std::map<int, std::string> kKindNames = {{DXFKind::Line, "LINE"}, {DXFKind::Arc, "ARC"},
    {DXFKind::Circle, "CIRCLE"}, {DXFKind::LWPolyline, "LWPOLYLINE"}, {DXFKind::Leader, "LEADER"},
    {DXFKind::Polyline, "POLYLINE"}, {DXFKind::Spline, "SPLINE"}, {DXFKind::Text, "TEXT"}, {DXFKind::MText, "MTEXT"},
    {DXFKind::Insert, "INSERT"}, {DXFKind::Dimension, "DIMENSION"}, {DXFKind::Multileader, "MULTILEADER"}};

Described Describe(int kind, const CDXFEntity& record)
{
    // Looked up with find rather than at, so that a kind outside the table is still recorded as
    // "?" and does not end the walk with an exception.
    const auto name = kKindNames.find(kind);
    return {name != kKindNames.end() ? name->second : "?", record.layerName, TextOf(kind, record), Values(kind, record)};
}

// Describes every record it is handed and builds a plain element for it.
class DescribingConverter : public DXFEntityConverter {
public:
    // The returned line has nothing from the record in it; the tests that use this converter look
    // at the descriptions and not at the elements.
    CACDocumentElement* Convert(int kind, const CDXFEntity& record, const TDXFTables&, CACDocument& document) override
    {
        described.push_back(Describe(kind, record));
        return new CACLine(document);
    }
    // Grows in the order of the walk. The comparison pairs the n-th entity of a kind with the
    // peer's n-th, so this order must be kept.
    std::vector<Described> described;
};

// ezdxf's description of one entity.
Described DescribedFromJson(const Json::Value& entity)
{
    // Layer and text go through the UTF-8 conversion because our records hold wide strings. A
    // member that the JSON lacks reads as null, which jsoncpp turns into an empty string.
    Described d{entity["kind"].asString(), CUtils::StringUTF8ToWstring(entity["layer"].asString()),
        CUtils::StringUTF8ToWstring(entity["text"].asString()), {}};
    for (const Json::Value& value : entity["values"])
        d.values.push_back(value.asDouble());
    return d;
}

std::vector<Described> OfKind(const std::vector<Described>& all, const std::string& kind)
{
    // Copies keep their relative order, which is what makes an index within one kind mean the same
    // entity on both sides.
    std::vector<Described> some;
    for (const Described& d : all)
        if (d.kind == kind)
            some.push_back(d);
    return some;
}

void ExpectSameValues(const std::vector<double>& ours, const std::vector<double>& theirs, const std::string& what)
{
    // The size check guards the indexing below. A failed ASSERT leaves this helper alone, so the
    // calling test goes on with its next entity.
    ASSERT_EQ(theirs.size(), ours.size()) << what;
    // The tolerance is absolute up to a magnitude of 1 and relative above it: 0.5 may differ by
    // 1e-9, 250000 by 2.5e-4. Without the lower bound a peer value of 0 would demand exact
    // equality.
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(theirs[i], ours[i], 1e-9 * std::max(1.0, std::fabs(theirs[i]))) << what << " value " << i;
}

// The generated drawings, written once for all tests of the suite.
class DXFPeersTest : public testing::Test {
protected:
    // Runs once before the first test of the suite. The folder has to exist before the script is
    // started, as the script gets its path. A failure is stored instead of asserted, so that SetUp
    // can turn it into a skip that shows the script's output.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<TempDir>("korvex-dxf-peers");
        std::string output;
        s_generated = RunTool({kPython, KORVEX_DXF_FIXTURE_SCRIPT, s_dir->Path().string()}, &output) == 0;
        s_generatorOutput = output;
        // The index of what was written: "drawings", "binary" and "single" list drawing names
        // without extension, and Fixture turns such a name into a path.
        if (s_generated)
            s_fixtures = ReadJsonFile(s_dir->Path() / "fixtures.json");
    }
    // Destroys the folder object while the suite ends and not during the destruction of static
    // objects at program exit.
    static void TearDownTestSuite() { s_dir.reset(); }

    // A skip in SetUp keeps the test body from running, so the bodies may use s_dir and s_fixtures
    // without checking them.
    void SetUp() override
    {
        if (!s_generated)
            GTEST_SKIP() << "ezdxf could not write the fixtures (python3-ezdxf missing?): " << s_generatorOutput;
    }

    // With ".json" as extension it gives the peer's reading that lies beside the drawing of the
    // same name.
    static std::filesystem::path Fixture(const std::string& name, const char* extension = ".dxf")
    {
        return s_dir->Path() / (name + extension);
    }

    // Static because googletest makes a new fixture object per test, while the drawings are to be
    // generated a single time.
    static inline std::unique_ptr<TempDir> s_dir;
    static inline bool s_generated = false;
    static inline std::string s_generatorOutput;
    static inline Json::Value s_fixtures;
};

TEST_F(DXFPeersTest, PairsPerSectionEqualEzdxfsRawTags)
{
    // The position in this array is the section index, so the order must follow the DXFSection
    // constants and there must be a name for each index below Count.
    const char* names[] = {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS", "THUMBNAILIMAGE"};
    for (const Json::Value& name : s_fixtures["drawings"]) {
        const Json::Value expected = ReadJsonFile(Fixture(name.asString(), ".json"));
        TDXFSections sections;
        ASSERT_EQ(kDxfRead, CDXFReader::ReadFileToSections(WidePath(Fixture(name.asString())), sections, nullptr));
        // A section that the peer did not see has no entry under "tags"; get then supplies 0, and
        // our list for that section has to be empty.
        for (int i = 0; i < DXFSection::Count; ++i)
            EXPECT_EQ(expected["tags"].get(names[i], 0).asUInt64(), sections.pairs[i].size())
                << name.asString() << " " << names[i];
    }
}

TEST_F(DXFPeersTest, TablesEqualEzdxfs)
{
    for (const Json::Value& name : s_fixtures["drawings"]) {
        const std::string what = name.asString();
        const Json::Value expected = ReadJsonFile(Fixture(what, ".json"));
        TDXFSections sections;
        ASSERT_EQ(kDxfRead, CDXFReader::ReadFileToSections(WidePath(Fixture(what)), sections, nullptr));
        TDXFObjectList objects;
        // The raw pairs are first cut into objects and the objects are then moved into ReadTables.
        // Pair values are pointers into text that sections holds, so sections has to outlive this
        // step.
        CDXFReader::SplitIntoObjects(sections.pairs[DXFSection::Tables], objects, nullptr);
        TDXFTables tables;
        CDXFReader::ReadTables(tables, std::move(objects));

        // Must be an ASSERT, because the loop indexes our layers by the peer's count. Layers are
        // compared by position, so their order in the table matters as well as their content.
        ASSERT_EQ(expected["layers"].size(), tables.layers.size()) << what;
        for (Json::ArrayIndex i = 0; i < expected["layers"].size(); ++i) {
            // A row holds the name, the colour number and the plot flag, in this order.
            const Json::Value& layer = expected["layers"][i];
            EXPECT_EQ(CUtils::StringUTF8ToWstring(layer[0].asString()), tables.layers[i].name) << what;
            EXPECT_EQ(layer[1].asInt(), tables.layers[i].GetColor()) << what;
            // R12 has no plot flag; ezdxf makes one up for "Defpoints".
            if (what.rfind("R12", 0) != 0) {
                // rfind with position 0 can match at the start of the name alone, so this runs for
                // drawings whose name does not begin with "R12".
                EXPECT_EQ(layer[2].asInt() > 0, tables.layers[i].IsPlottable()) << what;
            }
        }
        ASSERT_EQ(expected["linetypes"].size(), tables.lineTypes.size()) << what;
        for (Json::ArrayIndex i = 0; i < expected["linetypes"].size(); ++i) {
            // A row holds the name, the description and the list of dash lengths; a line type
            // without dashes must give an empty list on both sides.
            const Json::Value& lineType = expected["linetypes"][i];
            EXPECT_EQ(CUtils::StringUTF8ToWstring(lineType[0].asString()), tables.lineTypes[i].name) << what;
            EXPECT_EQ(CUtils::StringUTF8ToWstring(lineType[1].asString()), tables.lineTypes[i].description) << what;
            std::vector<double> dashes;
            for (const Json::Value& dash : lineType[2])
                dashes.push_back(dash.asDouble());
            ExpectSameValues(tables.lineTypes[i].dashLengths, dashes, what + " line type");
        }
    }
}

TEST_F(DXFPeersTest, EntitiesEqualEzdxfs)
{
    for (const Json::Value& name : s_fixtures["drawings"]) {
        const std::string what = name.asString();
        const Json::Value expected = ReadJsonFile(Fixture(what, ".json"));
        // A new converter per drawing, since its list would otherwise still hold the entities of
        // the drawing before.
        DescribingConverter converter;
        CACDocument document(L"drawing.dxf");
        // The walk itself, so that the collected INSERT records can be described too.
        TDXFSections sections;
        ASSERT_EQ(kDxfRead, CDXFReader::ReadFileToSections(WidePath(Fixture(what)), sections, nullptr));
        TDXFObjectList tableObjects;
        TDXFObjectList entityObjects;
        CDXFReader::SplitIntoObjects(sections.pairs[DXFSection::Tables], tableObjects, nullptr);
        CDXFReader::SplitIntoObjects(sections.pairs[DXFSection::Entities], entityObjects, nullptr);
        TDXFTables tables;
        // The tables have to be read before the entities, because the entity walk takes them as an
        // argument.
        CDXFReader::ReadTables(tables, std::move(tableObjects));
        CDXFEntities entities;
        ConvertDxfEntities(entities, std::move(entityObjects), tables, document, converter);
        std::vector<Described> ours = converter.described;
        // The inserts come after the other entities here, wherever they stood in the file. That
        // does no harm, because OfKind separates the kinds and only the order within one kind is
        // compared.
        for (const CDXFInsert& insert : entities.GetInserts())
            ours.push_back(Describe(DXFKind::Insert, insert));

        std::vector<Described> theirs;
        for (const Json::Value& entity : expected["entities"])
            theirs.push_back(DescribedFromJson(entity));
        // Goes by the kinds that the fixture counts, so a kind on our side that is not counted
        // there is not compared. The counts must agree with the "entities" list, since theirKind
        // is indexed up to the size of ourKind.
        for (const std::string& kind : expected["counts"].getMemberNames()) {
            const std::vector<Described> ourKind = OfKind(ours, kind);
            const std::vector<Described> theirKind = OfKind(theirs, kind);
            ASSERT_EQ(expected["counts"][kind].asUInt(), ourKind.size()) << what << " " << kind;
            for (size_t i = 0; i < ourKind.size(); ++i) {
                const std::string where = what + " " + kind + " #" + std::to_string(i);
                EXPECT_EQ(theirKind[i].layer, ourKind[i].layer) << where;
                EXPECT_EQ(theirKind[i].text, ourKind[i].text) << where;
                ExpectSameValues(ourKind[i].values, theirKind[i].values, where);
            }
        }
    }
}

TEST_F(DXFPeersTest, BinaryDrawingIsRefused)
{
    for (const Json::Value& name : s_fixtures["binary"]) {
        // The refusal has to come before any element is made, so besides the return code the
        // document must own nothing afterwards.
        CACDocument document(L"binary.dxf");
        EXPECT_EQ(kDxfBinary, CDXFReader().ReadDxfToDocument(WidePath(Fixture(name.asString())), document, nullptr));
        EXPECT_TRUE(document.ownedElements.empty());
    }
}

// Entities of the one kind of a drawing, as our walk finds them.
size_t OurCount(const std::filesystem::path& path, int kind)
{
    DescribingConverter converter;
    CACDocument document(L"drawing.dxf");
    // EXPECT and not ASSERT: the latter returns without a value and would not compile in a
    // function that returns a count.
    EXPECT_EQ(kDxfRead, CDXFReader(converter).ReadDxfToDocument(WidePath(path), document, nullptr));
    size_t count = 0;
    for (const Described& d : converter.described)
        count += d.kind == kKindNames.at(kind) ? 1 : 0;
    return count;
}

TEST_F(DXFPeersTest, EntitiesPerKindEqualOgrinfos)
{
    // Kinds that can occur in the "single" drawings. A name that is not listed here makes at throw
    // and fails the test.
    const std::map<std::string, int> kinds = {{"LINE", DXFKind::Line}, {"ARC", DXFKind::Arc},
        {"CIRCLE", DXFKind::Circle}, {"LWPOLYLINE", DXFKind::LWPolyline}, {"POLYLINE", DXFKind::Polyline},
        {"SPLINE", DXFKind::Spline}, {"TEXT", DXFKind::Text}, {"MTEXT", DXFKind::MText}};
    for (const Json::Value& name : s_fixtures["single"]) {
        // Drops the first five characters of the drawing's name; the rest must be a key of the map
        // above, such as "LINE".
        const std::string kind = name.asString().substr(5);
        std::string output;
        // Opens the drawing read-only and asks for the summary of all layers, which contains the
        // feature count without a listing of the features.
        const int exitCode = RunTool({"ogrinfo", "-ro", "-so", "-al", Fixture(name.asString()).string()}, &output);
        // The output is checked besides the exit code, because the number below can be read only
        // if the label is there. The skip ends the whole test, not just this drawing.
        if (exitCode == -1 || output.find("Feature Count:") == std::string::npos)
            GTEST_SKIP() << "ogrinfo (gdal-bin) did not run: " << output;
        const size_t at = output.find("Feature Count:");
        // The label is 14 characters long. stoul passes over the blank after it and stops at the
        // line end, so "Feature Count: 12" gives 12.
        const size_t theirs = std::stoul(output.substr(at + 14));
        EXPECT_EQ(theirs, OurCount(Fixture(name.asString()), kinds.at(kind))) << kind;
    }
}

#ifdef KORVEX_DXFLIB_DUMP
// Our LINE, ARC, CIRCLE and polyline records in the dxflib adapter's format.
std::string AsDxflibPrints(const std::filesystem::path& path)
{
    // Collects its output in the order of the walk. It builds on Values, so the indices used below
    // are those of the layouts set there.
    struct Printer : DXFEntityConverter {
        CACDocumentElement* Convert(int kind, const CDXFEntity& record, const TDXFTables&, CACDocument& document) override
        {
            const std::vector<double> v = Values(kind, record);
            char line[512];
            if (kind == DXFKind::Line || kind == DXFKind::Arc || kind == DXFKind::Circle) {
                // A circle has four values and its format takes four; the two further arguments
                // are then ignored by snprintf. The size checks on v[4] and v[5] keep a circle
                // from being read past its end. With 17 significant digits equal doubles print
                // equally and different ones differently.
                const char* format = kind == DXFKind::Circle ? "%s %.17g %.17g %.17g %.17g\n"
                                                              : "%s %.17g %.17g %.17g %.17g %.17g %.17g\n";
                std::snprintf(line, sizeof line, format, kKindNames.at(kind).c_str(), v[0], v[1], v[2], v[3],
                    v.size() > 4 ? v[4] : 0.0, v.size() > 5 ? v[5] : 0.0);
                text += line;
            } else if (kind == DXFKind::LWPolyline || kind == DXFKind::Polyline) {
                text += "POLY " + std::to_string(static_cast<int>(v[0])) + "\n";
                // Starts behind the closed flag and the two widths, which are not printed. For two
                // vertices the list has 9 values, so i takes 3 and 6 and stops at 9.
                for (size_t i = 3; i + 2 < v.size(); i += 3) {
                    std::snprintf(line, sizeof line, "V %.17g %.17g %.17g\n", v[i], v[i + 1], v[i + 2]);
                    text += line;
                }
            }
            // Kinds that print nothing still return an element, so the walk proceeds the same way
            // for them.
            return new CACLine(document);
        }
        std::string text;
    } printer;
    // The ENTITIES section only: dxflib's adapter prints no block contents.
    TDXFSections sections;
    EXPECT_EQ(kDxfRead, CDXFReader::ReadFileToSections(WidePath(path), sections, nullptr));
    TDXFObjectList tableObjects, entityObjects;
    CDXFReader::SplitIntoObjects(sections.pairs[DXFSection::Tables], tableObjects, nullptr);
    CDXFReader::SplitIntoObjects(sections.pairs[DXFSection::Entities], entityObjects, nullptr);
    TDXFTables tables;
    CDXFReader::ReadTables(tables, std::move(tableObjects));
    CACDocument document(L"drawing.dxf");
    CDXFEntities entities;
    ConvertDxfEntities(entities, std::move(entityObjects), tables, document, printer);
    return printer.text;
}

TEST_F(DXFPeersTest, LinesArcsCirclesAndPolylinesEqualDxflibs)
{
    for (const Json::Value& name : s_fixtures["drawings"]) {
        std::string theirs;
        // The macro is both the switch that compiles this test and the path of the adapter
        // program. The outputs are compared as whole strings, so the order of the entities and the
        // last digit of each number count.
        ASSERT_EQ(0, RunTool({KORVEX_DXFLIB_DUMP, Fixture(name.asString()).string()}, &theirs)) << theirs;
        EXPECT_EQ(theirs, AsDxflibPrints(Fixture(name.asString()))) << name.asString();
    }
}
#endif

} // namespace

namespace {

// What reaches the document against ezdxf: the colour resolved from the colour
// number, true colour and layer that ezdxf reads (colour number 7 being black
// here), and the plain text of texts without formatting codes.
TEST_F(DXFPeersTest, ResolvedColoursAndTextsEqualEzdxfs)
{
    for (const Json::Value& name : s_fixtures["drawings"]) {
        // The script is told the encoding, and it is taken from the end of the drawing's name. A
        // fixture in another encoding needs a name and a branch of its own.
        const std::string encoding = name.asString().ends_with("cp1250") ? "cp1250" : "utf8";
        std::string output;
        ASSERT_EQ(0, RunTool({kPython, KORVEX_DXF_ELEMENTS_SCRIPT, Fixture(name.asString()).string(), encoding},
            &output)) << output;
        Json::Value rows;
        ASSERT_TRUE(Json::Reader().parse(output, rows)) << output;

        CACDocument document(L"drawing.dxf");
        ASSERT_EQ(kDxfRead, CDXFReader().ReadDxfToDocument(WidePath(Fixture(name.asString())), document, nullptr));
        std::vector<const CACDocumentElement*> ours;
        // Keeps the kinds for which the script prints rows. Multileaders and dimensions are taken
        // out explicitly, because one additional element would shift the pairing of all rows after
        // it.
        for (const CACDocumentElement* element : document.elements) {
            const bool text = dynamic_cast<const CACText*>(element) && !dynamic_cast<const CACMultiLeader*>(element);
            const bool line = dynamic_cast<const CACLine*>(element) && !dynamic_cast<const CACDimension*>(element);
            if (text || line || dynamic_cast<const CACCircle*>(element))
                ours.push_back(element);
        }
        ASSERT_EQ(rows.size(), ours.size()) << name.asString();
        for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
            const Json::Value& row = rows[i];
            const int32_t number = row[1].asInt();
            const int32_t trueColor = row[2].asInt();
            // A true colour wins, and 0 counts as one since negative means none. Otherwise number
            // 0 leaves the colour unresolved, 1 to 255 go through the palette, and any other
            // number takes the layer's colour: 256 on a layer with colour 3 expects
            // ColorIndexPalette(3).
            std::optional<int32_t> expected;
            if (trueColor >= 0)
                expected = trueColor;
            else if (number != 0)
                expected = number >= 1 && number <= 255 ? ColorIndexPalette(number) : ColorIndexPalette(row[3].asInt());
            const std::string what = name.asString() + " " + row[0].asString() + " " + std::to_string(i);
            // Column 4, the plain text, is compared for text elements only; the other elements go
            // to the branch that checks their colour state.
            if (const auto* text = dynamic_cast<const CACText*>(ours[i])) {
                EXPECT_EQ(row[4].asString(), CUtils::WstringToStringUTF8(text->text)) << what;
                // A text keeps its construction colour (-1, set) when none resolves.
                EXPECT_EQ(expected.value_or(-1), text->GetColor()) << what;
            } else {
                // Here an unresolved colour must show twice: the element reports that no colour is
                // set, and GetColor gives -1.
                EXPECT_EQ(expected.has_value(), ours[i]->IsColorSet()) << what;
                EXPECT_EQ(expected.value_or(-1), ours[i]->GetColor()) << what;
            }
        }
    }
}

} // namespace
