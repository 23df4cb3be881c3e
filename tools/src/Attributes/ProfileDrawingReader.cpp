/*
 * Converts a profile's vector image to JSON. The drawing is imported as a whole, then WriteItem
 * passes its items, in drawing order, to the writer for their kind, which appends to that kind's
 * array in `details`. The arrays come into being with their first element, so a kind that does not
 * occur has no member, and elements already in an array are kept. Nothing is written until the
 * import has succeeded.
 */
#include "Attributes/ProfileDrawingReader.h"

#include <json/value.h>

#include "ACUtils.h"
#include "Api/ErrorCodes.h"
#include "Attributes/AttributeDetailReaders.h"
#include "Config/KXLogger.h"
#include "GS/VectorImage.h"

namespace {

// The edge flag of a curved edge.
constexpr UInt16 CurvedEdge = 0x2;
// The profile item's flag of a core hatch.
constexpr Int32 CoreHatch = 0x1;

// Returns an object of its own, to which Vertex, WriteHotspot and WriteSpline add further members
// beside the coordinates.
Json::Value Point(const Host::Coord& point)
{
    Json::Value json(Json::objectValue);
    CACUtils::PointToJson(point, json);
    return json;
}

Json::Value Vertex(const ProfileHatch& hatch, std::size_t i)
{
    Json::Value json = Point(hatch.coordinates[i]);
    // The edge list may be shorter than the coordinates; a vertex past its end gets default edge
    // values.
    const ProfileEdgeData edge = i < hatch.edges.size() ? hatch.edges[i] : ProfileEdgeData{};
    json["edge_pen"] = edge.pen;
    json["edge_material"] = edge.material;
    json["line"] = edge.lineType;
    // The angle is written when the edge is flagged as curved and a non-zero angle is there for
    // it; a straight edge has no "arc_angle" member.
    if ((edge.flags & CurvedEdge) != 0 && i < hatch.arcs.size() && hatch.arcs[i] != 0.0)
        json["arc_angle"] = hatch.arcs[i];
    // The position in the hatch's whole coordinate list: it runs on across contours and does not
    // restart at 0.
    json["index"] = static_cast<Json::UInt64>(i);
    return json;
}

// The contours of the hatch: vertices from 1 on; a vertex that is a contour end
// (the end list from its second entry) closes the contour and is not written.
Json::Value Contours(const ProfileHatch& hatch)
{
    Json::Value contours(Json::arrayValue);
    Json::Value contour(Json::arrayValue);
    std::size_t nextEnd = 1;
    // With contour ends {0, 4, 8}, vertices 1 to 3 form the first contour and 5 to 7 the second,
    // while 4 and 8 close them. The ends must rise, as the next one is looked for only after the
    // current one is met. The walk stops after the last end, so later coordinates are ignored.
    for (std::size_t i = 1; i < hatch.coordinates.size() && nextEnd < hatch.contourEnds.size(); ++i) {
        if (i == hatch.contourEnds[nextEnd]) {
            contours.append(contour);
            contour = Json::Value(Json::arrayValue);
            ++nextEnd;
            continue;
        }
        contour.append(Vertex(hatch, i));
    }
    // A contour whose end was not reached is not among the results.
    return contours;
}

void WriteHatch(const ProfileHatch& hatch, bool definitions, Json::Value& details)
{
    // append returns the element stored in the array, so the members below are written in place.
    Json::Value& json = details["hatches"].append(Json::Value(Json::objectValue));
    json["building_material"] = hatch.buildingMaterial;
    json["is_core"] = (hatch.profile.flags & CoreHatch) != 0;
    if (definitions)
        json["contours"] = Contours(hatch);
}

void WriteLine(const Sy_LinType& line, Json::Value& details)
{
    Json::Value& json = details["lines"].append(Json::Value(Json::objectValue));
    json["profile"] = line.profileSpecification;
    // The line type is "pattern" here but "line" on a hatch's vertex.
    json["pattern"] = line.lineType;
    json["pen"] = line.pen.index;
    json["layer"] = line.layer;
    json["start"] = Point(line.begin);
    json["end"] = Point(line.end);
}

void WriteArc(const Sy_ArcType& arc, Json::Value& details)
{
    Json::Value& json = details["arcs"].append(Json::Value(Json::objectValue));
    json["layer"] = arc.layer;
    json["pen"] = arc.pen.index;
    json["origin"] = Point(arc.origin);
    json["beg"] = Point(arc.begin);
    json["end"] = Point(arc.end);
    json["radius"] = arc.radius;
}

void WriteHotspot(const Sy_HotType& hotspot, Json::Value& details)
{
    Json::Value json = Point(hotspot.position);
    json["id"] = hotspot.id;
    details["hotspots"].append(json);
}

void WriteSpline(const Sy_SplineType& spline, Json::Value& details)
{
    Json::Value json(Json::objectValue);
    Json::Value& coords = json["coords"] = Json::Value(Json::arrayValue);
    for (const SplineControlPoint& point : spline.points) {
        Json::Value& coord = coords.append(Point(point.position));
        coord["len_prev"] = point.previousLength;
        coord["len_next"] = point.nextLength;
        coord["len_angle"] = point.angle;
    }
    // Appended last, because append stores a copy and points added to `coords` afterwards would be
    // lost.
    details["splines"].append(json);
}

void WriteItem(const VectorImage& image, const VectorImageItem& item, bool definitions, Json::Value& details)
{
    // Hatches are handled ahead of the switch because they are written even without definitions.
    // The item's index counts within the list of its own kind, not within the whole drawing.
    if (item.kind == VectorImageItem::Hatch) {
        WriteHatch(image.Hatches()[item.index], definitions, details);
        return;
    }
    if (!definitions)
        return;
    switch (item.kind) {
    case VectorImageItem::Line: WriteLine(image.Lines()[item.index], details); break;
    case VectorImageItem::Arc: WriteArc(image.Arcs()[item.index], details); break;
    case VectorImageItem::Hotspot: WriteHotspot(image.Hotspots()[item.index], details); break;
    case VectorImageItem::Spline: WriteSpline(image.Splines()[item.index], details); break;
    // Items of other kinds are passed over without an error.
    default: break;
    }
}

} // namespace

GSErrCode ReadProfileDrawing(GSConstHandle drawing, bool definitions, Json::Value& details)
{
    VectorImage image;
    // A null drawing skips the import and is not an error. An exception from the import is logged
    // and turned into a code, so it does not reach the caller, and `details` is still untouched
    // then.
    try {
        if (drawing != nullptr)
            image.Import(drawing);
    } catch (const std::exception& error) {
        KX_LOG(true, "Profile drawing could not be read: {0}", error.what());
        return AttributeReaders::DrawingUnreadable;
    }
    for (const VectorImageItem& item : image.Items())
        WriteItem(image, item, definitions, details);
    return NoError;
}
