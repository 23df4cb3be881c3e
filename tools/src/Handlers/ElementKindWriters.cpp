/*
 * Carries a wall, window, object or zone record into a host element and its memo. Each writer lets
 * the prepare call fill the element, lays the record's fields over it in the groups the flags ask
 * for, and hands the result to the apply call, which fills the returned text. Windows and objects
 * also look up a library part and put its parameters into the memo; a failure there is thrown for
 * a window but passed to the apply call as a status for an object. The refusal functions are
 * separate: they read the record and return text, and the writers do not call them, so a caller
 * that wants those checks runs them first.
 */
#include "Handlers/ElementKindWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Diagnostics/exceptions.h"
#include "Elements/TDoorInfo.h"
#include "Elements/TObjectInfo.h"
#include "Elements/TWallInfo.h"
#include "Elements/TZoneInfo.h"
#include "GS/Blocks.h"
#include "GS/UniString.h"
#include "Handlers/ElementCommonReader.h"
#include "Handlers/ElementMemo.h"
#include "Handlers/ElementWriter.h"
#include "Handlers/LibPartParameters.h"

namespace {

constexpr const char* PreparationFailed = "Failed to prepare element parameters";

// One shared bit is enough: flags 6 with flag 2 gives 2, hence true, and flags 4 with flag 2 gives
// 0, hence false.
bool WriterAsks(int flags, int flag)
{
    return (flags & flag) != 0;
}

// The record's wall type as the host's wall shape.
Int32 WallShapeOf(int32_t wallType)
{
    switch (wallType) {
    case TWallAttributes::ENormal: return 0;
    case TWallAttributes::EPoly: return 2;
    // Takes in unknown numbers too, since the record's type is a plain integer; no wall type is
    // rejected here.
    default: return 1;
    }
}

// The host's fix-point code of the record's fix point: the codes the reader turns
// into begin, center and end.
UInt16 FixPointOf(int32_t fixPoint)
{
    switch (fixPoint) {
    case TDoorPlacement::EBegin: return Host::FixPointBegin;
    case TDoorPlacement::ECenter: return Host::FixPointCenter;
    // A value outside the record's three fix points also ends up here and is written as the end.
    default: return Host::FixPointEnd;
    }
}

void WriteWallPlacement(const TWallPlacement& placement, Host::WallData& wall)
{
    // These fields are written without a test, so a zero in the record replaces the element's
    // value; the caller has to supply the whole placement, not just the members it wants changed.
    wall.begin = {placement.beg_x, placement.beg_y};
    wall.end = {placement.end_x, placement.end_y};
    wall.height = placement.height;
    wall.referenceOffset = placement.offset;
    wall.baseOffset = placement.bottom_offset;
    wall.topOffset = placement.top_offset;
    wall.thickness = placement.thickness;
    wall.endThickness = placement.thicknes_end;
    // A slant of 0 counts as not given, and the element keeps the slant it already holds.
    // RangeCheck::Slant lets 0 through for the same reason.
    if (placement.slant_alpha != 0.0)
        wall.slant = placement.slant_alpha;
    if (placement.slant_beta != 0.0)
        wall.slantBeta = placement.slant_beta;
}

// The structure's index goes to the index of the record's structure kind; the
// wall's own structure kind stays.
void WriteWallStructure(const TStructureRef& structure, Host::WallData& wall)
{
    // One index is written and the other two keep their values; a kind outside these three writes
    // none.
    switch (structure.structure_type) {
    case TStructureRef::EBasic: wall.buildingMaterial = IndexOf(structure.id); break;
    case TStructureRef::EComposite: wall.composite = IndexOf(structure.id); break;
    case TStructureRef::EProfile: wall.profile = IndexOf(structure.id); break;
    default: break;
    }
}

// Unlike a window's pen and material, a wall's pens and line types are written without asking
// whether the record gives them.
void WriteWallAttributes(const TWallAttributes& attributes, Host::WallData& wall)
{
    wall.contourPen = IndexOf(attributes.contour_pen);
    wall.contourLineType = IndexOf(attributes.contour_line);
    wall.contourPen3D = IndexOf(attributes.contour_pen_3d);
    wall.belowViewLineType = IndexOf(attributes.below_view_line);
    WriteWallStructure(attributes.structure, wall);
    wall.shape = WallShapeOf(attributes.wall_type);
}

void WriteWindowPlacement(const TDoorPlacement& placement, Host::OpeningData& opening)
{
    opening.lower = placement.lower;
    opening.location = placement.location;
    opening.direction = {placement.direction_x, placement.direction_y};
    opening.revealOffset = placement.reveal_offset;
    // The two flags have opposite senses: a record whose direction follows the wall (true) gives
    // false here.
    opening.verticalDirection = !placement.direction_z_as_wall;
    opening.fixPoint = FixPointOf(placement.fix_point);
    // Both settings are fixed at 1 and take nothing from the record.
    opening.placementSetting1 = 1;
    opening.placementSetting2 = 1;
}

// Cuts by bytes to fit the field: with a capacity of 4, "abcdef" becomes "abc" and a terminator.
// The text must not be null and the capacity must be at least 1, since 0 would wrap in the
// subtraction.
void CopyText(const char* text, char* field, std::size_t capacity)
{
    std::strncpy(field, text, capacity - 1);
    // strncpy adds no terminator when the text fills the space it is given, so the last byte is
    // set by hand.
    field[capacity - 1] = '\0';
}

// The host's search for the library part: its index, or the host's error.
GSErrCode SearchLibPart(const char* identifier, const char* parent, const char* name, const API_Guid& owner,
    Int32& index)
{
    Host::LibPartRecord part;
    CopyText(identifier, part.identifier, sizeof part.identifier);
    CopyText(parent, part.parentIdentifier, sizeof part.parentIdentifier);
    const std::u16string units = GS::UniString::FromUtf8(name).Units();
    // Copies at most one unit less than the field holds. The copy writes no terminator, so the
    // name ends where the record's units are already zero.
    std::copy_n(units.begin(), std::min(units.size(), std::size(part.documentName) - 1), part.documentName);
    part.owner = owner;
    const GSErrCode error = ACAPI_LibPart_Search(&part);
    // Released before the error is looked at, so the handle does not outlive a failed search
    // either.
    GS::DisposeHandle(part.location);
    // Set on failure as well, so callers must test the returned error before using the index.
    index = part.index;
    return error;
}

// The record's parameters set in the part's list, which goes into the memo: 0, or
// the host's error.
GSErrCode SetPartParameters(Int32 index, const TParametersStorage& parameters, API_ElementMemo& memo)
{
    OpenParameterList list(index);
    // A list that did not open is not passed on; its own code becomes the result and no parameters
    // are applied.
    if (list.OpenResult() != NoError)
        return list.OpenResult();
    return ApplyLibPartParameters(parameters, list, memo);
}

// A window's library part: a part that is not found fails with the host's code
// and no text, a parameter that cannot be set as an object's does.
void WriteWindowLibPart(const TDoorAttributesHolder& attributes, API_Element& element, API_ElementMemo& memo)
{
    Int32 index = 0;
    // The document name is left empty because a window is looked up by its two identifiers. The
    // owner comes from the element, so it must have been written before this call.
    if (const GSErrCode error = SearchLibPart(static_cast<const char*>(attributes.object),
            static_cast<const char*>(attributes.object_type), "", element.opening.owner, index);
        error != NoError)
        throw KXException(error, "");
    if (const GSErrCode error = SetPartParameters(index, attributes.parameters, memo); error != NoError)
        throw KXException(error, PreparationFailed);
    // Reached after both steps have succeeded; an exception above leaves the element's library
    // part as it was.
    element.opening.libraryPart = index;
}

void WriteWindowAttributes(const TDoorAttributesHolder& attributes, API_Element& element, API_ElementMemo& memo)
{
    Host::OpeningData& opening = element.opening;
    opening.hasReveal = attributes.has_reveal;
    opening.width = attributes.width;
    opening.height = attributes.height;
    // Pen and material are optional: when the record has none, the element keeps its own. Width
    // and height above are written in any case.
    if (attributes.pen)
        opening.pen = IndexOf(attributes.pen);
    if (attributes.material)
        opening.material = IndexOf(attributes.material);
    // Must come before the library part is written, because the search there passes this GUID as
    // the part's owner.
    opening.owner = GuidOf(static_cast<const char*>(attributes.parent));
    WriteWindowLibPart(attributes, element, memo);
}

// The elevation above the object's story: the record's floor when it has one,
// else the story at or below its height, which becomes the element's story.
void WriteObjectElevation(ElementHandler& handler, const TObjectInfo& info, API_Element& element)
{
    double elevation = info.placement.position.z;
    // With a floor given, its level is subtracted and the element's story is not touched here: a
    // height of 7.2 on a floor at level 3.0 gives 4.2.
    if (info.header.floor != TElementInfoHeader::kFloorNotSet) {
        elevation -= handler.GetStoryLevel(info.header.floor);
    } else {
        // Filled by the story search with the level of the story it finds. For a height of 7.2 and
        // a found story at 6.0, the element moves to that story with an elevation of 1.2.
        double level = 0.0;
        element.header.story = static_cast<Int16>(handler.FindStoryByLevel(elevation, level));
        elevation -= level;
    }
    element.object.position.z = elevation;
}

void WriteObjectPlacement(ElementHandler& handler, const TObjectInfo& info, API_Element& element)
{
    Host::ObjectData& object = element.object;
    const TObjectPlacement& placement = info.placement;
    object.position.x = placement.position.x;
    object.position.y = placement.position.y;
    // Besides the z coordinate this may change the story in the element's header, so it has to run
    // before the element is applied.
    WriteObjectElevation(handler, info, element);
    object.angle = placement.angle;
    object.mirrored = placement.reflected ? 1 : 0;
    object.xRatio = placement.x_ratio;
    object.yRatio = placement.y_ratio;
    object.offset = {placement.offset.x, placement.offset.y};
}

// The object's attribute fields; the parameter status for ApplyElement.
int WriteObjectAttributes(ElementHandler& handler, const TObjectAttributesHolder& attributes, API_Element& element,
    API_ElementMemo& memo)
{
    element.object.material = IndexOf(attributes.material);
    element.object.pen = IndexOf(attributes.pen);
    element.object.lineType = IndexOf(attributes.line);
    const int part = PrepareObjectLibPart(handler, attributes, attributes.parameters, memo);
    // Part indices are positive, so anything lower is the host's error and goes back as the
    // status. By then the material, pen and line type are already in the element, while its
    // library part is unchanged.
    if (part < 1)
        return part;
    element.object.libraryPart = part;
    return ParametersPrepared;
}

// The record that goes with a window, its memo released when it ends.
struct MarkerRecord {
    MarkerRecord() = default;
    ~MarkerRecord() { Host_DisposeMemo(&record.memo); }
    // A copy would hold the same memo, and both destructors would dispose of it.
    MarkerRecord(const MarkerRecord&) = delete;
    MarkerRecord& operator=(const MarkerRecord&) = delete;
    API_SubElement record;
};

// The host model's range (GeometryRefusal): lengths in metres, angles in radians.
constexpr double MaxExtent = 1e7;
constexpr double MinSize = 1e-5;
constexpr double HalfTurn = std::numbers::pi;
constexpr double FullTurn = 2 * HalfTurn;

// The first of the checked values that lies outside its range, as a refusal.
class RangeCheck {
public:
    // Keeps the pointer without copying the text, so the kind must outlive the check; string
    // literals do.
    explicit RangeCheck(const char* kind) : m_kind(kind) {}

