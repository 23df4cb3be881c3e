// Host calls of 2D drawing: creating lines, polylines, arcs, circles, texts,
// labels, dimensions, pictures and hatches from a record and its memo (and
// meshes, whose memo Runtime/HostCallsMesh.cpp reads), grouping created elements,
// and changing a line type with its items. Creation and grouping need an open
// undo step (APIERR_NEEDSUNDOSCOPE). A memo is read only as far as its handles
// reach: counts beyond them answer APIERR_BADPARS. A polygon with a
// self-crossing contour answers APIERR_IRREGULARPOLY, as do the creations the
// project's drawing switch forces. The project's failing calls
// "ACAPI_Element_Create", "ACAPI_Element_Create <type>" and
// "ACAPI_ElementGroup_Create" make those calls answer APIERR_GENERAL. Every call
// is written to the project's drawing log.
#include <string>
#include <utility>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "GS/Guid.h"
#include "Runtime/AttributeStore.h"
#include "Runtime/CallContext.h"
#include "Runtime/DrawingPolygons.h"
#include "Runtime/HostCalls.h"
#include "Runtime/MeshElements.h"

using namespace HostRuntime;

namespace {

bool IsDrawingType(Int32 type)
{
    switch (type) {
    case Host::LineElement:
    case Host::PolylineElement:
    case Host::ArcElement:
    case Host::CircleElement:
    case Host::TextElement:
    case Host::LabelElement:
    case Host::DimensionElement:
    case Host::RadialDimensionElement:
    case Host::AngleDimensionElement:
    case Host::PictureElement:
    case Host::HatchElement:
        return true;
    default:
        return false;
    }
}

// The polygon of a polyline or hatch into the element; the error that refuses it.
GSErrCode TakePolygon(HostProject::Project& project, const API_Element& record, const API_ElementMemo& memo,
    HostProject::ProjectElement& element)
{
    const bool hatch = record.header.type == Host::HatchElement;
    const Int32 coords = hatch ? record.hatch.coordCount : record.polyline.coordCount;
    const Int32 contours = hatch ? record.hatch.contourCount : record.polyline.contourCount;
    const Int32 arcs = hatch ? record.hatch.arcCount : record.polyline.arcCount;
    DrawingPolygon polygon;
    if (!ReadDrawingPolygon(memo.coords, memo.contourEnds, memo.arcs, coords, contours, arcs, polygon))
        return APIERR_BADPARS;
    if (project.Drawing().forcedIrregular > 0) {
        --project.Drawing().forcedIrregular;
        return APIERR_IRREGULARPOLY;
    }
    for (const std::vector<Host::Coord>& contour : polygon.contours)
        if (SelfCrossing(contour))
            return APIERR_IRREGULARPOLY;
    element.contours = std::move(polygon.contours);
    element.arcs = std::move(polygon.arcs);
    element.drawingContent.vertexIds = HandleItems(memo.vertexIds);
    return NoError;
}

// The memo's content that the element kind carries; the error that refuses it.
GSErrCode TakeContent(HostProject::Project& project, const API_Element& record, const API_ElementMemo* memo,
    HostProject::ProjectElement& element)
{
    const Int32 type = record.header.type;
    if (type == Host::MeshElement)
        return TakeMesh(project, record, memo, element);
    const bool needsMemo = type == Host::PolylineElement || type == Host::HatchElement || type == Host::TextElement;
    if (memo == nullptr)
        return needsMemo ? APIERR_BADPARS : NoError;
    if (type == Host::PolylineElement || type == Host::HatchElement)
        return TakePolygon(project, record, *memo, element);
    HostProject::DrawingContent& content = element.drawingContent;
    if (memo->textContent != nullptr) {
        const std::vector<char> bytes = HandleItems(memo->textContent);
        content.text.assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), '\0'));
    } else if (type == Host::TextElement) {
        return APIERR_BADPARS;
    }
    content.paragraphs = HandleItems(memo->paragraphs);
    if (type == Host::LabelElement && record.label.text.multiStyle &&
        content.paragraphs.size() < static_cast<std::size_t>(std::max(record.label.text.paragraphCount, 0)))
        return APIERR_BADPARS;
    content.dimensionPoints = HandleItems(memo->dimensionPoints);
    if (type == Host::DimensionElement &&
        content.dimensionPoints.size() < static_cast<std::size_t>(std::max(record.dimension.pointCount, 0)))
        return APIERR_BADPARS;
    const std::vector<char> picture = HandleItems(reinterpret_cast<char**>(memo->pictureData));
    content.picture.assign(picture.begin(), picture.end());
    return NoError;
}

