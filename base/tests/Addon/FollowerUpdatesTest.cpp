// What followers take from their parent when the parent is edited: position
// along and across a wall, heading, inclination, floor, length, height, a
// position offset as it is or turned into a tilted parent's plane, and the
// library part kept to an identifier.
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "Api/ElementEditTypes.h"
#include "Api/ErrorCodes.h"
#include "support/SyncFixture.h"

using namespace korvex::test;
using testing::ElementsAre;

namespace {

// Checks how an edit to one element changes the elements bound to it. Each test fills a project
// with parents and followers, binds them with Follow and a string of sync fields, and calls Open
// once the whole set-up is in place. It then sends Host::ElementEdited for the parent, in several
// tests after changing its record, and reads the follower's record back. Where the record alone
// does not tell enough, the tests also look at the logged changes, edits, parameter calls and
// rebuild counts.
constexpr double kPi = std::numbers::pi;

// Height is fixed at 3.0, so tests that depend on another height, base offset or slant set it on
// the returned record.
API_Element WallRecord(Host::Coord begin, Host::Coord end, double thickness = 0.3)
{
    API_Element record;
    record.wall.begin = begin;
    record.wall.end = end;
    record.wall.thickness = thickness;
    record.wall.height = 3.0;
    return record;
}

Host::LibraryParameter Parameter(const char* name, double value)
{
    Host::LibraryParameter parameter;
    // At most size - 1 bytes are copied, so the last byte of the name is left untouched. The names
    // used here are far shorter, and strncpy fills the rest of the copied range with zeros, which
    // ends them.
    strncpy(parameter.name, name, sizeof parameter.name - 1);
    parameter.value = value;
    return parameter;
}

std::string Offset(double x, double y, double z)
{
    // std::to_string writes six decimals, so 0.5 becomes 0.500000 and anything finer is rounded
    // away. Offsets given here should need no more than six decimals for the exact comparisons to
    // hold.
    return "<PositionOffset x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" z=\"" + std::to_string(z) + "\" />";
}

class FollowerUpdates : public SyncFixture {
protected:
    // Edits the record of the parent and sends the edit; expects it to succeed.
    template <typename Edit>
    void EditParent(const API_Guid& parent, Edit edit)
    {
        // The record is changed in place before the event goes out, because the event names just
        // the parent's guid and the new values have to be read from the project. In the other
        // order the followers would be computed from the old record.
        edit(Record(parent));
        EXPECT_EQ(SendOne(Host::ElementEdited, parent), NoError);
    }
};

} // namespace

TEST_F(FollowerUpdates, AWallMovedAndTurnedCarriesItsFollowersAcrossItsThickness)
{
    struct Case {
        const char* name;
        // Goes into PositionReference: 0, 50 and 100 pick a place across the thickness, while
        // -9999 stands for the reference line itself.
        int reference;
        bool flipped;
        Host::Coord expected;
        double heading;
        API_Guid wall;
        API_Guid follower;
    };
    // Each wall ends up from (1, 1) to (1, 5), its right side towards +x, 0.3 thick.
    Case cases[] = {
        {"interior", 0, false, {1.3, 3.0}, kPi / 2, {}, {}},
        {"centre", 50, false, {1.15, 3.0}, kPi / 2, {}, {}},
        {"exterior", 100, false, {1.0, 3.0}, kPi / 2, {}, {}},
        {"on the reference line", -9999, false, {1.0, 3.0}, kPi / 2, {}, {}},
        {"flipped interior", 0, true, {0.7, 3.0}, 3 * kPi / 2, {}, {}},
    };
    // Taken by reference because the guids made here are stored in the case for the second loop.
    // All five pairs exist before the single Open.
    for (Case& c : cases) {
        // The wall starts along +x from the origin, so the later edit both shifts it and turns it
        // by a quarter turn. A follower that took just one of the two would miss the expected
        // point.
        API_Element wallRecord = WallRecord({0, 0}, {4, 0});
        wallRecord.wall.flipped = c.flipped;
        c.wall = Add(Host::WallElement, wallRecord);
        c.follower = Add(Host::ObjectElement);
        Follow(c.follower, c.wall,
            "<SyncHeading>1</SyncHeading><SyncPosition>cartesian</SyncPosition><PositionOrigin>0.5</PositionOrigin>"
            "<PositionReference>" + std::to_string(c.reference) + "</PositionReference>");
    }
    Open();
    for (const Case& c : cases) {
        // The edit leaves thickness and the flipped flag as they were, so the differences between
        // the cases come from the set-up alone.
        EditParent(c.wall, [](API_Element& r) {
            r.wall.begin = {1, 1};
            r.wall.end = {1, 5};
        });
        // The expected values are compared with a tolerance because the position across a turned
        // wall involves rounding.
        EXPECT_NEAR(Record(c.follower).object.position.x, c.expected.x, 1e-9) << c.name;
        EXPECT_NEAR(Record(c.follower).object.position.y, c.expected.y, 1e-9) << c.name;
        EXPECT_NEAR(Record(c.follower).object.angle, c.heading, 1e-9) << c.name;
    }
}

