/*
 * Turns a parent element into the numbers its followers take over. ReadParent gathers what is
 * needed from the host first: the element, an opening's owner, added parameters or a mesh outline,
 * and the story's level. MeasureParent and ParentPosition then work on that data alone, branching
 * on the element type. Meshes go their own way through FrameOf, which both functions call with the
 * record's heading offset, so the box and its centre agree only if both get the same record.
 * ParentPosition also needs the Measures taken for that record.
 */
#include "Sync/ParentMeasures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"

namespace KorvexBase::Sync {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

bool IsOpening(Int32 type)
{
    return type == Host::WindowElement || type == Host::DoorElement || type == Host::SkylightElement;
}

double PlanDistance(const Host::Coord& a, const Host::Coord& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Flipping adds half a turn, and fmod brings the sum back below 2π: a flipped wall drawn along
// 3π/2 gives 5π/2, which becomes π/2.
double WallHeading(const Host::WallData& wall)
{
    const double angle = DirectionAngle(wall.begin, wall.end) + (wall.flipped ? std::numbers::pi : 0.0);
    return std::fmod(angle, kTwoPi);
}

// The point at `distance` along the wall's reference line, moved across the
// wall to the side the reference asks for (a reference of -9999 stays on the line).
Host::Coord WallPoint(const Host::WallData& wall, double distance, int reference)
{
    const double length = PlanDistance(wall.begin, wall.end);
    // A wall without length has no direction; the x axis stands in for it, which avoids a division
    // by zero.
    const double dx = length > 0.0 ? (wall.end.x - wall.begin.x) / length : 1.0;
    const double dy = length > 0.0 ? (wall.end.y - wall.begin.y) / length : 0.0;
    Host::Coord point{wall.begin.x + dx * distance, wall.begin.y + dy * distance};
    if (reference == ElementSynchronisationInfo::kReferenceUnrecognised)
        return point;
    // The reference counts in percent of the thickness: 100 leaves just the reference offset, 0
    // moves by the full thickness less that offset. With thickness 0.3, no offset and reference
    // 50, across is 50 * 0.3 / 100 = 0.15; on a wall running along +x the point moves by -0.15 in
    // y, or by +0.15 when the wall is flipped.
    double across = (100.0 - reference) * wall.thickness / 100.0 - wall.referenceOffset;
    if (wall.flipped)
        across = -across;
    // The direction turned by -90°: (dy, -dx).
    point.x += dy * across;
    point.y += -dx * across;
    return point;
}

// The plan point of a window or door, and its elevation.
Host::Coord3 OpeningPoint(const ParentData& parent, int reference)
{
    const Host::OpeningData& opening = parent.element.opening;
    Host::Coord3 point;
    // For this owner kind the opening's own start and direction give the place, not the owner's
    // wall data. The direction need not have unit length: (3, 4) with location 10 gives scale 2
    // and a move of (6, 8).
    if (opening.ownerKind == 2) {
        const double length = std::hypot(opening.direction.x, opening.direction.y);
        const double scale = length > 0.0 ? opening.location / length : 0.0;
        point.x = opening.start.x + opening.direction.x * scale;
        point.y = opening.start.y + opening.direction.y * scale;
    } else if (parent.owner) {
        const Host::Coord plan = WallPoint(parent.owner->wall, opening.location, reference);
        point.x = plan.x;
        point.y = plan.y;
    }
    // If the owner could not be read, the opening's lower value stands alone.
    point.z = (parent.owner ? BaseElevation(*parent.owner) : 0.0) + opening.lower;
    return point;
}

// Only walls and beams use the record's fraction along the parent: a beam from (2, 0) to (6, 0)
// with fraction 0.25 gives (3, 0). The other types answer one fixed point whatever the record
// asks.
Host::Coord PlanPoint(const ParentData& parent, const ElementSynchronisationInfo& record)
{
    const API_Element& element = parent.element;
    switch (element.header.type) {
    case Host::WallElement:
        return WallPoint(element.wall, record.positionOrigin * PlanDistance(element.wall.begin, element.wall.end),
            record.positionReference);
    case Host::BeamElement:
        return {element.beam.begin.x + (element.beam.end.x - element.beam.begin.x) * record.positionOrigin,
            element.beam.begin.y + (element.beam.end.y - element.beam.begin.y) * record.positionOrigin};
    case Host::ColumnElement:
        return element.column.origin;
    case Host::ObjectElement:
    case Host::LampElement:
        return {element.object.position.x, element.object.position.y};
    case Host::ZoneElement:
        return element.zone.position;
    case Host::LabelElement:
    case Host::LineElement:
        return element.line.begin;
    case Host::ArcElement:
    case Host::CircleElement:
        return element.arc.origin;
    case Host::TextElement:
        return element.text.location;
    case Host::DrawingElement:
    case Host::PictureElement:
        return element.frame.position;
    case Host::CameraElement:
    case Host::CurtainWallElement:
    case Host::CurtainWallSegmentElement:
    case Host::CurtainWallFrameElement:
        return {element.placed.position.x, element.placed.position.y};
    default:
        return {};
    }
}

// A mesh's frame: the heading of its first edge plus the offset, and the box
// of its points in the frame turned by it.
struct MeshFrame {
    double heading = 0.0;
    Host::Coord3 low;
    Host::Coord3 high;
};

// Points are turned by minus the heading, so that without an offset the first edge lies along x
// and the box is measured along it. A first edge from (0, 0) to (0, 5) has heading π/2, and (0, 5)
// turns into (5, 0); z is not turned. With fewer than two points, or the first two equal in plan,
// the heading is the offset alone.
MeshFrame FrameOf(const std::vector<Host::Coord3>& points, double headingOffset)
{
    MeshFrame frame;
    double edge = 0.0;
    if (points.size() >= 2 && (points[0].x != points[1].x || points[0].y != points[1].y))
        edge = DirectionAngle({points[0].x, points[0].y}, {points[1].x, points[1].y});
    frame.heading = edge + headingOffset;
    const double c = std::cos(-frame.heading);
    const double s = std::sin(-frame.heading);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Host::Coord3 turned{points[i].x * c - points[i].y * s, points[i].x * s + points[i].y * c, points[i].z};
        // The first point seeds both corners; starting from zero would stretch the box to the
        // origin.
        if (i == 0) {
            frame.low = frame.high = turned;
            continue;
        }
        frame.low = {std::min(frame.low.x, turned.x), std::min(frame.low.y, turned.y), std::min(frame.low.z, turned.z)};
        frame.high = {std::max(frame.high.x, turned.x), std::max(frame.high.y, turned.y), std::max(frame.high.z, turned.z)};
    }
    return frame;
}

double HeadingOf(const ParentData& parent)
{
    const API_Element& element = parent.element;
    switch (element.header.type) {
    case Host::WallElement:
        return WallHeading(element.wall);
    case Host::BeamElement:
        return DirectionAngle(element.beam.begin, element.beam.end);
    case Host::ColumnElement:
        return element.column.angle;
    case Host::ObjectElement:
    case Host::LampElement:
        return element.object.angle;
    case Host::SkylightElement:
        return element.opening.angle;
    case Host::LineElement:
        return DirectionAngle(element.line.begin, element.line.end);
    case Host::ArcElement:
        return (element.arc.beginAngle + element.arc.endAngle) / 2.0;
    case Host::CameraElement:
    case Host::CurtainWallElement:
    case Host::CurtainWallSegmentElement:
    case Host::CurtainWallFrameElement:
        return element.placed.angle;
    case Host::WindowElement:
    case Host::DoorElement:
        // A window or door takes the heading of its wall; an owner of another type, or one that
        // could not be read, gives 0.
        return parent.owner && parent.owner->header.type == Host::WallElement ? WallHeading(parent.owner->wall) : 0.0;
    default:
        return 0.0;
    }
}

// A wall's slant is subtracted from a right angle: π/2 gives 0 and π/3 gives π/6. Columns, beams
// and skylights hand on their slant unchanged.
double InclinationOf(const API_Element& element)
{
    switch (element.header.type) {
    case Host::WallElement:
        return std::numbers::pi / 2.0 - element.wall.slant;
    case Host::ColumnElement:
        return element.column.slant;
    case Host::BeamElement:
        return element.beam.slant;
    case Host::SkylightElement:
        return element.opening.slant;
    default:
        return 0.0;
    }
}

// The opening's added parameter, or its own value when that is 0.
double OpeningSize(const ParentData& parent, const char* name, double own)
{
    // AddedParameter answers 0 both for a missing parameter and for one stored as 0, so in either
    // case the opening's own size is used.
    const double added = AddedParameter(parent.addedParameters, name);
    return added != 0.0 ? added : own;
}

double LengthOf(const ParentData& parent)
{
    const API_Element& element = parent.element;
    switch (element.header.type) {
    case Host::WallElement:
        return PlanDistance(element.wall.begin, element.wall.end);
    case Host::BeamElement:
        return PlanDistance(element.beam.begin, element.beam.end);
    case Host::ColumnElement:
        return element.column.height;
    case Host::WindowElement:
    case Host::DoorElement:
        return OpeningSize(parent, "ac_wallhole_width", element.opening.width);
    case Host::ObjectElement:
        return element.object.width;
    case Host::LabelElement:
    case Host::LineElement:
        return PlanDistance(element.line.begin, element.line.end);
    case Host::TextElement:
        return element.text.width;
    case Host::DrawingElement:
    case Host::PictureElement:
        return element.frame.frameHigh.x - element.frame.frameLow.x;
    default:
        return 0.0;
    }
}

double HeightOf(const ParentData& parent)
{
    const API_Element& element = parent.element;
    switch (element.header.type) {
    case Host::WallElement:
        return element.wall.height;
    case Host::ColumnElement:
        return element.column.height;
    case Host::WindowElement:
    case Host::DoorElement:
        return OpeningSize(parent, "ac_wallhole_height", element.opening.height);
    case Host::ObjectElement:
        return element.object.height;
    case Host::TextElement:
        return element.text.height;
    case Host::DrawingElement:
    case Host::PictureElement:
        return element.frame.frameHigh.y - element.frame.frameLow.y;
    default:
        return 0.0;
    }
}

// The added parameters and mesh points of the element's memo.
void ReadMemo(ParentData& parent)
{
    const Int32 type = parent.element.header.type;
    UInt64 mask = 0;
    if (type == Host::MeshElement)
        mask = Host::MemoPolygon | Host::MemoHeights;
    else if (IsOpening(type))
        mask = Host::MemoAddedParameters;
    API_ElementMemo memo;
    if (mask == 0 || ACAPI_Element_GetMemo(parent.element.header.guid, &memo, mask) != NoError)
        return;
    // The data is copied out because the memo's handles are released at the end; a handle knows
    // only its size in bytes, hence the division.
    if (memo.addedParameters != nullptr) {
        const std::size_t count = GS::GetHandleSize(reinterpret_cast<GSHandle>(memo.addedParameters)) / sizeof(Host::LibraryParameter);
        parent.addedParameters.assign(*memo.addedParameters, *memo.addedParameters + count);
    }
    if (memo.coords != nullptr && memo.contourEnds != nullptr && memo.heights != nullptr) {
        const std::size_t points = GS::GetHandleSize(reinterpret_cast<GSHandle>(memo.coords)) / sizeof(Host::Coord);
        const std::size_t heights = GS::GetHandleSize(reinterpret_cast<GSHandle>(memo.heights)) / sizeof(double);
        const std::size_t ends = GS::GetHandleSize(reinterpret_cast<GSHandle>(memo.contourEnds)) / sizeof(Int32);
        // The outline: points 1 to the first contour's end, less its closing point.
        const std::size_t last = ends >= 2 ? static_cast<std::size_t>((*memo.contourEnds)[1]) : 0;
        // Entry 0 of the coordinates and heights is not a point. A square has points 1 to 5, the
        // fifth repeating the first, and contourEnds[1] is 5, so i runs from 1 to 4. Later
        // contours, the holes, are left out. The checks against both counts keep a short handle
        // from being read past its end.
        for (std::size_t i = 1; i < last && i < points && i < heights; ++i)
            parent.meshPoints.push_back({(*memo.coords)[i].x, (*memo.coords)[i].y, (*memo.heights)[i]});
    }
    Host_DisposeMemo(&memo);
}

} // namespace