GSErrCode CreateElement(HostProject::Project& project, API_Element& record, const API_ElementMemo* memo)
{
    const Int32 type = record.header.type;
    if (!IsDrawingType(type) && type != Host::MeshElement)
        return APIERR_BADID;
    if (!CurrentHost().Undo().InScope())
        return APIERR_NEEDSUNDOSCOPE;
    if (project.Environment().Fails("ACAPI_Element_Create") ||
        project.Environment().Fails("ACAPI_Element_Create " + std::to_string(type)))
        return APIERR_GENERAL;
    HostProject::ProjectElement element;
    element.record = record;
    element.record.header.guid = API_Guid{};
    element.record.header.group = API_Guid{};
    if (const GSErrCode error = TakeContent(project, record, memo, element); error != NoError)
        return error;
    record.header.guid = project.AddElement(std::move(element));
    return NoError;
}

void LogDrawingCall(HostProject::Project& project, const std::string& call, GSErrCode answer)
{
    project.Journal(project.Drawing().calls, [&]() { return call + " " + std::to_string(answer); });
}

GSErrCode CreateGroup(HostProject::Project& project, const GS::Array<API_Guid>& elements, API_Guid* group,
    const API_Guid* parent)
{
    if (!CurrentHost().Undo().InScope())
        return APIERR_NEEDSUNDOSCOPE;
    if (project.Environment().Fails("ACAPI_ElementGroup_Create"))
        return APIERR_GENERAL;
    if (elements.GetSize() < 2)
        return APIERR_BADPARS;
    for (const API_Guid& guid : elements)
        if (std::as_const(project).FindElement(guid) == nullptr)
            return APIERR_BADID;
    HostProject::ElementGroup made{GS::Guid::Generate().ToAPIGuid(), parent == nullptr ? API_Guid{} : *parent,
        std::vector<API_Guid>(elements.begin(), elements.end())};
    for (const API_Guid& guid : elements)
        project.FindElement(guid)->record.header.group = made.guid;
    if (group != nullptr)
        *group = made.guid;
    project.Drawing().groups.push_back(std::move(made));
    return NoError;
}

} // namespace

namespace HostCalls {

GSErrCode ACAPI_Element_Create(Host::ModuleToken, API_Element* element, API_ElementMemo* memo)
{
    return WithProject(element, [&](HostProject::Project& project) {
        const GSErrCode answer = CreateElement(project, *element, memo);
        LogDrawingCall(project, "ACAPI_Element_Create " + std::to_string(element->header.type), answer);
        return answer;
    });
}

GSErrCode ACAPI_ElementGroup_Create(Host::ModuleToken, const GS::Array<API_Guid>& elements, API_Guid* group,
    const API_Guid* parent)
{
    return WithProject(&elements, [&](HostProject::Project& project) {
        const GSErrCode answer = CreateGroup(project, elements, group, parent);
        LogDrawingCall(project, "ACAPI_ElementGroup_Create " + std::to_string(elements.GetSize()), answer);
        return answer;
    });
}

// ACAPI_Attribute_Modify with a definition: a line type's items.
GSErrCode Host_ModifyAttributeWithDef(Host::ModuleToken, API_Attribute* attribute, API_AttributeDef* definition)
{
    return WithProject(attribute, [&](HostProject::Project& project) {
        LogAttributeCall(project, "ACAPI_Attribute_Modify", attribute->header.type, attribute->header.index);
        return ModifyAttribute(project, *attribute, nullptr, definition);
    });
}

} // namespace HostCalls
