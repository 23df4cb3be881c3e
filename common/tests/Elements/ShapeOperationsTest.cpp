/*
 * Checks operations that change a shape in place, the bounding boxes of paths and faces, and the
 * text dump of a face. SampleShape gives a test fresh values, and Of turns a point into
 * Coordinates so that whole points can be compared at once. The swap, mirror and transform tests
 * share one rule: normals, outlines and holes of the faces change together, and the edges stay as
 * they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "Diagnostics/exceptions.h"
#include "Elements/Path3D.h"
#include "Elements/Poly3D.h"
#include "Elements/Shape3D.h"

namespace {

// The defaulted comparison is exact and takes -0.0 as equal to 0.0, which is why the sign of a
// mirrored zero gets its own test.
struct Coordinates {
    double x, y, z;
    bool operator==(const Coordinates&) const = default;
};

Coordinates Of(const Point3DKX& point)
{
    return {point.x, point.y, point.z};
}

// One face with a normal, two outline points and a hole point; one edge.
Shape3D SampleShape()
{
    Shape3D shape;
    Poly3D face;
    face.normal = {0, 0, 1};
    face.outline = {{1, 2, 3}, {4, 5, 6}};
    face.holes = {Path3D{{7, 8, 9}}};
    shape.faces.push_back(face);
    shape.edges.push_back({{1, 2, 3}, {4, 5, 6}, 1});
    return shape;
}

TEST(Shape3DOperations, SwapAxesExchangesTwoCoordinatesOfEveryFacePoint)
{
    Shape3D shape = SampleShape();
    shape.SwapAxes(0, 1);
    const Poly3D& face = shape.faces[0];
    EXPECT_EQ((Coordinates{0, 0, 1}), Of(face.normal));
    EXPECT_EQ((Coordinates{2, 1, 3}), Of(face.outline[0]));
    EXPECT_EQ((Coordinates{5, 4, 6}), Of(face.outline[1]));
    EXPECT_EQ((Coordinates{8, 7, 9}), Of(face.holes[0][0]));
    EXPECT_EQ((Coordinates{1, 2, 3}), Of(shape.edges[0].beg)) << "edges are not touched";

    // The normal is still 0, 0, 1, since the first swap exchanged two zeros; exchanging z and x
    // makes it 1, 0, 0. The axes may be given in either order.
    shape.SwapAxes(2, 0);
    EXPECT_EQ((Coordinates{1, 0, 0}), Of(shape.faces[0].normal));
}

TEST(Shape3DOperations, MirrorAxisTwiceRestoresEveryFace)
{
    Shape3D shape = SampleShape();
    shape.MirrorAxis(2);
    EXPECT_EQ((Coordinates{1, 2, -3}), Of(shape.faces[0].outline[0]));
    EXPECT_EQ((Coordinates{7, 8, -9}), Of(shape.faces[0].holes[0][0]));
    EXPECT_EQ((Coordinates{0, 0, -1}), Of(shape.faces[0].normal));
    EXPECT_EQ((Coordinates{4, 5, 6}), Of(shape.edges[0].end));

    // Negation loses no digits, so a second mirroring gives back the very same numbers.
    shape.MirrorAxis(2);
    const Shape3D original = SampleShape();
    EXPECT_EQ(Of(original.faces[0].normal), Of(shape.faces[0].normal));
    EXPECT_EQ(Of(original.faces[0].outline[1]), Of(shape.faces[0].outline[1]));
    EXPECT_EQ(Of(original.faces[0].holes[0][0]), Of(shape.faces[0].holes[0][0]));
}

TEST(Shape3DOperations, MirrorFlipsTheSignOfZero)
{
    Shape3D shape = SampleShape();
    shape.MirrorAxis(0);
    EXPECT_TRUE(std::signbit(shape.faces[0].normal.x));
}

TEST(Shape3DOperations, TransformMultipliesRowVectorsByTheMatrix)
{
    Shape3D shape;
    Poly3D face;
    face.normal = {1, 0, 0};
    face.outline = {{1, 0, 0}, {0, 1, 0}, {1, 2, 3}};
    face.holes = {Path3D{{0, 0, 2}}};
    shape.faces.push_back(face);
    shape.edges.push_back({{1, 0, 0}, {1, 0, 0}, -1});

    // A quarter turn about z, stored row by row.
    const double turn[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    shape.Transform(turn);
    EXPECT_EQ((Coordinates{0, 1, 0}), Of(shape.faces[0].outline[0]));
    EXPECT_EQ((Coordinates{-1, 0, 0}), Of(shape.faces[0].outline[1]));
    // With the point as a row, 1, 2, 3 gives x = 1*0 + 2*(-1) + 3*0 = -2, y = 1*1 = 1 and z = 3.
    // Taken as a column, 1, 0, 0 would land on 0, -1, 0 instead.
    EXPECT_EQ((Coordinates{-2, 1, 3}), Of(shape.faces[0].outline[2]));
    EXPECT_EQ((Coordinates{0, 0, 2}), Of(shape.faces[0].holes[0][0]));
    EXPECT_EQ((Coordinates{0, 1, 0}), Of(shape.faces[0].normal));
    EXPECT_EQ((Coordinates{1, 0, 0}), Of(shape.edges[0].beg));

    // The normal is not renormalised.
    const double twice[3][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    shape.Transform(twice);
    // The normal goes through the same matrix as the points, so doubling makes its length 2.
    EXPECT_EQ((Coordinates{0, 2, 0}), Of(shape.faces[0].normal));
}

TEST(Shape3DOperations, AnAxisOutsideXYZIsRefusedBeforeAnythingChanges)
{
    // The plus turns each lambda into a plain function pointer, which gives the list one element
    // type.
    for (const auto& operation : {+[](Shape3D& s) { s.SwapAxes(0, 3); }, +[](Shape3D& s) { s.SwapAxes(-1, 1); },
             +[](Shape3D& s) { s.MirrorAxis(3); }}) {
        Shape3D shape = SampleShape();
        EXPECT_THROW(operation(shape), KXError);
        // In SwapAxes(0, 3) one axis is valid, so both have to be checked before a coordinate
        // moves.
        EXPECT_EQ((Coordinates{1, 2, 3}), Of(shape.faces[0].outline[0]));
    }
}

TEST(Path3DBox, KeepsTheFirstBoxUntilAFreshOneIsAskedFor)
{
    Path3D path{{1, 2, 3}, {-1, 5, 0}};
    const AABB first = path.GetAABB(false);
    EXPECT_EQ((Coordinates{-1, 2, 0}), (Coordinates{first.minX, first.minY, first.minZ}));
    EXPECT_EQ((Coordinates{1, 5, 3}), (Coordinates{first.maxX, first.maxY, first.maxZ}));
    EXPECT_EQ(0.0, first.extra);

    path.push_back({10, 10, 10});
    // With false the box kept from the first call comes back, so whoever changes the points must
    // ask with true to see the new maximum of 10.
    const AABB stale = path.GetAABB(false);
    EXPECT_EQ(1.0, stale.maxX) << "the kept box does not follow new points";
    const AABB fresh = path.GetAABB(true);
    EXPECT_EQ(10.0, fresh.maxX);
    EXPECT_EQ(-1.0, fresh.minX);

    path.clear();
    // With no points the box is inside out, minimum above maximum, which tells it from a box
    // around real points.
    const AABB empty = path.GetAABB(true);
    EXPECT_EQ(std::numeric_limits<double>::max(), empty.minX);
    EXPECT_EQ(std::numeric_limits<double>::lowest(), empty.maxX);
}

TEST(Poly3DBox, AlwaysRecomputesTheOutlineBox)
{
    Poly3D face;
    face.outline = {{1, 1, 1}};
    EXPECT_EQ(1.0, face.GetAABB().maxX);
    face.outline.push_back({4, 0, 0});
    EXPECT_EQ(4.0, face.GetAABB().maxX);
    EXPECT_EQ(0.0, face.GetAABB().minY);
}

TEST(Poly3DDump, DrawsTheFaceAsText)
{
    Poly3D face;
    face.normal = {0, 0, 1};
    face.outline = {{0, 0, 0}, {2.5, 0, 0}};
    face.holes = {Path3D{{1, 0.25, 0}, {1.5, 0.25, 0}}, Path3D{}};
    std::ostringstream out;
    // The prefix opens each line, deeper levels add two spaces after it, and a hole without points
    // still gets its heading.
    face.Dump(out, "# ");
    EXPECT_EQ("# normal vector:\n"
              "#   [0;0;1]\n"
              "# outline:\n"
              "#   Outline point 0: [0;0;0]\n"
              "#   Outline point 1: [2.5;0;0]\n"
              "# holes:\n"
              "#   Hole 0:\n"
              "#     Hole point 0: [1;0.25;0]\n"
              "#     Hole point 1: [1.5;0.25;0]\n"
              "#   Hole 1:\n",
        out.str());
}

} // namespace