TEST_F(FollowerUpdates, AVerticalWallPassesInclinationZero)
{
    const API_Guid parent = Add(Host::WallElement, WallRecord({0, 0}, {4, 0}));
    API_Element slanted = WallRecord({0, 2}, {4, 2});
    // The follower starts at a slant of 1.0, so a result of 0 proves that the value was written
    // and not merely left alone.
    slanted.wall.slant = 1.0;
    const API_Guid follower = Add(Host::WallElement, slanted);
    Follow(follower, parent, "<SyncInclination>1</SyncInclination><InclinationOffset>0</InclinationOffset>");
    Open();
    // The height has no bearing on the inclination; it is just a reason to send the event. The
    // mask checked below holds the slant bit alone, so the height must not leak into the follower
    // either.
    EditParent(parent, [](API_Element& r) { r.wall.height = 2.0; });
    EXPECT_DOUBLE_EQ(Record(follower).wall.slant, 0.0);
    EXPECT_EQ(Edits().changes.size(), 1u);
    EXPECT_EQ(Edits().changes[0].mask, static_cast<UInt32>(Host::ChangeSlant));
}

TEST_F(FollowerUpdates, HeadingWithAnOffset)
{
    const API_Guid parent = Add(Host::ColumnElement);
    const API_Guid column = Add(Host::ColumnElement);
    const API_Guid object = Add(Host::ObjectElement);
    API_Element wallRecord = WallRecord({1, 1}, {3, 1});
    const API_Guid wall = Add(Host::WallElement, wallRecord);
    // One parent and one set of fields for three kinds of follower: the column and the object
    // store an angle, while the wall has to express its heading through its end point.
    for (const API_Guid& follower : {column, object, wall})
        Follow(follower, parent, "<SyncHeading>1</SyncHeading><HeadingOffset>0.25</HeadingOffset>");
    Open();
    EditParent(parent, [](API_Element& r) { r.column.angle = 0.5; });
    // The parent's 0.5 plus the offset 0.25 gives 0.75.
    EXPECT_DOUBLE_EQ(Record(column).column.angle, 0.75);
    EXPECT_DOUBLE_EQ(Record(object).object.angle, 0.75);
    // The wall runs from (1, 1) to (3, 1), so its length of 2 must survive the turn: the end lands
    // at about (2.463, 2.363) while the begin stays put.
    EXPECT_NEAR(Record(wall).wall.end.x, 1 + 2 * std::cos(0.75), 1e-12) << "a wall turns about its begin";
    EXPECT_NEAR(Record(wall).wall.end.y, 1 + 2 * std::sin(0.75), 1e-12);
}

