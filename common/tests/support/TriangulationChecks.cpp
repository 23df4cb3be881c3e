/*
 * Tests a list of triangles against the points behind it and returns the text of the first fault
 * found. CheckTriangulation snaps the points to the grid through FindPlaces, then goes over the
 * triangles once, filling a map of directed edges, a set of vertices and an area total. The checks
 * after that loop work on these collections, so they depend on the loop having ended without a
 * fault. Areas are summed as 128-bit integers and orientation is judged by sign, so no tolerance
 * is involved.
 */
#include "support/TriangulationChecks.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

#include "Ifc/ExactPredicates.h"
#include "Ifc/PlanGrid.h"

namespace korvex::test {
namespace {

using Terrain::GridPoint;
using Edge = std::pair<int32_t, int32_t>;

// The first factor is widened before each multiplication, since a product of two large coordinates
// can overflow 64 bits. Summed round a polygon this gives twice the signed area, negative for
// clockwise: (0,0), (0,1), (1,0) gives -1.
__int128 Cross(const GridPoint& a, const GridPoint& b)
{
    return __int128(a.x) * b.y - __int128(a.y) * b.x;
}

std::string Describe(const KXTriangle& triangle)
{
    return "triangle " + std::to_string(triangle.index) + " (" + std::to_string(triangle.vertices[0]) + ", "
        + std::to_string(triangle.vertices[1]) + ", " + std::to_string(triangle.vertices[2]) + ")";
}

std::string CheckRecord(const KXTriangle& triangle, int32_t position)
{
    const int32_t* v = triangle.vertices;
    for (int32_t k = 0; k < 3; ++k) {
        // Edge k runs from vertex k to the next one, the last wrapping round to vertex 0. Edge ids
        // count on through the list, so the triangle at position 2 must hold 6, 7 and 8.
        const KXTriangleEdge& edge = triangle.edges[k];
        if (edge.from != v[k] || edge.to != v[(k + 1) % 3] || edge.extra != -1 || triangle.flags[k] != 1
            || triangle.edge_ids[k] != 3 * position + k)
            return Describe(triangle) + " has wrong edges, ids or flags";
    }
    if (triangle.index != position)
        return Describe(triangle) + " has the wrong index";
    return {};
}

// The position of each point as the smallest index of a placed point at that place.
struct Places {
    Terrain::GridPoints grid;
    std::map<std::pair<int64_t, int64_t>, int32_t> first;
};

Places FindPlaces(const std::vector<Point3DKX>& points)
{
    Places places{Terrain::QuantizePlan(points), {}};
    for (size_t i = 0; i < places.grid.size(); ++i) {
        // emplace leaves an existing entry alone and i rises, so of points 1 and 4 at one place
        // index 1 is kept. Points that are not placed get no entry and do not count as distinct
        // points.
        if (Terrain::IsPlaced(places.grid[i]))
            places.first.emplace(std::make_pair(places.grid[i].x, places.grid[i].y), static_cast<int32_t>(i));
    }
    return places;
}

bool IsFirstAtPlace(const Places& places, int32_t index)
{
    // The range is tested before the grid is indexed, and the placed test keeps at() below from
    // throwing, because FindPlaces entered the place of each placed point.
    if (index < 0 || static_cast<size_t>(index) >= places.grid.size() || !Terrain::IsPlaced(places.grid[index]))
        return false;
    return places.first.at({places.grid[index].x, places.grid[index].y}) == index;
}

bool AllOnOneLine(const Places& places)
{
    if (places.first.size() < 3)
        return true;
    // Map keys are different places, so the first two entries are enough to fix the line that the
    // others are tested against.
    const GridPoint& a = places.grid[places.first.begin()->second];
    const GridPoint& b = places.grid[std::next(places.first.begin())->second];
    return std::all_of(places.first.begin(), places.first.end(),
        [&](const auto& place) { return Terrain::Orientation(a, b, places.grid[place.second]) == 0; });
}

// Follows the boundary (directed edges without their reverse) as one cycle; checks
// that it turns only clockwise and returns its doubled signed area, or an error.
std::string CheckBoundary(const Places& places, const std::map<Edge, int32_t>& edges, size_t& hullSize,
    __int128& hullArea)
{
    std::map<int32_t, int32_t> next;
    for (const auto& [edge, opposite] : edges) {
        // An edge without its reverse has a triangle on one side only. emplace fails when a second
        // such edge leaves the same vertex, as where two parts of the outline touch in a point.
        if (edges.count({edge.second, edge.first}) == 0 && !next.emplace(edge.first, edge.second).second)
            return "boundary vertex " + std::to_string(edge.first) + " starts two boundary edges";
    }
    if (next.empty())
        return "no boundary";
    hullSize = next.size();
    hullArea = 0;
    int32_t current = next.begin()->first;
    for (size_t step = 0; step < hullSize; ++step) {
        const auto found = next.find(current);
        if (found == next.end() || next.count(found->second) == 0)
            return "boundary is not closed at vertex " + std::to_string(current);
        const int32_t after = next.at(found->second);
        const GridPoint& a = places.grid[current];
        const GridPoint& b = places.grid[found->second];
        // Zero passes, so a point part way along a straight side stays on the boundary and is
        // counted in hullSize.
        if (Terrain::Orientation(a, b, places.grid[after]) > 0)
            return "boundary turns anticlockwise at vertex " + std::to_string(found->second);
        hullArea += Cross(a, b);
        current = found->second;
    }
    if (current != next.begin()->first)
        return "boundary is more than one cycle";
    return {};
}

} // namespace

std::string CheckTriangulation(const std::vector<Point3DKX>& points, const std::vector<KXTriangle>& triangles)
{
    const Places places = FindPlaces(points);
    std::map<Edge, int32_t> edges; // directed edge -> opposite vertex
    __int128 area = 0;
    std::set<int32_t> vertices;
    for (size_t i = 0; i < triangles.size(); ++i) {
        const KXTriangle& triangle = triangles[i];
        if (std::string problem = CheckRecord(triangle, static_cast<int32_t>(i)); !problem.empty())
            return problem;
        const int32_t* v = triangle.vertices;
        for (int32_t k = 0; k < 3; ++k) {
            if (!IsFirstAtPlace(places, v[k]))
                return Describe(triangle) + " has a vertex that is not the first point at its place";
            // Neighbours of the same orientation run along their shared edge in opposite
            // directions, so one direction can occur only once: (0, 1, 2) and (1, 2, 3) both
            // contain 1 to 2 and are refused.
            if (!edges.emplace(Edge{v[k], v[(k + 1) % 3]}, v[(k + 2) % 3]).second)
                return Describe(triangle) + " repeats a directed edge: triangles overlap";
            vertices.insert(v[k]);
        }
        const GridPoint &a = places.grid[v[0]], &b = places.grid[v[1]], &c = places.grid[v[2]];
        if (Terrain::Orientation(a, b, c) >= 0)
            return Describe(triangle) + " is not clockwise";
        // Shared edges enter once in each direction and cancel, which leaves the sum over the
        // boundary edges for the comparison with hullArea.
        area += Cross(a, b) + Cross(b, c) + Cross(c, a);
    }
    // This has to come before the boundary check, which would report an empty edge map as a
    // missing boundary.
    if (triangles.empty())
        return AllOnOneLine(places) ? std::string() : "no triangles, though the points do not lie on one line";
    // The loop admitted only first points of a place as vertices, so the difference cannot go
    // below zero.
    if (vertices.size() != places.first.size())
        return std::to_string(places.first.size() - vertices.size()) + " distinct points are no vertex";

    size_t hullSize = 0;
    __int128 hullArea = 0;
    if (std::string problem = CheckBoundary(places, edges, hullSize, hullArea); !problem.empty())
        return problem;
    if (hullArea != area)
        return "the triangles do not cover the area inside their boundary once";
    const size_t n = places.first.size();
    // Points on straight sides count in h: a square with its centre has n = 5 and h = 4, so 4
    // triangles; with a point on one side instead, h = 5 and 3 triangles.
    if (triangles.size() != 2 * n - 2 - hullSize)
        return std::to_string(triangles.size()) + " triangles instead of 2n - 2 - h = "
            + std::to_string(2 * n - 2 - hullSize);

    for (const auto& [edge, opposite] : edges) {
        const auto across = edges.find({edge.second, edge.first});
        if (across == edges.end())
            continue;
        // (edge.first, edge.second, opposite) is clockwise; its reverse is not.
        const GridPoint& a = places.grid[opposite];
        const GridPoint& b = places.grid[edge.second];
        const GridPoint& c = places.grid[edge.first];
        // Only a strictly positive result fails, so the four corners of a square pass with either
        // diagonal.
        if (Terrain::InCircle(a, b, c, places.grid[across->second]) > 0)
            return "point " + std::to_string(across->second) + " lies inside the circumcircle of the triangle ("
                + std::to_string(edge.first) + ", " + std::to_string(edge.second) + ", " + std::to_string(opposite)
                + ")";
    }
    return {};
}

std::set<std::array<int32_t, 3>> TriangleSet(const std::vector<KXTriangle>& triangles)
{
    std::set<std::array<int32_t, 3>> set;
    for (const KXTriangle& triangle : triangles) {
        std::array<int32_t, 3> vertices = {triangle.vertices[0], triangle.vertices[1], triangle.vertices[2]};
        // Sorting makes (2, 0, 1) and (0, 1, 2) the same entry, so neither the starting vertex nor
        // the direction matters in a comparison.
        std::sort(vertices.begin(), vertices.end());
        set.insert(vertices);
    }
    return set;
}

} // namespace korvex::test
