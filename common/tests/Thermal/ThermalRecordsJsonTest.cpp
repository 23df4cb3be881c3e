// The converter's records read and write the JSON form that the thermal-bridge
// export shares with it.
#include <gtest/gtest.h>
#include <json/value.h>

#include "Diagnostics/exceptions.h"
#include "Thermal/GeometryConvertorInput.h"
#include "support/GoldenJson.h"

namespace {

using korvex::test::ParseJson;

// Starts from a default model, so whatever the text leaves out shows the default of that member.
GeometryConvertorInput Read(const std::string& text)
{
    GeometryConvertorInput model;
    model.FromJson(ParseJson(text));
    return model;
}

TEST(ThermalRecordsJson, InputWithoutShapesWritesOnlyNameAndSigner)
{
    Json::Value out;
    Read("{}").ToJson(out);
    // Json::Value returns member names in sorted order, so the list can be compared as it stands.
    // Lists without entries are left out of the output.
    EXPECT_EQ(out.getMemberNames(), (std::vector<std::string>{"project_name", "signer"}));
    EXPECT_EQ(out["project_name"].asString(), "");
    EXPECT_EQ(out["signer"].asString(), "Korvex");
}

TEST(ThermalRecordsJson, MaterialNumbersAreReadLeniently)
{
    struct Case {
        const char* why;
        // Raw JSON pasted into the request, so a text value must bring its own quotes.
        const char* value;
        double expected;
    };
    const Case cases[] = {
        {"a decimal comma in a text", R"("0,035")", 0.035},
        {"an object keeps the default", R"({"a": 1})", 0.0},
        {"an array keeps the default", "[1]", 0.0},
        {"true reads as one", "true", 1.0},
        {"a plain number", "0.5", 0.5},
    };
    for (const Case& c : cases) {
        const GeometryConvertorInput model =
            Read(std::string(R"({"materials": [{"id": 3, "thermal_conductivity": )") + c.value + "}]}");
        ASSERT_EQ(model.materials.size(), 1u) << c.why;
        EXPECT_DOUBLE_EQ(model.materials[0].thermal_conductivity, c.expected) << c.why;
        // The id is still read when the value beside it has a type that cannot be used, so one odd
        // member does not lose the whole record.
        EXPECT_EQ(model.materials[0].id, 3) << c.why;
        EXPECT_DOUBLE_EQ(model.materials[0].emissivity1, 0.9) << c.why;
    }
}

TEST(ThermalRecordsJson, BoundaryCornersTruncateToTenThousandthsAndReadBack)
{
    const GeometryConvertorInput model = Read(R"({"outside_boundaries": [
        {"min": {"x": 1.23456789, "y": -1.23456789, "z": 0.0003}, "max": {"x": 2, "y": 0, "z": 0.0003}}],
        "inside_boundaries": [{"min": {"x": 1}}]})");
    ASSERT_EQ(model.outside_boundaries.size(), 1u);
    const Boundary3D& box = model.outside_boundaries[0];
    // Corners are held as whole ten-thousandths: 1.23456789 becomes 12345.6789 and is cut to
    // 12345.
    EXPECT_EQ(box.min[0], 12345);
    // Cut towards zero; rounding down would give -12346.
    EXPECT_EQ(box.min[1], -12345);
    // A plain cast would therefore give 2, so the conversion has to allow for the binary error
    // before it cuts.
    EXPECT_EQ(box.min[2], 3) << "0.0003 * 10000 is a hair below 3 in binary";
    EXPECT_EQ(box.material, -1) << "read without \"material\"";
    ASSERT_EQ(model.inside_boundaries.size(), 1u);
    EXPECT_EQ(model.inside_boundaries[0].max, (std::array<int64_t, 3>{0, 0, 0})) << "a missing corner reads as 0";

    Json::Value written;
    model.ToJson(written);
    EXPECT_DOUBLE_EQ(written["outside_boundaries"][0]["min"]["x"].asDouble(), 1.2345);
    // Goes through text once more to show that a corner does not drift: 12345 is written as 1.2345
    // and must come back as 12345, not one unit less.
    const GeometryConvertorInput again = Read(korvex::test::PrintJson(written));
    EXPECT_EQ(again.outside_boundaries[0].min, box.min);
    EXPECT_EQ(again.outside_boundaries[0].max, box.max);
}

