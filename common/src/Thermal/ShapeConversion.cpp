/*
 * Decides whether a shape is box-like and how far it is turned, and cuts other shapes along their
 * own face planes. The angle functions work in radians and bring a rotation into one quarter turn,
 * within which the walls of a rectangular building agree. Cutting first collects the planes that
 * do not merely bound the shape's box, then applies them one after another to all pieces so far.
 */
#include "Thermal/ShapeConversion.h"

#include <cmath>
#include <map>
#include <numbers>

#include "Thermal/ShapeKernel.h"
#include "Thermal/ThermalGeometry.h"

namespace Thermal {

namespace {

// Exactly one component is larger than kT1 in magnitude.
bool IsAxisDirection(const Point3DKX& v)
{
    return (std::fabs(v.x) > kT1) + (std::fabs(v.y) > kT1) + (std::fabs(v.z) > kT1) == 1;
}

// fmod keeps the sign of a, so a negative remainder is lifted by c: -0.5 with c = 2 gives 1.5.
double Reduce(double a, double c)
{
    const double reduced = std::fmod(a, c);
    return reduced < 0.0 ? reduced + c : reduced;
}

// The face plane touches the box's minimum or maximum corner.
bool LiesOnBoxFace(const Plane& plane, const AABB& bounds)
{
    if (bounds.minX > bounds.maxX)
        return false;
    // For a normal along an axis these two corners are enough, as each box face contains one of
    // them. A slanted plane could touch a corner too, so the caller checks the direction first.
    return std::fabs(plane.Value({bounds.minX, bounds.minY, bounds.minZ})) <= kT1
        || std::fabs(plane.Value({bounds.maxX, bounds.maxY, bounds.maxZ})) <= kT1;
}

// The edge runs along an axis on a line through one of the four box corners from
// which every edge line of the box starts.
bool LiesOnBoxEdge(const Point3DKX& s, const Point3DKX& e, const AABB& b)
{
    const Point3DKX direction = e - s;
    if (!IsAxisDirection(direction))
        return false;
    const Point3DKX unit = Unit(direction);
    const Point3DKX corners[] = {{b.maxX, b.minY, b.minZ}, {b.minX, b.maxY, b.minZ}, {b.minX, b.minY, b.maxZ},
        {b.maxX, b.maxY, b.maxZ}};
    // No two of these corners share a box edge, and three edges leave each, which covers all
    // twelve.
    for (const Point3DKX& corner : corners) {
        const Point3DKX offset = corner - s;
        if (Length(offset - unit * Dot(offset, unit)) <= kT1)
            return true;
    }
    return false;
}

std::vector<Plane> SplittingPlanes(const Shape3D& shape)
{
    const AABB bounds = GetBounds(shape);
    std::vector<Plane> planes;
    for (const Poly3D& face : shape.faces) {
        if (face.outline.empty())
            continue;
        const Plane plane{face.outline.front(), Unit(face.normal)};
        if (IsAxisDirection(plane.n) && LiesOnBoxFace(plane, bounds))
            continue;
        const Path3D& loop = face.outline;
        for (size_t i = 0; i < loop.size(); ++i) {
            // One edge away from the box's edges is enough to make the face's plane a cutting
            // plane.
            if (!LiesOnBoxEdge(loop[i == 0 ? loop.size() - 1 : i - 1], loop[i], bounds)) {
                planes.push_back(plane);
                break;
            }
        }
    }
    return planes;
}

} // namespace

bool IsPerpendicular(const Shape3D& shape, double& deviation)
{
    deviation = 0.0;
    const std::vector<Poly3D>& faces = shape.faces;
    for (size_t i = 0; i < faces.size(); ++i) {
        for (size_t j = i + 1; j < faces.size(); ++j) {
            const double d = AngleBetween(faces[i].normal, faces[j].normal);
            if (d < kT2 || std::numbers::pi - d < kT2 || std::fabs(std::numbers::pi / 2 - d) < kT2)
                continue;
            // The angle itself, not its distance from a right angle: faces at 45 degrees give
            // about 0.785.
            deviation = d;
            return false;
        }
    }
    return true;
}

double GetRotation(const Shape3D& shape)
{
    for (const Poly3D& face : shape.faces) {
        const double b = AngleBetween(face.normal, {0.0, 0.0, 1.0});
        // Walls facing 30, 120 and -60 degrees all reduce to 30, so it does not matter which wall
        // comes first.
        if (b > kT1 && b < std::numbers::pi - kT1)
            return Reduce(std::atan2(face.normal.y, face.normal.x), std::numbers::pi / 2);
    }
    return 0.0;
}

double FindSceneAngle(const std::vector<double>& rotations)
{
    std::map<double, size_t> counts;
    size_t total = 0;
    for (const double rotation : rotations) {
        if (rotation > -1.0 && rotation < 100.0) {
            ++counts[rotation];
            ++total;
        }
    }
    double best = 0.0;
    size_t bestCount = 0;
    for (const auto& [value, count] : counts) {
        // The map runs in ascending order, so the strict comparison leaves a tie with the smaller
        // value.
        if (count > bestCount) {
            best = value;
            bestCount = count;
        }
        // More than half of the counted rotations cannot be outnumbered, so the search may stop: 3
        // of 5 is above 5 / 2 = 2.
        if (count > total / 2)
            return value;
    }
    return best;
}

double AngleDistanceModulo(double a, double b, double c)
{
    // The way round in one direction; e is the way back. For 10 and 350 on a circle of 360 they
    // are 340 and 20, giving 20.
    const double d = Reduce(Reduce(b, c) - Reduce(a, c), c);
    const double e = Reduce(c - d, c);
    return std::min(d, e);
}

// Checks counts alone; the angles between faces are the concern of IsPerpendicular.
bool IsSimpleBox(const Shape3D& shape)
{
    if (shape.faces.size() != 6)
        return false;
    for (const Poly3D& face : shape.faces) {
        if (face.outline.size() != 4 || !face.holes.empty())
            return false;
    }
    return true;
}

// An empty result means that nothing was cut, not that the shape vanished. An L-shaped prism has
// eight faces; the two at its inner corner supply the planes, which cut it into three boxes.
std::vector<Shape3D> SplitIntoBoxes(const Shape3D& shape)
{
    if (shape.faces.size() <= 6)
        return {};
    const std::vector<Plane> planes = SplittingPlanes(shape);
    if (planes.empty())
        return {};
    std::vector<Shape3D> pieces{shape};
    for (const Plane& plane : planes) {
        std::vector<Shape3D> next;
        for (const Shape3D& piece : pieces) {
            std::vector<Shape3D> behind;
            std::vector<Shape3D> front;
            SplitShapeByPlane(piece, plane, behind, &front);
            next.insert(next.end(), behind.begin(), behind.end());
            next.insert(next.end(), front.begin(), front.end());
        }
        pieces = std::move(next);
    }
    return pieces;
}

} // namespace Thermal