    // A coordinate, level or offset.
    RangeCheck& Position(const char* member, double value)
    {
        // Written as a negated comparison so that NaN is refused: every comparison with NaN is
        // false, and a plain "greater than" test would let it pass. The limit itself is accepted,
        // 1.5e7 is not.
        if (!(std::fabs(value) <= MaxExtent))
            Refuse(member, value, "a coordinate, level or offset lies within " + Text(MaxExtent) + " m either way");
        return *this;
    }
    // A size: 0, or within the host's sizes.
    RangeCheck& Size(const char* member, double value)
    {
        // Negative sizes and NaN fail both halves. For example 0 and 0.00001 pass, while 0.000005
        // and -2 are refused.
        if (!(value == 0.0 || (value >= MinSize && value <= MaxExtent)))
            Refuse(member, value, "a size is 0 or from " + Text(MinSize) + " m to " + Text(MaxExtent) + " m");
        return *this;
    }
    // A wall's slant: 0 (not written), or between 0 and a half turn.
    RangeCheck& Slant(const char* member, double value)
    {
        // Both ends are excluded apart from the exempt 0: 1.5708 passes, a negative slant or
        // exactly a half turn does not.
        if (!(value == 0.0 || (value > 0.0 && value < HalfTurn)))
            Refuse(member, value, "a slant lies between 0 and " + Text(HalfTurn) + " radians");
        return *this;
    }
    RangeCheck& Angle(const char* member, double value)
    {
        // Both limits are included, so a full turn in either direction passes; NaN is refused here
        // too.
        if (!(std::fabs(value) <= FullTurn))
            Refuse(member, value, "an angle lies within " + Text(FullTurn) + " radians either way");
        return *this;
    }