TEST_F(FollowerUpdates, AWindowParentPassesItsOwnerWallsHeading)
{
    // The wall runs along +y, so its heading is pi/2. The window's record is given no angle of its
    // own, and the expected value can therefore be traced to the owner.
    const API_Guid wall = Add(Host::WallElement, WallRecord({0, 0}, {0, 4}));
    const API_Guid window = m_builder.AddOpening(Host::WindowElement, wall, Host::OpeningData());
    const API_Guid follower = Add(Host::ObjectElement);
    Follow(follower, window, "<SyncHeading>1</SyncHeading>");
    Open();
    // Moving the window along the wall does not change the heading; it serves to trigger the
    // update.
    EditParent(window, [](API_Element& r) { r.opening.location = 1.0; });
    EXPECT_DOUBLE_EQ(Record(follower).object.angle, kPi / 2);
}

TEST_F(FollowerUpdates, AWindowFollowerLandsAlongItsOwnerWithItsSill)
{
    const API_Guid parent = Add(Host::ColumnElement);
    API_Element ownerRecord = WallRecord({0, 0}, {10, 0});
    ownerRecord.wall.baseOffset = 0.2;
    const API_Guid owner = Add(Host::WallElement, ownerRecord);
    const API_Guid window = m_builder.AddOpening(Host::WindowElement, owner, Host::OpeningData());
    // The offset is purely vertical, so the position along the wall comes from the column's origin
    // alone and the sill from the 1.5.
    Follow(window, parent, "<SyncPosition>cartesian</SyncPosition><PositionReference>-9999</PositionReference>" + Offset(0, 0, 1.5));
    Open();
    EditParent(parent, [](API_Element& r) { r.column.origin = {2, 1}; });
    // The column's point (2, 1) is projected on the owner, which runs along +x from the origin: 2
    // becomes the location and the 1 across the wall is dropped, since an opening cannot leave its
    // wall.
    EXPECT_DOUBLE_EQ(Record(window).opening.location, 2.0);
    // The sill is counted from the base of the owner, so its base offset is taken off: 1.5 - 0.2 =
    // 1.3.
    EXPECT_DOUBLE_EQ(Record(window).opening.lower, 1.3);
}

TEST_F(FollowerUpdates, AWindowParentPlacesItsFollowerAtItsOwnersPointAndSill)
{
    // A thickness of 0.4 instead of the default 0.3 makes the shift across the wall recognisable
    // in the result.
    API_Element ownerRecord = WallRecord({0, 0}, {10, 0}, 0.4);
    ownerRecord.wall.baseOffset = 0.5;
    const API_Guid owner = Add(Host::WallElement, ownerRecord);
    Host::OpeningData opening;
    opening.location = 3.0;
    opening.lower = 0.9;
    const API_Guid window = m_builder.AddOpening(Host::WindowElement, owner, opening);
    const API_Guid follower = Add(Host::ObjectElement);
    Follow(follower, window, "<SyncPosition>cartesian</SyncPosition><PositionReference>0</PositionReference>");
    Open();
    EditParent(window, [](API_Element& r) { r.opening.location = 4.0; });
    // The point is read after the edit, so it is the new location 4.0 and not the 3.0 from the
    // set-up. Across the wall, reference 0 moves it by the full thickness to y = -0.4, and the
    // height is 0.5 + 0.9 = 1.4.
    EXPECT_DOUBLE_EQ(Record(follower).object.position.x, 4.0);
    EXPECT_DOUBLE_EQ(Record(follower).object.position.y, -0.4) << "the interior side, right of the wall";
    EXPECT_DOUBLE_EQ(Record(follower).object.position.z, 1.4) << "the owner's base plus the sill";
}

