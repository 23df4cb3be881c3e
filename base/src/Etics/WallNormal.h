#pragma once
// The outward normal of a wall's faces, from its wall record: the reference line
// (begin and end swapped for a flipped wall) turned by +90 degrees in plan, tilted
// by the wall's slant angle.
#include "Api/ElementTypes.h"
#include "Elements/Point3DKX.h"

namespace KorvexBase {

// The unit normal; the zero vector for a wall of zero length.
Point3DKX WallNormal(const Host::WallData& wall);

} // namespace KorvexBase
