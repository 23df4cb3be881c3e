#include "Ifc/DelaunayTriangulation.h"

#include <algorithm>
#include <array>
#include <new>

#include "Diagnostics/exceptions.h"
#include "Ifc/PlanGrid.h"

namespace Terrain {
namespace {

constexpr size_t kMaxPoints = size_t(1) << 30;

uint32_t Next(uint32_t k)
{
    return k == 2 ? 0 : k + 1;
}

uint32_t Previous(uint32_t k)
{
    return k == 0 ? 2 : k - 1;
}

[[noreturn]] void ThrowInconsistent()
{
    throw KXException(0, "The terrain triangulation became inconsistent");
}

// One level of the Hilbert curve: which of the four quarters (in curve order) the
// bits bx, by choose, and the orientation of the curve inside that quarter. An
// orientation is a pair of flags, bit 0 for x and y exchanged and bit 1 for both
// complemented; the two commute, so orientations compose by exclusive or.
struct CurveLevel {
    uint32_t quarter;
    uint32_t orientation;
};

constexpr CurveLevel DescendOneLevel(uint32_t orientation, uint32_t bx, uint32_t by)
{
    if ((orientation & 2) != 0) {
        bx ^= 1;
        by ^= 1;
    }
    if ((orientation & 1) != 0)
        std::swap(bx, by);
    const uint32_t quarter = (bx != 0 ? 3u : 0u) ^ by;
    if (by == 0)
        orientation ^= bx != 0 ? 3u : 1u;
    return {quarter, orientation};
}

// Two levels at a time, indexed by orientation << 4 | two bits of x << 2 | two bits
// of y: the four key bits in the low half, the orientation below them in the high half.
constexpr std::array<uint8_t, 64> TwoLevelTable()
{
    std::array<uint8_t, 64> table{};
    for (uint32_t orientation = 0; orientation < 4; ++orientation) {
        for (uint32_t x = 0; x < 4; ++x) {
            for (uint32_t y = 0; y < 4; ++y) {
                const CurveLevel high = DescendOneLevel(orientation, x >> 1, y >> 1);
                const CurveLevel low = DescendOneLevel(high.orientation, x & 1, y & 1);
                const uint32_t entry = high.quarter << 2 | low.quarter | low.orientation << 4;
                table[orientation << 4 | x << 2 | y] = static_cast<uint8_t>(entry);
            }
        }
    }
    return table;
}

constexpr std::array<uint8_t, 64> kHilbertLevels = TwoLevelTable();

// Position along a Hilbert curve through the 2^32 × 2^32 grid, two levels a table
// look-up (no branches, which the coordinates' bits would keep mispredicting).
uint64_t HilbertKey(uint32_t x, uint32_t y)
{
    uint64_t key = 0;
    uint32_t orientation = 0;
    for (int shift = 30; shift >= 0; shift -= 2) {
        const uint32_t entry = kHilbertLevels[orientation << 4 | ((x >> shift) & 3) << 2 | ((y >> shift) & 3)];
        key = key << 4 | (entry & 15);
        orientation = entry >> 4;
    }
    return key;
}

// A grid coordinate scaled onto the curve's 2^32 steps.
uint32_t CurveCoordinate(int64_t coordinate, double scale)
{
    return static_cast<uint32_t>(std::min(static_cast<double>(coordinate) * scale, 4294967295.0));
}

struct SortEntry {
    uint64_t key;
    uint32_t index;
};

} // namespace

DelaunayTriangulation::DelaunayTriangulation(GridPoints grid)
    : m_points(std::move(grid))
    , m_infinite(static_cast<uint32_t>(std::min(m_points.size(), kMaxPoints)))
{
    if (m_points.size() >= kMaxPoints)
        throw std::bad_alloc();
    Renumber(InsertionOrder());
    if (!StartWithTriangle())
        return;
    m_startCell.assign(m_points.size() + 1, kDead);
    for (uint32_t point = 3; point < m_points.size(); ++point)
        Insert(point);
    ReleaseWorkingStorage();
}

// The results need only the cells and the given indices: the rest goes before the
// caller makes room for the triangles, which lowers the peak by a quarter.
void DelaunayTriangulation::ReleaseWorkingStorage()
{
    m_points = GridPoints();
    m_marks = Array<uint32_t>();
    m_startCell = Array<uint32_t>();
    m_freeCells = std::vector<uint32_t>();
    m_stack = std::vector<uint32_t>();
    m_cavity = std::vector<uint32_t>();
    m_boundary = std::vector<BoundaryEdge>();
}

size_t DelaunayTriangulation::CountTriangles() const
{
    size_t count = 0;
    for (const Cell& cell : m_cells)
        count += IsFiniteCell(cell) ? 1 : 0;
    return count;
}

bool DelaunayTriangulation::IsFiniteCell(const Cell& cell) const
{
    return cell.vertex[0] != kDead && cell.vertex[0] != m_infinite && cell.vertex[1] != m_infinite
        && cell.vertex[2] != m_infinite;
}

// The placed points along the Hilbert curve, each position once: of points at one
// position only the one with the smallest index remains.
DelaunayTriangulation::Array<uint32_t> DelaunayTriangulation::InsertionOrder() const
{
    int64_t extent = 1;
    for (const GridPoint& point : m_points)
        extent = std::max({extent, point.x, point.y});
    const double scale = 4294967295.0 / static_cast<double>(extent);
    Array<SortEntry> entries;
    entries.reserve(m_points.size());
    for (uint32_t i = 0; i < m_points.size(); ++i) {
        const GridPoint& point = m_points[i];
        if (IsPlaced(point)) {
            entries.push_back(SortEntry{HilbertKey(CurveCoordinate(point.x, scale), CurveCoordinate(point.y, scale)), i});
        }
    }
    std::sort(entries.begin(), entries.end(), [this](const SortEntry& left, const SortEntry& right) {
        if (left.key != right.key)
            return left.key < right.key;
        const GridPoint& a = m_points[left.index];
        const GridPoint& b = m_points[right.index];
        if (a.x != b.x || a.y != b.y)
            return a.x != b.x ? a.x < b.x : a.y < b.y;
        return left.index < right.index;
    });
    Array<uint32_t> order;
    order.reserve(entries.size());
    for (const SortEntry& entry : entries) {
        const GridPoint& point = m_points[entry.index];
        if (order.empty() || m_points[order.back()].x != point.x || m_points[order.back()].y != point.y)
            order.push_back(entry.index);
    }
    return order;
}

// Keeps the points in insertion order, numbered by their place in it, so that the
// points a search meets lie near each other in memory as they do in the plan; the
// given indices are kept for the results and for the tie rules.
void DelaunayTriangulation::Renumber(Array<uint32_t> order)
{
    GridPoints inOrder;
    inOrder.reserve(order.size());
    for (const uint32_t index : order)
        inOrder.push_back(m_points[index]);
    m_points = std::move(inOrder);
    m_original = std::move(order);
    m_infinite = static_cast<uint32_t>(m_points.size());
}

// Builds the first triangle from the first two points and the first point not
// collinear with them, which moves to the third place; false when there is no
// such point.
bool DelaunayTriangulation::StartWithTriangle()
{
    const size_t count = m_points.size();
    if (count < 3)
        return false;
    const GridPoint& first = m_points[0];
    const GridPoint& second = m_points[1];
    size_t third = 2;
    while (third < count && Orientation(first, second, m_points[third]) == 0)
        ++third;
    if (third == count)
        return false;
    const auto moved = static_cast<ptrdiff_t>(third);
    std::rotate(m_points.begin() + 2, m_points.begin() + moved, m_points.begin() + moved + 1);
    std::rotate(m_original.begin() + 2, m_original.begin() + moved, m_original.begin() + moved + 1);

    uint32_t a = 0, b = 1, c = 2;
    if (Orientation(first, second, m_points[c]) < 0)
        std::swap(b, c);
    const size_t expected = 2 * count;
    m_cells.reserve(expected);
    m_marks.reserve(expected);
    const uint32_t inner = NewCell(a, b, c);
    const uint32_t acrossA = NewCell(c, b, m_infinite);
    const uint32_t acrossB = NewCell(a, c, m_infinite);
    const uint32_t acrossC = NewCell(b, a, m_infinite);
    m_cells[inner] = Cell{{a, b, c}, {acrossA, acrossB, acrossC}};
    m_cells[acrossA] = Cell{{c, b, m_infinite}, {acrossC, acrossB, inner}};
    m_cells[acrossB] = Cell{{a, c, m_infinite}, {acrossA, acrossC, inner}};
    m_cells[acrossC] = Cell{{b, a, m_infinite}, {acrossB, acrossA, inner}};
    m_lastCell = inner;
    return true;
}

void DelaunayTriangulation::Insert(uint32_t point)
{
    const uint32_t start = Locate(point);
    if (!InConflict(start, point))
        ThrowInconsistent();
    CollectCavity(start, point);
    FillCavity(point);
}

// Walks from the last new triangle towards the point: the triangle that holds it, or
// the outside cell of the hull edge it lies beyond. The edge to cross is tried from
// a random side, which keeps the walk from circling.
uint32_t DelaunayTriangulation::Locate(uint32_t point)
{
    const GridPoint& target = m_points[point];
    uint32_t cell = m_lastCell;
    if (!IsFiniteCell(m_cells[cell]))
        ThrowInconsistent();
    for (size_t steps = 0; steps <= m_cells.size() + 3; ++steps) {
        m_random ^= m_random << 13;
        m_random ^= m_random >> 17;
        m_random ^= m_random << 5;
        const uint32_t first = m_random % 3;
        const Cell& current = m_cells[cell];
        uint32_t crossed = kDead;
        for (uint32_t i = 0, k = first; i < 3; ++i, k = Next(k)) {
            const GridPoint& from = m_points[current.vertex[Next(k)]];
            const GridPoint& to = m_points[current.vertex[Previous(k)]];
            if (Orientation(from, to, target) < 0) {
                crossed = current.neighbour[k];
                break;
            }
        }
        if (crossed == kDead)
            return cell;
        if (!IsFiniteCell(m_cells[crossed]))
            return crossed;
        cell = crossed;
    }
    ThrowInconsistent();
}

// Whether the point breaks the cell: for a triangle, when it lies inside its
// circumcircle; for an outside cell, when it lies beyond the hull edge or inside it.
bool DelaunayTriangulation::InConflict(uint32_t cell, uint32_t point) const
{
    const Cell& current = m_cells[cell];
    const GridPoint& target = m_points[point];
    for (uint32_t k = 0; k < 3; ++k) {
        if (current.vertex[k] == m_infinite) {
            const GridPoint& from = m_points[current.vertex[Next(k)]];
            const GridPoint& to = m_points[current.vertex[Previous(k)]];
            const int side = Orientation(from, to, target);
            return side > 0 || (side == 0 && StrictlyBetween(from, to, target));
        }
    }
    const uint32_t a = current.vertex[0], b = current.vertex[1], c = current.vertex[2];
    const int inside = InCircle(m_points[a], m_points[b], m_points[c], target);
    return (inside != 0 ? inside : PerturbedInCircle(a, b, c, point)) > 0;
}

// The in-circle sign of d against the counter-clockwise triangle a, b, c when d lies
// exactly on the circle, with each point's lifted height raised by an infinitesimal
// that outweighs those of all points with smaller indices: the sign of the first
// non-zero cofactor of the lifted heights, taking the points by falling index.
int DelaunayTriangulation::PerturbedInCircle(uint32_t a, uint32_t b, uint32_t c, uint32_t d) const
{
    const GridPoint& pa = m_points[a];
    const GridPoint& pb = m_points[b];
    const GridPoint& pc = m_points[c];
    const GridPoint& pd = m_points[d];
    uint32_t byIndex[4] = {a, b, c, d};
    std::sort(byIndex, byIndex + 4,
        [this](uint32_t left, uint32_t right) { return m_original[left] > m_original[right]; });
    for (const uint32_t index : byIndex) {
        int cofactor = 0;
        if (index == a)
            cofactor = Orientation(pb, pc, pd);
        else if (index == b)
            cofactor = -Orientation(pa, pc, pd);
        else if (index == c)
            cofactor = Orientation(pa, pb, pd);
        else
            cofactor = -Orientation(pa, pb, pc);
        if (cofactor != 0)
            return cofactor;
    }
    return -1;
}

// Gathers the cells the point breaks, connected to start, and the edges around them.
void DelaunayTriangulation::CollectCavity(uint32_t start, uint32_t point)
{
    ++m_round;
    const uint32_t inside = 2 * m_round, outside = 2 * m_round + 1;
    m_cavity.clear();
    m_boundary.clear();
    m_stack.clear();
    m_marks[start] = inside;
    m_stack.push_back(start);
    while (!m_stack.empty()) {
        const uint32_t cell = m_stack.back();
        m_stack.pop_back();
        m_cavity.push_back(cell);
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t next = m_cells[cell].neighbour[k];
            if (m_marks[next] == inside)
                continue;
            if (m_marks[next] != outside) {
                if (InConflict(next, point)) {
                    m_marks[next] = inside;
                    m_stack.push_back(next);
                    continue;
                }
                m_marks[next] = outside;
            }
            const Cell& current = m_cells[cell];
            m_boundary.push_back(
                BoundaryEdge{current.vertex[Next(k)], current.vertex[Previous(k)], next, SlotOf(next, cell)});
        }
    }
}