TEST(ThermalRecordsJson, BlockReadsItsCornersAndRefusesWrongTypes)
{
    const GeometryConvertorInput model = Read(R"({"blocks": [{"min": {"x": 0, "y": 0, "z": 0},
        "max": {"x": 1, "y": 0.5, "z": 0.25}, "material_name": "Cihla", "lambda": 0.8, "color": 255,
        "material_id": 7}]})");
    ASSERT_EQ(model.blocks.size(), 1u);
    // In ten-thousandths, 0.5 is 5000 and 0.25 is 2500.
    EXPECT_EQ(model.blocks[0].max, (std::array<int64_t, 3>{10000, 5000, 2500}));
    EXPECT_EQ(model.blocks[0].material_name, "Cihla");
    EXPECT_EQ(model.blocks[0].material_id, 7);
    // The block leaves this id and emissivity2 out, so their defaults of 0 and 0.9 appear.
    EXPECT_EQ(model.blocks[0].thermal_properties_id, 0);
    EXPECT_DOUBLE_EQ(model.blocks[0].emissivity2, 0.9);

    GeometryConvertorInput wrong;
    // Blocks are stricter than materials: a text that is no number throws instead of leaving the
    // default.
    EXPECT_THROW(wrong.FromJson(ParseJson(R"({"blocks": [{"lambda": "much"}]})")), Json::Exception);
    // Multiplied by 10000 this is far beyond the int64 range, which ends near 9.2e18, and must be
    // refused before the cast. The exception is of another type than the one above, so a caller
    // has to handle both.
    EXPECT_THROW(wrong.FromJson(ParseJson(R"({"blocks": [{"min": {"x": 1e300}}]})")), KXError);
}

TEST(ThermalRecordsJson, SignerRules)
{
    EXPECT_EQ(Read("{}").signer, "Korvex");
    // The default signer stands in for a missing member, not for an empty one: a signer given as
    // empty stays empty.
    EXPECT_EQ(Read(R"({"signer": ""})").signer, "");
    EXPECT_EQ(Read(R"({"signer": "Jan"})").signer, "Jan");
    EXPECT_EQ(Read(R"({"project_name": "Dům"})").project_name, "Dům");
}

