// The detail readers of every attribute kind through the attribute routes: the
// members each writes from the host's records and definitions.
#include <cstring>
#include <functional>
#include <limits>

#include <json/value.h>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "GS/VectorImage.h"
#include "src/Attributes/AttributeRouteFixture.h"

using namespace korvex::test;

namespace {

// Fills a host project with attributes, requests them by route and compares the JSON that comes
// back. Both tests share the builder inherited from the route fixture and need the same order:
// fill the builder, call Open, then send requests with Get. The first test walks a table whose
// rows pair a build step with a path, an expected status and a check, and it starts each row with
// a new builder. The second puts many kinds into one project and runs the same queries over them.
// Free helpers draw a small profile and turn it into the byte string that a profile attribute
// stores.
class AttributeReadersTest : public AttributeRouteTest {
public:
    // Public for the table's rows, which get the fixture as this base.
    HostProject::ProjectBuilder& Builder() { return builder; }
    // Adds the attribute and answers its stored form for the test to fill.
    HostProject::ProjectAttribute& Add(Int32 type, const std::string& name, API_Attribute record = {})
    {
        // AddAttribute answers only an index, so the stored attribute is looked up again by type
        // and index. The caller gets a reference to that stored object, not a copy, so whatever a
        // test writes through it is what the readers later see.
        const Int16 index = builder.AddAttribute(type, name, record);
        return *builder.Get().FindAttribute(type, index);
    }
};

// One row of the table. build runs before the project is opened, path is then requested with
// status as the expected HTTP result, and check receives the parsed answer, which for a failing
// row is the error body.
struct ReaderCase {
    const char* name;
    std::function<void(AttributeReadersTest&)> build;
    const char* path;
    int status;
    std::function<void(const Json::Value&)> check;
};

// The exported image is binary and may hold zero bytes, so the string is built from the handle's
// size and not from a terminator. The copy must be made before the handle is disposed, because the
// string is all that outlives this function.
std::string ExportedImage(const VectorImage& image)
{
    GSHandle handle = image.Export();
    std::string bytes(*handle, GS::GetHandleSize(handle));
    GS::DisposeHandle(handle);
    return bytes;
}

// A square hatch (closing vertex 5) whose edge 2 is curved, then a line, an arc,
// a hotspot and a spline.
VectorImage ProfileImage()
{
    VectorImage image;
    // Index 0 is a filler, since vertices count from 1. Vertices 1 to 4 are the corners, 5 repeats
    // 1 to close the square, and 6 at (9, 9) lies after the last contour end, there to show that
    // the reader stops at that end.
    const std::vector<Host::Coord> points {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {9, 9}};
    std::vector<double> arcs(points.size(), 0.0);
    // arcs runs parallel to points, so entry 2 bends the edge that starts at vertex 2, from (1, 0)
    // to (1, 1).
    arcs[2] = 0.5;
    // The profile data is one block: a ProfileItem header followed directly by one ProfileEdgeData
    // per entry of points, filler included. With seven points that is the header plus seven edge
    // records, and the edge index equals the vertex index.
    std::string block(sizeof(ProfileItem) + points.size() * sizeof(ProfileEdgeData), '\0');
    ProfileItem item(1, 1, 0x1);
    std::memcpy(block.data(), &item, sizeof item);
    auto* edges = reinterpret_cast<ProfileEdgeData*>(block.data() + sizeof item);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Pens follow the index, so edge 2 gets pen 12. A reader that is off by one would report
        // 11 or 13, which the definitions row would catch.
        edges[i].SetPen(static_cast<Int16>(10 + i));
        edges[i].SetMaterial(3);
        edges[i].SetLineType(1);
    }
    edges[2].SetFlags(0x2);
    edges[3].SetFlags(0x2); // curved, but no arc begins here
    GSHandle profile = GS::NewHandleFrom(block.data(), block.size());
    // The contour ends {0, 5} say that the only contour closes at vertex 5, while the vertex count
    // passed is 6, the size of points without its filler. The building material is the 4, which
    // the profile rows expect back.
    image.AddHatchWhole(true, {}, 1, 4, 1, {}, {}, 1, 6, API_Guid {}, HatchTransformation {}, 1, {0, 5}, points, &arcs,
        static_cast<Int32>(points.size() - 1), PlaneEquation {}, 0, 0, profile, 0, 0);
    // The handle made here is still owned here after the hatch has been added, so it is released
    // once the call has used it.
    GS::DisposeHandle(profile);
    Sy_LinType line;
    // The line's type 2, pen 7 and layer 3 all differ, so a reader that swaps two of these members
    // fails the check.
    line.lineType = 2;
    line.pen.index = 7;
    line.layer = 3;
    line.end = {2, 0};
    image.AddLineRec(line);
    image.AddArcRec(Sy_ArcType {1, {5, false}, {0, 0}, {1, 0}, {0, 1}, 1.0});
    image.AddHotspotRec(Sy_HotType {{0.5, 0.5}, 42});
    image.AddSplineRec(Sy_SplineType {{{{0, 0}, 0.1, 0.2, 0.3}, {{1, 1}, 0.4, 0.5, 0.6}}});
    return image;
}