// Replaces the cavity by a fan of new cells from the point to its boundary edges.
void DelaunayTriangulation::FillCavity(uint32_t point)
{
    for (const uint32_t cell : m_cavity) {
        m_cells[cell].vertex[0] = kDead;
        m_freeCells.push_back(cell);
    }
    m_stack.clear();
    for (const BoundaryEdge& edge : m_boundary) {
        const uint32_t cell = NewCell(edge.from, edge.to, point);
        m_cells[cell].neighbour[2] = edge.outside;
        m_cells[edge.outside].neighbour[edge.outsideSlot] = cell;
        m_startCell[edge.from] = cell;
        m_stack.push_back(cell);
    }
    for (const uint32_t cell : m_stack) {
        const uint32_t to = m_cells[cell].vertex[1];
        const uint32_t following = m_startCell[to];
        if (following == kDead || m_cells[following].vertex[0] != to || m_cells[following].vertex[2] != point)
            ThrowInconsistent();
        m_cells[cell].neighbour[0] = following;
        m_cells[following].neighbour[1] = cell;
        if (IsFiniteCell(m_cells[cell]))
            m_lastCell = cell;
    }
}

uint32_t DelaunayTriangulation::NewCell(uint32_t a, uint32_t b, uint32_t c)
{
    const Cell cell{{a, b, c}, {kDead, kDead, kDead}};
    if (m_freeCells.empty()) {
        m_cells.push_back(cell);
        m_marks.push_back(0);
        return static_cast<uint32_t>(m_cells.size() - 1);
    }
    const uint32_t index = m_freeCells.back();
    m_freeCells.pop_back();
    m_cells[index] = cell;
    m_marks[index] = 0;
    return index;
}

uint32_t DelaunayTriangulation::SlotOf(uint32_t cell, uint32_t neighbour) const
{
    for (uint32_t k = 0; k < 3; ++k) {
        if (m_cells[cell].neighbour[k] == neighbour)
            return k;
    }
    ThrowInconsistent();
}

} // namespace Terrain
