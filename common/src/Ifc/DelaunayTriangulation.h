#pragma once
// The Delaunay triangulation of points on the plan grid, built incrementally with
// exact predicates; all working storage belongs to the object, so several
// triangulations may run in different threads at once.
//
// The result is the lower convex hull of the points lifted onto the paraboloid,
// with every tie decided as inserting the points one by one in index order decides
// it:
// - a point at the position of a point with a smaller index is no vertex;
// - a point on the circumcircle of a triangle of points with smaller indices does
//   not break that triangle, so among cocircular points the earlier triangles stay;
// - points on the convex hull's edges are vertices; collinear points alone, or
//   fewer than three distinct points, give no triangles.
// Internally the points are inserted in the order of a space-filling curve, which
// keeps each search short; the tie rules above are applied as a symbolic
// perturbation of the lifted heights by index, which makes the result independent
// of that order. Internal to the library.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Ifc/PlanGrid.h"
#include "Platform/LargeBlockAllocator.h"

namespace Terrain {

class DelaunayTriangulation {
public:
    // Triangulates the placed points of grid (see PlanGrid.h); a point's index is its
    // position. Of the working storage only the triangles and the points' indices
    // stay. Throws std::bad_alloc for 2^30 points or more, and KXException if the
    // triangulation is found inconsistent (which the exact tests rule out).
    explicit DelaunayTriangulation(GridPoints grid);

    size_t CountTriangles() const;

    // Calls visit(a, b, c) for every triangle, its vertices clockwise in plan.
    template <typename Visit>
    void ForEachTriangle(Visit&& visit) const
    {
        for (const Cell& cell : m_cells) {
            if (IsFiniteCell(cell))
                visit(m_original[cell.vertex[2]], m_original[cell.vertex[1]], m_original[cell.vertex[0]]);
        }
    }

private:
    // A triangle, counter-clockwise, neighbour[k] across the edge opposite vertex[k].
    // Cells that have the vertex at infinity stand for the convex hull's outside.
    struct Cell {
        uint32_t vertex[3];
        uint32_t neighbour[3];
    };
    struct BoundaryEdge {
        uint32_t from, to;
        uint32_t outside;     // the cell beyond the edge, which stays
        uint32_t outsideSlot; // its neighbour slot that pointed into the cavity
    };

    static constexpr uint32_t kDead = 0xFFFFFFFFu;

    bool IsFiniteCell(const Cell& cell) const;
    template <typename T>
    using Array = Platform::TLargeBlockVector<T>;

    Array<uint32_t> InsertionOrder() const;
    void Renumber(Array<uint32_t> order);
    bool StartWithTriangle();
    void Insert(uint32_t point);
    uint32_t Locate(uint32_t point);
    bool InConflict(uint32_t cell, uint32_t point) const;
    int PerturbedInCircle(uint32_t a, uint32_t b, uint32_t c, uint32_t d) const;
    void CollectCavity(uint32_t start, uint32_t point);
    void FillCavity(uint32_t point);
    uint32_t NewCell(uint32_t a, uint32_t b, uint32_t c);
    uint32_t SlotOf(uint32_t cell, uint32_t neighbour) const;
    void ReleaseWorkingStorage();

    // The arrays of an entry or more a point are large blocks: filling them 4 KB
    // page by page costs about as much as the triangulation itself.
    //
    // The points in insertion order once they are renumbered (the cells name them
    // by that place), and each one's index as given.
    GridPoints m_points;
    Array<uint32_t> m_original;
    uint32_t m_infinite;
    Array<Cell> m_cells;
    std::vector<uint32_t> m_freeCells;
    Array<uint32_t> m_marks;     // per cell: the search round that saw it
    Array<uint32_t> m_startCell; // per vertex: the new cell whose boundary edge starts there
    std::vector<uint32_t> m_stack;
    std::vector<uint32_t> m_cavity;
    std::vector<BoundaryEdge> m_boundary;
    uint32_t m_round = 0;
    uint32_t m_lastCell = 0;
    uint32_t m_random = 0x9E3779B9u;
};

} // namespace Terrain
