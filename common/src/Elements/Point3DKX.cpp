/*
 * Carries a point to and from JSON; reading walks the members present and picks the coordinate by
 * each name's first letter.
 */
#include "Elements/Point3DKX.h"

#include <json/value.h>

#include "Formats/JsonUtils.h"

void Point3DKX::ToJson(Json::Value& out) const
{
    JsonUtils::DumpPoint3D(*this, out);
}

void Point3DKX::FromJson(const Json::Value& in)
{
    for (const std::string& name : in.getMemberNames()) {
        double* coordinate = nullptr;
        // front() needs a non-empty string, so an empty name becomes '\0' and is skipped.
        switch (name.empty() ? '\0' : name.front()) {
        case 'x': coordinate = &x; break;
        case 'y': coordinate = &y; break;
        case 'z': coordinate = &z; break;
        default: continue;
        }
        *coordinate = in[name].asDouble();
    }
}
