/*
 * Turns a path into JSON and back, and computes its bounding box on demand.
 */
#include "Elements/Path3D.h"

#include <json/value.h>

#include "Formats/JsonUtils.h"

void Path3D::ToJson(Json::Value& out) const
{
    JsonUtils::DumpPath3DVertices(*this, out);
}

void Path3D::FromJson(const Json::Value& in)
{
    clear();
    for (const Json::Value& element : in) {
        Point3DKX point;
        point.FromJson(element);
        push_back(point);
    }
}

AABB Path3D::GetAABB(bool recompute)
{
    // An untouched minX marks the box as not computed, so an empty path is recomputed on each
    // call.
    if (recompute || m_box.minX == std::numeric_limits<double>::max()) {
        m_box = AABB();
        for (const Point3DKX& point : *this)
            m_box.AddPoint(point, 0.0);
    }
    return m_box;
}
