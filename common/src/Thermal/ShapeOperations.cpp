// Shape operations of the shape kernel.
#include <cmath>
#include <deque>

#include "Thermal/ShapeKernel.h"
#include "Thermal/ThermalGeometry.h"

namespace Thermal {

namespace {

using Edge = std::pair<Point3DKX, Point3DKX>;

// Direction does not count, because two faces that meet along a stretch may run it either way
// round.
bool SameEdge(const Edge& a, const Edge& b)
{
    return (SamePoint(a.first, b.first) && SamePoint(a.second, b.second))
        || (SamePoint(a.first, b.second) && SamePoint(a.second, b.first));
}

// Every edge of every loop of every face; a loop's edges run from its last point
// to its first, then between consecutive points.
std::vector<Edge> CollectEdges(const Shape3D& shape)
{
    std::vector<Edge> edges;
    auto addLoop = [&](const Path3D& loop) {
        // An outline of p0, p1, p2 gives (p2, p0), (p0, p1) and (p1, p2). An empty loop adds
        // nothing.
        for (size_t i = 0; i < loop.size(); ++i)
            edges.emplace_back(loop[i == 0 ? loop.size() - 1 : i - 1], loop[i]);
    };
    for (const Poly3D& face : shape.faces) {
        addLoop(face.outline);
        for (const Path3D& hole : face.holes)
            addLoop(hole);
    }
    return edges;
}

// Removes pairs of edges that match in either direction; what is left borders the
// openings.
std::vector<Edge> UnmatchedEdges(std::vector<Edge> edges)
{
    std::vector<Edge> left;
    std::vector<bool> removed(edges.size(), false);
    // Pairs cancel one to one, not by value. If the same edge occurs three times, the first takes
    // the second out and the third is left over. The edges that remain keep their input order,
    // which decides where ChainEdges starts.
    for (size_t i = 0; i < edges.size(); ++i) {
        if (removed[i])
            continue;
        for (size_t k = i + 1; k < edges.size(); ++k) {
            if (!removed[k] && SameEdge(edges[i], edges[k])) {
                removed[i] = removed[k] = true;
                break;
            }
        }
        if (!removed[i])
            left.push_back(edges[i]);
    }
    return left;
}

// The interior points of the chain that lie in line with their neighbours are
// removed; its two ends stay.
Path3D WithoutInteriorLinePoints(const std::deque<Point3DKX>& chain)
{
    Path3D loop(chain.begin(), chain.end());
    // After an erase i stays, so the next point is tested against the same predecessor. Of the
    // collinear points 0, 1, 2, 3 on an axis, 1 goes first, then 2, and 0 and 3 remain. Chains of
    // fewer than three points pass through unchanged.
    for (size_t i = 1; i + 1 < loop.size();) {
        if (IsCollinear(loop[i - 1], loop[i], loop[i + 1]))
            loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    return loop;
}

// Attaches the edge at either end of the chain when one of its ends meets it.
bool Attach(std::deque<Point3DKX>& chain, const Edge& edge)
{
    // The back is tried before the front. The edge that closes a loop meets both ends, so it is
    // added at the back and repeats the front point there, which is what IsClosed looks for.
    if (SamePoint(chain.back(), edge.first))
        chain.push_back(edge.second);
    else if (SamePoint(chain.back(), edge.second))
        chain.push_back(edge.first);
    else if (SamePoint(chain.front(), edge.second))
        chain.push_front(edge.first);
    else if (SamePoint(chain.front(), edge.first))
        chain.push_front(edge.second);
    else
        return false;
    return true;
}

bool IsClosed(const std::deque<Point3DKX>& chain)
{
    // A closed triangle holds four points, since its start appears twice. The size test keeps a
    // chain that merely runs forth and back (a, b, a) from counting as closed.
    return chain.size() > 3 && SamePoint(chain.front(), chain.back());
}

// Builds a face over the loop with its normal turned away from centre. The winding of a chained
// loop is arbitrary, so the cross product of its first two edges gives the direction only up to
// its sign.
std::optional<Poly3D> MakeCap(const Path3D& loop, const Point3DKX& centre)
{
    if (loop.size() < 3)
        return std::nullopt;
    Poly3D cap;
    cap.outline = loop;
    cap.normal = Cross(loop[1] - loop[0], loop[2] - loop[1]);
    // With the centre at the origin and a loop at z = 1, a normal of (0, 0, 1) gives -1 and stays,
    // while (0, 0, -1) gives 1 and is turned. A centre in the plane of the loop gives 0 and turns
    // it too.
    if (Dot(cap.normal, centre - loop[0]) >= 0.0)
        cap.normal = cap.normal * -1.0;
    NormalizeFace(cap);
    // NormalizeFace can leave the outline empty, and NestCaps reads outline.front(), so such a cap
    // must not be passed on.
    if (cap.outline.empty())
        return std::nullopt;
    return cap;
}

// Caps in one plane where one lies within the other become one cap with a hole.
void NestCaps(std::vector<Poly3D>& caps, const Point3DKX& centre)
{
    // The offset of the centre from the cap's plane along its normal. Together with equal normals,
    // equal offsets mean the same plane.
    auto distance = [&](const Poly3D& cap) { return Dot(centre - cap.outline.front(), cap.normal); };
    for (size_t i = 0; i < caps.size(); ++i) {
        for (size_t k = i + 1; k < caps.size(); ++k) {
            if (!SamePoint(caps[i].normal, caps[k].normal)
                || std::fabs(distance(caps[i]) - distance(caps[k])) > kT1)
                continue;
            // One point of the other outline decides, which relies on cap outlines that do not
            // cross each other.
            if (ContainsPoint(caps[i].outline, caps[k].outline.front())) {
                caps[i].holes.push_back(caps[k].outline);
                caps.erase(caps.begin() + static_cast<std::ptrdiff_t>(k));
                // The next cap has moved into position k, so the step back lets the loop visit it.
                --k;
            } else if (ContainsPoint(caps[k].outline, caps[i].outline.front())) {
                caps[k].holes.push_back(caps[i].outline);
                caps.erase(caps.begin() + static_cast<std::ptrdiff_t>(i));
                // The outer loop must visit position i again, as another cap now stands there. For
                // i = 0 the unsigned value wraps round and the loop's increment brings it back to
                // 0. The break is needed because i is not usable until then.
                --i;
                break;
            }
        }
    }
}

// The faces' loops (outline and holes) share an edge stretch.
bool FacesShareEdge(Poly3D& a, Poly3D& b)
{
    // Compares one loop of a with the outline and the holes of b. Calling it for the outline and
    // the holes of a covers every pair of loops.
    auto loopShares = [&](Path3D& loop) {
        if (SharesEdge(loop, b.outline))
            return true;
        for (Path3D& hole : b.holes) {
            if (SharesEdge(loop, hole))
                return true;
        }
        return false;
    };
    if (loopShares(a.outline))
        return true;
    for (Path3D& hole : a.holes) {
        if (loopShares(hole))
            return true;
    }
    return false;
}

void CloseAndNormalize(std::vector<Shape3D>& shapes)
{
    for (Shape3D& shape : shapes) {
        // Closing comes first, so that the new caps are normalized and merged along with the other
        // faces.
        CloseOpenings(shape);
        NormalizeShape(shape);
    }
}

} // namespace

// The box around the outlines of all faces. Holes are left out, as they lie inside their outline
// and cannot widen it.
AABB GetBounds(const Shape3D& shape)
{
    AABB bounds;
    for (const Poly3D& face : shape.faces) {
        Path3D outline = face.outline;
        const AABB box = outline.GetAABB(true);
        // A box with its minimum above its maximum holds no points, and adding its corners would
        // spoil the result.
        if (box.minX > box.maxX)
            continue;
        bounds.AddPoint({box.minX, box.minY, box.minZ}, 0.0);
        bounds.AddPoint({box.maxX, box.maxY, box.maxZ}, 0.0);
    }
    return bounds;
}

// Cuts each face by the plane, sorts the parts of each side into connected shapes and closes the
// openings the cut has left. One shape can therefore give several pieces on a side. A null front
// means that this side is not wanted and not collected.
void SplitShapeByPlane(
    const Shape3D& shape, const Plane& plane, std::vector<Shape3D>& behind, std::vector<Shape3D>* front)
{
    std::vector<Poly3D> facesBehind;
    std::vector<Poly3D> facesInFront;
    for (const Poly3D& face : shape.faces)
        SplitFaceByPlane(face, plane, facesBehind, front != nullptr ? &facesInFront : nullptr);
    for (Shape3D& piece : GroupConnectedFaces(std::move(facesBehind)))
        behind.push_back(std::move(piece));
    // The pieces are appended, and this pass covers the whole vector, including shapes it held
    // before the call.
    CloseAndNormalize(behind);
    if (front == nullptr)
        return;
    for (Shape3D& piece : GroupConnectedFaces(std::move(facesInFront)))
        front->push_back(std::move(piece));
    CloseAndNormalize(*front);
}

// Grows one group at a time from the first remaining face, taking in faces that share an edge with
// a member, until no other face joins.
std::vector<Shape3D> GroupConnectedFaces(std::vector<Poly3D> faces)
{
    std::vector<Shape3D> groups;
    while (!faces.empty()) {
        Shape3D group;
        group.faces.push_back(std::move(faces.front()));
        faces.erase(faces.begin());
        for (size_t i = 0; i < faces.size();) {
            bool joins = false;
            for (Poly3D& member : group.faces) {
                if (FacesShareEdge(member, faces[i])) {
                    joins = true;
                    break;
                }
            }
            if (!joins) {
                ++i;
                continue;
            }
            group.faces.push_back(std::move(faces[i]));
            faces.erase(faces.begin() + static_cast<std::ptrdiff_t>(i));
            // A face passed over earlier may touch the new member, so the scan starts again. With
            // A as the seed and C, B remaining, where B touches both, C is refused at first, B
            // joins, and C joins on the second pass.
            i = 0;
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

// Finds the edges that no second face shares, chains them into loops and adds a cap for each
// usable loop. A shape without such edges is left unchanged.
void CloseOpenings(Shape3D& shape)
{
    std::vector<Edge> openings = UnmatchedEdges(CollectEdges(shape));
    if (openings.empty())
        return;
    const Point3DKX centre = Centre(GetBounds(shape));
    std::vector<Poly3D> caps;
    for (const Path3D& loop : ChainEdges(std::move(openings))) {
        if (std::optional<Poly3D> cap = MakeCap(loop, centre))
            caps.push_back(std::move(*cap));
    }
    // Nesting must wait until all caps exist. A cut through a hollow body leaves two loops in one
    // plane, which become a single ring-shaped cap.
    NestCaps(caps, centre);
    for (Poly3D& cap : caps)
        shape.faces.push_back(std::move(cap));
}

// Joins loose edges into loops greedily: each chain starts with the first unused edge and grows at
// both ends until it closes or nothing more fits. A chain that never closes is returned as well,
// and a closed one keeps its start point at both ends.
std::vector<Path3D> ChainEdges(std::vector<std::pair<Point3DKX, Point3DKX>> edges)
{
    std::vector<Path3D> loops;
    while (!edges.empty()) {
        std::deque<Point3DKX> chain{edges.front().first, edges.front().second};
        edges.erase(edges.begin());
        std::optional<Plane> plane;
        for (size_t i = 0; i < edges.size() && !IsClosed(chain);) {
            // This refers into the vector, so it must not be used after the erase below.
            const Edge& edge = edges[i];
            const bool offPlane = plane
                && (std::fabs(plane->Value(edge.first)) >= kT2 || std::fabs(plane->Value(edge.second)) >= kT2);
            // Where openings in different planes meet at a point, the plane test keeps the chain
            // from turning into the wrong one. A refused edge stays in the list for a later chain.
            if (offPlane || !Attach(chain, edge)) {
                ++i;
                continue;
            }
            edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(i));
            // The chain has a new end, which may meet edges that were passed over before.
            i = 0;
            if (!plane && chain.size() >= 3) {
                const Point3DKX normal = Cross(chain[1] - chain[0], chain[2] - chain[1]);
                // Three points in line span no plane. The plane then stays unset and is tried
                // again after the next edge.
                if (Length(normal) > kT1)
                    plane = Plane{chain[0], normal};
            }
        }
        loops.push_back(WithoutInteriorLinePoints(chain));
    }
    return loops;
}

void NormalizeShape(Shape3D& shape)
{
    std::vector<Poly3D>& faces = shape.faces;
    for (Poly3D& face : faces)
        NormalizeFace(face);
    // Faces without an outline go before the merging, so that MergeFaces does not get them.
    std::erase_if(faces, [](const Poly3D& face) { return face.outline.empty(); });
    for (size_t i = 0; i < faces.size(); ++i) {
        for (size_t j = 0; j < faces.size(); ++j) {
            if (j == i || !MergeFaces(faces[i], faces[j], 0.0))
                continue;
            faces.erase(faces.begin() + static_cast<std::ptrdiff_t>(j));
            // The erase has moved face i down by one. With i = 2 and j = 0 the merged face is now
            // at 1.
            if (j < i)
                --i;
            // The grown face may now fit faces that were refused before, so j starts over. The
            // value wraps to 0 with the loop's increment.
            j = static_cast<size_t>(-1);
        }
    }
}

} // namespace Thermal
