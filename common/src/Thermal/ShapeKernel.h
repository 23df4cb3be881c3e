#pragma once
// The converter's small polygon kernel over Path3D loops, Poly3D faces and Shape3D
// bodies: splitting by a plane, regrouping faces into connected pieces, closing the
// openings a cut leaves with cap faces, and normalising faces (unit normals,
// redundant points removed, clockwise winding seen from the normal's side,
// coplanar neighbours merged). Positions compare within kT1, directions within kT2
// radians. A plane is a point and a normal of any length; a point is behind it
// when (p - a) . n < -kT1, in front when above kT1, on it otherwise. Faces that
// these operations create have flags 0 and material -1. Internal to the library.
#include <optional>
#include <vector>

#include "Elements/AABB.h"
#include "Elements/Path3D.h"
#include "Elements/Poly3D.h"
#include "Elements/Shape3D.h"

namespace Thermal {

struct Plane {
    Point3DKX a;
    Point3DKX n;

    double Value(const Point3DKX& p) const;
};

// The angle between two vectors in [0, pi]; pi / 2 when either has no length.
double AngleBetween(const Point3DKX& u, const Point3DKX& v);
// Parallel or antiparallel within kT2.
bool AreParallel(const Point3DKX& u, const Point3DKX& v);
// The middle point lies on the line through its neighbours (the angle between
// first - middle and middle - last is within kT2 of 0 or kT1 of pi).
bool IsCollinear(const Point3DKX& first, const Point3DKX& middle, const Point3DKX& last);
// The centre of the box.
Point3DKX Centre(const AABB& box);

struct SegmentHit {
    // 0: the segment runs parallel to the plane; 1: its line meets the plane
    // outside the segment; 2: within it (kT1 beyond either end included).
    int code = 0;
    Point3DKX point;
};
SegmentHit IntersectSegmentPlane(const Plane& plane, const Point3DKX& s, const Point3DKX& e);

// --- Loops ---
// The parts of the loop behind and in front of the plane (points on the plane go
// to both); true when both are non-empty.
bool SplitLoopByPlane(const Path3D& loop, const Plane& plane, Path3D& behind, Path3D& front);
// Removes points equal to their successor, spikes out and back, and middle points
// of three collinear points.
void RemoveRedundantPoints(Path3D& loop);
// Cuts a loop that runs along itself (two of its edges overlapping) into simple
// loops; loops of fewer than three points are left out.
std::vector<Path3D> SplitAtOverlaps(const Path3D& loop);
// Some edge of a overlaps some edge of b along a stretch longer than kT1.
bool SharesEdge(Path3D& a, Path3D& b);
// Splices other into loop at the first pair of edges that overlap; false when no
// pair does.
bool MergeTouching(Path3D& loop, const Path3D& other);
// The point lies inside the loop (ray casting in the loop's plane).
bool ContainsPoint(const Path3D& loop, const Point3DKX& p);
// The loop turns counter-clockwise about the normal (true for fewer than two
// points).
bool IsWoundWith(const Path3D& loop, const Point3DKX& normal);

// --- Faces ---
// Unit normal, redundant points removed, outline and holes clockwise seen from the
// normal's side.
void NormalizeFace(Poly3D& face);
// Merges other into face when their normals are within limitDegrees and their
// outlines share edge stretches; false (face unchanged) otherwise.
bool MergeFaces(Poly3D& face, const Poly3D& other, double limitDegrees);
// Appends the face's parts behind (and, with front, in front of) the plane. False,
// producing nothing, when the face lies in the plane facing its normal's way.
bool SplitFaceByPlane(const Poly3D& face, const Plane& plane, std::vector<Poly3D>& behind,
    std::vector<Poly3D>* front);
// The first face whose outline contains the centre of the loop's box.
Poly3D* FindFaceForLoop(std::vector<Poly3D>& faces, Path3D& loop);

// --- Shapes ---
// The box of every face's outline; the empty box for a shape without points.
AABB GetBounds(const Shape3D& shape);
// Splits every face, regroups the faces behind (and in front) into connected
// shapes appended to the lists, then closes and normalises every shape of the
// lists (also those the lists held before).
void SplitShapeByPlane(const Shape3D& shape, const Plane& plane, std::vector<Shape3D>& behind,
    std::vector<Shape3D>* front);
// Faces connected by shared edge stretches, one shape per group.
std::vector<Shape3D> GroupConnectedFaces(std::vector<Poly3D> faces);
// Adds cap faces over the loops of edges that no other face edge matches.
void CloseOpenings(Shape3D& shape);
// Joins loose edges into loops, each in one plane.
std::vector<Path3D> ChainEdges(std::vector<std::pair<Point3DKX, Point3DKX>> edges);
// Normalises every face, drops faces without outline and merges coplanar
// neighbours.
void NormalizeShape(Shape3D& shape);

} // namespace Thermal