TEST_F(FollowerUpdates, PositionOffsetsAsTheyAreAndInATiltedParentsPlane)
{
    // A beam along +y, tilted by 0.3, at level 1 on a story at 2.
    const Int16 upper = m_builder.AddStory("Upper", 2.0);
    API_Element beam;
    beam.beam.begin = {0, 0};
    beam.beam.end = {0, 2};
    beam.beam.level = 1.0;
    const API_Guid parent = Add(Host::BeamElement, beam, upper);
    const API_Guid cartesian = Add(Host::ObjectElement, API_Element{}, upper);
    const API_Guid plane = Add(Host::ObjectElement, API_Element{}, upper);
    // Both followers get the same offset and differ just in the mode, so any difference between
    // their positions comes from the turning into the beam's plane.
    Follow(cartesian, parent, "<SyncPosition>cartesian</SyncPosition>" + Offset(1, 2, 0.5));
    Follow(plane, parent, "<SyncPosition>plane</SyncPosition>" + Offset(1, 2, 0.5));
    Open();
    EditParent(parent, [](API_Element& r) { r.beam.slant = 0.3; });
    const Host::Coord3 atCartesian = Record(cartesian).object.position;
    // The beam begins at (0, 0), so the offset's x and y show up unchanged: neither the tilt nor
    // the beam's heading touches them. The height is the level 1.0 plus 0.5, without the 2.0 of
    // the story.
    EXPECT_DOUBLE_EQ(atCartesian.x, 1.0);
    EXPECT_DOUBLE_EQ(atCartesian.y, 2.0);
    EXPECT_DOUBLE_EQ(atCartesian.z, 1.5) << "elevations are from the follower's story";
    // (1, 2, 0.5) turned about x by 0.3 and then about z by the heading pi/2.
    const double y1 = 2 * std::cos(0.3) - 0.5 * std::sin(0.3);
    const double z1 = 2 * std::sin(0.3) + 0.5 * std::cos(0.3);
    const Host::Coord3 atPlane = Record(plane).object.position;
    // A quarter turn about z maps (1, y1) to (-y1, 1). The height adds the beam's level of 1.0 to
    // z1, about 2.069.
    EXPECT_NEAR(atPlane.x, -y1, 1e-12);
    EXPECT_NEAR(atPlane.y, 1.0, 1e-12);
    EXPECT_NEAR(atPlane.z, 1.0 + z1, 1e-12);
}

TEST_F(FollowerUpdates, FloorFollowsTheParentsStory)
{
    const Int16 upper = m_builder.AddStory("Upper", 3.0);
    const API_Guid parent = Add(Host::ColumnElement);
    const API_Guid follower = Add(Host::ObjectElement);
    Follow(follower, parent, "<SyncFloor>1</SyncFloor>");
    Open();
    // The story is the one thing edited and the one thing synced, so the follower's change must
    // carry the story bit and nothing else.
    EditParent(parent, [upper](API_Element& r) { r.header.story = upper; });
    EXPECT_EQ(Record(follower).header.story, upper);
    // Asserted rather than expected, because the next line reads the first entry and needs it to
    // exist.
    ASSERT_EQ(Edits().changes.size(), 1u);
    EXPECT_EQ(Edits().changes[0].mask, static_cast<UInt32>(Host::ChangeStory));
}

