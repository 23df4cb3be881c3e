/*
 * Walks an element's bodies in the host's 3D model, polygon by polygon, and turns the polygons
 * that a query keeps into planar faces. ElementFaces passes one running farthest distance through
 * the BodyFaces calls, because the outermost plane is known only after the last body; the faces
 * lying short of it are dropped then. Normals, edges and vertices are separate host reads by
 * index, and the first read that fails ends the walk with the host's error. CollectElements stands
 * apart from this walk and lists the elements of one type.
 */
#include "Etics/ElementFaces.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "GS/Blocks.h"
#include "Thermal/ThermalGeometry.h"

namespace KorvexBase {

namespace {

// The record is reset first, so a variable used for two reads in a row, as in ReadEdgeStart,
// carries nothing over from the first.
GSErrCode ReadComponent(Int32 kind, Int32 body, Int32 index, Host::Component3D& component)
{
    component = Host::Component3D{};
    component.kind = kind;
    component.body = body;
    component.index = index;
    return ACAPI_3D_GetComponent(&component);
}

Point3DKX PointOf(const Host::Component3D& component)
{
    return {component.x, component.y, component.z};
}

// The polygon's normal, negated when the polygon refers to it by a negative index.
GSErrCode ReadNormal(Int32 body, Int32 index, Point3DKX& normal)
{
    Host::Component3D component;
    if (const GSErrCode error = ReadComponent(Host::NormalComponent, body, std::abs(index), component); error != NoError)
        return error;
    normal = PointOf(component);
    if (index < 0)
        normal = Thermal::operator*(normal, -1.0);
    return NoError;
}

// The vertex at which a signed polygon edge starts.
GSErrCode ReadEdgeStart(Int32 body, Int32 edge, Point3DKX& point)
{
    Host::Component3D component;
    if (const GSErrCode error = ReadComponent(Host::EdgeComponent, body, std::abs(edge), component); error != NoError)
        return error;
    // The vertex index is copied out here because the next read overwrites the same record. A
    // negative edge is walked backwards: edge -7 is read as edge 7 and starts at its vertex2.
    const Int32 vertex = edge > 0 ? component.vertex1 : component.vertex2;
    if (const GSErrCode error = ReadComponent(Host::VertexComponent, body, vertex, component); error != NoError)
        return error;
    point = PointOf(component);
    return NoError;
}

// The polygon's contours: the outline, then its holes.
GSErrCode ReadContours(Int32 body, const Host::Component3D& polygon, Poly3D& face)
{
    Path3D contour;
    bool outline = true;
    // Both ends of the range belong to the polygon, and an entry whose edge is 0 closes the
    // contour gathered so far. Edges 5, -6, 7, 0, 9, 10, 11, 0 give an outline of three points and
    // one hole of three points. A contour is stored only when its 0 is reached.
    for (Int32 index = polygon.firstPolygonEdge; index <= polygon.lastPolygonEdge; ++index) {
        Host::Component3D edge;
        if (const GSErrCode error = ReadComponent(Host::PolygonEdgeComponent, body, index, edge); error != NoError)
            return error;
        if (edge.edge != 0) {
            Point3DKX point;
            if (const GSErrCode error = ReadEdgeStart(body, edge.edge, point); error != NoError)
                return error;
            contour.push_back(point);
            continue;
        }
        if (outline)
            face.outline = std::move(contour);
        else
            face.holes.push_back(std::move(contour));
        outline = false;
        // A moved-from vector has no promised content, so the next contour starts from a new one.
        contour = Path3D();
    }
    return NoError;
}

// Whether a polygon of that normal looks as the query asks.
bool FacesAsAsked(const Point3DKX& normal, const FaceQuery& query)
{
    if (!query.direction)
        return true;
    const double angle = AngleBetween(normal, *query.direction);
    // With a plane, a face looking the opposite way passes too: at an angle of 3.1412, π minus the
    // angle is about 0.0004, within 0.001. Without a plane that face is refused. A zero normal
    // gives π/2 and fails both tests.
    return angle <= kFaceAngle || (query.plane && std::numbers::pi - angle <= kFaceAngle);
}

// The signed distance from the origin along a direction of any length: the point (3, 4, 0) along
// (0, 2, 0) gives 8 / 2 = 4. A zero direction gives 0 instead of a division by zero.
double DistanceAlong(const Point3DKX& point, const Point3DKX& direction)
{
    const double length = Thermal::Length(direction);
    return length > 0.0 ? Thermal::Dot(point, direction) / length : 0.0;
}

// The faces of one body that the query keeps, with the largest distance seen.
GSErrCode BodyFaces(Int32 body, const FaceQuery& query, std::vector<Poly3D>& faces, std::optional<double>& farthest)
{
    Host::Component3D info;
    if (const GSErrCode error = ReadComponent(Host::BodyComponent, body, 0, info); error != NoError)
        return error;
    // Polygon indices start at 1, so the count is itself the last index.
    for (Int32 index = 1; index <= info.polygonCount; ++index) {
        Host::Component3D polygon;
        if (const GSErrCode error = ReadComponent(Host::PolygonComponent, body, index, polygon); error != NoError)
            return error;
        if ((polygon.status & (Host::PolygonInvisible | Host::PolygonCurved)) != 0)
            continue;
        Poly3D face;
        if (const GSErrCode error = ReadNormal(body, polygon.normal, face.normal); error != NoError)
            return error;
        if (!FacesAsAsked(face.normal, query))
            continue;
        if (const GSErrCode error = ReadContours(body, polygon, face); error != NoError)
            return error;
        // One outline point can stand for the whole face, since a face that got this far is
        // perpendicular to the direction within the angle tolerance. A face without an outline has
        // no point to measure and falls to the size test below.
        if (query.direction && !face.outline.empty()) {
            const double distance = DistanceAlong(face.outline.front(), *query.direction);
            if (query.plane && std::abs(distance - *query.plane) > kFaceDistance)
                continue;
            // The first face sets the maximum even when its distance is negative; a starting value
            // of 0 would hide such faces.
            if (!query.plane)
                farthest = std::max(farthest.value_or(distance), distance);
        }
        if (face.outline.size() > 2)
            faces.push_back(std::move(face));
    }
    return NoError;
}

} // namespace

GSErrCode ElementFaces(const API_Guid& element, const FaceQuery& query, std::vector<Poly3D>& faces)
{
    Host::ElementHeader header;
    header.guid = element;
    Host::Info3D info;
    if (const GSErrCode error = ACAPI_Element_Get3DInfo(&header, &info); error != NoError)
        return error;
    // Faces gather in a local list, so the removal below cannot touch faces the caller already
    // had, and a failed read leaves the caller's list as it was.
    std::vector<Poly3D> found;
    std::optional<double> farthest;
    for (Int32 body = info.firstBody; body <= info.lastBody; ++body)
        if (const GSErrCode error = BodyFaces(body, query, found, farthest); error != NoError)
            return error;
    // With distances 0.0, 0.3 and 0.300004 the farthest is 0.300004, so the last two faces stay
    // and the first goes. front() is valid because BodyFaces keeps only outlines of three or more
    // points.
    if (query.direction && !query.plane && farthest)
        std::erase_if(found, [&](const Poly3D& face) {
            return std::abs(DistanceAlong(face.outline.front(), *query.direction) - *farthest) > kFaceDistance;
        });
    faces.insert(faces.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return NoError;
}

GSErrCode CollectElements(Int32 type, bool selectionOnly, std::vector<API_Guid>& elements)
{
    // The result replaces the caller's list, whereas ElementFaces appends to it.
    elements.clear();
    if (!selectionOnly) {
        GS::Array<API_Guid> all;
        const GSErrCode error = ACAPI_Element_GetElemList(type, &all, 0, 0, API_Guid{});
        for (const API_Guid& guid : all)
            elements.push_back(guid);
        return error;
    }
    Host::SelectionInfo info;
    GS::Array<Host::SelectionEntry> selected;
    const GSErrCode error = ACAPI_Selection_Get(&info, &selected, false, true, false);
    // Disposed of before the error is looked at, so the handle is released on both paths.
    GS::DisposeHandle(info.marquee);
    if (error != NoError)
        return error;
    for (const Host::SelectionEntry& entry : selected) {
        Int32 kind = entry.kind;
        Int32 elementType = Host::NoElement;
        // A selection entry carries its own kind number, which the host must translate to an
        // element type before the comparison. An entry that cannot be translated is skipped
        // without failing the call.
        if (ACAPI_Goodies(Host::APIAny_NeigIDToElemTypeID, &kind, &elementType, nullptr) == NoError && elementType == type)
            elements.push_back(entry.guid);
    }
    return NoError;
}

} // namespace KorvexBase
