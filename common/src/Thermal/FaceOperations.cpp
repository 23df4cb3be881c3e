// Face operations of the shape kernel.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Thermal/ShapeKernel.h"
#include "Thermal/ThermalGeometry.h"

namespace Thermal {

namespace {

using Edge = std::pair<Point3DKX, Point3DKX>;

// The loop runs clockwise seen from the normal's side.
void OrientClockwise(Path3D& loop, const Point3DKX& normal)
{
    // Faces wound alike run along a common edge in opposite directions, which is what
    // RemoveSharedEdges looks for.
    if (IsWoundWith(loop, normal))
        std::reverse(loop.begin(), loop.end());
}

// Inserts into the loop every point of other that lies inside one of its edges
// (on the edge's line within kT1, more than kT1 from both ends).
void InsertPointsOnEdges(Path3D& loop, const Path3D& other)
{
    // An insertion lengthens the loop, and the next pass takes the rest of the same edge from the
    // inserted point on. With points at 3 and 7 on an edge from 0 to 10, the first pass inserts 3
    // and the second, now on 3 to 10, inserts 7, so they end up in edge order.
    for (size_t i = 0; i < loop.size(); ++i) {
        const Point3DKX s = loop[i];
        const Point3DKX e = loop[(i + 1) % loop.size()];
        const double length = Length(e - s);
        if (length <= kT1)
            continue;
        const Point3DKX direction = (e - s) * (1.0 / length);
        double nearest = length;
        const Point3DKX* split = nullptr;
        for (const Point3DKX& p : other) {
            const double t = Dot(p - s, direction);
            // t is the distance from s along the edge. Staying more than kT1 clear of both ends
            // keeps corners from being inserted twice and lets the splitting come to an end.
            if (t <= kT1 || t >= length - kT1 || t >= nearest)
                continue;
            if (Length(p - (s + direction * t)) <= kT1) {
                nearest = t;
                split = &p;
            }
        }
        if (split != nullptr)
            loop.insert(loop.begin() + static_cast<std::ptrdiff_t>(i + 1), *split);
    }
}

std::vector<Edge> LoopEdges(const Path3D& loop)
{
    std::vector<Edge> edges;
    for (size_t i = 0; i < loop.size(); ++i)
        edges.emplace_back(loop[i], loop[(i + 1) % loop.size()]);
    return edges;
}

// Removes every edge of a that runs back along an edge of b, with that edge; true
// when some pair was removed.
bool RemoveSharedEdges(std::vector<Edge>& a, std::vector<Edge>& b)
{
    bool removed = false;
    for (size_t i = 0; i < a.size();) {
        auto match = std::find_if(b.begin(), b.end(),
            [&](const Edge& edge) { return SamePoint(edge.first, a[i].second) && SamePoint(edge.second, a[i].first); });
        if (match == b.end()) {
            ++i;
            continue;
        }
        // One edge of b cancels one edge of a. After the erase the next edge of a sits at i, so i
        // does not advance.
        b.erase(match);
        a.erase(a.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
    }
    return removed;
}

// Follows directed edges from end to start into closed loops.
std::vector<Path3D> WalkLoops(std::vector<Edge> edges)
{
    std::vector<Path3D> loops;
    while (!edges.empty()) {
        Path3D loop{edges.front().first};
        Point3DKX end = edges.front().second;
        edges.erase(edges.begin());
        while (!SamePoint(end, loop.front())) {
            auto next = std::find_if(
                edges.begin(), edges.end(), [&](const Edge& edge) { return SamePoint(edge.first, end); });
            // When no edge goes on from end, the chain so far is kept as a loop, provided three
            // points are left after the clean-up.
            if (next == edges.end())
                break;
            loop.push_back(next->first);
            end = next->second;
            edges.erase(next);
        }
        RemoveRedundantPoints(loop);
        if (loop.size() >= 3)
            loops.push_back(std::move(loop));
    }
    return loops;
}

// The extents of the loop's box on the two axes of the plane across the normal's
// largest component, multiplied.
double InPlaneArea(Path3D& loop, const Point3DKX& normal)
{
    const AABB box = loop.GetAABB(true);
    const double extents[3] = {box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ};
    const double ax = std::fabs(normal.x);
    const double ay = std::fabs(normal.y);
    const double az = std::fabs(normal.z);
    // For a normal of (0, 0, 1) across is 2 and the result is the x extent times the y extent: the
    // area of the box, good for ranking loops by size.
    const int across = ax >= ay ? (ax >= az ? 0 : 2) : (ay >= az ? 1 : 2);
    return extents[(across + 1) % 3] * extents[(across + 2) % 3];
}

} // namespace

void NormalizeFace(Poly3D& face)
{
    face.normal = Unit(face.normal);
    RemoveRedundantPoints(face.outline);
    OrientClockwise(face.outline, face.normal);
    // Holes are wound the same way as the outline, not against it.
    for (Path3D& hole : face.holes) {
        RemoveRedundantPoints(hole);
        OrientClockwise(hole, face.normal);
    }
}

bool MergeFaces(Poly3D& face, const Poly3D& other, double limitDegrees)
{
    if (AngleBetween(face.normal, other.normal) * 180.0 / std::numbers::pi > limitDegrees)
        return false;
    // An empty face takes over the other's loops but keeps its own normal; an empty other changes
    // nothing. Both count as merged.
    if (face.outline.empty() || other.outline.empty()) {
        if (face.outline.empty()) {
            face.outline = other.outline;
            face.holes = other.holes;
        }
        return true;
    }
    // The work is done on copies, so that face is unchanged when the merge fails below.
    Path3D mine = face.outline;
    Path3D theirs = other.outline;
    // Edges cancel only end to end. Where one face has an edge from 0 to 10 and the other one from
    // 10 to 4, point 4 is inserted into the first, and its part from 4 to 10 then finds its
    // partner.
    InsertPointsOnEdges(mine, theirs);
    InsertPointsOnEdges(theirs, mine);
    std::vector<Edge> edges = LoopEdges(mine);
    std::vector<Edge> otherEdges = LoopEdges(theirs);
    if (!RemoveSharedEdges(edges, otherEdges))
        return false;
    edges.insert(edges.end(), otherEdges.begin(), otherEdges.end());
    std::vector<Path3D> loops = WalkLoops(std::move(edges));
    if (loops.empty())
        return false;
    // The loop with the largest box becomes the outline; the others, such as a gap the two faces
    // enclose, become holes.
    size_t outer = 0;
    for (size_t i = 1; i < loops.size(); ++i) {
        if (InPlaneArea(loops[i], face.normal) > InPlaneArea(loops[outer], face.normal))
            outer = i;
    }
    // The normal is settled before the loops are oriented, since their winding is judged against
    // it.
    if (face.normal.x != other.normal.x || face.normal.y != other.normal.y || face.normal.z != other.normal.z)
        face.normal = (face.normal + other.normal) * 0.5;
    face.outline = std::move(loops[outer]);
    OrientClockwise(face.outline, face.normal);
    for (size_t i = 0; i < loops.size(); ++i) {
        if (i != outer) {
            OrientClockwise(loops[i], face.normal);
            face.holes.push_back(std::move(loops[i]));
        }
    }
    face.holes.insert(face.holes.end(), other.holes.begin(), other.holes.end());
    return true;
}

bool SplitFaceByPlane(
    const Poly3D& face, const Plane& plane, std::vector<Poly3D>& behind, std::vector<Poly3D>* front)
{
    if (face.outline.empty())
        return true;
    const double length = Length(plane.n);
    // A face that lies in the plane and looks the same way is not split: the result is false and
    // neither list is touched. One that looks the opposite way goes on to the split.
    if (AngleBetween(face.normal, plane.n) <= kT2 && length > 0.0
        && std::fabs(plane.Value(face.outline.front())) / length <= kT1)
        return false;
    Path3D behindLoop;
    Path3D frontLoop;
    SplitLoopByPlane(face.outline, plane, behindLoop, frontLoop);
    const size_t firstBehind = behind.size();
    const size_t firstFront = front != nullptr ? front->size() : 0;
    auto addFaces = [&](const Path3D& loop, std::vector<Poly3D>& faces) {
        if (loop.empty())
            return;
        for (Path3D& part : SplitAtOverlaps(loop)) {
            Poly3D piece;
            piece.normal = face.normal;
            piece.outline = std::move(part);
            faces.push_back(std::move(piece));
        }
    };
    addFaces(behindLoop, behind);
    if (front != nullptr)
        addFaces(frontLoop, *front);
    // Only the pieces of this face may receive its holes, so they are handled apart from the faces
    // the lists already held and put back at the end.
    std::vector<Poly3D> newBehind(behind.begin() + static_cast<std::ptrdiff_t>(firstBehind), behind.end());
    std::vector<Poly3D> newFront;
    if (front != nullptr)
        newFront.assign(front->begin() + static_cast<std::ptrdiff_t>(firstFront), front->end());
    for (const Path3D& hole : face.holes) {
        Path3D behindPart;
        Path3D frontPart;
        // Where the plane crosses a hole, each part is spliced into the outline of the piece that
        // holds it. A part that cannot be spliced becomes a hole if it has three points; one that
        // no piece holds is dropped.
        const bool crosses = SplitLoopByPlane(hole, plane, behindPart, frontPart);
        auto place = [&](Path3D& part, std::vector<Poly3D>& faces) {
            if (part.empty())
                return;
            Poly3D* target = FindFaceForLoop(faces, part);
            if (target == nullptr)
                return;
            // A hole that only touches the plane has nothing to splice: it stays a hole.
            if (crosses && MergeTouching(target->outline, part))
                return;
            if (part.size() >= 3)
                target->holes.push_back(part);
        };
        place(behindPart, newBehind);
        if (front != nullptr)
            place(frontPart, newFront);
    }
    behind.resize(firstBehind);
    behind.insert(behind.end(), newBehind.begin(), newBehind.end());
    if (front != nullptr) {
        front->resize(firstFront);
        front->insert(front->end(), newFront.begin(), newFront.end());
    }
    return true;
}

Poly3D* FindFaceForLoop(std::vector<Poly3D>& faces, Path3D& loop)
{
    // The centre of the loop's box stands for the whole loop, and the first face in list order
    // whose outline holds it is taken. The pointer leads into faces and is good only while that
    // vector is not resized.
    const Point3DKX centre = Centre(loop.GetAABB(true));
    for (Poly3D& face : faces) {
        if (ContainsPoint(face.outline, centre))
            return &face;
    }
    return nullptr;
}

} // namespace Thermal