TEST_F(FollowerUpdates, LengthAndHeightOfWindowsDoorsAndObjects)
{
    const API_Guid wall = Add(Host::WallElement, WallRecord({0, 0}, {10, 0}));
    Host::OpeningData opening;
    opening.width = 1.2;
    opening.height = 1.5;
    const API_Guid parent = m_builder.AddOpening(Host::WindowElement, wall, opening);
    // The hole sizes deliberately disagree with the opening: 1.25 against a width of 1.2, and 0
    // against a height of 1.5. This shows the choice made for each size: a usable hole value wins,
    // and a 0 falls back to the opening.
    m_builder.Get().FindElement(parent)->addedParameters = {Parameter("ac_wallhole_width", 1.25), Parameter("ac_wallhole_height", 0)};
    const API_Guid window = m_builder.AddOpening(Host::WindowElement, wall, Host::OpeningData());
    const API_Guid door = m_builder.AddOpening(Host::DoorElement, wall, Host::OpeningData());
    const API_Guid object = Add(Host::ObjectElement);
    for (const API_Guid& follower : {window, door, object})
        Follow(follower, parent, "<SyncLength>1</SyncLength><SyncHeight>1</SyncHeight>");
    Open();
    // Counted after Open, so that rebuilds made while opening do not enter the comparison.
    const int rebuilds = Rebuilds(Host::FloorPlanDatabase);
    EditParent(parent, [](API_Element& r) { r.opening.location = 2.0; });
    for (const API_Guid& follower : {window, door}) {
        EXPECT_DOUBLE_EQ(Record(follower).opening.width, 1.25) << "the hole's width comes first";
        EXPECT_DOUBLE_EQ(Record(follower).opening.height, 1.5) << "a hole height of 0 gives the opening's own";
    }
    EXPECT_DOUBLE_EQ(Record(object).object.width, 1.25);
    EXPECT_DOUBLE_EQ(Record(object).object.height, 1.5);
    // Three followers were changed but one edit is logged: the window and the door get by with the
    // change of their record, the object needs the additional resize.
    ASSERT_EQ(Edits().edits.size(), 1u) << "an object's length is followed by a resize";
    EXPECT_EQ(Edits().edits[0].kind, Host::EditResize);
    EXPECT_THAT(Edits().edits[0].elements, ElementsAre(object));
    // Three followers received a new size, and the count goes up by three in the floor plan as
    // well as in the 3D model.
    EXPECT_EQ(Rebuilds(Host::FloorPlanDatabase), rebuilds + 3);
    EXPECT_EQ(Rebuilds(Host::Model3DDatabase), rebuilds + 3);

    const std::size_t changes = Edits().changes.size();
    // The second edit moves the parent again but leaves its size alone. The followers are still
    // written, which adds three changes, yet the rebuild count must stay where the first edit left
    // it.
    EditParent(parent, [](API_Element& r) { r.opening.location = 3.0; });
    EXPECT_EQ(Edits().changes.size(), changes + 3) << "followers of a length are changed every time";
    EXPECT_EQ(Rebuilds(Host::FloorPlanDatabase), rebuilds + 3) << "without a new size, no rebuild";
}

TEST_F(FollowerUpdates, PreserveTypeSwapsAnObjectsPartByIdentifier)
{
    // The same variable is added twice under two identifiers. The returned indices, not the
    // identifiers, are what an object's record stores.
    HostProject::LibraryPart part;
    part.uniqueId = "{A}";
    const Int32 first = m_builder.AddLibraryPart(part);
    part.uniqueId = "{B}";
    const Int32 second = m_builder.AddLibraryPart(part);
    // The parameter A is 2.0 in the second part and 1.0 on the placed object, so the value read
    // back tells whose parameters the object ended up with.
    m_builder.Get().Edits().partParameters[second] = {Parameter("A", 2.0)};
    const API_Guid parent = Add(Host::ColumnElement);
    API_Element objectRecord;
    objectRecord.object.libraryPart = first;
    const API_Guid follower = Add(Host::ObjectElement, objectRecord);
    m_builder.Get().FindElement(follower)->parameters = {Parameter("A", 1.0)};
    // Starts from the same record but is bound to the identifier its part already has, so there is
    // nothing to swap.
    const API_Guid kept = Add(Host::ObjectElement, objectRecord);
    Follow(follower, parent, "<PreserveType>1</PreserveType><PreservedType>{B}</PreservedType>");
    Follow(kept, parent, "<PreserveType>1</PreserveType><PreservedType>{A}</PreservedType>");
    Open();
    EditParent(parent, [](API_Element& r) { r.column.angle = 0.1; });
    // The identifier {B} is looked up among the library parts and its index replaces the first
    // one. The parameters go with it: A turns from 1.0 into the new part's 2.0.
    EXPECT_EQ(Record(follower).object.libraryPart, second);
    ASSERT_EQ(Model().FindElement(follower)->parameters.size(), 1u);
    EXPECT_DOUBLE_EQ(Model().FindElement(follower)->parameters[0].value, 2.0);
    // One sequence of calls, opened with the index of the new part. The object that keeps its part
    // causes no parameter call at all.
    EXPECT_THAT(Edits().parameterCalls, ElementsAre("OPAR " + std::to_string(second), "GPAR", "CPAR"));
    EXPECT_EQ(Record(kept).object.libraryPart, first);
    // A single change for two followers confirms that the kept object is not rewritten. The flag
    // matters because a change without parameters would leave the object with those of its former
    // part.
    ASSERT_EQ(Edits().changes.size(), 1u);
    EXPECT_TRUE(Edits().changes[0].withParameters);
}