TEST(ThermalRecordsJson, ReportCodesAndTexts)
{
    // The position of a text in these arrays is its code. The texts are part of the shared JSON
    // form, so changing one breaks reading as well as writing.
    const char* const conversion[] = {"ok", "ok, cutted out", "not perpendicular", "not perpendicular with scene"};
    const char* const cut[] = {"none", "cut out", "cut partially"};
    const char* const perpendicular[] = {
        "not perpendicular", "perpendicular as wall", "perpendicular as slab", "not in perpendicular system"};
    const char* const collision[] = {"not colliding", "colliding once", "colliding multiple"};
    // Codes run to 3 because two of the lists have four texts. The cut and collision lists have
    // three, so for code 3 their members must be left out.
    for (int code = 0; code < 4; ++code) {
        ShapeReport entry;
        entry.conversion_result = code;
        entry.cut_state = code;
        entry.perpendicular = code;
        entry.collision = code;
        Json::Value out;
        entry.ToJson(out);
        EXPECT_EQ(out["conversion_result"].asString(), conversion[code]);
        EXPECT_EQ(out["perpendicular"].asString(), perpendicular[code]);
        EXPECT_EQ(out.isMember("cut_state"), code < 3);
        EXPECT_EQ(out.isMember("collision"), code < 3);
        // Also keeps code 3 from reading past the end of the two shorter arrays.
        if (code < 3) {
            EXPECT_EQ(out["cut_state"].asString(), cut[code]);
            EXPECT_EQ(out["collision"].asString(), collision[code]);
        }
        // Reading the texts back must lead to the same codes they were written from.
        ShapeReport back;
        back.FromJson(out);
        EXPECT_EQ(back.conversion_result, code);
        EXPECT_EQ(back.perpendicular, code);
    }
    // A code outside the list, above or below, has no text, so the member is left out; -1 must not
    // be used as an index.
    ShapeReport five;
    five.conversion_result = 5;
    five.cut_state = -1;
    Json::Value out;
    five.ToJson(out);
    EXPECT_FALSE(out.isMember("conversion_result"));
    EXPECT_FALSE(out.isMember("cut_state"));

    ShapeReport unknown;
    unknown.FromJson(ParseJson(R"({"cut_state": "sliced", "shape_id": 4, "deviation": 0.5})"));
    // An unknown text falls back to CutNone without throwing, and the members next to it are still
    // read.
    EXPECT_EQ(unknown.cut_state, CutNone);
    EXPECT_EQ(unknown.shape_id, 4);
    EXPECT_DOUBLE_EQ(unknown.deviation, 0.5);
}

TEST(ThermalRecordsJson, ShapeMembersRoundTrip)
{
    const GeometryConvertorInput model = Read(R"({"shapes": [{"faces": [{"normal": {"x": 0, "y": 0, "z": 1},
        "outline": [{"x": 0, "y": 0, "z": 0}, {"x": 1, "y": 0, "z": 0}, {"x": 1, "y": 1, "z": 0}]}],
        "outside_normal": {"x": 1, "y": 0, "z": 0}, "layers": [{"thickness": "0,02", "material_index": 2},
        {"thickness": 0.15}], "boundary_faces": [{"face_index": 0, "is_internal": true}], "rotation": 12,
        "has_conditions": true, "wall_id": "5", "conditions_id": 1}]})");
    ASSERT_EQ(model.shapes.size(), 1u);
    const Shape3DP& shape = model.shapes[0];
    EXPECT_EQ(shape.faces.size(), 1u);
    EXPECT_DOUBLE_EQ(shape.outside_normal.x, 1.0);
    ASSERT_EQ(shape.layers.size(), 2u);
    // The thickness was given as the text "0,02", with a decimal comma, and wall_id below as the
    // text "5"; both are read as numbers.
    EXPECT_DOUBLE_EQ(shape.layers[0].thickness, 0.02);
    EXPECT_EQ(shape.layers[0].material_index, 2);
    // The second layer names no material and gets index 0.
    EXPECT_EQ(shape.layers[1].material_index, 0);
    ASSERT_EQ(shape.boundary_faces.size(), 1u);
    EXPECT_TRUE(shape.boundary_faces[0].is_internal);
    EXPECT_TRUE(shape.has_conditions);
    EXPECT_FALSE(shape.inverted_conditions);
    EXPECT_EQ(shape.wall_id, 5);
    EXPECT_EQ(shape.conditions_id, 1);

    Json::Value written;
    model.ToJson(written);
    Json::Value again;
    // The first written form is the reference rather than the request, which leaves members out
    // and gives some numbers as text. Writing, reading and writing again must change nothing.
    Read(korvex::test::PrintJson(written)).ToJson(again);
    EXPECT_EQ(korvex::test::PrintJson(again), korvex::test::PrintJson(written));
}

TEST(ThermalRecordsJson, ListsAppendToWhatTheTargetHolds)
{
    GeometryConvertorInput model;
    model.materials.resize(2);
    Json::Value out = ParseJson(R"({"materials": [{"id": 99}]})");
    // The two default materials are added behind the entry already there, which makes three. A
    // caller that wants the model's lists alone has to pass a value without them.
    model.ToJson(out);
    ASSERT_EQ(out["materials"].size(), 3u);
    EXPECT_EQ(out["materials"][0]["id"].asInt(), 99);
}

