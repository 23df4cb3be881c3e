/*
 * Works out how a following element has to change to stay in step with its parent, and writes the
 * new values straight into the follower's record. UpdateFollower goes through the aspects that the
 * synchronisation record switches on and hands each to a function that picks the fields for the
 * follower's element type. The fields are set through one Changes object, which compares before it
 * writes, so the returned mask names only parts that differ. A type without a case for an aspect
 * is left alone and adds nothing to the mask.
 */
#include "Sync/FollowerUpdate.h"

#include <cmath>
#include <numbers>

namespace KorvexBase::Sync {

namespace {

// Sets fields and collects the parts of the record that changed.
class Changes {
public:
    void Set(double& field, double value, UInt32 part)
    {
        // The comparison is exact, without a tolerance, so even a rounding difference counts as a
        // change.
        if (field == value)
            return;
        field = value;
        m_change.mask |= part;
    }
    void Set(Host::Coord& field, const Host::Coord& value, UInt32 part)
    {
        // Both coordinates carry the same part, so a move along either axis marks it once.
        Set(field.x, value.x, part);
        Set(field.y, value.y, part);
    }
    void SetStory(Int16& field, Int16 value)
    {
        if (field == value)
            return;
        field = value;
        m_change.mask |= Host::ChangeStory;
    }
    // A size: a change asks for a rebuild.
    void SetSize(double& field, double value, UInt32 part)
    {
        // A changed size is recognised by a new bit in the mask, which relies on the part not
        // being set before. Length and height each come through here at most once per update.
        const UInt32 before = m_change.mask;
        Set(field, value, part);
        m_change.rebuild = m_change.rebuild || m_change.mask != before;
    }
    FollowerChange Result() const { return m_change; }

private:
    FollowerChange m_change;
};

Host::Coord Moved(const Host::Coord& point, double dx, double dy)
{
    return {point.x + dx, point.y + dy};
}

// Turns the line about its begin and keeps its length. With begin (1, 1), end (4, 5) and an angle
// of a quarter turn, the length is 5 and the end goes to about (1, 6). A line of no length stays a
// point.
void TurnLine(Changes& changes, const Host::Coord& begin, Host::Coord& end, double angle)
{
    const double length = std::hypot(end.x - begin.x, end.y - begin.y);
    changes.Set(end, {begin.x + length * std::cos(angle), begin.y + length * std::sin(angle)}, Host::ChangePosition);
}

// For a wanted heading of pi, the reference line of a flipped wall gets the angle 0 and that of
// any other wall gets pi. Walls have no angle field to set here, so their end point is moved
// instead. Beams have no case and keep their direction.
void SyncHeading(Changes& changes, API_Element& follower, double angle)
{
    switch (follower.header.type) {
    case Host::WallElement:
        // A flipped wall's heading points against its reference line.
        TurnLine(changes, follower.wall.begin, follower.wall.end, angle - (follower.wall.flipped ? std::numbers::pi : 0.0));
        break;
    case Host::ColumnElement:
        changes.Set(follower.column.angle, angle, Host::ChangeAngle);
        break;
    case Host::ObjectElement:
    case Host::LampElement:
        changes.Set(follower.object.angle, angle, Host::ChangeAngle);
        break;
    case Host::SkylightElement:
        changes.Set(follower.opening.angle, angle, Host::ChangeAngle);
        break;
    case Host::CameraElement:
    case Host::CurtainWallElement:
    case Host::CurtainWallSegmentElement:
    case Host::CurtainWallFrameElement:
        changes.Set(follower.placed.angle, angle, Host::ChangeAngle);
        break;
    default:
        break;
    }
}

void SyncInclination(Changes& changes, API_Element& follower, double slant)
{
    switch (follower.header.type) {
    case Host::WallElement:
        changes.Set(follower.wall.slant, slant, Host::ChangeSlant);
        break;
    case Host::ColumnElement:
        changes.Set(follower.column.slant, slant, Host::ChangeSlant);
        break;
    case Host::BeamElement:
        changes.Set(follower.beam.slant, slant, Host::ChangeSlant);
        break;
    case Host::SkylightElement:
        changes.Set(follower.opening.slant, slant, Host::ChangeSlant);
        break;
    default:
        break;
    }
}

// The length goes into the width of a window, door or object. Walls and beams are not stretched,
// since they have no case here.
void SyncLength(Changes& changes, API_Element& follower, double length)
{
    if (follower.header.type == Host::WindowElement || follower.header.type == Host::DoorElement)
        changes.SetSize(follower.opening.width, length, Host::ChangeLength);
    else if (follower.header.type == Host::ObjectElement)
        changes.SetSize(follower.object.width, length, Host::ChangeLength);
}

void SyncHeight(Changes& changes, API_Element& follower, double height)
{
    switch (follower.header.type) {
    case Host::WallElement:
        changes.SetSize(follower.wall.height, height, Host::ChangeHeight);
        break;
    case Host::ColumnElement:
        changes.SetSize(follower.column.height, height, Host::ChangeHeight);
        break;
    case Host::BeamElement:
        changes.SetSize(follower.beam.height, height, Host::ChangeHeight);
        break;
    case Host::WindowElement:
    case Host::DoorElement:
        changes.SetSize(follower.opening.height, height, Host::ChangeHeight);
        break;
    case Host::ObjectElement:
        changes.SetSize(follower.object.height, height, Host::ChangeHeight);
        break;
    default:
        break;
    }
}

// A window or door along its owner wall at the projection of the point, its sill at the point's height.
void PlaceOpening(Changes& changes, API_Element& follower, const std::optional<API_Element>& owner,
    const Host::Coord3& point, double storyLevel)
{
    // Without an owner wall there is nothing to measure along, so neither the place nor the sill
    // height changes.
    if (!owner || owner->header.type != Host::WallElement)
        return;
    const Host::WallData& wall = owner->wall;
    const double length = std::hypot(wall.end.x - wall.begin.x, wall.end.y - wall.begin.y);
    // A wall of no length has no direction, and dividing by its length would fail; the sill height
    // below is still set.
    if (length > 0.0) {
        // The dot product with the wall's direction, divided by its length, gives the distance
        // from the wall's begin. For a wall from (2, 0) to (2, 10) and the point (5, 4) this is (3
        // * 0 + 4 * 10) / 10 = 4; the 3 units sideways do not count.
        const double along = ((point.x - wall.begin.x) * (wall.end.x - wall.begin.x) +
                                 (point.y - wall.begin.y) * (wall.end.y - wall.begin.y)) / length;
        changes.Set(follower.opening.location, along, Host::ChangePosition);
    }
    // The sill is measured from the base of the owner wall, not from the story. A point at 4.0 on
    // a story at 3.0, with a wall base of 0.1, gives 0.9.
    changes.Set(follower.opening.lower, point.z - storyLevel - BaseElevation(*owner), Host::ChangeElevation);
}

void SyncPosition(Changes& changes, API_Element& follower, const std::optional<API_Element>& owner,
    const Host::Coord3& point, double storyLevel)
{
    const Host::Coord plan{point.x, point.y};
    // The point's height is absolute while the fields below take it relative to the story: 7.5 on
    // a story at 3.0 becomes 4.5.
    const double elevation = point.z - storyLevel;
    switch (follower.header.type) {
    case Host::WallElement: {
        // The shift has to be taken before the begin is overwritten; afterwards it would be zero
        // and the end would stay behind. With begin (1, 1), end (4, 5) and the point (2, 3) the
        // shift is (1, 2), so the end goes to (5, 7) and the wall keeps its length and direction.
        const double dx = point.x - follower.wall.begin.x;
        const double dy = point.y - follower.wall.begin.y;
        changes.Set(follower.wall.end, Moved(follower.wall.end, dx, dy), Host::ChangePosition);
        changes.Set(follower.wall.begin, plan, Host::ChangePosition);
        changes.Set(follower.wall.baseOffset, elevation, Host::ChangeElevation);
        break;
    }
    case Host::BeamElement: {
        // The order is the same as for the wall: shift first, then the end, then the begin.
        const double dx = point.x - follower.beam.begin.x;
        const double dy = point.y - follower.beam.begin.y;
        changes.Set(follower.beam.end, Moved(follower.beam.end, dx, dy), Host::ChangePosition);
        changes.Set(follower.beam.begin, plan, Host::ChangePosition);
        changes.Set(follower.beam.level, elevation, Host::ChangeElevation);
        break;
    }
    case Host::ColumnElement:
        changes.Set(follower.column.origin, plan, Host::ChangePosition);
        changes.Set(follower.column.baseOffset, elevation, Host::ChangeElevation);
        break;
    case Host::ObjectElement:
    case Host::LampElement:
        changes.Set(follower.object.position.x, point.x, Host::ChangePosition);
        changes.Set(follower.object.position.y, point.y, Host::ChangePosition);
        changes.Set(follower.object.position.z, elevation, Host::ChangeElevation);
        break;
    // Slabs and meshes follow in height only; their place in the plan is not touched.
    case Host::SlabElement:
        changes.Set(follower.slab.level, elevation, Host::ChangeElevation);
        break;
    case Host::MeshElement:
        changes.Set(follower.mesh.level, elevation, Host::ChangeElevation);
        break;
    // From here on the plain drawing types and zones follow in plan only, and the point's height
    // is not used for them.
    case Host::ZoneElement:
        changes.Set(follower.zone.position, plan, Host::ChangePosition);
        break;
    case Host::LabelElement:
    case Host::LineElement: {
        // The line keeps its direction and length.
        const double dx = point.x - follower.line.begin.x;
        const double dy = point.y - follower.line.begin.y;
        changes.Set(follower.line.end, Moved(follower.line.end, dx, dy), Host::ChangePosition);
        changes.Set(follower.line.begin, plan, Host::ChangePosition);
        break;
    }
    case Host::ArcElement:
    case Host::CircleElement:
        changes.Set(follower.arc.origin, plan, Host::ChangePosition);
        break;
    case Host::TextElement:
        changes.Set(follower.text.location, plan, Host::ChangePosition);
        break;
    case Host::DrawingElement:
    case Host::PictureElement:
        changes.Set(follower.frame.position, plan, Host::ChangePosition);
        break;
    case Host::CameraElement:
    case Host::CurtainWallElement:
    case Host::CurtainWallSegmentElement:
    case Host::CurtainWallFrameElement:
        changes.Set(follower.placed.position.x, point.x, Host::ChangePosition);
        changes.Set(follower.placed.position.y, point.y, Host::ChangePosition);
        changes.Set(follower.placed.position.z, elevation, Host::ChangeElevation);
        break;
    case Host::WindowElement:
    case Host::DoorElement:
        PlaceOpening(changes, follower, owner, point, storyLevel);
        break;
    default:
        break;
    }
}

} // namespace

Host::Coord3 OffsetPosition(const ElementSynchronisationInfo& record, const Measures& measures, Host::Coord3 position)
{
    const Point3DKX& offset = record.positionOffset;
    // A cartesian offset is added along the project axes and does not turn with the parent. A
    // plane offset is turned by the parent's inclination and heading first. In any other mode the
    // position comes back unchanged.
    if (record.positionMode == ElementSynchronisationInfo::EPositionCartesian) {
        position.x += offset.x;
        position.y += offset.y;
        position.z += offset.z;
    } else if (record.positionMode == ElementSynchronisationInfo::EPositionPlane) {
        // About the x axis by the inclination, then about the z axis by the heading.
        const double ci = std::cos(measures.inclination);
        const double si = std::sin(measures.inclination);
        // With inclination and heading both a quarter turn, the offset (1, 2, 0) becomes about (1,
        // 0, 2) after the first turn and (0, 1, 2) after the second. The order matters, because
        // the inclination is about the parent's own axis before it is headed.
        const double y1 = offset.y * ci - offset.z * si;
        const double z1 = offset.y * si + offset.z * ci;
        const double ch = std::cos(measures.heading);
        const double sh = std::sin(measures.heading);
        position.x += offset.x * ch - y1 * sh;
        position.y += offset.x * sh + y1 * ch;
        // The second turn is about the z axis and leaves heights alone, so the height from the
        // first turn is final.
        position.z += z1;
    }
    return position;
}

FollowerChange UpdateFollower(API_Element& follower, const std::optional<API_Element>& owner,
    const ElementSynchronisationInfo& record, const API_Element& parent, const Measures& measures,
    const Host::Coord3& position, double (*storyLevel)(Int16))
{
    Changes changes;
    // A wall is turned about its present begin; the position step further down shifts both ends
    // alike, so the new direction survives the move.
    if (record.syncHeading)
        SyncHeading(changes, follower, measures.heading + record.headingOffset);
    if (record.syncInclination)
        SyncInclination(changes, follower, measures.inclination + record.inclinationOffset);
    // The story has to be set before the position, because the elevation is measured from the
    // level of the follower's story at that moment. For a point at 7.0 and a move from a story at
    // 3.0 to one at 6.0 the elevation is 1.0; with the old story it would be 4.0.
    if (record.syncFloor)
        changes.SetStory(follower.header.story, parent.header.story);
    // Length and height are taken over as measured, while heading and inclination get an offset
    // from the record.
    if (record.syncLength)
        SyncLength(changes, follower, measures.length);
    if (record.syncHeight)
        SyncHeight(changes, follower, measures.height);
    // Without a position mode the elevation fields keep their values, even when the story has just
    // changed.
    if (record.positionMode != ElementSynchronisationInfo::EPositionNo)
        SyncPosition(changes, follower, owner, OffsetPosition(record, measures, position),
            storyLevel(follower.header.story));
    return changes.Result();
}

} // namespace KorvexBase::Sync