TEST_F(FollowerUpdates, PlanElementsCamerasAndDrawingsAsParents)
{
    struct Case {
        const char* name;
        Int32 type;
        API_Element record;
        double heading;
        double length;
        double height;
        Host::Coord3 position;
        API_Guid parent;
        API_Guid follower;
    };
    API_Element line, arc, text, label, drawing, camera;
    // Filled by position, so the values must stay in the member order of the host's structures.
    line.line = {{1, 1}, {1, 4}};
    arc.arc = {{2, 3}, 1.0, 0.2, 0.6};
    text.text = {{5, 6}, 0.3, 2.0, 0.5};
    label.line = {{0, 0}, {3, 4}};
    drawing.frame = {{7, 8}, {0, 0}, {4, 3}, 0.0};
    camera.placed = {{1, 2, 0.5}, 1.1};
    Case cases[] = {
        {"line", Host::LineElement, line, kPi / 2, 3.0, 0.0, {1, 1, 0}, {}, {}},
        {"arc", Host::ArcElement, arc, 0.4, 0.0, 0.0, {2, 3, 0}, {}, {}},
        {"text", Host::TextElement, text, 0.0, 2.0, 0.5, {5, 6, 0}, {}, {}},
        {"label", Host::LabelElement, label, 0.0, 5.0, 0.0, {0, 0, 0}, {}, {}},
        {"drawing", Host::DrawingElement, drawing, 0.0, 4.0, 3.0, {7, 8, 0}, {}, {}},
        {"camera", Host::CameraElement, camera, 1.1, 0.0, 0.0, {1, 2, 0.5}, {}, {}},
    };
    API_Element start;
    // Several cases expect a length or height of 0. Starting at 9.0 separates a written 0 from a
    // size that was never touched.
    start.object.width = start.object.height = 9.0;
    for (Case& c : cases) {
        c.parent = Add(c.type, c.record);
        c.follower = Add(Host::ObjectElement, start);
        Follow(c.follower, c.parent,
            "<SyncHeading>1</SyncHeading><SyncLength>1</SyncLength><SyncHeight>1</SyncHeight>"
            "<SyncPosition>cartesian</SyncPosition><PositionReference>-9999</PositionReference>");
    }
    Open();
    for (const Case& c : cases) {
        // The parents are not edited here: the event alone makes the followers take over the
        // current values.
        EXPECT_EQ(SendOne(Host::ElementEdited, c.parent), NoError) << c.name;
        const Host::ObjectData& object = Record(c.follower).object;
        EXPECT_NEAR(object.angle, c.heading, 1e-12) << c.name;
        EXPECT_DOUBLE_EQ(object.width, c.length) << c.name;
        EXPECT_DOUBLE_EQ(object.height, c.height) << c.name;
        EXPECT_DOUBLE_EQ(object.position.x, c.position.x) << c.name;
        EXPECT_DOUBLE_EQ(object.position.y, c.position.y) << c.name;
        EXPECT_DOUBLE_EQ(object.position.z, c.position.z) << c.name;
    }
}