// The story's level is not included. For parents other than windows and doors ParentPosition adds
// it afterwards, so adding it here would count it twice.
double BaseElevation(const API_Element& element)
{
    switch (element.header.type) {
    case Host::WallElement:
        return element.wall.baseOffset;
    case Host::ColumnElement:
        return element.column.baseOffset;
    case Host::BeamElement:
        return element.beam.level;
    case Host::SlabElement:
        return element.slab.level;
    case Host::RoofElement:
        return element.roof.level;
    case Host::ObjectElement:
    case Host::LampElement:
        return element.object.position.z;
    case Host::MeshElement:
        return element.mesh.level;
    case Host::CameraElement:
    case Host::CurtainWallElement:
    case Host::CurtainWallSegmentElement:
    case Host::CurtainWallFrameElement:
        return element.placed.position.z;
    default:
        return 0.0;
    }
}

double DirectionAngle(const Host::Coord& from, const Host::Coord& to)
{
    // atan2 answers from -π to π, so a negative angle gets a full turn: the direction (0, -1)
    // gives -π/2 and becomes 3π/2.
    const double angle = std::atan2(to.y - from.y, to.x - from.x);
    return angle < 0.0 ? angle + kTwoPi : angle;
}

double AddedParameter(const std::vector<Host::LibraryParameter>& parameters, const std::string& name)
{
    // The first match wins. The comparison is bounded by the size of the name field, so a name
    // that fills it without a terminating zero is not read past its end.
    for (const Host::LibraryParameter& parameter : parameters)
        if (strncmp(parameter.name, name.c_str(), sizeof parameter.name) == 0)
            return parameter.value;
    return 0.0;
}