void AddProfile(AttributeReadersTest& t, HostProject::ProjectAttribute& profile)
{
    (void)t;
    // Sets two uses, the first flag of the use array, reported as is_wall, and the separate GDL
    // flag, reported as is_gdl. The profile must be the project's stored attribute, as Add returns
    // it, or the drawing never reaches the route.
    profile.record.profile.use[0] = true;
    profile.record.profile.useGdl = true;
    profile.profileVectorImage = ExportedImage(ProfileImage());
}

TEST_F(AttributeReadersTest, EveryReaderWritesItsKindsMembers)
{
    // Paths name index 1 because each row starts from an empty builder. An ASSERT inside a check
    // leaves only that lambda, so the rows after it still run.
    const std::vector<ReaderCase> cases {
        {"a solid line type reads no definition",
            [](auto& t) {
                auto& line = t.Add(Host::LineTypeAttribute, "Solid");
                // Items and a matching count are supplied on purpose: the missing "items" member
                // then has to come from the line being solid, not from a lack of data, even though
                // the request asks for definitions.
                line.lineItems.resize(2);
                line.record.lineType.itemCount = 2;
            },
            "attribute/line/1?details=1&definitions=1", 200,
            [](const Json::Value& a) {
                EXPECT_EQ(a["details"]["type"], "solid");
                EXPECT_FALSE(a["details"].isMember("items"));
                EXPECT_FALSE(a["details"].isMember("height"));
            }},
        {"a dashed line type with three items gives six",
            [](auto& t) {
                auto& line = t.Add(Host::LineTypeAttribute, "Dashed");
                line.record.lineType.kind = 1;
                // The count in the record has to agree with the dash items pushed below. Each of
                // them becomes two JSON items, a dash and then its gap, so the third, {3.0, 1.5},
                // is found at positions 4 and 5.
                line.record.lineType.itemCount = 3;
                line.record.lineType.period = 6.0;
                for (double length : {1.0, 2.0, 3.0})
                    line.dashItems.push_back({length, length / 2});
            },
            "attribute/line/1?details=1&definitions=1", 200,
            [](const Json::Value& a) {
                const Json::Value& items = a["details"]["items"];
                ASSERT_EQ(items.size(), 6u);
                EXPECT_EQ(items[0]["type"], "dash");
                EXPECT_EQ(items[1]["type"], "gap");
                EXPECT_EQ(items[4]["length"], 3.0);
                EXPECT_EQ(items[5]["length"], 1.5);
                EXPECT_EQ(a["details"]["period"], 6.0);
            }},
        {"a symbol line type",
            [](auto& t) {
                auto& line = t.Add(Host::LineTypeAttribute, "Symbol");
                line.record.lineType.kind = 2;
                line.record.lineType.height = 0.4;
                line.record.lineType.itemCount = 2;
                Host::LineItem arc;
                // Item kind 9 is reported as "arc" and kind 4 as "dot". Angles and radius are
                // written only where the kind has them, which is why the check wants them absent
                // from the dot and not zero.
                arc.kind = 9;
                arc.beginAngle = 0.0;
                arc.endAngle = 1.5;
                arc.radius = 0.2;
                Host::LineItem dot;
                dot.kind = 4;
                line.lineItems = {arc, dot};
            },
            "attribute/line/1?details=1&definitions=1", 200,
            [](const Json::Value& a) {
                EXPECT_EQ(a["details"]["type"], "symbol");
                EXPECT_EQ(a["details"]["height"], 0.4);
                const Json::Value& items = a["details"]["items"];
                ASSERT_EQ(items.size(), 2u);
                EXPECT_EQ(items[0]["type"], "arc");
                EXPECT_EQ(items[0]["end_angle"], 1.5);
                EXPECT_EQ(items[0]["radius"], 0.2);
                EXPECT_EQ(items[1]["type"], "dot");
                EXPECT_FALSE(items[1].isMember("beg_angle"));
                EXPECT_FALSE(items[1].isMember("radius"));
            }},
        {"a line type whose count exceeds its items", 
            [](auto& t) {
                auto& line = t.Add(Host::LineTypeAttribute, "Broken");
                line.record.lineType.kind = 1;
                // Four items are announced but one is stored. The reader has to refuse the whole
                // attribute instead of answering the one item it has, and the error stands at the
                // top level of the answer.
                line.record.lineType.itemCount = 4;
                line.dashItems.resize(1);
            },
            "attribute/line/1?details=1&definitions=1", 500,
            [](const Json::Value& a) {
                EXPECT_EQ(a["error"], APIERR_BADPARS);
                EXPECT_EQ(a["error_message"], "Failed to gather all attributes");
            }},
        {"a solid fill with definitions has null items",
            [](auto& t) {
                auto& fill = t.Add(Host::FillAttribute, "Solid");
                fill.record.fill.kind = 2;
                // 0x401 sets two separate bits, 0x400 and 0x1, and the check expects two header
                // booleans to be true for them.
                fill.record.header.flags = 0x401;
            },
            "attribute/fill/1?details=1&definitions=1", 200,
            [](const Json::Value& a) {
                // Reading a missing member of a const Json::Value also gives null, so isMember is
                // needed to tell "items": null from no "items" at all.
                EXPECT_TRUE(a["details"].isMember("items"));
                EXPECT_TRUE(a["details"]["items"].isNull());
                EXPECT_EQ(a["details"]["type"], "solid");
                EXPECT_EQ(a["header"]["is_x_mirrored"], true);
                EXPECT_EQ(a["header"]["is_scale_with_plan"], true);
            }},
        {"a vector fill's segments come from the shared lengths",
            [](auto& t) {
                auto& fill = t.Add(Host::FillAttribute, "Hatch");
                fill.record.fill.lineCount = 2;
                // The last two numbers of a FillLine are how many lengths it uses and where they
                // start in lineLengths. The first line takes 2 from position 0, giving 0.3 and
                // 0.1, and the second takes 1 from position 2, giving 0.7.
                fill.fillLines = {Host::FillLine {1.0, 0.5, 0.1, 0, 0, 2, 0}, Host::FillLine {2.0, 0.0, 0.0, 1, 1, 1, 2}};
                fill.lineLengths = {0.3, 0.1, 0.7};
            },
            "attribute/fill/1?details=1&definitions=1", 200,
            [](const Json::Value& a) {
                const Json::Value& items = a["details"]["items"];
                ASSERT_EQ(items.size(), 2u);
                EXPECT_EQ(items[0]["segments"], ParseJson("[0.3, 0.1]"));
                EXPECT_EQ(items[1]["segments"], ParseJson("[0.7]"));
                EXPECT_EQ(items[0]["angle"], 0.5);
                EXPECT_EQ(items[1]["offset"]["x"], 1.0);
            }},
        {"a vector fill whose line reaches past the lengths",
            [](auto& t) {
                auto& fill = t.Add(Host::FillAttribute, "Broken");
                fill.record.fill.lineCount = 1;
                // This line wants 3 lengths from position 1, so positions 1 to 3, but only
                // positions 0 and 1 exist. The start alone is valid, so start and count must be
                // checked together.
                fill.fillLines = {Host::FillLine {1.0, 0.0, 0.0, 0, 0, 3, 1}};
                fill.lineLengths = {0.3, 0.1};
            },
            "attribute/fill/1?details=1&definitions=1", 500,
            [](const Json::Value& a) { EXPECT_EQ(a["error"], APIERR_BADPARS); }},
        {"a symbol fill lists arcs before lines",
            [](auto& t) {
                auto& fill = t.Add(Host::FillAttribute, "Symbols");
                fill.record.fill.kind = 1;
                fill.record.fill.lineCount = 1;
                fill.record.fill.arcCount = 1;
                // Lines and arcs are kept in separate lists, so the JSON order is the reader's
                // choice and clients see arcs first.
                fill.symbolLines = {Host::SymbolLine {{0, 0}, {1, 0}}};
                fill.symbolArcs = {Host::SymbolArc {{1, 0}, {0, 0}, 3.0}};
            },
            "attribute/fill/1?details=1&definitions=1", 200,
            [](const Json::Value& a) {
                const Json::Value& items = a["details"]["items"];
                ASSERT_EQ(items.size(), 2u);
                EXPECT_EQ(items[0]["type"], "arc");
                EXPECT_EQ(items[0]["angle"], 3.0);
                EXPECT_EQ(items[1]["type"], "line");
            }},
        {"three skins give three layers and four lines",
            [](auto& t) {
                const Int16 index = t.Builder().AddComposite("Wall", {{1, 0.1, 0, 1}, {2, 0.2, 0, 1}, {3, 0.05, 0, 1}});
                auto* composite = t.Builder().Get().FindAttribute(Host::CompositeAttribute, index);
                composite->record.composite.totalThickness = 0.35;
                // Lines lie on both faces of every skin, so n skins need n + 1 lines: three skins,
                // four lines. The numbers differ per line, which makes the pen 4 at position 3
                // prove the order.
                composite->skinLines = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
            },
            "attribute/sandwich/1?details=1", 200,
            [](const Json::Value& a) {
                EXPECT_EQ(a["details"]["layers"].size(), 3u);
                ASSERT_EQ(a["details"]["lines"].size(), 4u);
                EXPECT_EQ(a["details"]["lines"][3]["type"], "type");
                EXPECT_EQ(a["details"]["lines"][3]["pen"], 4);
                EXPECT_EQ(a["details"]["layers"][1]["thickness"], 0.2);
                EXPECT_EQ(a["details"]["thickness"], 0.35);
            }},
        {"a composite with fewer lines than skins need",
            [](auto& t) {
                const Int16 index = t.Builder().AddComposite("Wall", {{1, 0.1, 0, 1}, {2, 0.2, 0, 1}});
                // Two skins need three lines and only one is given, so the read fails with
                // APIERR_BADPARS.
                t.Builder().Get().FindAttribute(Host::CompositeAttribute, index)->skinLines = {{1, 1}};
            },
            "attribute/sandwich/1?details=1", 500, [](const Json::Value& a) { EXPECT_EQ(a["error"], APIERR_BADPARS); }},
        {"a pen table with its pens answers 255",
            [](auto& t) {
                auto& table = t.Add(Host::PenTableAttribute, "Table");
                table.record.penTable.activeForModel = true;
                // The table holds 256 entries, positions 0 to 255, while the answer has 255. Entry
                // 1 of the answer is entry 1 of the table, as the name "Thin" shows.
                table.pens.resize(256);
                for (std::size_t i = 0; i < table.pens.size(); ++i)
                    table.pens[i].index = static_cast<Int16>(i);
                table.pens[1].color = {1.0, 0.5, 0.0};
                std::strcpy(table.pens[1].description, "Thin");
            },
            "attribute/pen_table/1?details=1&pens=1", 200,
            [](const Json::Value& a) {
                ASSERT_EQ(a["details"]["pens"].size(), 255u);
                EXPECT_EQ(a["details"]["pens"][1]["name"], "Thin");
                EXPECT_EQ(a["details"]["pens"][1]["r"], 255);
                // Channels are scaled by 255 and truncated, not rounded: 0.5 * 255 = 127.5 gives
                // 127.
                EXPECT_EQ(a["details"]["pens"][1]["g"], 127);
                EXPECT_EQ(a["details"]["active_for_model"], true);
            }},
        {"a location of 2,988 minutes latitude",
            [](auto& t) {
                API_Attribute record;
                // The host keeps coordinates in whole minutes and the route answers degrees: 2988
                // / 60 = 49.8 and -870 / 60 = -14.5. The sign must survive the division.
                record.city = {2988, -870, 1};
                t.Add(Host::CityAttribute, "Brno", record);
            },
            "attribute/city/1?details=1", 200,
            [](const Json::Value& a) {
                EXPECT_DOUBLE_EQ(a["details"]["latitude"].asDouble(), 49.8);
                EXPECT_DOUBLE_EQ(a["details"]["longitude"].asDouble(), -14.5);
                EXPECT_EQ(a["details"]["timezone_offset"], 1);
            }},
        {"zone-category parameters: an array has no value",
            [](auto& t) {
                auto& zone = t.Add(Host::ZoneCategoryAttribute, "Rooms");
                Host::ZoneParameter length;
                length.type = 2;
                length.value = 2.5;
                std::strcpy(length.name, "len");
                Host::ZoneParameter array = length;
                // Apart from its dimension this is a copy of the length parameter, value included,
                // so the dimension alone decides that no value is written.
                array.dimension1 = 3;
                Host::ZoneParameter flag;
                flag.type = 13;
                flag.value = 1.0;
                // 0x8001 has the top bit of 16 set. The check wants 32769, so the flags must not
                // be widened as a signed 16-bit number, which would give -32767.
                flag.flags = 0x8001;
                Host::ZoneParameter separator;
                separator.type = 14;
                zone.zoneParameters = {length, array, flag, separator};
            },
            "attribute/zone_category/1?details=1", 200,
            [](const Json::Value& a) {
                const Json::Value& parameters = a["details"]["parameters"];
                ASSERT_EQ(parameters.size(), 4u);
                EXPECT_EQ(parameters[0]["value"], 2.5);
                EXPECT_EQ(parameters[0]["type"], "length");
                EXPECT_EQ(parameters[0]["name"], "len");
                EXPECT_FALSE(parameters[1].isMember("value"));
                EXPECT_EQ(parameters[2]["value"], true);
                EXPECT_EQ(parameters[2]["flags"], 0x8001);
                EXPECT_FALSE(parameters[3].isMember("value"));
            }},
        {"zone-category values past 32-bit integers keep their number",
            [](auto& t) {
                auto& zone = t.Add(Host::ZoneCategoryAttribute, "Rooms");
                zone.record.zoneCategory.color = {1e12, -3.0, std::numeric_limits<double>::quiet_NaN()};
                // Types 1, 8 and 11 give whole numbers here and type 13 a boolean. 1e12 and -3e9
                // do not fit 32 bits, and converting such a double, or a NaN, to a 32-bit integer
                // is undefined in C++, so the range has to be tested before any cast.
                const std::pair<Int32, double> values[] = {{1, 1e12}, {8, -3e9}, {11, 2147483647.9},
                    {1, std::numeric_limits<double>::quiet_NaN()}, {13, 0.5}, {13, -1e300},
                    {13, std::numeric_limits<double>::quiet_NaN()}};
                for (const auto& [type, value] : values) {
                    Host::ZoneParameter parameter;
                    parameter.type = type;
                    parameter.value = value;
                    zone.zoneParameters.push_back(parameter);
                }
            },
            "attribute/zone_category/1?details=1", 200,
            [](const Json::Value& a) {
                const Json::Value& parameters = a["details"]["parameters"];
                ASSERT_EQ(parameters.size(), 7u);
                // Json::Value equality also compares the stored type. Going through asDouble
                // accepts the large numbers however they are stored, whereas the comparison with
                // 2147483647 below insists on an integer.
                EXPECT_EQ(parameters[0]["value"].asDouble(), 1e12);
                EXPECT_EQ(parameters[1]["value"].asDouble(), -3e9);
                EXPECT_EQ(parameters[2]["value"], 2147483647) << "truncated, it fits";
                EXPECT_TRUE(parameters[3]["value"].isNull()) << "not a number";
                // 0.5 is false because the fraction is dropped first, leaving 0. -1e300 is far
                // from zero and so true, and NaN counts as false.
                EXPECT_EQ(parameters[4]["value"], false);
                EXPECT_EQ(parameters[5]["value"], true);
                EXPECT_EQ(parameters[6]["value"], false);
                // The zone colour is clamped in the same way: 1e12 ends at 255, -3.0 at 0, and
                // NaN, which has no nearest end, is answered as 0.
                EXPECT_EQ(a["details"]["color"]["r"], 255);
                EXPECT_EQ(a["details"]["color"]["g"], 0);
                EXPECT_EQ(a["details"]["color"]["b"], 0);
            }},
        {"pen colours outside the host's range answer the nearest end",
            [](auto& t) {
                t.Builder().AddPen("Glowing", {1e300, -0.5, 1.5}, 0.3);
            },
            "attribute/pen?details=1", 200,
            [](const Json::Value& a) {
                // A list of pens is an array, with the colour directly on each pen and not under
                // "details". The fill list further down is keyed by the index as text instead.
                const Json::Value& pen = a["attributes"][0];
                EXPECT_EQ(pen["r"], 255);
                EXPECT_EQ(pen["g"], 0);
                EXPECT_EQ(pen["b"], 255);
            }},
        {"pen-table colours outside the host's range answer the nearest end",
            [](auto& t) {
                auto& table = t.Add(Host::PenTableAttribute, "Table");
                table.pens.resize(256);
                table.pens[1].index = 1;
                // Covers a huge negative value, one just above the range and infinity. They must
                // be clamped before the conversion to an integer, giving 0, 255 and 255.
                table.pens[1].color = {-1e300, 2.0, std::numeric_limits<double>::infinity()};
            },
            "attribute/pen_table/1?details=1&pens=1", 200,
            [](const Json::Value& a) {
                const Json::Value& pen = a["details"]["pens"][1];
                EXPECT_EQ(pen["r"], 0);
                EXPECT_EQ(pen["g"], 255);
                EXPECT_EQ(pen["b"], 255);
            }},
        {"bit patterns print each byte without leading zeros",
            [](auto& t) {
                t.Add(Host::FillAttribute, "Zeros");
                auto& mixed = t.Add(Host::FillAttribute, "Mixed");
                // Byte by byte this prints f, f0, 0, f, f0, 0, f, f0, which joins to ff00ff00ff0.
                // The text therefore varies in length, from eight digits for eight zero bytes up
                // to sixteen.
                const UInt8 pattern[8] = {0x0F, 0xF0, 0, 0x0F, 0xF0, 0, 0x0F, 0xF0};
                std::memcpy(mixed.record.fill.bitPattern, pattern, sizeof pattern);
            },
            "attribute/fill?details=1", 200,
            [](const Json::Value& a) {
                EXPECT_EQ(a["attributes"]["1"]["details"]["bit_pattern"], "0x00000000");
                EXPECT_EQ(a["attributes"]["2"]["details"]["bit_pattern"], "0xff00ff00ff0");
            }},
        {"a profile without definitions lists only hatches", [](auto& t) { AddProfile(t, t.Add(Host::ProfileAttribute, "P")); },
            "attribute/profile/1?details=1", 200,
            [](const Json::Value& a) {
                // getMemberNames answers the keys in sorted order, so the expected list is
                // alphabetical. Comparing the full list also proves that lines, arcs, hotspots and
                // splines are left out without definitions.
                EXPECT_EQ(a["details"].getMemberNames(),
                    (std::vector<std::string> {"hatches", "is_beam", "is_column", "is_gdl", "is_handrail", "is_wall"}));
                EXPECT_EQ(a["details"]["hatches"][0]["building_material"], 4);
                EXPECT_EQ(a["details"]["hatches"][0]["is_core"], true);
                EXPECT_FALSE(a["details"]["hatches"][0].isMember("contours"));
                EXPECT_EQ(a["details"]["is_wall"], true);
                EXPECT_EQ(a["details"]["is_gdl"], true);
            }},
        {"a profile with definitions", [](auto& t) { AddProfile(t, t.Add(Host::ProfileAttribute, "P")); },
            "attribute/profile/1?details=1&definitions=1", 200,
            [](const Json::Value& a) {
                const Json::Value& contours = a["details"]["hatches"][0]["contours"];
                ASSERT_EQ(contours.size(), 1u) << "the vertex after the last end belongs to no contour";
                ASSERT_EQ(contours[0].size(), 4u);
                // Positions in a contour count from 0 and vertices from 1, so position 1 is vertex
                // 2: the curved edge with arc 0.5 and pen 12. Position 2 is edge 3, which is
                // flagged as curved but has an arc of 0 and so gets no arc_angle.
                EXPECT_EQ(contours[0][1]["arc_angle"], 0.5);
                EXPECT_FALSE(contours[0][2].isMember("arc_angle"));
                EXPECT_EQ(contours[0][1]["index"], 2);
                EXPECT_EQ(contours[0][1]["edge_pen"], 12);
                EXPECT_EQ(a["details"]["lines"][0]["pattern"], 2);
                EXPECT_EQ(a["details"]["lines"][0]["pen"], 7);
                EXPECT_EQ(a["details"]["lines"][0]["layer"], 3);
                EXPECT_EQ(a["details"]["arcs"][0]["radius"], 1.0);
                EXPECT_EQ(a["details"]["hotspots"][0]["id"], 42);
                EXPECT_EQ(a["details"]["splines"][0]["coords"][1]["len_angle"], 0.6);
            }},
        {"a profile whose drawing cannot be read",
            [](auto& t) { t.Add(Host::ProfileAttribute, "P").profileVectorImage = "KXVI damaged"; },
            "attribute/profile/1?details=1", 500,
            [](const Json::Value& a) {
                // The failure appears even though no definitions are requested, since the list of
                // hatches already comes from the drawing.
                EXPECT_EQ(a["error"], 8458);
                EXPECT_EQ(a["error_message"], "Failed to gather all attributes");
            }},
        {"a header whose byte name the host supplies",
            [](auto& t) { t.Builder().AddLayer("\x14"); }, "attribute/layer/1?details=1", 200,
            [](const Json::Value& a) { EXPECT_EQ(a["name"], "ArchiCAD Layer"); }},
        {"a detail read of a deleted attribute",
            [](auto& t) {
                t.Add(Host::FontAttribute, "F");
                t.Builder().DeleteAttribute(Host::FontAttribute, 1);
            },
            "attribute/font/1?details=1", 500,
            [](const Json::Value& a) {
                // Here the error is placed inside "header", unlike the rows where the details fail
                // and it stands at the top level. With no header data there are no details either.
                EXPECT_EQ(a["header"]["error"], APIERR_DELETED);
                EXPECT_EQ(a["header"]["error_message"], "Failed to get attribute data");
                EXPECT_FALSE(a.isMember("details"));
            }},
    };
    for (const ReaderCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A new builder drops the previous row's attributes. Without it a second line type would
        // get index 2, and the path ending in /1 would read the attribute of an earlier row.
        builder = HostProject::ProjectBuilder();
        row.build(*this);
        // The project has to be opened after build has filled it and before the first request of
        // the row.
        Open();
        row.check(Get(row.path, row.status));
    }
}

