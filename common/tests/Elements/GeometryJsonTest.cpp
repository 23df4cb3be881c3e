/*
 * Checks how points, paths, faces and whole shapes are written to JSON and read back. FullFace and
 * FullShape build filled-in values for the golden comparisons and for the write-then-read test,
 * while SamePoint and SamePath judge what was read. Reading takes less than writing gives: a face
 * takes its normal, outline and holes, a shape takes its faces, and flags, materials, colour and
 * edges in the input change nothing.
 */
#include <gtest/gtest.h>

#include <json/value.h>

#include "Elements/Path3D.h"
#include "Elements/Point3DKX.h"
#include "Elements/Poly3D.h"
#include "Elements/Shape3D.h"
#include "support/GoldenJson.h"

namespace {

using korvex::test::MatchesGolden;
using korvex::test::ParseJson;

// Exact comparison is enough because the values used, such as 0.25 and 2.5, are held exactly by a
// double and survive the way through text.
bool SamePoint(const Point3DKX& a, const Point3DKX& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool SamePath(const Path3D& a, const Path3D& b)
{
    // The four-iterator form also compares lengths, so a path that is just the beginning of the
    // other is not taken as equal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SamePoint);
}

// A face with every member in use: two holes, one of them without points, the flag
// bits and a bit without meaning, material 0.
Poly3D FullFace()
{
    Poly3D face;
    face.normal = {0, 0, 1};
    face.outline = {{0, 0, 0}, {2.5, 0, 0}, {2.5, 1, 0}};
    // The empty second hole must survive as a hole: the read-back test expects two holes for this
    // face, not one.
    face.holes = {Path3D{{1, 0.25, 0}, {1.5, 0.25, 0}, {1.5, 0.75, 0}}, Path3D{}};
    face.flags = Poly3D::kInvisible | Poly3D::kCurved | Poly3D::kHolesConcave | 0x100;
    face.material = 0;
    return face;
}

Shape3D FullShape()
{
    Shape3D shape;
    shape.faces = {FullFace(), Poly3D()};
    shape.faces[1].normal = {-1, 0, 0};
    shape.faces[1].outline = {{0, 0, 0}, {0, 1, 0}, {0, 1, 3}};
    shape.faces[1].flags = Poly3D::kConcave;
    shape.faces[1].material = 7;
    shape.edges = {{{0, 0, 0}, {2.5, 0, 0}, 0}, {{2.5, 0, 0}, {2.5, 1, 0}, -1}, {{0, 0, 0}, {0, 0, 3}, 12}};
    shape.flags = Shape3D::kCurved | Shape3D::kOpened;
    shape.color = 0;
    shape.material = 0;
    return shape;
}

// The first letter of a member name picks the coordinate, and upper case does not count. Members
// come in name order, so with x and xb the value 2 of xb is written last and stays.
TEST(Point3DKXJson, ReadsMembersByTheirFirstLetter)
{
    const struct {
        const char* name;
        const char* json;
        Point3DKX expected;
    } cases[] = {
        {"all three", R"({"x": 1, "y": 2, "z": 3})", {1, 2, 3}},
        {"missing z keeps it", R"({"x": 1, "y": 2})", {1, 2, 9}},
        {"longer names count", R"({"xcoord": 4, "yy": 5, "zeta": 6})", {4, 5, 6}},
        {"later name wins", R"({"x": 1, "xb": 2})", {2, 8, 9}},
        {"other members ignored", R"({"w": 1, "X": 2, "": 3})", {7, 8, 9}},
        {"numbers as booleans and null", R"({"x": true, "y": null})", {1, 0, 9}},
        {"null leaves every coordinate", "null", {7, 8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No input holds 7, 8 or 9, so a coordinate that still has its start value was not
        // written. A null member does write, giving 0, while a null in place of the whole point
        // does not.
        Point3DKX point{7, 8, 9};
        point.FromJson(ParseJson(c.json));
        EXPECT_TRUE(SamePoint(point, c.expected)) << point.x << " " << point.y << " " << point.z;
    }
}

TEST(Point3DKXJson, WrongKindsRaiseTheJsonError)
{
    for (const char* json : {"[1, 2, 3]", R"({"x": "one"})", R"({"y": {}})", "5"}) {
        SCOPED_TRACE(json);
        Point3DKX point;
        EXPECT_THROW(point.FromJson(ParseJson(json)), Json::Exception);
    }
}

TEST(Path3DJson, AppendsAfterWhatTheArrayHoldsAndLeavesNullAlone)
{
    Json::Value out(Json::arrayValue);
    out.append("kept");
    Path3D{{1, 2, 3}}.ToJson(out);
    EXPECT_EQ(ParseJson(R"(["kept", {"x": 1.0, "y": 2.0, "z": 3.0}])"), out);

    Json::Value untouched;
    // An empty path appends nothing, so the value is not turned into an array. This agrees with
    // the null outline of a default face below.
    Path3D().ToJson(untouched);
    EXPECT_TRUE(untouched.isNull());
}

TEST(Path3DJson, ReadingReplacesThePointsOverZero)
{
    Path3D path{{9, 9, 9}, {8, 8, 8}, {7, 7, 7}};
    // Each new point starts from zero rather than from the 9 or 8 that stood at its place: {"x":
    // 1} becomes 1, 0, 0.
    path.FromJson(ParseJson(R"([{"x": 1}, {"y": 2, "z": 3}])"));
    EXPECT_TRUE(SamePath(path, Path3D{{1, 0, 0}, {0, 2, 3}}));
    path.FromJson(Json::Value());
    EXPECT_TRUE(path.empty());
}

TEST(Poly3DJson, WritesEveryMemberAsTheGoldenFile)
{
    Json::Value out;
    FullFace().ToJson(out);
    EXPECT_TRUE(MatchesGolden(out, "Elements/poly3d_full.json"));
}

TEST(Poly3DJson, EmptyOutlineIsNullAndNoMaterialIsNotWritten)
{
    Json::Value out;
    Poly3D().ToJson(out);
    EXPECT_EQ(ParseJson(R"({"normal": {"x": 0.0, "y": 0.0, "z": 0.0}, "outline": null, "flags": 0,
        "is_concave": false, "is_curved": false, "is_holes_concave": false, "is_invisible": false})"),
        out);
}

TEST(Poly3DJson, ReadsGeometryOnlyAndReplacesOutlineAndHoles)
{
    Poly3D face = FullFace();
    face.flags = 5;
    face.material = 3;
    // Outline and holes are missing here, and that empties them instead of keeping those of
    // FullFace.
    face.FromJson(ParseJson(R"({"normal": {"z": -1}, "flags": 2, "material": 9, "is_curved": true})"));
    EXPECT_TRUE(SamePoint(face.normal, {0, 0, -1}));
    EXPECT_TRUE(face.outline.empty());
    EXPECT_TRUE(face.holes.empty());
    EXPECT_EQ(5, face.flags);
    EXPECT_EQ(3, face.material);
}

TEST(Shape3DJson, WritesEveryMemberAsTheGoldenFile)
{
    Json::Value out;
    FullShape().ToJson(out);
    EXPECT_TRUE(MatchesGolden(out, "Elements/shape3d_full.json"));
}

TEST(Shape3DJson, ColourAboveZeroIsWrittenNoMaterialIsNot)
{
    Shape3D shape;
    shape.color = 5;
    Json::Value out;
    shape.ToJson(out);
    EXPECT_EQ(ParseJson(R"({"flags": 0, "is_curved": false, "is_opened": false, "color": 5})"), out);
}

TEST(Shape3DJson, TheGoldenFileReadsBackIntoTheSameFaces)
{
    Shape3D read;
    // Printing and parsing again sends the numbers through text, so the printed digits are tested
    // too.
    read.FromJson(ParseJson(korvex::test::PrintJson([] {
        Json::Value out;
        FullShape().ToJson(out);
        return out;
    }())));
    const Shape3D original = FullShape();
    // Sizes are asserted, since the loops below index both shapes.
    ASSERT_EQ(original.faces.size(), read.faces.size());
    for (size_t i = 0; i < read.faces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(SamePoint(original.faces[i].normal, read.faces[i].normal));
        EXPECT_TRUE(SamePath(original.faces[i].outline, read.faces[i].outline));
        ASSERT_EQ(original.faces[i].holes.size(), read.faces[i].holes.size());
        for (size_t k = 0; k < read.faces[i].holes.size(); ++k)
            EXPECT_TRUE(SamePath(original.faces[i].holes[k], read.faces[i].holes[k]));
        // A new face keeps its own flags and material: they are not read.
        EXPECT_EQ(0, read.faces[i].flags);
        EXPECT_EQ(-1, read.faces[i].material);
    }
    EXPECT_TRUE(read.edges.empty());
    EXPECT_EQ(0, read.flags);
}

TEST(Shape3DJson, ReadsAPostedShapeWithOddMembers)
{
    // x-prefixed names, a missing coordinate, a face without outline, a null hole.
    const Json::Value posted = ParseJson(R"({"faces": [
        {"normal": {"xn": 1, "yn": 0}, "outline": [{"x1": 1, "y1": 2, "z1": 3}, {"y": 4}],
         "holes": [null, [{"x": 5}]]},
        {"normal": {"z": 1}}], "edges": [{"beg": {}}], "color": 4, "flags": 1})");
    Shape3D shape;
    shape.FromJson(posted);
    ASSERT_EQ(2u, shape.faces.size());
    EXPECT_TRUE(SamePoint(shape.faces[0].normal, {1, 0, 0}));
    EXPECT_TRUE(SamePath(shape.faces[0].outline, Path3D{{1, 2, 3}, {0, 4, 0}}));
    ASSERT_EQ(2u, shape.faces[0].holes.size());
    EXPECT_TRUE(shape.faces[0].holes[0].empty());
    EXPECT_TRUE(SamePath(shape.faces[0].holes[1], Path3D{{5, 0, 0}}));
    EXPECT_TRUE(shape.faces[1].outline.empty());
    EXPECT_TRUE(shape.edges.empty());
    EXPECT_EQ(0, shape.color);

    // The second read adds its two faces to the two already there, 2 + 2 = 4, although a single
    // face replaces its outline. Read into a new shape when the old faces are not wanted.
    shape.FromJson(posted);
    EXPECT_EQ(4u, shape.faces.size()) << "faces already present stay";
}

} // namespace