    // The reference is valid as long as the check lives. The functions below return a string by
    // value, so the text is copied before a temporary check is destroyed.
    const std::string& Refusal() const { return m_refusal; }

private:
    static std::string Text(double value)
    {
        char text[32];
        // Six significant digits: the extent prints as 1e+07 and a half turn as 3.14159. A value
        // just past a limit can therefore print the same as the limit.
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }

    void Refuse(const char* member, double value, const std::string& range)
    {
        // Later misses do not replace the first, so the order of the chained calls decides which
        // member the text names.
        if (m_refusal.empty())
            m_refusal = "The " + std::string(m_kind) + "'s " + member + " (" + Text(value) +
                        ") lies outside the host's range: " + range;
    }

    const char* m_kind;
    std::string m_refusal;
};

std::string WallGeometryRefusal(const TWallPlacement& placement)
{
    // A named check, since the length test has to see whether the coordinates passed. Ends (0,0)
    // and (3,4) give a length of 5; ends 0.000001 apart are refused as too short; equal ends give
    // 0, which passes here and is left to WallRefusal.
    RangeCheck check("wall");
    check.Position("placement.ref_line.beg.x", placement.beg_x)
        .Position("placement.ref_line.beg.y", placement.beg_y)
        .Position("placement.ref_line.end.x", placement.end_x)
        .Position("placement.ref_line.end.y", placement.end_y);
    // The length only of ends that are both in range, which keep it finite.
    if (check.Refusal().empty())
        check.Size("length of placement.ref_line",
            std::hypot(placement.end_x - placement.beg_x, placement.end_y - placement.beg_y));
    return check.Size("placement.height", placement.height)
        .Size("placement.thickness", placement.thickness)
        .Size("placement.thicknes_end", placement.thicknes_end)
        .Position("placement.offset", placement.offset)
        .Position("placement.bottom_offset", placement.bottom_offset)
        .Position("placement.top_offset", placement.top_offset)
        .Slant("placement.slant_alpha", placement.slant_alpha)
        .Slant("placement.slant_beta", placement.slant_beta)
        .Refusal();
}

std::string WindowGeometryRefusal(const TWindowInfo& info)
{
    const TDoorPlacement& placement = info.placement;
    return RangeCheck("window")
        .Position("placement.lower", placement.lower)
        .Position("placement.location", placement.location)
        .Position("placement.direction.x", placement.direction_x)
        .Position("placement.direction.y", placement.direction_y)
        .Position("placement.reveal_offset", placement.reveal_offset)
        .Size("attributes.width", info.attributes.width)
        .Size("attributes.height", info.attributes.height)
        .Refusal();
}

// The ratios are checked as sizes, so a negative one is refused; mirroring is expressed by the
// reflected flag instead.
std::string ObjectGeometryRefusal(const TObjectPlacement& placement)
{
    return RangeCheck("object")
        .Position("placement.position.x", placement.position.x)
        .Position("placement.position.y", placement.position.y)
        .Position("placement.position.z", placement.position.z)
        .Position("placement.offset.x", placement.offset.x)
        .Position("placement.offset.y", placement.offset.y)
        .Angle("placement.angle", placement.angle)
        .Size("placement.x_ratio", placement.x_ratio)
        .Size("placement.y_ratio", placement.y_ratio)
        .Refusal();
}

std::string WallRefusal(const TWallInfo& info)
{
    const TWallPlacement& placement = info.placement;
    // An exact comparison without tolerance: ends a tiny distance apart count as a length here,
    // and the minimum size in WallGeometryRefusal catches them afterwards.
    const bool hasLength = placement.beg_x != placement.end_x || placement.beg_y != placement.end_y;
    // Stricter than the size check, which accepts 0; a new wall must have both values above it.
    if (hasLength && placement.thickness > 0.0 && placement.height > 0.0)
        return {};
    return "A new wall needs a placement with a reference line of non-zero length, a thickness and a height";
}

std::string ObjectRefusal(const TObjectInfo& info)
{
    const TObjectAttributes& attributes = info.attributes;
    // Any one of the three is enough. The document name is a character array, so its first
    // character tells whether it is empty.
    if (attributes.object || attributes.object_type || attributes.document_name[0] != '\0')
        return {};
    return "A new object needs attributes that name its library part (\"object\", \"object_type\" or "
           "\"document_name\")";
}

std::string WindowRefusal(const TWindowInfo& info)
{
    if (info.attributes.parent)
        return {};
    return "A new window needs attributes that name the wall it sits in (\"parent\")";
}

} // namespace

