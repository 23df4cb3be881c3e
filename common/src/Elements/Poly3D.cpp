/*
 * Prints a face as text, gives its box and carries it to and from JSON. The normal, the outline
 * and each hole convert themselves; the code here adds the member names, the line prefixes and the
 * flags split into single bits.
 */
#include "Elements/Poly3D.h"

#include <json/value.h>

namespace {

void DumpPoint(std::ostream& stream, const Point3DKX& point)
{
    stream << "[" << point.x << ";" << point.y << ";" << point.z << "]\n";
}

} // namespace

void Poly3D::Dump(std::ostream& stream, const char* prefix) const
{
    // A std::string must not be built from a null pointer, so a null prefix counts as no prefix.
    const std::string lead = prefix != nullptr ? prefix : "";
    const std::string lead2 = lead + "  ";
    const std::string lead4 = lead + "    ";
    stream << lead << "normal vector:\n" << lead2;
    DumpPoint(stream, normal);
    stream << lead << "outline:\n";
    for (size_t i = 0; i < outline.size(); ++i) {
        stream << lead2 << "Outline point " << i << ": ";
        DumpPoint(stream, outline[i]);
    }
    stream << lead << "holes:\n";
    for (size_t i = 0; i < holes.size(); ++i) {
        stream << lead2 << "Hole " << i << ":\n";
        for (size_t k = 0; k < holes[i].size(); ++k) {
            stream << lead4 << "Hole point " << k << ": ";
            DumpPoint(stream, holes[i][k]);
        }
    }
}

AABB Poly3D::GetAABB()
{
    return outline.GetAABB(true);
}

void Poly3D::ToJson(Json::Value& out) const
{
    normal.ToJson(out["normal"]);
    outline.ToJson(out["outline"]);
    // Tested first because out["holes"] creates the member as soon as it is accessed.
    if (!holes.empty()) {
        Json::Value& written = out["holes"];
        for (const Path3D& hole : holes) {
            Json::Value points;
            hole.ToJson(points);
            written.append(std::move(points));
        }
    }
    out["flags"] = flags;
    // Flags of 5, for example, are 1 + 4: "is_invisible" and "is_concave" become true, the other
    // two false.
    out["is_concave"] = (flags & kConcave) != 0;
    out["is_curved"] = (flags & kCurved) != 0;
    out["is_holes_concave"] = (flags & kHolesConcave) != 0;
    out["is_invisible"] = (flags & kInvisible) != 0;
    if (material >= 0)
        out["material"] = material;
}

void Poly3D::FromJson(const Json::Value& in)
{
    normal.FromJson(in["normal"]);
    outline.FromJson(in["outline"]);
    // The loop below only appends, so without this a second read would add to the old holes.
    holes.clear();
    for (const Json::Value& element : in["holes"]) {
        holes.emplace_back();
        holes.back().FromJson(element);
    }
}
