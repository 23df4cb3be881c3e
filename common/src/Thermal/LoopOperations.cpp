// Loop operations of the shape kernel.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Thermal/ShapeKernel.h"
#include "Thermal/ThermalGeometry.h"

namespace Thermal {

namespace {

// Loops are closed without repeating their first point, so the last index is followed by 0.
size_t Next(size_t i, size_t n)
{
    return i + 1 == n ? 0 : i + 1;
}

// Zero is tested before subtracting, because an unsigned index would wrap to a huge value.
size_t Previous(size_t i, size_t n)
{
    return i == 0 ? n - 1 : i - 1;
}

// Erases the earlier point of each equal pair and stays at the same index, so a run of equal
// points collapses to one. The last point is compared with the first.
void RemoveRepeatedPoints(Path3D& loop)
{
    size_t i = 0;
    // With one point left, Next gives that same point, which would match itself and be erased; the
    // size test keeps it.
    while (loop.size() > 1 && i < loop.size()) {
        if (SamePoint(loop[i], loop[Next(i, loop.size())]))
            loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// Removes the point at index and keeps cursor on the point it named.
void ErasePoint(Path3D& loop, size_t index, size_t& cursor)
{
    loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(index));
    // Points before index keep their place; those after it move down by one. When index equals
    // cursor, the cursor ends up on the point that followed.
    if (index < cursor)
        --cursor;
}

// Where an edge lies relative to a line: the parameters of its ends along the
// line's unit direction, measured from the line's start.
struct Along {
    // Exceeds end when the edge runs against the line's direction.
    double start = 0.0;
    double end = 0.0;
};

Along Project(const Point3DKX& lineStart, const Point3DKX& direction, const Point3DKX& s, const Point3DKX& e)
{
    return {Dot(s - lineStart, direction), Dot(e - lineStart, direction)};
}

// Takes away the part of the offset that runs along the line and measures the rest, which holds
// only for a unit direction.
double DistanceFromLine(const Point3DKX& lineStart, const Point3DKX& direction, const Point3DKX& p)
{
    const Point3DKX offset = p - lineStart;
    return Length(offset - direction * Dot(offset, direction));
}

// The two edges overlap along the line of the first by more than kT1.
bool OverlapAlong(const Point3DKX& a0, const Point3DKX& a1, const Point3DKX& b0, const Point3DKX& b1)
{
    const double length = Length(a1 - a0);
    if (length <= kT1)
        return false;
    const Point3DKX direction = (a1 - a0) * (1.0 / length);
    const Along along = Project(a0, direction, b0, b1);
    // Edges that merely meet end to end do not overlap. With a length of 10, an edge from 10 to 15
    // fails because its minimum is not below 10 - kT1, while one from 12 back to 8 passes.
    return std::max(along.start, along.end) > kT1 && std::min(along.start, along.end) < length - kT1;
}

// Edge b lies along edge a: parallel or antiparallel, its start within distance of
// a's line, and overlapping a.
bool EdgesOverlap(const Point3DKX& a0, const Point3DKX& a1, const Point3DKX& b0, const Point3DKX& b1,
    double distance)
{
    // An edge without length has an angle of pi / 2 to everything, so it is rejected here before
    // its direction is needed.
    if (!AreParallel(a1 - a0, b1 - b0))
        return false;
    const Point3DKX direction = Unit(a1 - a0);
    if (DistanceFromLine(a0, direction, b0) > distance)
        return false;
    return OverlapAlong(a0, a1, b0, b1);
}

bool BoxesApart(const AABB& a, const AABB& b)
{
    return a.minX > b.maxX + kT1 || b.minX > a.maxX + kT1 || a.minY > b.maxY + kT1 || b.minY > a.maxY + kT1
        || a.minZ > b.maxZ + kT1 || b.minZ > a.maxZ + kT1;
}

// The loop of the points from first to last, cyclically, both included.
Path3D CyclicRange(const Path3D& loop, size_t first, size_t last)
{
    Path3D part;
    // The exit test follows the push, so first == last gives one point, and first > last wraps: 4
    // to 1 in a loop of six gives 4, 5, 0, 1. last must be a valid index, as reaching it is the
    // only way out.
    for (size_t i = first;; i = Next(i, loop.size())) {
        part.push_back(loop[i]);
        if (i == last)
            break;
    }
    return part;
}

// Later edges of the loop that lie along edge i, as start indices.
std::vector<size_t> FindOverlaps(const Path3D& loop, size_t i)
{
    std::vector<size_t> found;
    const size_t n = loop.size();
    // Starting at i + 1 reports each pair once, from its lower index. The directly following edge
    // counts too, when the loop doubles back on itself.
    for (size_t j = i + 1; j < n; ++j) {
        if (EdgesOverlap(loop[i], loop[Next(i, n)], loop[j], loop[Next(j, n)], kT1))
            found.push_back(j);
    }
    return found;
}

// A direction along some edge of the loop other than the ones tried, or nothing.
std::optional<Point3DKX> NextDirection(const Path3D& loop, size_t& edge, const Point3DKX* current)
{
    for (; edge < loop.size(); ++edge) {
        const Point3DKX direction = Unit(loop[Next(edge, loop.size())] - loop[edge]);
        if (Length(direction) == 0.0)
            continue;
        if (current == nullptr || !SamePoint(direction, *current))
            return direction;
    }
    return std::nullopt;
}

// The loop's normal from its first pair of consecutive edges that are not in line.
Point3DKX LoopNormal(const Path3D& loop)
{
    const size_t n = loop.size();
    for (size_t i = 0; i < n; ++i) {
        const Point3DKX normal = Cross(loop[Next(i, n)] - loop[i], loop[Next(Next(i, n), n)] - loop[Next(i, n)]);
        // The cross product scales with both edge lengths, so the limit is a product of two
        // lengths as well.
        if (Length(normal) > kT1 * kT1)
            return Unit(normal);
    }
    return {};
}

// Crossings of the loop's edges with the plane through p across direction: on the
// positive and the negative side of p along perpendicular.
std::pair<int, int> CountCrossings(
    const Path3D& loop, const Point3DKX& p, const Point3DKX& direction, const Point3DKX& perpendicular)
{
    int positive = 0;
    int negative = 0;
    const size_t n = loop.size();
    for (size_t i = 0; i < n; ++i) {
        const Point3DKX& s = loop[i];
        const Point3DKX& e = loop[Next(i, n)];
        const double vs = Dot(s - p, direction);
        const double ve = Dot(e - p, direction);
        // A point exactly on the plane counts with the negative side. Values -2, 0, 3 therefore
        // give one crossing, on the second edge, and not two. It also keeps vs - ve below from
        // being zero.
        if ((vs > 0.0) == (ve > 0.0))
            continue;
        // The share of the edge up to the plane: vs = 3 and ve = -1 give 3 / 4.
        const Point3DKX crossing = s + (e - s) * (vs / (vs - ve));
        if (Dot(crossing - p, perpendicular) >= -kT1)
            ++positive;
        else
            ++negative;
    }
    return {positive, negative};
}

} // namespace

// The signed distance from the plane multiplied by the length of n; a true distance only for a
// unit normal.
double Plane::Value(const Point3DKX& p) const
{
    return Dot(p - a, n);
}

double AngleBetween(const Point3DKX& u, const Point3DKX& v)
{
    const double lengths = Length(u) * Length(v);
    if (!(lengths > 0.0))
        return std::numbers::pi / 2;
    // Rounding can push the cosine of parallel vectors slightly past 1 or -1, where acos gives
    // NaN, so both ends are handled before it is called.
    const double cosine = Dot(u, v) / lengths;
    if (cosine <= -1.0)
        return std::numbers::pi;
    if (cosine >= 1.0)
        return 0.0;
    return std::acos(cosine);
}

// Both vectors point backwards along the path, so positions 0, 1, 2 on a line give angle 0, and a
// spike 0, 2, 1 gives pi. Both count as collinear. A middle point equal to a neighbour gives pi /
// 2 and does not.
bool IsCollinear(const Point3DKX& first, const Point3DKX& middle, const Point3DKX& last)
{
    const double angle = AngleBetween(first - middle, middle - last);
    return angle <= kT2 || std::fabs(angle - std::numbers::pi) <= kT1;
}

Point3DKX Centre(const AABB& box)
{
    return {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, (box.minZ + box.maxZ) / 2};
}

bool AreParallel(const Point3DKX& u, const Point3DKX& v)
{
    const double angle = AngleBetween(u, v);
    return angle <= kT2 || std::numbers::pi - angle <= kT2;
}

// Solves for the share h of the segment at which the plane's value becomes zero. Values of -2 at s
// and 6 at e give along = 8 and h = 0.25. The length of the normal cancels out. The tolerance kT1
// applies to h, so it is a share of the segment and not a distance.
SegmentHit IntersectSegmentPlane(const Plane& plane, const Point3DKX& s, const Point3DKX& e)
{
    const double along = Dot(e - s, plane.n);
    if (along == 0.0)
        return {};
    const double h = -plane.Value(s) / along;
    return {(h >= -kT1 && h <= 1.0 + kT1) ? 2 : 1, s + (e - s) * h};
}

// Walks the edges that end at each point, starting with the closing edge from the last point to
// the first. A square from 0 to 2 cut at x = 1 gets the points (1,0) and (1,2) in both parts.
// Neither output may be the loop itself, since both are cleared first.
bool SplitLoopByPlane(const Path3D& loop, const Plane& plane, Path3D& behind, Path3D& front)
{
    behind.clear();
    front.clear();
    if (loop.empty())
        return false;
    Point3DKX previous = loop.back();
    double previousValue = plane.Value(previous);
    for (const Point3DKX& point : loop) {
        const double value = plane.Value(point);
        if (std::fabs(value) <= kT1) {
            behind.push_back(point);
            front.push_back(point);
        } else {
            // If the previous point lay on the plane it is already in both parts, so a crossing is
            // added only between two points clearly on opposite sides.
            if (std::fabs(previousValue) > kT1 && (previousValue < 0.0) != (value < 0.0)) {
                const Point3DKX crossing = IntersectSegmentPlane(plane, previous, point).point;
                behind.push_back(crossing);
                front.push_back(crossing);
            }
            (value < 0.0 ? behind : front).push_back(point);
        }
        previous = point;
        previousValue = value;
    }
    RemoveRedundantPoints(behind);
    RemoveRedundantPoints(front);
    // A loop that merely touches the plane leaves its touching points in the other part, so true
    // does not promise at least three points in each.
    return !behind.empty() && !front.empty();
}

// Tests triples of consecutive points cyclically until a whole round passes without a removal.
// Each removal restarts that count, because it creates new neighbours that may be redundant in
// turn.
void RemoveRedundantPoints(Path3D& loop)
{
    RemoveRepeatedPoints(loop);
    size_t i = 0;
    size_t unchanged = 0;
    while (loop.size() >= 3 && unchanged < loop.size()) {
        i %= loop.size();
        const size_t n = loop.size();
        const size_t b = Next(i, n);
        const size_t c = Next(b, n);
        if (SamePoint(loop[i], loop[c])) {
            // The higher index goes first, so that the lower one still names its point. A, B, C,
            // B, D becomes A, B, D, and the cursor then steps back to test the triple beginning at
            // A.
            ErasePoint(loop, std::max(b, c), i);
            ErasePoint(loop, std::min(b, c), i);
            i = i == 0 ? 0 : i - 1;
            unchanged = 0;
        } else if (IsCollinear(loop[i], loop[b], loop[c])) {
            ErasePoint(loop, b, i);
            unchanged = 0;
        } else {
            ++i;
            ++unchanged;
        }
    }
}

// Finds the first edge that others run along and cuts the loop at the two longest of that group,
// then treats both parts the same way. A hole joined to an outline by a bridge walked out and back
// thus becomes two loops.
std::vector<Path3D> SplitAtOverlaps(const Path3D& loop)
{
    const size_t n = loop.size();
    for (size_t i = 0; i < n; ++i) {
        std::vector<size_t> edges = FindOverlaps(loop, i);
        if (edges.empty())
            continue;
        edges.insert(edges.begin(), i);
        auto length = [&](size_t k) { return Length(loop[Next(k, n)] - loop[k]); };
        std::stable_sort(edges.begin(), edges.end(), [&](size_t a, size_t b) { return length(a) > length(b); });
        const size_t g = edges[0];
        const size_t h = edges[1];
        // The two ranges share out the points, each going to one part: with eight points, g = 2
        // and h = 6, they are 3 to 6 and 7 to 2. Edges g and h disappear. Both parts are shorter
        // than the loop, so the recursion ends.
        std::vector<Path3D> result = SplitAtOverlaps(CyclicRange(loop, Next(g, n), h));
        std::vector<Path3D> second = SplitAtOverlaps(CyclicRange(loop, Next(h, n), g));
        result.insert(result.end(), second.begin(), second.end());
        return result;
    }
    Path3D whole = loop;
    RemoveRedundantPoints(whole);
    if (whole.size() < 3)
        return {};
    return {whole};
}

bool SharesEdge(Path3D& a, Path3D& b)
{
    // The box test spares distant loops the comparison of every edge pair below.
    if (a.empty() || b.empty() || BoxesApart(a.GetAABB(true), b.GetAABB(true)))
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const Point3DKX& a0 = a[i];
        const Point3DKX& a1 = a[Next(i, a.size())];
        const Point3DKX direction = Unit(a1 - a0);
        for (size_t k = 0; k < b.size(); ++k) {
            Point3DKX b0 = b[k];
            Point3DKX b1 = b[Next(k, b.size())];
            if (!AreParallel(a1 - a0, b1 - b0) || DistanceFromLine(a0, direction, b0) > kLineDistance)
                continue;
            // Onto the line, so that the overlap is measured along it.
            b0 = a0 + direction * Dot(b0 - a0, direction);
            b1 = a0 + direction * Dot(b1 - a0, direction);
            if (OverlapAlong(a0, a1, b0, b1))
                return true;
        }
    }
    return false;
}

// Inserts all points of other between the ends of the matching edge, so its remaining edges form a
// detour there. Squares from x = 0 to 2 and from 2 to 4 first become eight points, which the
// clean-up reduces to one rectangle of four.
bool MergeTouching(Path3D& loop, const Path3D& other)
{
    const size_t n = loop.size();
    const size_t m = other.size();
    for (size_t i = 0; i < n; ++i) {
        const Point3DKX& a0 = loop[i];
        const Point3DKX& a1 = loop[Next(i, n)];
        for (size_t k = 0; k < m; ++k) {
            if (!EdgesOverlap(a0, a1, other[k], other[Next(k, m)], kT1))
                continue;
            const bool sameWay = AngleBetween(a1 - a0, other[Next(k, m)] - other[k]) <= kT1;
            Path3D inserted;
            // The walk leaves out other's matching edge by starting at the end nearer a0. With m =
            // 4 and k = 1 the order is 1, 0, 3, 2 when the edges run the same way, otherwise 2, 3,
            // 0, 1. Adding m before subtracting keeps the unsigned index from wrapping.
            for (size_t step = 0; step < m; ++step)
                inserted.push_back(sameWay ? other[(k + m - step) % m] : other[(k + 1 + step) % m]);
            loop.insert(loop.begin() + static_cast<std::ptrdiff_t>(i + 1), inserted.begin(), inserted.end());
            RemoveRedundantPoints(loop);
            return true;
        }
    }
    return false;
}

// Counts crossings on both sides of p along one line in the loop's plane. The centre of a square
// has one on each side and is inside; a point beyond it has none or two. The distance of p from
// the loop's plane is not tested.
bool ContainsPoint(const Path3D& loop, const Point3DKX& p)
{
    if (loop.size() < 3)
        return false;
    const Point3DKX normal = LoopNormal(loop);
    size_t edge = 0;
    std::optional<Point3DKX> direction = NextDirection(loop, edge, nullptr);
    for (size_t tries = 0; direction && tries < loop.size(); ++tries) {
        const auto [positive, negative] = CountCrossings(loop, p, *direction, Cross(normal, *direction));
        // With an even total both sides are odd or both even, so it does not matter which way the
        // loop's normal points.
        if ((positive + negative) % 2 == 0)
            return positive % 2 == 1;
        const Point3DKX current = *direction;
        direction = NextDirection(loop, edge, &current);
    }
    return false;
}

bool IsWoundWith(const Path3D& loop, const Point3DKX& normal)
{
    const size_t n = loop.size();
    if (n < 2)
        return true;
    // The normal's largest component decides the signs, being the one least disturbed by rounding.
    const int d = std::fabs(normal.x) >= std::fabs(normal.y)
        ? (std::fabs(normal.x) >= std::fabs(normal.z) ? 0 : 2)
        : (std::fabs(normal.y) >= std::fabs(normal.z) ? 1 : 2);
    const bool normalPositive = Component(normal, d) >= 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const Point3DKX arriving = Unit(loop[i] - loop[Previous(i, n)]);
        const Point3DKX leaving = Unit(loop[Next(i, n)] - loop[i]);
        const Point3DKX w = Cross(arriving, leaving);
        // Each corner adds the sine of its turn, signed by whether it turns with the normal. A
        // counter-clockwise square gives 4, an L shape 5 - 1 = 4, and the clockwise versions -4.
        sum += (Component(w, d) >= 0.0) == normalPositive ? Length(w) : -Length(w);
    }
    return sum >= 0.0;
}

} // namespace Thermal
