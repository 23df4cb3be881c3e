// Host calls on the 3D model and the relations of elements. Bodies are numbered
// over the whole project, element after element in the project's order, as the
// host's 3D model numbers them; the components of a body are numbered within it.
// Without an open project every call answers APIERR_NOPLAN; an unknown element
// gives APIERR_BADID and an index out of range APIERR_BADINDEX.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "Api/AttributeTypes.h"
#include "Api/MaterialTypes.h"
#include "Api/ErrorCodes.h"
#include "Runtime/CallContext.h"
#include "Runtime/HostCalls.h"

using namespace HostRuntime;

namespace {

// What the owner's failing calls make this read answer: every component read
// ("ACAPI_3D_GetComponent") or one ("ACAPI_3D_GetComponent <kind> <index>").
GSErrCode ComponentFailure(const HostProject::ProjectElement& owner, const Host::Component3D& component)
{
    // The blanket entry is asked first, so once it names a failure the entry for the single
    // component is not looked up.
    const GSErrCode all = owner.Failure("ACAPI_3D_GetComponent");
    if (all != NoError)
        return all;
    // The key is built from the raw kind and index of the request, so kind 3 and index 12 look up
    // "ACAPI_3D_GetComponent 3 12". The index has not been range-checked yet, so an entry here
    // wins over APIERR_BADINDEX.
    return owner.Failure("ACAPI_3D_GetComponent " + std::to_string(component.kind) + " " + std::to_string(component.index));
}

// Looks up a 1-based index and gives null outside the list: with 3 items, 1 to 3 give items[0] to
// items[2], while 0 and 4 give null. The lower bound matters for 0, which would pass the size test
// alone and then read before the first item. The result points into the vector, so it holds only
// while the vector is unchanged.
template <typename Item>
const Item* At(const std::vector<Item>& items, Int32 index)
{
    return index >= 1 && static_cast<std::size_t>(index) <= items.size() ? &items[static_cast<std::size_t>(index - 1)] : nullptr;
}

void SetPoint(Host::Component3D& component, const Host::Coord3& point)
{
    component.x = point.x;
    component.y = point.y;
    component.z = point.z;
}

// Fills the polygon: its edges lie in the body's list of polygon edges, polygon after polygon.
GSErrCode ReadPolygon(const HostProject::Model3DBody& body, Host::Component3D& component)
{
    const HostProject::Model3DPolygon* polygon = At(body.polygons, component.index);
    if (polygon == nullptr)
        return APIERR_BADINDEX;
    // The first edge number is one more than the edges of all earlier polygons. With polygons of
    // 4, 3 and 5 edges, the third gets first = 1 + 4 + 3 = 8 and last = 8 + 5 - 1 = 12.
    // ReadPolygonEdge must count the same way, or the range given here would lead to other
    // polygons' edges.
    Int32 first = 1;
    for (Int32 i = 1; i < component.index; ++i)
        first += static_cast<Int32>(body.polygons[static_cast<std::size_t>(i - 1)].edges.size());
    component.firstPolygonEdge = first;
    // A polygon without edges gets a last number one below its first, which reads as an empty
    // range.
    component.lastPolygonEdge = first + static_cast<Int32>(polygon->edges.size()) - 1;
    component.normal = polygon->normal;
    component.status = polygon->status;
    component.material = polygon->material;
    return NoError;
}

// Finds an edge by its number in the body-wide list that ReadPolygon hands out. Each polygon
// passed takes its edge count off the number: with polygons of 4 and 3 edges, number 6 misses the
// first, becomes 2, and is the second polygon's second edge. Number 8 becomes 4, then 1, and ends
// as APIERR_BADINDEX. Zero matches no polygon, because the remainder only falls.
GSErrCode ReadPolygonEdge(const HostProject::Model3DBody& body, Host::Component3D& component)
{
    Int32 remaining = component.index;
    for (const HostProject::Model3DPolygon& polygon : body.polygons) {
        if (const Int32* edge = At(polygon.edges, remaining)) {
            // The stored value goes out with its sign. ReadEdge ignores that sign when it looks
            // for the polygons of an edge, so a caller needs the absolute value to use this as an
            // edge index.
            component.edge = *edge;
            return NoError;
        }
        remaining -= static_cast<Int32>(polygon.edges.size());
    }
    return APIERR_BADINDEX;
}

// Needs no index of its own: the body was already chosen by its project-wide number, so
// component.index plays no part and the read cannot fail.
void ReadBody(const HostProject::Model3DBody& body, Host::Component3D& component)
{
    component.polygonCount = static_cast<Int32>(body.polygons.size());
    component.edgeCount = static_cast<Int32>(body.edges.size());
    component.bodyStatus = body.status;
    component.color = body.color;
    component.material = body.material;
    // The length comes from the body's transformation, so the component's array must be at least
    // as long.
    std::copy(body.transformation.begin(), body.transformation.end(), component.transformation);
}

// The edge with its colour and the first two polygons (1-based, within the body)
// whose contours walk it, -1 where there is none.
GSErrCode ReadEdge(const HostProject::Model3DBody& body, Host::Component3D& component)
{
    const std::pair<Int32, Int32>* edge = At(body.edges, component.index);
    if (edge == nullptr)
        return APIERR_BADINDEX;
    component.vertex1 = edge->first;
    component.vertex2 = edge->second;
    // The colour list may be shorter than the edge list; an edge without an entry gets colour 0
    // instead of an error.
    const Int16* color = At(body.edgeColors, component.index);
    component.edgeColor = color == nullptr ? 0 : *color;
    // Pointers to the two result fields let `found` serve both as the count of polygons and as the
    // next field to fill.
    Int32* sides[] = {&component.polygon1, &component.polygon2};
    std::size_t found = 0;
    // Stops at the second match: an edge in polygons 2, 4 and 7 reports 2 and 4. An edge in
    // polygon 3 alone reports 3, and the loop below sets the other field to -1.
    for (std::size_t i = 0; i < body.polygons.size() && found < std::size(sides); ++i) {
        const std::vector<Int32>& edges = body.polygons[i].edges;
        // Polygons hold edge numbers with a sign, hence the absolute value. A polygon that lists
        // the edge twice still fills only one field.
        if (std::find_if(edges.begin(), edges.end(), [&](Int32 e) { return std::abs(e) == component.index; }) != edges.end())
            *sides[found++] = static_cast<Int32>(i + 1);
    }
    for (; found < std::size(sides); ++found)
        *sides[found] = -1;
    return NoError;
}

// Picks the reader by kind. Materials do not reach this switch, because ACAPI_3D_GetComponent
// answers them before it looks for a body; a kind without a case is APIERR_BADPARS, not a bad
// index.
GSErrCode ReadComponent(const HostProject::Model3DBody& body, Host::Component3D& component)
{
    switch (component.kind) {
    case Host::BodyComponent:
        ReadBody(body, component);
        return NoError;
    case Host::PolygonComponent:
        return ReadPolygon(body, component);
    case Host::PolygonEdgeComponent:
        return ReadPolygonEdge(body, component);
    case Host::EdgeComponent:
        return ReadEdge(body, component);
    case Host::VertexComponent:
    case Host::NormalComponent: {
        // Vertices and normals are both lists of coordinates, so they share the x, y and z fields
        // and differ only in the list read.
        const Host::Coord3* point = At(component.kind == Host::VertexComponent ? body.vertices : body.normals, component.index);
        if (point == nullptr)
            return APIERR_BADINDEX;
        SetPoint(component, *point);
        return NoError;
    }
    default:
        return APIERR_BADPARS;
    }
}

} // namespace