TEST_F(FollowerUpdates, PlanFollowersTakeOnlyThePointAndCamerasTheirHeading)
{
    API_Element column;
    column.column.origin = {3, 3};
    column.column.baseOffset = 1.0;
    column.column.angle = 0.4;
    const API_Guid parent = Add(Host::ColumnElement, column);
    API_Element lineRecord;
    lineRecord.line = {{0, 0}, {1, 0}};
    const API_Guid text = Add(Host::TextElement);
    const API_Guid line = Add(Host::LineElement, lineRecord);
    const API_Guid camera = Add(Host::CameraElement);
    // One string for all three followers, so what each of them takes or ignores depends on its
    // kind and not on its settings.
    const std::string fields =
        "<SyncHeading>1</SyncHeading><SyncPosition>cartesian</SyncPosition><PositionReference>-9999</PositionReference>";
    for (const API_Guid& follower : {text, line, camera})
        Follow(follower, parent, fields);
    Open();
    EXPECT_EQ(SendOne(Host::ElementEdited, parent), NoError);
    EXPECT_EQ(Record(text).text.location, (Host::Coord{3, 3}));
    EXPECT_EQ(Record(text).text.angle, 0.0) << "a text does not turn";
    EXPECT_EQ(Record(line).line.begin, (Host::Coord{3, 3}));
    // The line ran from (0, 0) to (1, 0). Moving its begin to (3, 3) shifts the end by the same
    // amount to (4, 3); the column's angle of 0.4 must not turn it.
    EXPECT_EQ(Record(line).line.end, (Host::Coord{4, 3})) << "a line keeps its direction and length";
    // Unlike the text and the line, the camera has an elevation and takes the column's base offset
    // of 1.0 as well.
    EXPECT_EQ(Record(camera).placed.position, (Host::Coord3{3, 3, 1.0}));
    EXPECT_DOUBLE_EQ(Record(camera).placed.angle, 0.4);
}

TEST_F(FollowerUpdates, AnOpeningPlacedFromItsStartAlongItsDirection)
{
    API_Element ownerRecord = WallRecord({0, 0}, {10, 0});
    ownerRecord.wall.baseOffset = 0.5;
    const API_Guid owner = Add(Host::WallElement, ownerRecord);
    Host::OpeningData opening;
    // With this kind the opening is placed by its own start and direction. The owner still counts
    // for the height, through its base offset.
    opening.ownerKind = 2;
    opening.start = {1, 1};
    // Length 2 on purpose: the direction has to be normalised, or the location would be scaled by
    // it.
    opening.direction = {0, 2};
    opening.lower = 0.25;
    const API_Guid door = m_builder.AddOpening(Host::DoorElement, owner, opening);
    const API_Guid follower = Add(Host::ObjectElement);
    Follow(follower, door, "<SyncPosition>cartesian</SyncPosition><PositionReference>0</PositionReference>");
    Open();
    EditParent(door, [](API_Element& r) { r.opening.location = 3.0; });
    // From (1, 1), 3 along the unit direction (0, 1) gives (1, 4); with the direction unscaled it
    // would be (1, 7). The height is 0.5 + 0.25 = 0.75. Reference 0 adds no shift across the owner
    // here, so x stays 1.
    EXPECT_EQ(Record(follower).object.position, (Host::Coord3{1, 4, 0.75}));
}