double StoryLevel(Int16 story)
{
    Host::StoryInfo info;
    if (ACAPI_Environment(FourCharCode("GSTO"), &info, nullptr, nullptr) != NoError)
        return 0.0;
    double level = 0.0;
    const std::size_t count = info.stories == nullptr ? 0
        : GS::GetHandleSize(reinterpret_cast<GSHandle>(info.stories)) / sizeof(Host::Story);
    for (std::size_t i = 0; i < count; ++i)
        if ((*info.stories)[i].index == story)
            level = (*info.stories)[i].level;
    // The stories handle is released here, after the search; the level was copied out before.
    GS::DisposeHandle(reinterpret_cast<GSHandle>(info.stories));
    return level;
}

// The element comes first, since its type decides whether an owner is read and which memo parts
// are. Only a failure to read the element itself gives nullopt; an unreadable owner or memo just
// leaves those members empty.
std::optional<ParentData> ReadParent(const API_Guid& guid)
{
    ParentData parent;
    parent.element.header.guid = guid;
    if (ACAPI_Element_Get(&parent.element, 0) != NoError)
        return std::nullopt;
    if (IsOpening(parent.element.header.type)) {
        API_Element owner;
        owner.header.guid = parent.element.opening.owner;
        if (ACAPI_Element_Get(&owner, 0) == NoError)
            parent.owner = owner;
    }
    ReadMemo(parent);
    parent.storyLevel = StoryLevel(parent.element.header.story);
    return parent;
}