namespace HostCalls {

// A material of the 3D model is the project's surface-material attribute of
// that index (index 0 is no material).
static GSErrCode ReadMaterial(Host::ModuleToken token, Host::Component3D& component)
{
    // The caller supplies the record to fill; nothing is allocated here.
    if (component.materialRecord == nullptr)
        return APIERR_BADPARS;
    if (component.index <= 0)
        return APIERR_BADINDEX;
    // The attribute header only points at this string, so it must live until the name has been
    // copied out below.
    GS::UniString name;
    API_Attribute attribute {};
    attribute.header.type = Host::MaterialAttribute;
    attribute.header.index = static_cast<Int16>(component.index);
    attribute.header.uniName = &name;
    if (const GSErrCode error = ACAPI_Attribute_Get(token, &attribute); error != NoError)
        return error;
    Host::SurfaceMaterial& material = *component.materialRecord;
    // Resetting the record first keeps values of an earlier read out of it, including units left
    // over from a longer name.
    material = Host::SurfaceMaterial {};
    material.index = attribute.header.index;
    material.surfaceColor = attribute.material.surface;
    material.fill = attribute.material.fill;
    material.textureSizeX = attribute.material.textureSizeX;
    material.textureSizeY = attribute.material.textureSizeY;
    material.textureRotation = attribute.material.textureRotation;
    const std::u16string& units = name.Units();
    // Copies at most one unit less than the array holds, so a longer name is cut and the last unit
    // stays as the reset left it.
    std::copy_n(units.begin(), std::min(units.size(), std::size(material.name) - 1), material.name);
    std::copy(std::begin(attribute.material.texturePath), std::end(attribute.material.texturePath),
        material.texturePath);
    return NoError;
}

GSErrCode ACAPI_Element_Get3DInfo(Host::ModuleToken, const Host::ElementHeader* header, Host::Info3D* info)
{
    const HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (header == nullptr || info == nullptr)
        return APIERR_BADPARS;
    Int32 first = 0;
    Int32 count = 0;
    // The bodies get consecutive numbers: an element whose first body is 5 and which has 3 answers
    // 5 to 7. With a count of 0 the last number is one below the first.
    if (!project->NumberBodies(header->guid, first, count))
        return APIERR_BADID;
    // The element is used without a null check because NumberBodies has just succeeded for the
    // same guid. This order has to stay.
    if (const GSErrCode failure = project->FindElement(header->guid)->Failure("ACAPI_Element_Get3DInfo"); failure != NoError)
        return failure;
    *info = Host::Info3D{first, first + count - 1};
    return NoError;
}

GSErrCode ACAPI_3D_GetComponent(Host::ModuleToken token, Host::Component3D* component)
{
    const HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (component == nullptr)
        return APIERR_BADPARS;
    // Materials belong to the project, not to a body, so they are answered before component->body
    // is looked at, and the failing calls of an owner do not apply to them.
    if (component->kind == Host::MaterialComponent)
        return ReadMaterial(token, *component);
    // FindBody sets the owner along with the body, so it may be used only after the null check on
    // the body.
    const HostProject::ProjectElement* owner = nullptr;
    const HostProject::Model3DBody* body = project->FindBody(component->body, owner);
    if (body == nullptr)
        return APIERR_BADINDEX;
    if (const GSErrCode failure = ComponentFailure(*owner, *component); failure != NoError)
        return failure;
    return ReadComponent(*body, *component);
}

// Serves walls only: another requested type is APIERR_BADPARS, while a guid that is unknown or
// belongs to another kind of element is APIERR_BADID.
GSErrCode ACAPI_Element_GetRelations(Host::ModuleToken, const API_Guid& guid, Int32 type, Host::WallRelations* relations)
{
    const HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (relations == nullptr || type != Host::WallElement)
        return APIERR_BADPARS;
    const HostProject::ProjectElement* element = project->FindElement(guid);
    if (element == nullptr || element->Type() != Host::WallElement)
        return APIERR_BADID;
    *relations = Host::WallRelations{};
    // Sorts the relations by kind, keeping their stored order; kinds other than the two wall ends
    // are skipped. A wall without relations succeeds with empty lists.
    for (const HostProject::Relation& relation : element->relations) {
        if (relation.kind == Host::ConnectedAtBegin)
            relations->connectedAtBegin.Push(relation.element);
        else if (relation.kind == Host::ConnectedAtEnd)
            relations->connectedAtEnd.Push(relation.element);
    }
    return NoError;
}

} // namespace HostCalls