TEST(ThermalRecordsJson, ListsGivenAsObjectsAreReadInKeyOrder)
{
    const GeometryConvertorInput model = Read(R"({"materials": {"b": {"id": 2}, "a": {"id": 1}},
        "cut_planes": "none", "thermal_properties": {"City": "Brno", "Altitude": "230"}})");
    ASSERT_EQ(model.materials.size(), 2u);
    // Json::Value walks an object by sorted key, so "a" comes first although the text gives "b"
    // first.
    EXPECT_EQ(model.materials[0].id, 1);
    // A text where a list belongs reads as an empty list.
    EXPECT_TRUE(model.cut_planes.empty());
    EXPECT_EQ(model.thermal_properties.at("City"), "Brno");
    ASSERT_NE(model.FindMaterial(2), nullptr);
    // An unknown id gives a null pointer, so callers have to check before using the result.
    EXPECT_EQ(model.FindMaterial(3), nullptr);
}

TEST(ThermalRecordsJson, ConditionSets)
{
    const GeometryConvertorInput model = Read(R"({"sandwich_properties": [{"internal": {"conditions":
        {"January": {"Te": 20, "days": 31, "note": "x"}, "U": 5}, "rhsicr": "0,5"}, "external": {}}]})");
    ASSERT_EQ(model.sandwich_properties.size(), 1u);
    const BoundaryConditions& internal = model.sandwich_properties[0].internal;
    // The entry "U" holds a number instead of a row of values, so January alone remains.
    EXPECT_EQ(internal.conditions.size(), 1u) << "a row that is not an object is left out";
    // Te and days are kept; the note is a text that is no number and is dropped without an error.
    EXPECT_EQ(internal.conditions.at("January").size(), 2u);
    EXPECT_DOUBLE_EQ(internal.rhsicr, 0.5);
    // One month with these two values does not make a complete set.
    EXPECT_FALSE(internal.IsComplete());
    Json::Value out;
    model.sandwich_properties[0].ToJson(out);
    // The external set was given without conditions, and the member is left out rather than
    // written empty.
    EXPECT_FALSE(out["external"].isMember("conditions"));
    EXPECT_DOUBLE_EQ(out["internal"]["conditions"]["January"]["Te"].asDouble(), 20.0);
}

TEST(ThermalRecordsJson, CutPlaneConstructors)
{
    // This constructor takes a point and a normal and scales the normal to length one, so (0, 0,
    // 2) becomes (0, 0, 1).
    const CutPlane byPoint({1, 2, 3}, {0, 0, 2});
    EXPECT_DOUBLE_EQ(byPoint.normal.z, 1.0);
    EXPECT_DOUBLE_EQ(byPoint.a.y, 2.0);
    // A normal of length 5: the point (0, 1.2, 1.6) lies on 3y + 4z = 10, which the
    // point n d / |n| = (0, 6, 8) would not.
    const CutPlane byCoefficients(0, 3, 4, 10);
    // The normal built from coefficients keeps its length of 5, unlike the one above. The point is
    // n d / |n|², here (0, 3, 4) times 10 / 25.
    EXPECT_DOUBLE_EQ(byCoefficients.normal.y, 3.0);
    EXPECT_DOUBLE_EQ(byCoefficients.a.y, 1.2);
    EXPECT_DOUBLE_EQ(byCoefficients.a.z, 1.6);
    // A zero normal would mean dividing by zero. The sum below would be NaN and fail the
    // comparison if that division took place.
    const CutPlane withoutNormal(0, 0, 0, 10);
    EXPECT_DOUBLE_EQ(withoutNormal.a.x + withoutNormal.a.y + withoutNormal.a.z, 0.0);
}

} // namespace
