/*
 * Fills headers, placements, attributes and quantities by hand, writes them with ToJson and checks
 * which members appear and with what text. The main concern is omission: some members are left out
 * when they carry no information, while others are written even when empty. One test also feeds
 * written output back to the reader. Whole objects are compared in printed form, with the expected
 * text parsed and printed the same way.
 */
#include <gtest/gtest.h>

#include <string>

#include <json/value.h>

#include "Elements/TBeamInfo.h"
#include "Elements/TColumnInfo.h"
#include "Elements/TDoorInfo.h"
#include "Elements/TElementInfoHeader.h"
#include "Elements/TWallInfo.h"
#include "Elements/TZoneInfo.h"
#include "support/GoldenJson.h"

namespace {

using korvex::test::ParseJson;
using korvex::test::PrintJson;

// Works for any part with a const ToJson. The value starts as JSON null, so what the tests see
// comes from the writer alone.
template <typename Part>
Json::Value Written(const Part& part)
{
    Json::Value out;
    part.ToJson(out);
    return out;
}

// A new header writes its own id even when empty but leaves out the other unset ids, such as group
// and hotlink. The unset floor goes out as the plain number -2147483648.
TEST(ElementWriters, HeaderOfANewRecord)
{
    TElementInfoHeader header;
    header.type = EElementShell;
    EXPECT_EQ(PrintJson(ParseJson(R"({"id": "", "type": "shell", "floor": -2147483648, "layer": 0,
        "renovation": "existing"})")),
        PrintJson(Written(header)));

    const struct {
        int32_t renovation;
        const char* text;
    } renovations[] = {{-1, "undefined"}, {0, "new"}, {2, "demolished"}, {7, "invalid renovation"}, {-2, "invalid renovation"}};
    for (const auto& r : renovations) {
        header.renovation = r.renovation;
        EXPECT_EQ(r.text, Written(header)["renovation"].asString()) << r.renovation;
    }
    // A kind without a name is written as "error" rather than refused, so writing a damaged header
    // does not throw.
    header.type = static_cast<TElementType>(40);
    EXPECT_EQ("error", Written(header)["type"].asString());
}

// slant_beta depends on slant_alpha: with alpha 0 and beta 3 neither is written. The end thickness
// is written only when it differs from the thickness, which suits the reader, where a missing end
// thickness takes the posted thickness. An end of 0.0 beside 0.3 differs and is therefore written.
TEST(ElementWriters, WallSlantsAndEndThickness)
{
    const struct {
        double alpha, beta, thickness, end;
        std::vector<std::string> written;
    } cases[] = {
        {0, 3, 0.3, 0.3, {}},
        {2, 0, 0.3, 0.3, {"slant_alpha"}},
        {2, 3, 0.3, 0.25, {"slant_alpha", "slant_beta", "thicknes_end"}},
        {0, 0, 0.3, 0.0, {"thicknes_end"}},
    };
    for (const auto& c : cases) {
        TWallPlacementHolder wall;
        wall.slant_alpha = c.alpha;
        wall.slant_beta = c.beta;
        wall.thickness = c.thickness;
        wall.thicknes_end = c.end;
        const Json::Value out = Written(wall);
        std::vector<std::string> written;
        // Members are collected in this fixed order, and the vectors are compared in sequence, so
        // the lists in the table must keep the same order.
        for (const char* member : {"slant_alpha", "slant_beta", "thicknes_end"}) {
            if (out.isMember(member))
                written.push_back(member);
        }
        EXPECT_EQ(c.written, written) << c.alpha << " " << c.beta << " " << c.end;
        EXPECT_FALSE(out.isMember("relations"));
    }
}

TEST(ElementWriters, BeamWithoutSegmentsWritesEmptyArrays)
{
    const TBeamInfo beam(TStringId("b"));
    const Json::Value attributes = Written(beam.attributes);
    const Json::Value quantities = Written(beam.quantities);
    // Indexing a const Json::Value with a missing name yields null and adds nothing. The isArray
    // check thus tells an empty array that was written from a member that was left out.
    EXPECT_TRUE(attributes["segments"].isArray() && attributes["segments"].empty());
    EXPECT_TRUE(quantities["segments"].isArray() && quantities["segments"].empty());
    EXPECT_FALSE(quantities.isMember("layers"));
    EXPECT_EQ(0.0, quantities["surface"]["net"].asDouble());
}

TEST(ElementWriters, ColumnVeneerOnlyWithAGrossVolume)
{
    TColumnQuantitiesHolder column;
    // Only the gross volume decides: a gross of 0 with a net of 5 writes no veneer, while a gross
    // of 0.5 with a net of 0 does. Column and segment apply the rule separately.
    column.veneer_volume.Set(0, 5);
    column.AddSegment().veneer_volume.Set(0.5, 0);
    const Json::Value out = Written(column);
    EXPECT_FALSE(out.isMember("veneer"));
    EXPECT_TRUE(out["segments"][0].isMember("veneer"));
    EXPECT_FALSE(out["segments"][0].isMember("area"));

    const Json::Value attributes = Written(TColumnAttributesHolder());
    EXPECT_EQ("", attributes["core_pen"].asString()) << "the column's pens are always written";
    EXPECT_TRUE(attributes.isMember("veneer_line_pen"));
}

TEST(ElementWriters, DoorRevealSidesComeFromTheirOwnPairs)
{
    TDoorQuantitiesHolder door;
    // In these pairs height comes first and width second, so {2.1, 0.9} is written as height 2.1
    // and width 0.9. The two pairs hold different numbers so that a mix-up between them would
    // show.
    door.opposite = {2.1, 0.9};
    door.nominal_opposite = {2.2, 1.0};
    const Json::Value out = Written(door);
    EXPECT_EQ(PrintJson(ParseJson(R"({"width": 0.9, "height": 2.1})")), PrintJson(out["opposite"]));
    EXPECT_EQ(PrintJson(ParseJson(R"({"width": 1.0, "height": 2.2})")), PrintJson(out["nominal_opposite"]));
}

TEST(ElementWriters, ZoneWritesEveryAttributeAndRelatedKindsByPluralName)
{
    const Json::Value attributes = Written(TZoneAttributesHolder());
    EXPECT_EQ("", attributes["pen"].asString());
    // Every attribute is written even when empty, so the count is fixed. Adding one to the writer
    // means raising this number.
    EXPECT_EQ(17u, attributes.size());

    TZonePlacementHolder zone;
    zone.related[EElementWall] = {TStringId("w1"), TStringId("w2")};
    zone.related[EElementMesh] = {TStringId("m1")};
    zone.related[EElementCurtainWall] = {TStringId("c1")};
    // A kind with an empty list leaves no member behind, so no "slabs" appears in the expected
    // text.
    zone.related[EElementSlab] = {};
    const Json::Value out = Written(zone);
    EXPECT_EQ(PrintJson(ParseJson(R"({"pos": {"x": 0.0, "y": 0.0}, "refPos": {"x": 0.0, "y": 0.0},
        "walls": ["w1", "w2"], "meshes": ["m1"], "curtain_walls": ["c1"]})")),
        PrintJson(out));

    // Writes and reads back a placement to check that both sides agree on the refPos names.
    // Neither value is zero, so a member lost on the way cannot pass as a default.
    TZonePlacementHolder read;
    read.FromJson(Written([] {
        TZonePlacementHolder written;
        written.refPos_x = 1.5;
        written.refPos_y = -2;
        return written;
    }()));
    EXPECT_EQ(1.5, read.refPos_x);
    EXPECT_EQ(-2.0, read.refPos_y);
}

} // namespace
