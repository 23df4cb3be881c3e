/*
 * Tests how a terrain mesh reads points from text files and what it derives from them: bounds,
 * outline and triangles. The fixture writes text into a temporary folder and loads it by wide
 * path, while two helpers turn paths and boxes into arrays that can be compared exactly. Failed
 * and repeated loads run on a mesh that already has content, to show what is kept and what is
 * replaced. Further tests cover the base offset, replacing paths by hand and copying.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Ifc/GeoMesh.h"
#include "support/ScopedDecimalCommaLocale.h"
#include "support/TempDir.h"

namespace {

using korvex::test::TempDir;
using korvex::test::WidePath;
using korvex::test::WriteFile;

using Points = std::vector<std::array<double, 3>>;

// The comparison is exact and depends on order, so tests that use this also pin down the sequence
// of points.
Points PointsOf(const Path3D& path)
{
    Points points;
    for (const Point3DKX& point : path)
        points.push_back({point.x, point.y, point.z});
    return points;
}

// The box's `extra` value is left out here, so a test that cares about it has to check it
// separately.
std::array<double, 6> Corners(const AABB& box)
{
    return {box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ};
}

class GeoMeshLoad : public ::testing::Test {
protected:
    // Loads text written to a file of the test's folder.
    int Load(GeoMesh& mesh, const std::string& text, bool sort = false, const std::string& name = "points.txt")
    {
        WriteFile(m_folder / name, text);
        return mesh.LoadFromFile(WidePath(m_folder / name), sort);
    }

    // GoogleTest builds a new fixture for each test, so files from one test are not seen by
    // another.
    TempDir m_folder{"korvex-terrain"};
};

struct LoadCase {
    const char* name;
    std::string text;
    bool sort;
    // 0 is `GeoMesh::kLoaded` and 1 is `GeoMesh::kBadFile`.
    int result;
    Points points; // for result 0
};

// One bad line rejects the whole file. A final line feed ends the last line without starting an
// empty one, but an empty line in the middle is an error. Blanks may precede a number, not a
// comma, and whatever follows the third number is ignored: "-4.5e1,+5,6,7" gives -45, 5, 6.
// Sorting compares the lines as text, so "10,0,0" comes before "9,0,0" because '1' is less than
// '9'.
const LoadCase kLoadCases[] = {
    {"two lines with a final line feed", "1,2,3\n4,5,6\n", false, 0, {{1, 2, 3}, {4, 5, 6}}},
    {"two lines without a final line feed", "1,2,3\n4,5,6", false, 0, {{1, 2, 3}, {4, 5, 6}}},
    {"carriage return and line feed", "1,2,3\r\n4,5,6\r\n", false, 0, {{1, 2, 3}, {4, 5, 6}}},
    {"blanks before numbers, text after the third", " 1,\t2, 3;x,y\n-4.5e1,+5,6,7\n", false, 0,
        {{1, 2, 3}, {-45, 5, 6}}},
    {"text after a lone carriage return belongs to the line", "1,2,3\r4,5,6\n", false, 0, {{1, 2, 3}}},
    {"characters beyond ASCII after the numbers", "1,2,3 \xC2\xB0\n", false, 0, {{1, 2, 3}}},
    {"sorted as text, not as numbers", "9,0,0\n10,0,0\n", true, 0, {{10, 0, 0}, {9, 0, 0}}},
    {"unsorted keeps the file order", "9,0,0\n10,0,0\n", false, 0, {{9, 0, 0}, {10, 0, 0}}},
    {"sorting keeps equal lines in order", "2,0,0\n1,0,0\n2,0,0\n", true, 0, {{1, 0, 0}, {2, 0, 0}, {2, 0, 0}}},
    {"semicolons instead of commas", "1;2;3\n", false, 1, {}},
    {"a blank before a comma", "1 ,2,3\n", false, 1, {}},
    {"two numbers only", "1,2\n", false, 1, {}},
    {"an empty line in the middle", "1,2,3\n\n4,5,6\n", false, 1, {}},
    {"a line of blanks", "1,2,3\n  \n", false, 1, {}},
    {"a line that is not a number", "x,y,z\n", false, 1, {}},
    {"an empty file", "", false, 1, {}},
    {"a file of one line feed", "\n", false, 1, {}},
};

TEST_F(GeoMeshLoad, LoadsLinesOfThreeNumbers)
{
    for (const LoadCase& row : kLoadCases) {
        SCOPED_TRACE(row.name);
        // A new mesh for each row means that a rejected file must leave no points at all, not even
        // those from good lines before the bad one.
        GeoMesh mesh;
        EXPECT_EQ(row.result, Load(mesh, row.text, row.sort));
        EXPECT_EQ(row.result == GeoMesh::kLoaded, mesh.IsValid());
        EXPECT_EQ(row.points, PointsOf(mesh.GetAllPoints()));
        EXPECT_EQ(row.points, PointsOf(mesh.GetInnerPoints()));
        // The name is recorded whether or not the load succeeds.
        EXPECT_EQ(WidePath(m_folder / "points.txt"), mesh.GetFilename());
    }
}

TEST_F(GeoMeshLoad, BoundsAndOutlineFollowThePoints)
{
    GeoMesh mesh;
    ASSERT_EQ(GeoMesh::kLoaded, Load(mesh, "1,2,3\n4,5,6\n"));
    EXPECT_EQ((std::array<double, 6>{1, 2, 3, 4, 5, 6}), Corners(mesh.GetAABB()));
    EXPECT_EQ(0.0, mesh.GetAABB().extra);
    // The outline is the bounding rectangle at height 0, not a hull of the points. It starts at
    // the lower corner and goes along y first, so two points already give four corners.
    EXPECT_EQ((Points{{1, 2, 0}, {1, 5, 0}, {4, 5, 0}, {4, 2, 0}}), PointsOf(mesh.GetOutline()));
}

TEST_F(GeoMeshLoad, ReadsNumbersInTheCLocale)
{
    // Must stay alive during the load. A parser that followed this locale would stop at the point
    // in "1.5" and not find the comma it needs next.
    korvex::test::ScopedDecimalCommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    GeoMesh mesh;
    ASSERT_EQ(GeoMesh::kLoaded, Load(mesh, "1.5,2.25,3.125\n"));
    // These fractions are exact in binary, so comparing without a tolerance is right.
    EXPECT_EQ((Points{{1.5, 2.25, 3.125}}), PointsOf(mesh.GetAllPoints()));
}

TEST_F(GeoMeshLoad, AFailedLoadChangesNothingButTheFileName)
{
    GeoMesh mesh;
    ASSERT_EQ(GeoMesh::kLoaded, Load(mesh, "0,0,1\n10,0,2\n0,10,3\n"));
    // Asking for the triangles before the failures means there is a result that a failed load
    // could wrongly discard.
    ASSERT_EQ(1u, mesh.GetAsTriangles().size());
    // The first line is valid, so this also shows that points read before the error do not reach
    // the mesh.
    WriteFile(m_folder / "bad.txt", "1,2,3\n1;2;3\n");
    WriteFile(m_folder / "empty.txt", "");
    const std::vector<std::pair<const char*, std::wstring>> failures = {
        {"bad line", WidePath(m_folder / "bad.txt")},
        {"empty file", WidePath(m_folder / "empty.txt")},
        {"missing file", WidePath(m_folder / "missing.txt")},
        {"a folder", WidePath(m_folder.Path())},
    };
    // The failures run one after another on the same mesh, so the points, outline, box and
    // triangle have to survive all four, while the file name follows the latest attempt.
    for (const auto& [name, path] : failures) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GeoMesh::kBadFile, mesh.LoadFromFile(path, false));
        EXPECT_EQ(path, mesh.GetFilename());
        EXPECT_EQ((Points{{0, 0, 1}, {10, 0, 2}, {0, 10, 3}}), PointsOf(mesh.GetAllPoints()));
        EXPECT_EQ(4u, mesh.GetOutline().size());
        EXPECT_EQ((std::array<double, 6>{0, 0, 1, 10, 10, 3}), Corners(mesh.GetAABB()));
        EXPECT_EQ(1u, mesh.GetAsTriangles().size());
    }
}

TEST_F(GeoMeshLoad, AnUnreadableOrEmptyFileLeavesANewMeshInvalid)
{
    for (const std::wstring& path : {WidePath(m_folder / "missing.txt"), WidePath(m_folder.Path())}) {
        GeoMesh mesh;
        EXPECT_EQ(GeoMesh::kBadFile, mesh.LoadFromFile(path, true));
        EXPECT_FALSE(mesh.IsValid());
        EXPECT_TRUE(mesh.GetOutline().empty());
        // An empty box has its minimum at the largest double and its maximum at the lowest, so the
        // first point added would set both.
        EXPECT_EQ(std::numeric_limits<double>::max(), mesh.GetAABB().minX);
    }
}

TEST_F(GeoMeshLoad, ASecondLoadReplacesPointsOutlineAndTriangles)
{
    GeoMesh mesh;
    ASSERT_EQ(GeoMesh::kLoaded, Load(mesh, "0,0,0\n10,0,0\n0,10,0\n", false, "first.txt"));
    // Makes the first triangle exist before the second load, so a stale list would show up below
    // as a wrong count.
    ASSERT_EQ(1u, mesh.GetAsTriangles().size());
    // The second square is smaller and higher, so bounds that merely grew would keep x at 10 and
    // the lowest z at 0 instead of giving 2 and 5.
    ASSERT_EQ(GeoMesh::kLoaded, Load(mesh, "0,0,5\n2,0,5\n2,2,5\n0,2,5\n", false, "second.txt"));
    EXPECT_EQ(4u, mesh.GetAllPoints().size());
    EXPECT_EQ((Points{{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}), PointsOf(mesh.GetOutline()));
    EXPECT_EQ((std::array<double, 6>{0, 0, 5, 2, 2, 5}), Corners(mesh.GetAABB()));
    EXPECT_EQ(2u, mesh.GetAsTriangles().size());
}

TEST(GeoMesh, StartsEmptyWithoutBase)
{
    const GeoMesh mesh;
    EXPECT_FALSE(mesh.IsValid());
    EXPECT_EQ(std::numeric_limits<double>::max(), mesh.GetAABB().minX);
    EXPECT_EQ(std::numeric_limits<double>::lowest(), mesh.GetAABB().maxZ);
    EXPECT_TRUE(mesh.GetFilename().empty());
    EXPECT_EQ(0.0, mesh.GetBaseX());
    EXPECT_FALSE(mesh.HasBaseOffset());
    EXPECT_TRUE(mesh.GetAsTriangles().empty());
}

TEST(GeoMesh, HasBaseOffsetLooksAtXAndYOnly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The rows follow from comparing with zero: -0.0 equals 0 and is no offset, while NaN differs
    // from every number and so counts as one.
    const struct {
        const char* name;
        double x, y, z, rotation;
        bool offset;
    } rows[] = {
        {"all zero", 0, 0, 0, 0, false},
        {"negative zero", -0.0, -0.0, 0, 0, false},
        {"z and rotation do not count", 0, 0, 250, 1.5, false},
        {"NaN z and rotation do not count", 0, 0, nan, nan, false},
        {"x", 700000, 0, 0, 0, true},
        {"y", 0, -1100000, 0, 0, true},
        {"NaN x counts as differing", nan, 0, 0, 0, true},
        {"NaN y counts as differing", 0, nan, 0, 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const GeoMesh mesh;
        // The base can be set on a const mesh.
        mesh.SetBase(row.x, row.y, row.z, row.rotation);
        EXPECT_EQ(row.offset, mesh.HasBaseOffset());
        // Compares sign bits because -0.0 == 0.0 holds, so plain equality could not show that the
        // sign of a negative zero was kept.
        EXPECT_EQ(std::signbit(row.x), std::signbit(mesh.GetBaseX()));
        // NaN is unequal even to itself, so the NaN rows pass through the second condition.
        EXPECT_TRUE(mesh.GetBaseY() == row.y || std::isnan(row.y));
        EXPECT_TRUE(mesh.GetBaseZ() == row.z || std::isnan(row.z));
        EXPECT_TRUE(mesh.GetBaseRotationZ() == row.rotation || std::isnan(row.rotation));
    }
}

TEST_F(GeoMeshLoad, SettingPathsKeepsBoundsAndTriangles)
{
    GeoMesh mesh;
    ASSERT_EQ(GeoMesh::kLoaded, Load(mesh, "0,0,0\n10,0,0\n0,10,0\n"));
    // A copy rather than a reference, so the last check compares with the list as it was before
    // the paths changed.
    const std::vector<KXTriangle> triangles = mesh.GetAsTriangles();
    Path3D points{{50, 50, 1}, {60, 50, 1}};
    points.GetAABB(true);
    // Replaces just this one path: the inner points stay at three, and the mesh's box still ends
    // at x = 10 although the new points reach 60.
    mesh.SetAllPoints(points);
    mesh.SetOutline(Path3D{{-1, -1, 0}});
    EXPECT_EQ((Points{{50, 50, 1}, {60, 50, 1}}), PointsOf(mesh.GetAllPoints()));
    EXPECT_EQ(60.0, Path3D(mesh.GetAllPoints()).GetAABB(false).maxX);
    EXPECT_EQ((Points{{-1, -1, 0}}), PointsOf(mesh.GetOutline()));
    EXPECT_EQ(3u, mesh.GetInnerPoints().size());
    EXPECT_EQ(10.0, mesh.GetAABB().maxX);
    EXPECT_EQ(triangles.size(), mesh.GetAsTriangles().size());
}

TEST_F(GeoMeshLoad, CopyCarriesEverythingAndTrianglesOnce)
{
    // Runs with and without triangles present at the time of the copy. Either way the copy must
    // report two; carrying them over and then adding them again would give four.
    for (const bool triangulatedFirst : {false, true}) {
        SCOPED_TRACE(triangulatedFirst ? "source triangulated" : "source not triangulated");
        GeoMesh mesh;
        ASSERT_EQ(GeoMesh::kLoaded, Load(mesh, "0,0,1\n4,0,2\n4,3,3\n0,3,4\n"));
        mesh.SetBase(700000, 1100000, 250, 0.25);
        if (triangulatedFirst) {
            ASSERT_EQ(2u, mesh.GetAsTriangles().size());
        }
        const std::unique_ptr<GeoMesh> copy = mesh.Copy();
        EXPECT_EQ(Corners(mesh.GetAABB()), Corners(copy->GetAABB()));
        EXPECT_EQ(PointsOf(mesh.GetOutline()), PointsOf(copy->GetOutline()));
        EXPECT_EQ(PointsOf(mesh.GetInnerPoints()), PointsOf(copy->GetInnerPoints()));
        EXPECT_EQ(PointsOf(mesh.GetAllPoints()), PointsOf(copy->GetAllPoints()));
        EXPECT_EQ(mesh.GetFilename(), copy->GetFilename());
        EXPECT_EQ(700000.0, copy->GetBaseX());
        EXPECT_EQ(1100000.0, copy->GetBaseY());
        EXPECT_EQ(250.0, copy->GetBaseZ());
        EXPECT_EQ(0.25, copy->GetBaseRotationZ());
        const std::vector<KXTriangle>& source = mesh.GetAsTriangles();
        const std::vector<KXTriangle>& copied = copy->GetAsTriangles();
        ASSERT_EQ(2u, copied.size());
        for (size_t i = 0; i < copied.size(); ++i) {
            // Compares raw bytes, which is stricter than comparing values: the triangles must have
            // the same order and vertices, and even 0.0 and -0.0 would differ.
            EXPECT_EQ(0, std::memcmp(&source[i], &copied[i], sizeof(KXTriangle)));
        }
    }
}

} // namespace