TEST_F(AttributeReadersTest, EveryKindReadsWithAndWithoutDetailsDefinitionsAndUserData)
{
    builder.AddPen("Pen", {0.2, 0.4, 0.6}, 0.35);
    builder.AddLayer("Layer");
    Add(Host::LineTypeAttribute, "Line");
    builder.AddFill("Fill", 2);
    builder.AddComposite("Composite", {{1, 0.3, 0, 1}});
    // One skin needs two lines. With fewer, the queries that ask for details would fail for this
    // kind.
    Builder().Get().FindAttribute(Host::CompositeAttribute, 1)->skinLines = {{1, 1}, {1, 1}};
    Add(Host::MaterialAttribute, "Material");
    Add(Host::CityAttribute, "City");
    auto& combination = Add(Host::LayerCombinationAttribute, "Combination");
    combination.record.layerCombination.active = true;
    // One entry for layer 1: the flag 0x2 is expected back as is_locked and the 9 as the
    // connection class.
    combination.layerEntries = {{1, 0x2, 9}};
    builder.AddZoneCategory("Zone", "Z1");
    Add(Host::FontAttribute, "Font").record.font.charCode = 99;
    AddProfile(*this, Add(Host::ProfileAttribute, "Profile"));
    Add(Host::PenTableAttribute, "Table").pens.resize(256);
    Add(Host::DimensionPreferenceAttribute, "Dimensions").record.dimensionPreference.linear.rounding = 4;
    builder.AddBuildingMaterial("Material");
    builder.AddStory("Ground", 0.0);
    HostProject::LibraryPart part;
    part.index = 1;
    part.uniqueId = "{A}";
    builder.AddLibraryPart(part);
    Open();
    // User data is stored for three kinds only, so the user_data queries meet attributes with and
    // without it. It goes in after Open, unlike the attributes themselves.
    for (Int32 type : {Host::PenAttribute, Host::LayerAttribute, Host::BuildingMaterialAttribute})
        StoreUserData(type, 1, "<KorvexUserData/>");
    const std::vector<std::string> kinds {"pen", "layer", "line", "fill", "sandwich", "surface_material", "city",
        "layer_combination", "zone_category", "font", "profile", "pen_table", "dimension_preference",
        "building_material", "texture", "story", "object"};
    // Every kind gets the same five queries, including options that do not concern it, such as
    // pens=1 for a layer. An option that means nothing to a kind must not turn into an error.
    for (const std::string& kind : kinds)
        for (const char* query : {"", "?details=1", "?details=1&definitions=1&pens=1&layers=1", "?user_data=1",
                 "?details=1&user_data=1&array=1"}) {
            SCOPED_TRACE(kind + query);
            const Json::Value list = Get("attribute/" + kind + query);
            EXPECT_FALSE(list.isMember("error")) << list.toStyledString();
            // Stories and textures are requested as lists only; the other kinds are also read
            // singly at index 1, so each of them needs at least one attribute in the project
            // above.
            if (kind != "story" && kind != "texture")
                Get("attribute/" + kind + "/1" + query);
        }
    // The requested layers stand beside "details" in the answer, not inside it.
    const Json::Value layers = Get("attribute/layer_combination/1?details=1&layers=1");
    EXPECT_EQ(layers["layers"][0]["is_locked"], true);
    EXPECT_EQ(layers["layers"][0]["connection_class"], 9);
    EXPECT_EQ(layers["details"]["active"], true);
    EXPECT_EQ(Get("attribute/font/1?details=1")["details"]["char_code"], "UTF-8");
    EXPECT_EQ(Get("attribute/dimension_preference/1?details=1")["details"]["linear"]["rounding"], "to hudreth");
    // The green channel 0.4 becomes 0.4 * 255 = 102, and as in the pen list it sits on the
    // attribute itself.
    EXPECT_EQ(Get("attribute/pen/1?details=1")["g"], 102);
}

} // namespace