// A mesh has no inclination; its length is the box along the turned x axis and its height the
// spread of z over the outline. The heading offset enters the result, so a mesh has to be measured
// anew for each record.
Measures MeasureParent(const ParentData& parent, const ElementSynchronisationInfo& record)
{
    if (parent.element.header.type == Host::MeshElement) {
        const MeshFrame frame = FrameOf(parent.meshPoints, record.headingOffset);
        return {frame.heading, 0.0, frame.high.x - frame.low.x, frame.high.z - frame.low.z};
    }
    return {HeadingOf(parent), InclinationOf(parent.element), LengthOf(parent), HeightOf(parent)};
}

Host::Coord3 ParentPosition(const ParentData& parent, const Measures& measures, const ElementSynchronisationInfo& record)
{
    const Int32 type = parent.element.header.type;
    Host::Coord3 point;
    if (type == Host::MeshElement) {
        const MeshFrame frame = FrameOf(parent.meshPoints, record.headingOffset);
        // The centre is found in the turned frame and then turned back into the plan by plus the
        // heading: with heading π/2, a centre at (2.5, 0) in the frame becomes (0, 2.5).
        const double cx = (frame.low.x + frame.high.x) / 2.0;
        const double cy = (frame.low.y + frame.high.y) / 2.0;
        const double c = std::cos(frame.heading);
        const double s = std::sin(frame.heading);
        point = {cx * c - cy * s, cx * s + cy * c, BaseElevation(parent.element) + (frame.low.z + frame.high.z) / 2.0};
    } else if (type == Host::WindowElement || type == Host::DoorElement) {
        point = OpeningPoint(parent, record.positionReference);
    } else {
        const Host::Coord plan = PlanPoint(parent, record);
        point = {plan.x, plan.y, BaseElevation(parent.element)};
    }
    // The share of the height is added to the elevation found so far: height 3 and fraction 0.5
    // raise the point by 1.5.
    if (record.positionOriginZ != 0.0)
        point.z += measures.height * record.positionOriginZ;
    if (type != Host::WindowElement && type != Host::DoorElement)
        point.z += parent.storyLevel;
    return point;
}

} // namespace KorvexBase::Sync