TEST_F(FollowerUpdates, InclinationAndLengthOfColumnsBeamsAndSkylights)
{
    API_Element column;
    column.column.slant = 0.2;
    column.column.height = 2.5;
    API_Element skylight;
    skylight.opening.slant = 0.6;
    skylight.opening.angle = 1.2;
    const API_Guid columnParent = Add(Host::ColumnElement, column);
    const API_Guid roof = Add(Host::RoofElement);
    const API_Guid skylightParent = m_builder.AddOpening(Host::SkylightElement, roof, skylight.opening);
    const API_Guid beam = Add(Host::BeamElement);
    const API_Guid object = Add(Host::ObjectElement);
    // Added without an owner, unlike the parent skylight: as a follower it just receives an angle
    // and a slant.
    const API_Guid turned = Add(Host::SkylightElement);
    Follow(beam, columnParent, "<SyncInclination>1</SyncInclination><InclinationOffset>0.1</InclinationOffset>");
    Follow(object, columnParent, "<SyncLength>1</SyncLength>");
    Follow(turned, skylightParent, "<SyncHeading>1</SyncHeading><SyncInclination>1</SyncInclination>");
    Open();
    EXPECT_EQ(SendOne(Host::ElementEdited, columnParent), NoError);
    EXPECT_EQ(SendOne(Host::ElementEdited, skylightParent), NoError);
    // 0.2 + 0.1 is not exactly 0.3 in binary; the comparison allows for a few units in the last
    // place.
    EXPECT_DOUBLE_EQ(Record(beam).beam.slant, 0.3);
    EXPECT_DOUBLE_EQ(Record(object).object.width, 2.5) << "a column's length is its height";
    EXPECT_DOUBLE_EQ(Record(turned).opening.angle, 1.2);
    EXPECT_DOUBLE_EQ(Record(turned).opening.slant, 0.6);
}

TEST_F(FollowerUpdates, EditingAWallBringsTheFollowersOfItsOpeningsAlong)
{
    const API_Guid wall = Add(Host::WallElement, WallRecord({0, 0}, {4, 0}));
    const API_Guid window = m_builder.AddOpening(Host::WindowElement, wall, Host::OpeningData());
    const API_Guid follower = Add(Host::ObjectElement);
    Follow(follower, window, "<SyncHeading>1</SyncHeading>");
    Open();
    // The follower is bound to the window, but the event names the wall. The update has to go from
    // the wall to its openings and on to their followers, with the wall now heading along +y.
    EditParent(wall, [](API_Element& r) { r.wall.end = {0, 4}; });
    EXPECT_DOUBLE_EQ(Record(follower).object.angle, kPi / 2);
}

TEST_F(FollowerUpdates, AMeshParentMeasuresItsPolygonInTheFrameOfItsFirstEdge)
{
    // A 4 × 2 rectangle turned by 30°, from (1, 1).
    const double c = std::cos(kPi / 6);
    const double s = std::sin(kPi / 6);
    // Maps a point of the rectangle's own frame to the plan: turned by 30° about the first corner,
    // then shifted to (1, 1). Using it for the corners and for the expected centre keeps both in
    // the same frame.
    auto at = [c, s](double x, double y) { return Host::Coord{1 + x * c - y * s, 1 + x * s + y * c}; };
    const API_Guid mesh = Add(Host::MeshElement, API_Element{}, 0, {{at(0, 0), at(4, 0), at(4, 2), at(0, 2)}});
    // The lowest and highest values are 0 and 3, which gives the height of 3.0. Their middle is
    // 1.5, whereas the mean of the four would be 1.0, so the z below tells the two apart.
    m_builder.Get().FindElement(mesh)->heights = {{0.0, 1.0, 3.0, 0.0}};
    const API_Guid follower = Add(Host::ObjectElement);
    Follow(follower, mesh,
        "<SyncHeading>1</SyncHeading><SyncLength>1</SyncLength><SyncHeight>1</SyncHeight>"
        "<SyncPosition>cartesian</SyncPosition>");
    Open();
    EXPECT_EQ(SendOne(Host::ElementEdited, mesh), NoError);
    const Host::ObjectData& object = Record(follower).object;
    EXPECT_NEAR(object.angle, kPi / 6, 1e-12);
    // Measured along the first edge the length is 4. A box along the plan axes would give 4 cos
    // 30° + 2 sin 30°, about 4.46.
    EXPECT_NEAR(object.width, 4.0, 1e-12);
    EXPECT_NEAR(object.height, 3.0, 1e-12);
    // The centre of the rectangle, about (2.232, 2.866).
    EXPECT_NEAR(object.position.x, at(2, 1).x, 1e-12);
    EXPECT_NEAR(object.position.y, at(2, 1).y, 1e-12);
    EXPECT_NEAR(object.position.z, 1.5, 1e-12);
}
