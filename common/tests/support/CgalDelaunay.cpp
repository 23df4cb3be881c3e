/*
 * Quantizes the points to the plan grid, lets CGAL triangulate those that are placed, and returns
 * the triangles as sorted index triples.
 */
#include "support/CgalDelaunay.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <utility>

#include "Ifc/PlanGrid.h"

namespace korvex::test {
namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<int32_t, Kernel>;
using DataStructure = CGAL::Triangulation_data_structure_2<VertexBase>;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel, DataStructure>;

} // namespace

std::set<std::array<int32_t, 3>> CgalDelaunayTriangles(const std::vector<Point3DKX>& points)
{
    // Grid coordinates stay below 2^53, so the doubles hold them exactly.
    const Terrain::GridPoints grid = Terrain::QuantizePlan(points);
    std::vector<std::pair<Kernel::Point_2, int32_t>> input;
    for (size_t i = 0; i < grid.size(); ++i) {
        // A point that is not placed is skipped, but i still counts it, so the stored info is the
        // index in the grid and not the position in input.
        if (Terrain::IsPlaced(grid[i]))
            input.emplace_back(Kernel::Point_2(double(grid[i].x), double(grid[i].y)), static_cast<int32_t>(i));
    }
    const Delaunay triangulation(input.begin(), input.end());
    std::set<std::array<int32_t, 3>> triangles;
    // Finite faces leave out those joined to CGAL's infinite vertex; collinear input has none and
    // gives an empty set.
    for (auto face = triangulation.finite_faces_begin(); face != triangulation.finite_faces_end(); ++face) {
        std::array<int32_t, 3> vertices = {face->vertex(0)->info(), face->vertex(1)->info(), face->vertex(2)->info()};
        // Sorting drops the starting corner and the orientation: 7, 2, 5 becomes 2, 5, 7.
        std::sort(vertices.begin(), vertices.end());
        triangles.insert(vertices);
    }
    return triangles;
}

} // namespace korvex::test