std::string NewElementRefusal(const TElementInfo& info)
{
    std::string refusal;
    // The casts trust the header's type, so it must match the record's real class.
    switch (info.header.type) {
    case EElementWall: refusal = WallRefusal(static_cast<const TWallInfo&>(info)); break;
    case EElementObject: refusal = ObjectRefusal(static_cast<const TObjectInfo&>(info)); break;
    case EElementWindow: refusal = WindowRefusal(static_cast<const TWindowInfo&>(info)); break;
    case EElementZone: return "A new zone cannot be made here: its polygon is not written";
    default: return {};
    }
    // Geometry is looked at once the required members are there: a wall with thickness 0 and an
    // end at 2e7 is told about the missing thickness first.
    return refusal.empty() ? GeometryRefusal(info) : refusal;
}

bool WritesGeometry(TElementType type)
{
    // The same kinds that GeometryRefusal handles; the two lists have to change together.
    return type == EElementWall || type == EElementWindow || type == EElementObject;
}

std::string GeometryRefusal(const TElementInfo& info)
{
    // The whole record is checked, whichever groups a set would write, as no flags reach this
    // function. The casts again rely on the header's type.
    switch (info.header.type) {
    case EElementWall: return WallGeometryRefusal(static_cast<const TWallInfo&>(info).placement);
    case EElementWindow: return WindowGeometryRefusal(static_cast<const TWindowInfo&>(info));
    case EElementObject: return ObjectGeometryRefusal(static_cast<const TObjectInfo&>(info).placement);
    default: return {};
    }
}

