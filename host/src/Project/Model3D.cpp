/*
 * Builds 3D bodies by appending to flat lists of vertices, edges, normals and polygons that refer
 * to each other by 1-based index. AddPolygon stores the normal, lets AddContour append each
 * contour's points and edges, and adds the finished polygon last. A box is built as a hexahedron,
 * which is six such polygons. Faces share no points or edges, so a box has 24 vertices, not 8.
 */
#include "Project/Model3D.h"

#include <cmath>

namespace HostProject {

namespace {

// The unit normal of a closed outline by Newell's method; zero for a degenerate one.
Host::Coord3 OutlineNormal(const std::vector<Host::Coord3>& outline)
{
    Host::Coord3 sum;
    // The modulo joins the last point to the first. For the square (0,0,0), (1,0,0), (1,1,0),
    // (0,1,0) only the third edge adds anything, (1 - 0) * (1 + 1) = 2 to z, so the normal is
    // (0,0,1).
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Host::Coord3& a = outline[i];
        const Host::Coord3& b = outline[(i + 1) % outline.size()];
        sum.x += (a.y - b.y) * (a.z + b.z);
        sum.y += (a.z - b.z) * (a.x + b.x);
        sum.z += (a.x - b.x) * (a.y + b.y);
    }
    const double length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    return length > 0.0 ? Host::Coord3{sum.x / length, sum.y / length, sum.z / length} : Host::Coord3{};
}

Int32 AddVertex(Model3DBody& body, const Host::Coord3& point)
{
    body.vertices.push_back(point);
    return static_cast<Int32>(body.vertices.size());
}

// Adds the contour's edges to the polygon, every second one stored reversed.
void AddContour(Model3DBody& body, Model3DPolygon& polygon, const std::vector<Host::Coord3>& contour)
{
    // Taken before the points go in, as it is the index the first of them will get. A triangle in
    // an empty body gives the edges (1,2), (3,2), (3,1) and the polygon list 1, -2, 3, 0.
    const Int32 first = static_cast<Int32>(body.vertices.size()) + 1;
    for (const Host::Coord3& point : contour)
        AddVertex(body, point);
    const Int32 count = static_cast<Int32>(contour.size());
    for (Int32 i = 0; i < count; ++i) {
        const Int32 from = first + i;
        const Int32 to = first + (i + 1) % count;
        const bool reversed = i % 2 == 1;
        body.edges.emplace_back(reversed ? to : from, reversed ? from : to);
        const Int32 edge = static_cast<Int32>(body.edges.size());
        polygon.edges.push_back(reversed ? -edge : edge);
    }
    polygon.edges.push_back(0);
}

} // namespace

void AddPolygon(Model3DBody& body, const std::vector<std::vector<Host::Coord3>>& contours, PolygonForm form)
{
    Model3DPolygon polygon;
    polygon.status = form.status;
    polygon.material = form.material;
    Host::Coord3 normal = contours.empty() ? Host::Coord3{} : OutlineNormal(contours.front());
    if (form.negativeNormal)
        normal = {-normal.x, -normal.y, -normal.z};
    body.normals.push_back(normal);
    const Int32 index = static_cast<Int32>(body.normals.size());
    polygon.normal = form.negativeNormal ? -index : index;
    for (const std::vector<Host::Coord3>& contour : contours)
        AddContour(body, polygon, contour);
    body.polygons.push_back(std::move(polygon));
}

Model3DBody HexahedronBody(const std::array<Host::Coord3, 8>& c)
{
    Model3DBody body;
    // The bottom's corners run backwards so that it faces down.
    AddPolygon(body, {{c[0], c[3], c[2], c[1]}});
    AddPolygon(body, {{c[4], c[5], c[6], c[7]}});
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t j = (i + 1) % 4;
        AddPolygon(body, {{c[i], c[j], c[j + 4], c[i + 4]}});
    }
    return body;
}

Model3DBody BoxBody(const Host::Coord3& low, const Host::Coord3& high)
{
    return HexahedronBody({{{low.x, low.y, low.z}, {high.x, low.y, low.z}, {high.x, high.y, low.z}, {low.x, high.y, low.z},
        {low.x, low.y, high.z}, {high.x, low.y, high.z}, {high.x, high.y, high.z}, {low.x, high.y, high.z}}});
}

} // namespace HostProject
