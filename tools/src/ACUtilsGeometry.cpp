// The element's 3D model read component by component into shapes, and the
// outside normal of a wall.
#include <cmath>
#include <map>

#include "ACUtils.h"
#include "Api/MaterialTypes.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Config/KXLogger.h"

namespace {

// Working records of one walk, zero-filled once and reused for every read.
struct GeometryWalk {
    std::vector<MaterialStruct>* materials = nullptr;
    // Host material index -> position in the material list.
    std::map<Int16, int> positions;
    Host::Component3D component;
    Host::SurfaceMaterial material;
    bool identity = true;
    double transformation[12] = {};
    // The code of the last component read.
    GSErrCode result = NoError;

    // Reads one component into `component`; a failure is kept and logged.
    bool Read(Int32 kind, Int32 body, Int32 index)
    {
        component.kind = kind;
        component.body = body;
        component.index = index;
        component.materialRecord = kind == Host::MaterialComponent ? &material : nullptr;
        result = ACAPI_3D_GetComponent(&component);
        if (result != NoError)
            KX_LOG(false, "3D component {0} {1} of body {2} skipped: {3}", kind, index, body, result);
        return result == NoError;
    }

    Point3DKX Point(bool normal) const
    {
        const double x = component.x, y = component.y, z = component.z;
        if (identity)
            return {x, y, z};
        const double* m = transformation;
        const double shift = normal ? 0.0 : 1.0;
        return {m[0] * x + m[1] * y + m[2] * z + shift * m[3], m[4] * x + m[5] * y + m[6] * z + shift * m[7],
            m[8] * x + m[9] * y + m[10] * z + shift * m[11]};
    }

    // The vertex, transformed when the body is; false when it cannot be read.
    bool Vertex(Int32 body, Int32 index, Point3DKX& point)
    {
        if (!Read(Host::VertexComponent, body, index))
            return false;
        point = Point(false);
        return true;
    }

    // The list position of the host material, added on first use; -1 when it
    // cannot be read.
    int MaterialPosition(Int16 index)
    {
        if (const auto known = positions.find(index); known != positions.end())
            return known->second;
        if (!Read(Host::MaterialComponent, 0, index))
            return -1;
        MaterialStruct converted;
        CACUtils::FillMaterialStruct(converted, material);
        const int position = static_cast<int>(materials->size());
        materials->push_back(std::move(converted));
        positions[index] = position;
        return position;
    }
};

// Face flags from a polygon's status bits.
int32_t FaceFlags(UInt32 status)
{
    int32_t flags = 0;
    if (status & Host::PolygonInvisible)
        flags |= Poly3D::kInvisible;
    if (status & Host::PolygonCurved)
        flags |= Poly3D::kCurved;
    if (status & Host::PolygonConcave)
        flags |= Poly3D::kConcave;
    if ((status & Host::PolygonHasHoles) && !(status & Host::PolygonHolesConvex))
        flags |= Poly3D::kHolesConcave;
    return flags;
}

// A finished contour becomes the outline, or a hole when there is one. A contour
// without points (the host ends the last one by a separator too) adds nothing.
void CloseContour(Poly3D& face, Path3D& path)
{
    if (path.empty())
        return;
    if (face.outline.empty())
        face.outline = std::move(path);
    else
        face.holes.push_back(std::move(path));
    path = Path3D();
}

// The polygon's contours: each polygon edge names an edge whose first vertex
// (its second for a negative entry) is the next point; 0 ends a contour.
void ReadContours(GeometryWalk& walk, Int32 body, Int32 first, Int32 last, Poly3D& face)
{
    Path3D path;
    for (Int32 index = first; index <= last; ++index) {
        if (!walk.Read(Host::PolygonEdgeComponent, body, index))
            continue;
        const Int32 edge = walk.component.edge;
        if (edge == 0) {
            CloseContour(face, path);
            continue;
        }
        if (!walk.Read(Host::EdgeComponent, body, std::abs(edge)))
            continue;
        const Int32 vertex = edge > 0 ? walk.component.vertex1 : walk.component.vertex2;
        Point3DKX point;
        if (walk.Vertex(body, vertex, point))
            path.push_back(point);
    }
    CloseContour(face, path);
}

void ReadFace(GeometryWalk& walk, Int32 body, Int32 index, Shape3D& shape)
{
    if (!walk.Read(Host::PolygonComponent, body, index))
        return;
    const Int32 first = walk.component.firstPolygonEdge;
    const Int32 last = walk.component.lastPolygonEdge;
    const Int32 normalIndex = walk.component.normal;
    const UInt32 status = walk.component.status;
    Poly3D face;
    face.material = walk.materials != nullptr ? walk.MaterialPosition(walk.component.material) : -1;
    if (!walk.Read(Host::NormalComponent, body, std::abs(normalIndex)))
        return;
    if (normalIndex < 0) {
        walk.component.x = -walk.component.x;
        walk.component.y = -walk.component.y;
        walk.component.z = -walk.component.z;
    }
    face.normal = walk.Point(true);
    face.flags = FaceFlags(status);
    ReadContours(walk, body, first, last, face);
    if (face.outline.size() > 2)
        shape.faces.push_back(std::move(face));
}

// Free edges, and with a material list edges of another colour than the body.
void ReadEdge(GeometryWalk& walk, Int32 body, Int32 index, Shape3D& shape)
{
    if (!walk.Read(Host::EdgeComponent, body, index))
        return;
    const bool free = walk.component.polygon1 == -1 && walk.component.polygon2 == -1;
    const Int16 color = walk.component.edgeColor;
    const bool otherColor = walk.materials != nullptr && color != shape.color;
    if (!free && !otherColor)
        return;
    const Int32 second = walk.component.vertex2;
    TShapeEdge edge;
    if (!walk.Vertex(body, walk.component.vertex1, edge.beg) || !walk.Vertex(body, second, edge.end))
        return;
    edge.color = walk.materials != nullptr && color != shape.color ? color : -1;
    shape.edges.push_back(edge);
}

void ReadBody(GeometryWalk& walk, Int32 body, std::vector<Shape3D>& shapes)
{
    if (!walk.Read(Host::BodyComponent, body, 0) && walk.result != APIERR_DELETED)
        return;
    const Host::Component3D header = walk.component;
    Shape3D shape;
    shape.color = -1;
    shape.material = -1;
    if ((header.bodyStatus & Host::BodyClosed) == 0)
        shape.flags |= Shape3D::kOpened;
    if (header.bodyStatus & Host::BodyCurved)
        shape.flags |= Shape3D::kCurved;
    walk.identity = IsIdentityTransformation(header.transformation);
    std::copy(std::begin(header.transformation), std::end(header.transformation), walk.transformation);
    if (walk.materials != nullptr) {
        shape.color = header.color;
        shape.material = walk.MaterialPosition(header.material);
    }
    for (Int32 polygon = 1; polygon <= header.polygonCount; ++polygon)
        ReadFace(walk, body, polygon, shape);
    for (Int32 edge = 1; edge <= header.edgeCount; ++edge)
        ReadEdge(walk, body, edge, shape);
    shapes.push_back(std::move(shape));
}

constexpr double HalfPi = 1.5707963267948966;

} // namespace

