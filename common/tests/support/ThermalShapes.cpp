/*
 * Extrudes a floor polygon into a closed solid; Box goes through Prism and Turned rotates a
 * finished shape, so the winding order is settled in Prism alone.
 */
#include "support/ThermalShapes.h"

#include <cmath>
#include <numbers>

namespace korvex::test {

Shape3DP Prism(const std::vector<std::pair<double, double>>& floor, double z0, double z1)
{
    Shape3DP shape;
    Poly3D bottom;
    bottom.normal = {0, 0, -1};
    Poly3D top;
    top.normal = {0, 0, 1};
    for (const auto& [x, y] : floor) {
        // Inserting at the front reverses the order, so the floor runs counter-clockwise seen from
        // below, where its normal points.
        bottom.outline.insert(bottom.outline.begin(), Point3DKX{x, y, z0});
        top.outline.push_back({x, y, z1});
    }
    shape.faces.push_back(bottom);
    shape.faces.push_back(top);
    for (size_t i = 0; i < floor.size(); ++i) {
        const auto [x0, y0] = floor[i];
        const auto [x1, y1] = floor[(i + 1) % floor.size()];
        Poly3D side;
        const double length = std::hypot(x1 - x0, y1 - y0);
        // The edge direction turned right: (0, 0) to (2, 0) gives (0, -1, 0). Neighbouring points
        // must differ, or length is zero.
        side.normal = {(y1 - y0) / length, -(x1 - x0) / length, 0};
        side.outline = {{x0, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y0, z1}};
        shape.faces.push_back(side);
    }
    return shape;
}

Shape3DP Box(const Point3DKX& min, const Point3DKX& max)
{
    // Counter-clockwise only while min lies below max in x and y.
    return Prism({{min.x, min.y}, {max.x, min.y}, {max.x, max.y}, {min.x, max.y}}, min.z, max.z);
}

BoundaryConditions CompleteSide()
{
    BoundaryConditions side;
    for (const char* row : {"Projected", "January", "February", "March", "April", "May", "June", "July", "August",
             "September", "October", "November", "December", "U"})
        side.conditions[row] = {{"Te", 1.0}};
    return side;
}

Shape3DP Turned(Shape3DP shape, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    // Laid out for row vectors: at 90 degrees the first row, the x axis's image, is (0, 1, 0).
    const double m[3][3] = {{std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}};
    shape.Transform(m);
    return shape;
}

} // namespace korvex::test
