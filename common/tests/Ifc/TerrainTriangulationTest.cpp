/*
 * Checks the triangulation of terrain points, taken by their plan position, through GeoMesh and in
 * the last test also directly. Triangulate is the common path: it puts points into a mesh, takes
 * the triangles and runs the exact checks on them. Small sets and points on a circle have a known
 * result, random points are compared with CGAL, and grids, where several results are valid, get
 * the checks alone. Further tests cover refused ranges, meshes in several threads and the records
 * that the compact list yields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <thread>

#include "Diagnostics/exceptions.h"
#include "Ifc/DelaunayTriangulation.h"
#include "Ifc/GeoMesh.h"
#include "Ifc/PlanGrid.h"
#include "support/CgalDelaunay.h"
#include "support/TriangulationChecks.h"

namespace {

using korvex::test::CgalDelaunayTriangles;
using korvex::test::CheckTriangulation;
using korvex::test::TriangleSet;
using TriangleSetType = std::set<std::array<int32_t, 3>>;

// Coordinates that are not finite; such points are left out of the triangulation, but they keep
// their place in the numbering.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// The triangles of a mesh holding the points, after the exact checks of the whole
// triangulation.
std::vector<KXTriangle> Triangulate(const Path3D& points)
{
    GeoMesh mesh;
    mesh.SetAllPoints(points);
    // Copied into a vector, as the list belongs to the mesh, which ends with this function.
    std::vector<KXTriangle> triangles = mesh.GetAsTriangles();
    // An empty string means that no check failed; otherwise the text says what is wrong. EXPECT
    // lets the caller go on and compare the triangles as well.
    EXPECT_EQ("", CheckTriangulation(points, triangles));
    return triangles;
}

Path3D Plan(std::initializer_list<std::pair<double, double>> coordinates)
{
    Path3D points;
    for (const auto& [x, y] : coordinates)
        points.push_back({x, y, 0.0});
    return points;
}

// A grid of rows × columns points with the given spacing, turned by the angle
// about its first point, which lies at the origin given; row by row.
Path3D TiltedGrid(int rows, int columns, double spacing, double angle, double originX, double originY)
{
    Path3D points;
    // Cosine and sine already scaled by the spacing, so one step along a row moves by (c, s) and
    // one step to the next row by (-s, c). Without a turn and with spacing 1, row 2 and column 3
    // lie at (3, 2) from the origin, at index 2 * columns + 3.
    const double c = std::cos(angle) * spacing, s = std::sin(angle) * spacing;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            points.push_back({originX + column * c - row * s, originY + column * s + row * c, 100.0 + row});
    }
    return points;
}

// The fixed seed makes the points the same on every run with the same standard library. Heights
// stay within a hundredth of the size.
Path3D UniformPoints(size_t count, double originX, double originY, double size, uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> offset(0.0, size);
    Path3D points;
    for (size_t i = 0; i < count; ++i)
        points.push_back({originX + offset(random), originY + offset(random), offset(random) / 100.0});
    return points;
}

// Each expected triangle lists the indices of its points in ascending order, and the set leaves
// the order of the triangles open.
struct TriangulationCase {
    const char* name;
    Path3D points;
    TriangleSetType expected;
};

TEST(TerrainTriangulation, SmallAndDegenerateSets)
{
    // Four corners of a square lie on one circle, so both diagonals are valid and the insertion
    // order decides: the first three points make a triangle and its edge towards the fourth stays.
    // Coordinates are in metres: 4.00004 is 0.04 mm from 4 and merges with it, while 0.2 mm apart
    // makes separate points. Left-out points still count, so the finite ones in the row with NaN
    // give {1, 3, 5}. The point (2, 0) lies on the edge between 0 and 1 and splits {0, 1, 2} in
    // two.
    const TriangulationCase rows[] = {
        {"no points", {}, {}},
        {"one point", Plan({{1, 1}}), {}},
        {"two points", Plan({{1, 1}, {2, 3}}), {}},
        {"three points", Plan({{0, 0}, {0, 1}, {1, 0}}), {{0, 1, 2}}},
        {"three points, the first twice", Plan({{0, 0}, {0, 0}, {1, 0}, {0, 1}}), {{0, 2, 3}}},
        {"collinear points", Plan({{0, 0}, {1, 1}, {3, 3}, {2, 2}}), {}},
        {"points on one spot", Plan({{5, 5}, {5, 5}, {5, 5}}), {}},
        {"a square in ring order: diagonal from the first point", Plan({{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
            {{0, 1, 2}, {0, 2, 3}}},
        {"a square in zigzag order: diagonal between the second and third", Plan({{0, 0}, {1, 0}, {0, 1}, {1, 1}}),
            {{0, 1, 2}, {1, 2, 3}}},
        {"a point repeated later is no vertex", Plan({{0, 0}, {4, 0}, {0, 4}, {4, 0}, {5, 5}}),
            {{0, 1, 2}, {1, 2, 4}}},
        {"a repeat within 0.05 mm is the same point", Plan({{0, 0}, {4, 0}, {0, 4}, {4.00004, 0}}), {{0, 1, 2}}},
        {"collinear points first, then one off the line", Plan({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {1, 1}}),
            {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}}},
        {"a point on a hull edge splits it", Plan({{0, 0}, {4, 0}, {0, 4}, {2, 0}}), {{0, 2, 3}, {1, 2, 3}}},
        {"points without a finite plan position take no part",
            Plan({{kNaN, 0}, {0, 0}, {kInfinity, 1}, {1, 0}, {0, -kInfinity}, {0, 1}}), {{1, 3, 5}}},
        {"two points 1 mm apart 1000 km from the origin are both vertices",
            Plan({{1e6, 1e6}, {1e6 + 0.001, 1e6}, {1e6, 1e6 + 1}}), {{0, 1, 2}}},
        {"0.2 mm apart 700 km away", Plan({{7e5, 1.1e6}, {7e5 + 0.0002, 1.1e6}, {7e5 + 0.0001, 1.1e6 + 0.0002}}),
            {{0, 1, 2}}},
    };
    for (const TriangulationCase& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, TriangleSet(Triangulate(row.points)));
    }
}

TEST(TerrainTriangulation, TriangleRecordsAreClockwiseWithTheirIds)
{
    // Four corners and one inner point always give four triangles, whichever way they are joined.
    const std::vector<KXTriangle> triangles = Triangulate(Plan({{0, 0}, {0, 10}, {10, 0}, {10, 10}, {5, 4}}));
    ASSERT_EQ(4u, triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i) {
        const KXTriangle& triangle = triangles[i];
        EXPECT_EQ(int32_t(i), triangle.index);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(triangle.vertices[k], triangle.edges[k].from);
            // The edges run round the triangle, so the third one leads back to the first corner.
            EXPECT_EQ(triangle.vertices[(k + 1) % 3], triangle.edges[k].to);
            EXPECT_EQ(-1, triangle.edges[k].extra);
            // Edge ids count through the whole list, three to a triangle: triangle 2 has 6, 7 and
            // 8.
            EXPECT_EQ(int32_t(3 * i + k), triangle.edge_ids[k]);
            EXPECT_EQ(1, triangle.flags[k]);
        }
    }
}

// An empty result must not be mistaken for a finished one: after new points are set, the same mesh
// has to compute again and find the one triangle.
TEST(TerrainTriangulation, CollinearPointsComputeAgainOnEveryCall)
{
    GeoMesh mesh;
    mesh.SetAllPoints(Plan({{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_TRUE(mesh.GetAsTriangles().empty());
    mesh.SetAllPoints(Plan({{0, 0}, {1, 1}, {2, 0}}));
    EXPECT_EQ(1u, mesh.GetAsTriangles().size());
}

// Points on one circle, inserted one by one in index order, each lies outside the
// polygon of the earlier ones and breaks none of their triangles: it adds the one
// triangle with its two neighbours along the circle among the earlier points.
TriangleSetType CocircularExpectation(const std::vector<double>& angles)
{
    // The first three points always form the starting triangle; every later point adds one more,
    // so twelve points end with ten.
    TriangleSetType expected{{0, 1, 2}};
    for (int32_t k = 3; k < int32_t(angles.size()); ++k) {
        int32_t before = -1, after = -1;
        for (int32_t j = 0; j < k; ++j) {
            // The angle from j forward to k, brought into 0 to 2π. Both come from atan2, so their
            // difference is at least -2π, and adding 4π keeps fmod from giving a negative result.
            // The smallest gap marks the neighbour before k and the largest the one after. With
            // earlier points at 0, π/2 and π and k at -π/2, the gaps are 3π/2, π and π/2, so k
            // joins points 2 and 0.
            const double gap = std::fmod(angles[k] - angles[j] + 4 * M_PI, 2 * M_PI);
            if (before < 0 || gap < std::fmod(angles[k] - angles[before] + 4 * M_PI, 2 * M_PI))
                before = j;
            if (after < 0 || gap > std::fmod(angles[k] - angles[after] + 4 * M_PI, 2 * M_PI))
                after = j;
        }
        std::array<int32_t, 3> triangle{before, after, k};
        std::sort(triangle.begin(), triangle.end());
        expected.insert(triangle);
    }
    return expected;
}

TEST(TerrainTriangulation, AmongCocircularPointsTheEarlierTrianglesStay)
{
    // The twelve integer points at distance 5 from the centre, in shuffled orders,
    // near the origin and 700 km away.
    const std::vector<std::pair<int, int>> circle = {{5, 0}, {4, 3}, {3, 4}, {0, 5}, {-3, 4}, {-4, 3}, {-5, 0},
        {-4, -3}, {-3, -4}, {0, -5}, {3, -4}, {4, -3}};
    // Lives outside the loops, so each round shuffles differently, at the second origin too.
    std::mt19937 random(7);
    for (const double origin : {0.0, 700000.0}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<std::pair<int, int>> order = circle;
            std::shuffle(order.begin(), order.end(), random);
            Path3D points;
            std::vector<double> angles;
            for (const auto& [x, y] : order) {
                // Integers of this size are exact in a double, so the points stay exactly on the
                // circle even 700 km away.
                points.push_back({origin + x, origin + y, 0.0});
                angles.push_back(std::atan2(y, x));
            }
            SCOPED_TRACE("origin " + std::to_string(origin) + ", round " + std::to_string(round));
            EXPECT_EQ(CocircularExpectation(angles), TriangleSet(Triangulate(points)));
        }
    }
}

// In a grid the four corners of each cell lie on one circle, so many different triangulations are
// right. The rows are therefore checked for validity and not against a fixed set.
TEST(TerrainTriangulation, GridsWithEveryTieAreValid)
{
    const struct {
        const char* name;
        Path3D points;
    } rows[] = {
        {"a square grid", TiltedGrid(12, 9, 1.0, 0.0, 0.0, 0.0)},
        {"a grid turned by 45 degrees", TiltedGrid(10, 10, 2.0, M_PI / 4, 0.0, 0.0)},
        {"a tilted 100 × 100 grid 700 km from the origin", TiltedGrid(100, 100, 5.0, 0.3, 700000.0, 1100000.0)},
        {"the same grid read column by column", [] {
             // The same positions in another insertion order, which settles the ties differently;
             // row r and column c stand at r * 100 + c in the source.
             Path3D grid = TiltedGrid(100, 100, 5.0, 0.3, 700000.0, 1100000.0);
             Path3D columns;
             for (int column = 0; column < 100; ++column)
                 for (int row = 0; row < 100; ++row)
                     columns.push_back(grid[size_t(row) * 100 + column]);
             return columns;
         }()},
        {"a grid with every point twice", [] {
             // 400 points followed by the same points in reverse, so the copy of point i stands at
             // 799 - i. The copies must not become vertices.
             Path3D grid = TiltedGrid(20, 20, 1.0, 0.1, 500000.0, 500000.0);
             Path3D twice = grid;
             twice.insert(twice.end(), grid.rbegin(), grid.rend());
             return twice;
         }()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The result is dropped, as the checks run inside Triangulate.
        Triangulate(row.points);
    }
}

// Without ties the Delaunay triangulation is unique, so two independent implementations must give
// the same set. The cluster puts 3000 points on half a metre, about 9 mm apart, where coordinates
// near 1e6 leave few digits for the differences.
TEST(TerrainTriangulation, MatchesCgalOnPointsInGeneralPosition)
{
    const struct {
        const char* name;
        Path3D points;
    } rows[] = {
        {"uniform near the origin", UniformPoints(2000, 0.0, 0.0, 100.0, 1)},
        {"uniform 700 km away", UniformPoints(5000, 700000.0, 1100000.0, 1000.0, 2)},
        {"a dense cluster 1000 km away", UniformPoints(3000, 1e6, 1e6, 0.5, 3)},
        {"a wide area", UniformPoints(3000, 0.0, 0.0, 1e8, 4)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CgalDelaunayTriangles(row.points), TriangleSet(Triangulate(row.points)));
    }
}

// The wide area of 1e8 above is still accepted, while a spread of 2e11 has to throw rather than
// give an inexact result.
TEST(TerrainTriangulation, RefusesPointsSpreadBeyondTheExactRange)
{
    GeoMesh mesh;
    mesh.SetAllPoints(Plan({{0, 0}, {2e11, 0}, {0, 1}}));
    EXPECT_THROW(mesh.GetAsTriangles(), KXException);
    // These coordinates are finite, so they are not left out like the infinite ones and must be
    // refused for their spread. The mesh is the one that has just thrown, and it has to take new
    // points.
    mesh.SetAllPoints(Plan({{-1e300, 0}, {1e300, 0}, {0, 1}}));
    EXPECT_THROW(mesh.GetAsTriangles(), KXException);
}

TEST(TerrainTriangulation, MeshesTriangulateInSeveralThreadsAtOnce)
{
    const std::vector<Path3D> sets = {UniformPoints(20000, 700000.0, 1100000.0, 2000.0, 11),
        TiltedGrid(120, 120, 2.0, 0.2, 600000.0, 1000000.0), UniformPoints(20000, 0.0, 0.0, 50.0, 12)};
    // The results of one mesh after another, against which the threads are measured; any state
    // shared between meshes could make the two differ.
    std::vector<TriangleSetType> alone;
    for (const Path3D& points : sets) {
        GeoMesh mesh;
        mesh.SetAllPoints(points);
        alone.push_back(TriangleSet(mesh.GetAsTriangles()));
    }
    // Sized before the threads start, so each writes its own element and the vector never moves.
    std::vector<TriangleSetType> together(sets.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < sets.size(); ++i) {
        // The index is captured by value, because the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            GeoMesh mesh;
            mesh.SetAllPoints(sets[i]);
            together[i] = TriangleSet(mesh.GetAsTriangles());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Read after the joins, when no thread writes any more.
    EXPECT_EQ(alone, together);
}

} // namespace

namespace {

// The compact list reads as the records it stands for: each triangle's record,
// by position and by walking the list, is the one made from its corners, and the
// corners are the triangulation's triangles in the order it hands them over.
TEST(TerrainTriangleRecords, CompactListReadsAsTheRecords)
{
    const Path3D points = UniformPoints(500, 700000.0, 1100000.0, 100.0, 7);
    GeoMesh mesh;
    mesh.SetAllPoints(points);
    // A reference into the mesh, which must outlive it; the corners are read from it below.
    const KXTriangleList& list = mesh.GetAsTriangles();
    // A second triangulation of the same quantized points, made without the mesh, gives the
    // corners to compare with.
    const Terrain::DelaunayTriangulation triangulation(Terrain::QuantizePlan(points));
    KXTriangleList::CornerArray handedOver;
    triangulation.ForEachTriangle([&handedOver](uint32_t a, uint32_t b, uint32_t c) {
        handedOver.push_back({static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c)});
    });
    // Compares the order as well as the triangles, since index and edge ids follow from the
    // position. ASSERT, because the loop below builds its expected records from these corners.
    ASSERT_EQ(handedOver, list.GetCorners());
    size_t walked = 0;
    for (const KXTriangle& record : list) {
        const auto [a, b, c] = list.GetCorners()[walked];
        const auto i = static_cast<int32_t>(walked);
        // The whole record follows from the corners and the position: the edges a to b, b to c and
        // c to a with extra -1, then the index, the three edge ids, the corners and the flags.
        const KXTriangle expected {{{a, b, -1}, {b, c, -1}, {c, a, -1}}, i, {3 * i, 3 * i + 1, 3 * i + 2}, {a, b, c},
            {1, 1, 1}};
        // Compares bytes, so every field counts, and padding too if the type has any.
        ASSERT_EQ(0, std::memcmp(&expected, &record, sizeof record)) << walked;
        const KXTriangle byPosition = list[walked];
        ASSERT_EQ(0, std::memcmp(&expected, &byPosition, sizeof byPosition)) << walked;
        ++walked;
    }
    // Guards against a walk that ends early, which the loop alone would not notice.
    EXPECT_EQ(walked, list.size());
    // The conversion to a vector is the way Triangulate uses the list, so its result goes through
    // the same exact checks.
    const std::vector<KXTriangle> copied = list;
    EXPECT_EQ(copied.size(), list.size());
    EXPECT_EQ("", CheckTriangulation(points, copied));
}

} // namespace
