/*
 * Exercises the in-memory project behind the host calls: its attributes, its ordered elements with
 * their selection, and the running numbers of its 3D bodies. Projects come from a builder, or are
 * filled directly through AddElement. Tests write through the pointers that FindElement and
 * FindAttribute hand out and then query again, so whatever the project remembers between queries
 * has to keep up with changes it is not told about. Copies are checked from both sides, because a
 * copy shares its contents with the source until one of them changes.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "GS/Guid.h"
#include "Project/Model3D.h"
#include "Project/ProjectBuilder.h"

using HostProject::Project;
using HostProject::ProjectBuilder;

// An attribute's index is its identity. Deleting pen 2 leaves a hole instead of closing the gap,
// so an index held elsewhere still means the same pen: "Three" stays at 3 and the count stays 3.
TEST(Project, AttributeIndicesStayWhenAttributesAreDeleted)
{
    ProjectBuilder builder;
    builder.AddPen("One", {}, 0.1);
    builder.AddPen("Two", {}, 0.2);
    builder.AddPen("Three", {}, 0.3);
    builder.DeleteAttribute(Host::PenAttribute, 2);
    const Project& project = builder.Get();
    EXPECT_EQ(project.AttributeCount(Host::PenAttribute), 3);
    EXPECT_EQ(project.Lookup(Host::PenAttribute, 2), Project::AttributeLookup::Deleted);
    EXPECT_EQ(project.Lookup(Host::PenAttribute, 3), Project::AttributeLookup::Present);
    EXPECT_EQ(project.Lookup(Host::PenAttribute, 4), Project::AttributeLookup::OutOfRange);
    EXPECT_EQ(project.Lookup(Host::PenAttribute, 0), Project::AttributeLookup::OutOfRange);
    // Each kind of attribute has its own range. No fill was added, so index 1 is already past the
    // end, although pen 1 exists.
    EXPECT_EQ(project.Lookup(Host::FillAttribute, 1), Project::AttributeLookup::OutOfRange);
    EXPECT_EQ(project.FindAttributeByName(Host::PenAttribute, GS::UniString::FromUtf8("Three")), 3);
    // Indices start at 1, which leaves 0 free to mean that no attribute has the name. A deleted
    // attribute is no longer found by its old name.
    EXPECT_EQ(project.FindAttributeByName(Host::PenAttribute, GS::UniString::FromUtf8("Two")), 0) << "deleted";
    EXPECT_EQ(project.FindAttribute(Host::PenAttribute, 3)->record.header.index, 3);
}

// The attributes of a copy (an undo step's) are shared with the project until
// either changes one; reading leaves them shared.
TEST(Project, ACopyAndItsProjectChangeTheirAttributesApart)
{
    ProjectBuilder builder;
    builder.AddPen("One", {}, 0.1);
    builder.AddPen("Two", {}, 0.2);
    Project project = builder.Build();
    const Project before = project;
    // The two lookups are compared as pointers: equal addresses mean one shared object. The cast
    // picks the const lookup, as the non-const one hands out something to change and may end the
    // sharing.
    EXPECT_EQ(std::as_const(project).FindAttribute(Host::PenAttribute, 2), before.FindAttribute(Host::PenAttribute, 2))
        << "read, they stay shared";

    // This write goes straight through the returned pointer, so the lookup itself has to separate
    // the project from the copy before it returns.
    project.FindAttribute(Host::PenAttribute, 1)->name = GS::UniString::FromUtf8("Changed");
    EXPECT_TRUE(project.DeleteAttribute(Host::PenAttribute, 2));
    HostProject::ProjectAttribute added;
    added.record.header.type = Host::PenAttribute;
    // The new pen gets 3 although 2 has just been deleted: a freed index is not given out again.
    EXPECT_EQ(project.AddAttribute(added), 3);

    EXPECT_EQ(before.FindAttributeByName(Host::PenAttribute, GS::UniString::FromUtf8("One")), 1);
    EXPECT_EQ(before.FindAttributeByName(Host::PenAttribute, GS::UniString::FromUtf8("Changed")), 0);
    EXPECT_EQ(before.Lookup(Host::PenAttribute, 2), Project::AttributeLookup::Present);
    EXPECT_EQ(before.AttributeCount(Host::PenAttribute), 2);
    EXPECT_EQ(project.FindAttributeByName(Host::PenAttribute, GS::UniString::FromUtf8("Changed")), 1);
    EXPECT_EQ(project.Lookup(Host::PenAttribute, 2), Project::AttributeLookup::Deleted);
    EXPECT_EQ(project.AttributeCount(Host::PenAttribute), 3);

    // The copy, changed in turn, leaves the project as it is.
    Project copy = before;
    // Three projects now descend from the same attributes. Deleting in the newest must reach
    // neither the one it was copied from nor the one that separated earlier.
    EXPECT_TRUE(copy.DeleteAttribute(Host::PenAttribute, 1));
    EXPECT_EQ(project.FindAttributeByName(Host::PenAttribute, GS::UniString::FromUtf8("Changed")), 1);
    EXPECT_EQ(before.Lookup(Host::PenAttribute, 1), Project::AttributeLookup::Present);
}

TEST(Project, ElementsOnLockedOrHiddenLayersAreNotEditable)
{
    ProjectBuilder builder;
    const Int16 open = builder.AddLayer("Open");
    const Int16 locked = builder.AddLayer("Locked", Host::LayerLocked);
    const Int16 hidden = builder.AddLayer("Hidden", Host::LayerHidden);
    const API_Guid a = builder.AddWall(Host::WallData(), open);
    const API_Guid b = builder.AddWall(Host::WallData(), locked);
    const API_Guid c = builder.AddWall(Host::WallData(), hidden);
    const Project& project = builder.Get();
    // The three walls have the same data and differ only in their layer, so the answer can only
    // come from the layer's flags.
    EXPECT_TRUE(project.IsEditable(*project.FindElement(a)));
    EXPECT_FALSE(project.IsEditable(*project.FindElement(b)));
    EXPECT_FALSE(project.IsEditable(*project.FindElement(c)));
}

TEST(Project, RemovedElementsLeaveTheSelectionAndGuidsAreUnique)
{
    ProjectBuilder builder;
    const API_Guid wall = builder.AddWall(Host::WallData());
    const API_Guid slab = builder.AddSlab({{0, 0}, {1, 0}, {1, 1}}, Host::SlabData());
    builder.Select({wall, slab});
    Project project = builder.Build();
    // Given a type, Elements returns only the elements of that type; without one it returns all of
    // them in the order they were added.
    EXPECT_EQ(project.Elements(Host::SlabElement), std::vector<API_Guid>{slab});
    EXPECT_EQ(project.Elements(), (std::vector<API_Guid>{wall, slab}));
    EXPECT_TRUE(project.RemoveElement(wall));
    // Removing an element that is already gone is answered with false.
    EXPECT_FALSE(project.RemoveElement(wall));
    EXPECT_EQ(project.Selection(), std::vector<API_Guid>{slab});
    HostProject::ProjectElement duplicate;
    duplicate.record.header.guid = slab;
    // The null GUID is how AddElement reports a refusal, here because the slab still holds that
    // GUID. An element whose GUID is left null is accepted instead and given a new one, which
    // other tests rely on.
    EXPECT_EQ(project.AddElement(duplicate), API_Guid{});
}

namespace {

// A project of `count` walls; their GUIDs in order into `walls`.
Project WithWalls(int count, std::vector<API_Guid>& walls)
{
    ProjectBuilder builder;
    // The GUIDs are appended and the vector is not cleared first, so callers pass an empty one if
    // they want positions to match wall numbers.
    for (int i = 0; i < count; ++i)
        walls.push_back(builder.AddWall(Host::WallData()));
    return builder.Build();
}

} // namespace

TEST(Project, ElementsAreFoundAfterRemovalsCopiesAndChangedGuids)
{
    std::vector<API_Guid> walls;
    Project project = WithWalls(5, walls);
    for (const API_Guid& wall : walls)
        EXPECT_EQ(project.FindElement(wall)->Guid(), wall);
    // Removing one moves the later ones forward in the list.
    EXPECT_TRUE(project.RemoveElement(walls[1]));
    EXPECT_EQ(project.FindElement(walls[1]), nullptr);
    // Walls 2, 3 and 4 now stand at positions 1, 2 and 3, so a position remembered from before the
    // removal would lead to the neighbour.
    for (const std::size_t i : {0, 2, 3, 4})
        EXPECT_EQ(project.FindElement(walls[i])->Guid(), walls[i]) << i;
    // A copy finds its own elements, not the original's.
    const Project copy = project;
    EXPECT_EQ(copy.FindElement(walls[3])->Guid(), walls[3]);
    // The project is not const, so its lookup hands out an element to change and must give it an
    // object apart from the copy's. Two const lookups could return the same address.
    EXPECT_NE(copy.FindElement(walls[3]), project.FindElement(walls[3]));
    // An element given another GUID in place is found by the new one only.
    const API_Guid renamed = GS::Guid::Generate().ToAPIGuid();
    // The GUID is overwritten in the record without any call that tells the project. A lookup
    // table trusted blindly would go on answering the old GUID and miss the new one.
    project.FindElement(walls[4])->record.header.guid = renamed;
    EXPECT_EQ(project.FindElement(walls[4]), nullptr);
    EXPECT_EQ(project.FindElement(renamed)->Guid(), renamed);
}

TEST(Project, AnElementStaysWhereItIsWhileOthersAreAdded)
{
    Project project;
    const API_Guid first = project.AddElement(HostProject::ProjectElement());
    // This pointer is held across a thousand additions. Storage that moves its elements when it
    // grows would leave it dangling.
    const HostProject::ProjectElement* found = project.FindElement(first);
    for (int i = 0; i < 1000; ++i)
        project.AddElement(HostProject::ProjectElement());
    EXPECT_EQ(project.FindElement(first), found);
    EXPECT_EQ(project.Elements().size(), 1001u);
    EXPECT_EQ(project.Elements().front(), first);
}

// An undo step keeps a copy of the project: a copy and the project change apart,
// element by element, in lists longer than a few hundred elements, whatever is
// added, changed or removed on either side.
TEST(Project, ACopyAndItsProjectChangeApart)
{
    Project project;
    std::vector<API_Guid> guids;
    for (int i = 0; i < 700; ++i)
        guids.push_back(project.AddElement(HostProject::ProjectElement()));
    const Project before = project;
    // Reads through the const lookup, so that checking a layer does not itself separate shared
    // elements.
    const auto layerOf = [](const Project& of, const API_Guid& guid) { return std::as_const(of).FindElement(guid)->record.header.layer; };

    // The positions take in both ends of the list and the neighbours 255 and 256, so that writes
    // land in different parts of a list stored in chunks.
    for (const std::size_t at : {0, 255, 256, 600, 699})
        project.FindElement(guids[at])->record.header.layer = 7;
    EXPECT_TRUE(project.RemoveElement(guids[10]));
    EXPECT_TRUE(project.RemoveElement(guids[511]));
    const API_Guid added = project.AddElement(HostProject::ProjectElement());

    std::vector<API_Guid> expected = guids;
    // The later position is erased first. Erasing 10 first would move the element at 511 to 510,
    // and the second erase would hit the wrong one.
    expected.erase(expected.begin() + 511);
    expected.erase(expected.begin() + 10);
    expected.push_back(added);
    EXPECT_EQ(project.Elements(), expected);
    EXPECT_EQ(before.Elements(), guids) << "the copy keeps every element in its place";
    for (const std::size_t at : {0, 255, 256, 600, 699}) {
        EXPECT_EQ(layerOf(project, guids[at]), 7) << at;
        EXPECT_NE(layerOf(before, guids[at]), 7) << at;
    }
    // Removing element 10 moved this one from position 300 to 299, yet both projects still give
    // the same address: closing the gap does not copy the elements that move.
    EXPECT_EQ(std::as_const(project).FindElement(guids[300]), before.FindElement(guids[300])) << "an unchanged element is shared";

    // The copy, changed in turn, leaves the project as it is.
    Project copy = before;
    copy.FindElement(guids[257])->record.header.layer = 9;
    EXPECT_TRUE(copy.RemoveElement(guids[0]));
    // Element 257 was not touched in the project, so it must still equal the one in the untouched
    // copy, whatever the newer copy wrote.
    EXPECT_EQ(layerOf(project, guids[257]), layerOf(before, guids[257]));
    EXPECT_EQ(project.Elements(), expected);
    EXPECT_EQ(before.Elements(), guids);
    EXPECT_EQ(copy.Elements(), std::vector<API_Guid>(guids.begin() + 1, guids.end()));

    // Removing every element empties the list, chunk by chunk, from the back.
    for (auto guid = expected.rbegin(); guid != expected.rend(); ++guid)
        ASSERT_TRUE(project.RemoveElement(*guid));
    EXPECT_TRUE(project.Elements().empty());
    EXPECT_EQ(project.FindElement(added), nullptr);
    EXPECT_EQ(before.Elements(), guids);
}

TEST(Project, BodiesAreNumberedElementAfterElementAndFollowChanges)
{
    ProjectBuilder builder;
    const API_Guid a = builder.AddWall(Host::WallData());
    const API_Guid b = builder.AddWall(Host::WallData());
    Project project = builder.Build();
    // The two boxes differ only in height, which lets the comparisons below tell which body a
    // number led to.
    const HostProject::Model3DBody low = HostProject::BoxBody({0, 0, 0}, {1, 1, 1});
    const HostProject::Model3DBody high = HostProject::BoxBody({0, 0, 5}, {1, 1, 6});
    project.FindElement(a)->model3D = {low};
    project.FindElement(b)->model3D = {low, high};
    Int32 first = 0, count = 0;
    ASSERT_TRUE(project.NumberBodies(b, first, count));
    // Numbers run through the elements in list order, starting at 1: the first wall's single body
    // is 1, so the second wall's two bodies are 2 and 3.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(count, 2);
    const HostProject::ProjectElement* owner = nullptr;
    EXPECT_EQ(*project.FindBody(3, owner), high);
    EXPECT_EQ(owner->Guid(), b);
    EXPECT_EQ(*project.FindBody(1, owner), low);
    EXPECT_EQ(owner->Guid(), a);
    EXPECT_EQ(project.FindBody(4, owner), nullptr);
    // Valid numbers are 1 to 3 here, so both 4 and 0 find nothing.
    EXPECT_EQ(project.FindBody(0, owner), nullptr);

    // The element numbered last has one body less now: numbers are counted anew.
    project.FindElement(b)->model3D = {high};
    EXPECT_EQ(*project.FindBody(2, owner), high);
    EXPECT_EQ(project.FindBody(3, owner), nullptr);
    EXPECT_FALSE(project.NumberBodies(GS::Guid::Generate().ToAPIGuid(), first, count));

    // The first one has a body more, after a change of the second that left its
    // bodies: the second's numbers move on by one.
    project.FindElement(b)->record.header.layer = 2;
    // The second wall was handed out before the first, so renumbering has to begin at the earliest
    // changed element in the list, not at the first one handed out. The first wall now takes 1 and
    // 2, which moves the second wall's body to 3.
    project.FindElement(a)->model3D = {low, low};
    ASSERT_TRUE(project.NumberBodies(b, first, count));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(*project.FindBody(3, owner), high);
    EXPECT_EQ(owner->Guid(), b);
}

// More elements handed out to change between two uses of the numbers than the
// project notes: the change of the first of them still moves every number after it.
TEST(Project, BodyNumbersFollowAChangeAmongManyElementsHandedOut)
{
    std::vector<API_Guid> walls;
    Project project = WithWalls(100, walls);
    const HostProject::Model3DBody box = HostProject::BoxBody({0, 0, 0}, {1, 1, 1});
    // With one body per wall, the wall at position i has number i + 1, so the last of the hundred
    // has 100.
    for (const API_Guid& wall : walls)
        project.FindElement(wall)->model3D = {box};
    Int32 first = 0, count = 0;
    ASSERT_TRUE(project.NumberBodies(walls.back(), first, count));
    EXPECT_EQ(first, 100);
    // One pass hands out a single wall, the other walls 0 to 79, which is more than the project
    // notes. Both must give the same numbers.
    for (const std::size_t handedOut : {std::size_t{1}, std::size_t{80}}) {
        project.FindElement(walls[0])->model3D = {box, box, box};
        for (std::size_t i = 1; i < handedOut; ++i)
            project.FindElement(walls[i])->record.header.layer = 1;
        ASSERT_TRUE(project.NumberBodies(walls.back(), first, count));
        // The first wall went from one body to three, so the last wall's number moves from 100 to
        // 102.
        EXPECT_EQ(first, 102) << handedOut << " handed out";
        // A single change right after the long run checks that the project counts correctly again
        // once its notes have overflowed.
        project.FindElement(walls[0])->model3D = {box};
        ASSERT_TRUE(project.NumberBodies(walls.back(), first, count));
        EXPECT_EQ(first, 100) << handedOut << " handed out";
    }
}

// Elements with no bodies, some with several: each element's numbers follow the
// bodies of all elements before it, and a body number finds the element that has
// it, also after elements are added and removed.
TEST(Project, BodyNumbersFollowEveryElementBeforeAndAddedOrRemovedOnes)
{
    ProjectBuilder builder;
    const HostProject::Model3DBody box = HostProject::BoxBody({0, 0, 0}, {1, 1, 1});
    // Empty elements stand alone, side by side and between others, since they are where a search
    // by number can stop at the wrong element.
    const std::size_t bodies[] = {2, 0, 1, 0, 0, 3};
    std::vector<API_Guid> guids;
    for (std::size_t count : bodies) {
        guids.push_back(builder.AddWall(Host::WallData()));
        builder.Get().FindElement(guids.back())->model3D.assign(count, box);
    }
    Project project = builder.Build();
    // Each value is 1 plus the bodies of all elements before it. An element without bodies still
    // gets the number that the next body would have, with a count of 0.
    const Int32 expectedFirst[] = {1, 3, 3, 4, 4, 4};
    for (std::size_t i = 0; i < guids.size(); ++i) {
        Int32 first = 0, count = 0;
        ASSERT_TRUE(project.NumberBodies(guids[i], first, count));
        EXPECT_EQ(first, expectedFirst[i]) << i;
        EXPECT_EQ(count, static_cast<Int32>(bodies[i])) << i;
    }
    // Elements 3, 4 and 5 all start at 4, but only element 5 has bodies, so numbers 4 to 6 must
    // skip the two empty ones.
    const std::size_t owners[] = {0, 0, 2, 5, 5, 5};
    for (Int32 number = 1; number <= 6; ++number) {
        const HostProject::ProjectElement* owner = nullptr;
        ASSERT_NE(project.FindBody(number, owner), nullptr) << number;
        EXPECT_EQ(owner->Guid(), guids[owners[number - 1]]) << number;
    }
    const HostProject::ProjectElement* owner = nullptr;
    EXPECT_EQ(project.FindBody(7, owner), nullptr);

    ASSERT_TRUE(project.RemoveElement(guids[0]));
    HostProject::ProjectElement added;
    added.record.header.type = Host::WallElement;
    added.model3D = {box, box};
    const API_Guid last = project.AddElement(added);
    Int32 first = 0, count = 0;
    ASSERT_TRUE(project.NumberBodies(guids[5], first, count));
    // Without the first element's two bodies, one body precedes this element. It now holds 2 to 4,
    // and the added element follows with 5 and 6.
    EXPECT_EQ(first, 2);
    ASSERT_TRUE(project.NumberBodies(last, first, count));
    EXPECT_EQ(first, 5);
    EXPECT_EQ(count, 2);
    ASSERT_NE(project.FindBody(6, owner), nullptr);
    EXPECT_EQ(owner->Guid(), last);
    EXPECT_EQ(project.FindBody(7, owner), nullptr);
}
