#pragma once
// The tests and cuts that turn one building shape into axis-aligned boxes: face
// perpendicularity, the shape's turn about the vertical axis, the scene's common
// turn, and the cutting of non-box shapes into boxes. Internal to the library.
#include <vector>

#include "Elements/Shape3D.h"

namespace Thermal {

// Every pair of face normals is parallel, antiparallel or perpendicular within
// kT2. On the first pair that is none of these, deviation is its angle (radians)
// and the result false; otherwise deviation is 0.
bool IsPerpendicular(const Shape3D& shape, double& deviation);
// The turn about the vertical axis of the first face that is not horizontal, in
// radians within [0, pi/2); 0 without such a face.
double GetRotation(const Shape3D& shape);
// The most frequent rotation (exact equality) among those within (-1, 100); ties go
// to the smallest; 0 for none.
double FindSceneAngle(const std::vector<double>& rotations);
// The distance of a and b on a circle of circumference c.
double AngleDistanceModulo(double a, double b, double c);
// Six faces, each of four points and without holes.
bool IsSimpleBox(const Shape3D& shape);
// The shape cut into pieces by the planes of its faces that do not lie on its
// box's faces and edges; empty for six faces or fewer, or without such planes.
std::vector<Shape3D> SplitIntoBoxes(const Shape3D& shape);

} // namespace Thermal