bool IsIdentityTransformation(const double (&matrix)[12])
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            if (matrix[row * 4 + column] != (row == column ? 1.0 : 0.0))
                return false;
    return true;
}

GSErrCode CACUtils::GatherElementGeometry(const API_Guid& guid, std::vector<Shape3D>& shapes,
    std::vector<MaterialStruct>* materials)
{
    Host::ElementHeader header;
    header.guid = guid;
    Host::Info3D info;
    if (const GSErrCode error = ACAPI_Element_Get3DInfo(&header, &info); error != NoError)
        return error;
    GeometryWalk walk;
    walk.materials = materials;
    for (Int32 body = info.firstBody; body <= info.lastBody; ++body)
        ReadBody(walk, body, shapes);
    // A walk that went through answers 0 even when a component was skipped: the
    // shapes were gathered, and the skipped reads are in the log.
    return NoError;
}

Point3DKX CACUtils::GetWallNormal(const API_Element& element)
{
    const Host::WallData& wall = element.wall;
    double dx = wall.end.x - wall.begin.x;
    double dy = wall.end.y - wall.begin.y;
    if (wall.flipped) {
        dx = -dx;
        dy = -dy;
    }
    double theta = std::atan2(dy, dx);
    if (theta < 0)
        theta += 2 * std::acos(-1.0);
    const double vy = -std::sin(wall.slant - HalfPi);
    const double vz = std::cos(wall.slant - HalfPi);
    const double rx = -vy * std::sin(theta);
    const double ry = vy * std::cos(theta);
    const Point3DKX n {-vz * dy, vz * dx, rx * dy - ry * dx};
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length == 0.0)
        return {};
    return {n.x / length, n.y / length, n.z / length};
}

GSErrCode CACUtils::GetWallNormalById(const API_Guid& guid, Point3DKX& normal)
{
    API_Element element {};
    element.header.type = Host::WallElement;
    element.header.guid = guid;
    if (const GSErrCode error = ACAPI_Element_Get(&element, 0); error != NoError)
        return error;
    normal = GetWallNormal(element);
    return NoError;
}