int PrepareObjectLibPart(ElementHandler&, const TObjectAttributes& attributes, const TParametersStorage& parameters,
    API_ElementMemo& memo)
{
    Int32 index = 0;
    // The search gets a default GUID as owner, where a window passes its parent.
    if (const GSErrCode error = SearchLibPart(static_cast<const char*>(attributes.object),
            static_cast<const char*>(attributes.object_type), attributes.document_name, API_Guid {}, index);
        error != NoError)
        return error;
    // Returned the same way as a failed search, so the caller cannot tell from which step the code
    // came.
    if (const GSErrCode error = SetPartParameters(index, parameters, memo); error != NoError)
        return error;
    return index;
}

std::string WriteWall(ElementHandler& handler, int flags, TWallInfo& info)
{
    API_Element element;
    ElementMemo memo;
    // Comes first because the writes below change just part of the element; whatever they skip
    // keeps the value it has after this call.
    PrepareElement(handler, Host::WallElement, element, memo.Get(), info);
    if (WriterAsks(flags, ElementHandlerBase::FlagPlacement))
        WriteWallPlacement(info.placement, element.wall);
    if (WriterAsks(flags, ElementHandlerBase::FlagAttributes))
        WriteWallAttributes(info.attributes, element.wall);
    std::string result;
    // A wall has no library part to prepare, so the status is the constant for success.
    ApplyElement(handler, result, flags, element, memo.Get(), info, ParametersPrepared);
    return result;
}

std::string WriteWindow(ElementHandler& handler, int flags, TWindowInfo& info)
{
    API_Element element;
    ElementMemo memo;
    // Owned by this scope, so its memo is also released when writing the attributes throws.
    MarkerRecord marker;
    PrepareOpeningElement(handler, Host::WindowElement, element, memo.Get(), marker.record, info);
    if (WriterAsks(flags, ElementHandlerBase::FlagPlacement))
        WriteWindowPlacement(info.placement, element.opening);
    if (WriterAsks(flags, ElementHandlerBase::FlagAttributes))
        WriteWindowAttributes(info.attributes, element, memo.Get());
    std::string result;
    ApplyOpeningElement(handler, result, flags, element, memo.Get(), marker.record, info);
    return result;
}

std::string WriteObject(ElementHandler& handler, int flags, TObjectInfo& info)
{
    API_Element element;
    ElementMemo memo;
    PrepareElement(handler, Host::ObjectElement, element, memo.Get(), info);
    if (WriterAsks(flags, ElementHandlerBase::FlagPlacement))
        WriteObjectPlacement(handler, info, element);
    // Starts as success so that a set without attributes, which looks up no part, is not taken for
    // a failed one.
    int parameterStatus = ParametersPrepared;
    if (WriterAsks(flags, ElementHandlerBase::FlagAttributes))
        parameterStatus = WriteObjectAttributes(handler, info.attributes, element, memo.Get());
    std::string result;
    // Called even when the library part failed; the status carries the error to it.
    ApplyElement(handler, result, flags, element, memo.Get(), info, parameterStatus);
    return result;
}

std::string WriteZone(ElementHandler& handler, int flags, TZoneInfo& info)
{
    API_Element element;
    ElementMemo memo;
    PrepareElement(handler, Host::ZoneElement, element, memo.Get(), info);
    std::string result;
    // No zone fields are written before this; the flags serve the apply call alone.
    ApplyElement(handler, result, flags, element, memo.Get(), info, ParametersPrepared);
    return result;
}
