// The converter's polygon kernel: plane splits of loops, faces and shapes, capping,
// regrouping and face repair.
#include <algorithm>
#include <numbers>

#include <gtest/gtest.h>

#include "Thermal/ShapeKernel.h"
#include "Thermal/ThermalGeometry.h"
#include "support/ThermalShapes.h"

namespace {

using namespace Thermal;
using korvex::test::Box;

// The normal points to the front, so the part with x below 0.5 is behind.
const Plane kAtHalfX{{0.5, 0, 0}, {1, 0, 0}};

void ExpectBounds(const Shape3D& shape, const Point3DKX& min, const Point3DKX& max)
{
    const AABB box = GetBounds(shape);
    EXPECT_NEAR(box.minX, min.x, 1e-9);
    EXPECT_NEAR(box.minY, min.y, 1e-9);
    EXPECT_NEAR(box.minZ, min.z, 1e-9);
    EXPECT_NEAR(box.maxX, max.x, 1e-9);
    EXPECT_NEAR(box.maxY, max.y, 1e-9);
    EXPECT_NEAR(box.maxZ, max.z, 1e-9);
}

// The offset is the dot product of a face point with the normal, so its sign follows the normal:
// the plane x = 0.5 has offset 0.5 for (1, 0, 0) but -0.5 for (-1, 0, 0). Just the first outline
// point is measured. The face must also have four corners, so leftover points on its edges make
// the search fail.
bool HasFace(const Shape3D& shape, const Point3DKX& normal, double offset)
{
    return std::any_of(shape.faces.begin(), shape.faces.end(), [&](const Poly3D& face) {
        return SamePoint(face.normal, normal) && std::fabs(Dot(face.outline.front(), normal) - offset) < 1e-9
            && face.outline.size() == 4;
    });
}

// Runs counter-clockwise seen from +z as long as the first corner is the smaller one, which is the
// opposite of the winding NormalizeFace produces.
Path3D Square(double x0, double y0, double x1, double y1)
{
    return Path3D{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
}

TEST(ShapeKernel, UnitCubeSplitAtHalf)
{
    const Shape3D cube = Box({0, 0, 0}, {1, 1, 1});
    std::vector<Shape3D> behind;
    // A null front list asks for the part behind the plane alone.
    SplitShapeByPlane(cube, kAtHalfX, behind, nullptr);
    ASSERT_EQ(behind.size(), 1u);
    // The face at x = 0, four shortened sides and the cap make six.
    EXPECT_EQ(behind[0].faces.size(), 6u);
    ExpectBounds(behind[0], {0, 0, 0}, {0.5, 1, 1});
    EXPECT_TRUE(HasFace(behind[0], {1, 0, 0}, 0.5)) << "the cap faces the plane's normal";

    std::vector<Shape3D> behindToo;
    std::vector<Shape3D> front;
    SplitShapeByPlane(cube, kAtHalfX, behindToo, &front);
    ASSERT_EQ(behindToo.size(), 1u);
    ASSERT_EQ(front.size(), 1u);
    EXPECT_EQ(front[0].faces.size(), 6u);
    ExpectBounds(front[0], {0.5, 0, 0}, {1, 1, 1});
    // The cap of the front piece faces against the plane's normal, since outwards is the other way
    // for that piece.
    EXPECT_TRUE(HasFace(front[0], {-1, 0, 0}, -0.5));
}

TEST(ShapeKernel, PlanesThatMissTheCube)
{
    const Shape3D cube = Box({0, 0, 0}, {1, 1, 1});
    std::vector<Shape3D> behind;
    std::vector<Shape3D> front;
    SplitShapeByPlane(cube, Plane{{2, 0, 0}, {1, 0, 0}}, behind, &front);
    ASSERT_EQ(behind.size(), 1u) << "wholly behind: the cube itself";
    EXPECT_EQ(behind[0].faces.size(), 6u);
    ExpectBounds(behind[0], {0, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(front.empty());

    // The list still holds the cube from the first split and must be emptied for the check below
    // to mean anything.
    behind.clear();
    SplitShapeByPlane(cube, Plane{{-1, 0, 0}, {1, 0, 0}}, behind, nullptr);
    EXPECT_TRUE(behind.empty()) << "wholly in front: nothing behind";
}

TEST(ShapeKernel, FaceInThePlane)
{
    const Shape3D cube = Box({0, 0, 0}, {1, 1, 1});
    // The face at x = 1 faces the normal: it is dropped, and the cap takes its place.
    std::vector<Shape3D> behind;
    SplitShapeByPlane(cube, Plane{{1, 0, 0}, {1, 0, 0}}, behind, nullptr);
    ASSERT_EQ(behind.size(), 1u);
    // Five faces of the cube remain and the cap is the sixth; keeping the original face as well
    // would give seven.
    EXPECT_EQ(behind[0].faces.size(), 6u);
    EXPECT_TRUE(HasFace(behind[0], {1, 0, 0}, 1));

    Poly3D same;
    same.normal = {0, 0, 1};
    same.outline = Square(0, 0, 1, 1);
    std::vector<Poly3D> faceBehind;
    std::vector<Poly3D> faceFront;
    const Plane floor{{0, 0, 0}, {0, 0, 1}};
    // A face lying in the plane and facing the same way yields nothing on either side, and false
    // reports that. This is the rule by which the cube above loses its face at x = 1.
    EXPECT_FALSE(SplitFaceByPlane(same, floor, faceBehind, &faceFront));
    EXPECT_TRUE(faceBehind.empty());
    EXPECT_TRUE(faceFront.empty());

    Poly3D away = same;
    away.normal = {0, 0, -1};
    // Both lists were just found empty, so the counts below come from this call alone.
    EXPECT_TRUE(SplitFaceByPlane(away, floor, faceBehind, &faceFront));
    EXPECT_EQ(faceBehind.size(), 1u) << "facing away: produced on both sides";
    EXPECT_EQ(faceFront.size(), 1u);
}

TEST(ShapeKernel, HoleCrossedByThePlaneBecomesANotch)
{
    Poly3D face;
    face.normal = {0, 0, 1};
    face.outline = Square(0, 0, 4, 4);
    face.holes.push_back(Square(1, 1, 3, 3));
    std::vector<Poly3D> behind;
    // The plane x = 2 runs through the hole, which spans 1 to 3, so the hole can no longer be a
    // closed loop inside the piece.
    ASSERT_TRUE(SplitFaceByPlane(face, Plane{{2, 0, 0}, {1, 0, 0}}, behind, nullptr));
    ASSERT_EQ(behind.size(), 1u);
    EXPECT_TRUE(behind[0].holes.empty());
    // The corners are (0,0), (2,0), (2,1), (1,1), (1,3), (2,3), (2,4) and (0,4): the left half of
    // the hole has become part of the outline.
    EXPECT_EQ(behind[0].outline.size(), 8u);
    EXPECT_TRUE(ContainsPoint(behind[0].outline, {0.5, 2, 0}));
    EXPECT_FALSE(ContainsPoint(behind[0].outline, {1.5, 2, 0})) << "where the hole was";
    EXPECT_TRUE(ContainsPoint(behind[0].outline, {1.5, 0.5, 0}));
}

TEST(ShapeKernel, HoleOnOneSideStaysAHole)
{
    Poly3D face;
    face.normal = {0, 0, 1};
    face.outline = Square(0, 0, 4, 4);
    face.holes.push_back(Square(1, 1, 2, 2));
    std::vector<Poly3D> behind;
    std::vector<Poly3D> front;
    // The hole ends at x = 2, short of the plane at x = 3, so it stays whole with the part behind,
    // and the front strip from 3 to 4 gets none.
    ASSERT_TRUE(SplitFaceByPlane(face, Plane{{3, 0, 0}, {1, 0, 0}}, behind, &front));
    ASSERT_EQ(behind.size(), 1u);
    EXPECT_EQ(behind[0].holes.size(), 1u);
    ASSERT_EQ(front.size(), 1u);
    EXPECT_TRUE(front[0].holes.empty());
}

TEST(ShapeKernel, CoplanarFacesSharingAnEdgeMerge)
{
    Shape3D box = Box({0, 0, 0}, {2, 1, 1});
    auto top = std::find_if(box.faces.begin(), box.faces.end(), [](const Poly3D& f) { return f.normal.z > 0.5; });
    // Both halves are copied from the top face before it is erased, because erasing invalidates
    // the iterator.
    Poly3D left = *top;
    left.outline = Path3D{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    Poly3D right = *top;
    right.outline = Path3D{{1, 0, 1}, {2, 0, 1}, {2, 1, 1}, {1, 1, 1}};
    box.faces.erase(top);
    box.faces.push_back(left);
    box.faces.push_back(right);
    NormalizeShape(box);
    // Seven faces went in, and the two halves join along x = 1. HasFace then asks for four
    // corners, so the points left in the middle of the long edges must be gone too.
    ASSERT_EQ(box.faces.size(), 6u);
    EXPECT_TRUE(HasFace(box, {0, 0, 1}, 1));
}

TEST(ShapeKernel, MergeChoosesTheOutlineInTheFacePlane)
{
    // A ring in a plane facing x, made of two U-shaped halves: the loop around the
    // hole must not become the outline.
    Poly3D lower;
    lower.normal = {1, 0, 0};
    // In y and z this half covers 0 to 4 by 0 to 2, with a notch from y = 1 to 3 above z = 1. The
    // other half mirrors it, so they meet at z = 2 along y from 0 to 1 and from 3 to 4, and the
    // notches close to a 2 by 2 hole.
    lower.outline = Path3D{{0, 0, 0}, {0, 4, 0}, {0, 4, 2}, {0, 3, 2}, {0, 3, 1}, {0, 1, 1}, {0, 1, 2}, {0, 0, 2}};
    Poly3D upper;
    upper.normal = {1, 0, 0};
    upper.outline = Path3D{{0, 0, 2}, {0, 1, 2}, {0, 1, 3}, {0, 3, 3}, {0, 3, 2}, {0, 4, 2}, {0, 4, 4}, {0, 0, 4}};
    // Gives both halves the same winding before they are merged.
    NormalizeFace(lower);
    NormalizeFace(upper);
    ASSERT_TRUE(MergeFaces(lower, upper, 0.0));
    ASSERT_EQ(lower.holes.size(), 1u);
    EXPECT_EQ(lower.outline.size(), 4u);
    // This point lies in the frame, outside the hole, so the check fails if the inner loop was
    // taken as the outline.
    EXPECT_TRUE(ContainsPoint(lower.outline, {0, 0.5, 0.5}));
    EXPECT_TRUE(ContainsPoint(lower.holes[0], {0, 2, 2}));
}

TEST(ShapeKernel, LoopReductions)
{
    struct Case {
        const char* why;
        Path3D loop;
        size_t expected;
    };
    // The loops are closed, so the last point is also a neighbour of the first. A loop without
    // area shrinks to two points, not to none. In the spike, dropping (3,2) makes the two points
    // at (2,2) neighbours, and one of them must go as well: six points become four.
    const Case cases[] = {
        {"A B C with C equal to A", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, 2},
        {"three collinear points keep the ends", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 2},
        {"a square with a point in the middle of an edge", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 4},
        {"a repeated corner", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 3},
        {"a spike out and back", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {3, 2, 0}, {2, 2, 0}, {0, 2, 0}}, 4},
    };
    for (const Case& c : cases) {
        Path3D loop = c.loop;
        RemoveRedundantPoints(loop);
        EXPECT_EQ(loop.size(), c.expected) << c.why;
    }
}

TEST(ShapeKernel, FacesTouchingAtACornerAreNotConnected)
{
    Poly3D a;
    a.normal = {0, 0, 1};
    a.outline = Square(0, 0, 1, 1);
    Poly3D b = a;
    b.outline = Square(1, 1, 2, 2);
    Poly3D c = a;
    c.outline = Square(1, 0, 2, 1);
    EXPECT_EQ(GroupConnectedFaces({a, b}).size(), 2u);
    // Connection passes through a third face: a and b still share just the corner (1,1), but c
    // meets a along x = 1 and b along y = 1.
    EXPECT_EQ(GroupConnectedFaces({a, b, c}).size(), 1u) << "c shares an edge with each";
}

TEST(ShapeKernel, NormalizedLoopsRunClockwiseSeenFromTheNormal)
{
    Poly3D face;
    // The length of 2 is there to show that the normal is scaled to one.
    face.normal = {0, 0, 2};
    face.outline = Square(0, 0, 1, 1);
    ASSERT_TRUE(IsWoundWith(face.outline, face.normal));
    NormalizeFace(face);
    EXPECT_DOUBLE_EQ(face.normal.z, 1.0);
    EXPECT_FALSE(IsWoundWith(face.outline, face.normal));
}

TEST(ShapeKernel, ContainsPoint)
{
    const Path3D l{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    EXPECT_TRUE(ContainsPoint(l, {0.5, 1.5, 0}));
    EXPECT_TRUE(ContainsPoint(l, {1.5, 0.5, 0}));
    // Lies in the missing corner of the L, inside its bounding box, so a test of bounds alone
    // would get it wrong.
    EXPECT_FALSE(ContainsPoint(l, {1.5, 1.5, 0}));
    EXPECT_FALSE(ContainsPoint(l, {3, 0.5, 0}));
    // Two points enclose nothing, so even a point on the segment between them is not contained.
    EXPECT_FALSE(ContainsPoint(Path3D{{0, 0, 0}, {1, 0, 0}}, {0.5, 0, 0}));
}

TEST(ShapeKernel, SplitAtOverlapsCutsALoopRunningAlongItself)
{
    // Two squares joined by a slit that runs there and back.
    const Path3D loop{{0, 0, 0}, {1, 0, 0}, {1, 0.5, 0}, {2, 0.5, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0},
        {2, 1, 0}, {2, 0.5, 0}, {1, 0.5, 0}, {1, 1, 0}, {0, 1, 0}};
    // The slit runs from (1, 0.5) to (2, 0.5) and back, so both points occur twice among the
    // twelve. After the cut each lies in the middle of a square's side and must be dropped, which
    // leaves four corners per loop.
    const std::vector<Path3D> loops = SplitAtOverlaps(loop);
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[0].size(), 4u);
    EXPECT_EQ(loops[1].size(), 4u);
}

TEST(ShapeKernel, IntersectSegmentPlane)
{
    const Plane plane{{0, 0, 0}, {1, 0, 0}};
    // A segment lying in the plane has no single crossing point and gives the same code 0 as a
    // miss would be wrong to assume: a miss gives 1, as below.
    EXPECT_EQ(IntersectSegmentPlane(plane, {0, 0, 0}, {0, 1, 0}).code, 0);
    // The x values -1 and 1 put the crossing halfway along the segment, at (0, 1, 0).
    const SegmentHit inside = IntersectSegmentPlane(plane, {-1, 0, 0}, {1, 2, 0});
    EXPECT_EQ(inside.code, 2);
    EXPECT_DOUBLE_EQ(inside.point.y, 1.0);
    EXPECT_EQ(IntersectSegmentPlane(plane, {1, 0, 0}, {2, 0, 0}).code, 1);
    // Opposite directions give the full half turn, whatever the lengths of the vectors.
    EXPECT_DOUBLE_EQ(AngleBetween({1, 0, 0}, {-2, 0, 0}), std::numbers::pi);
}

} // namespace
