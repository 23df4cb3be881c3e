#include <gtest/gtest.h>

#include "GS/Guid.h"
#include "Project/ProjectBuilder.h"

using HostProject::Project;
using HostProject::ProjectBuilder;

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
    EXPECT_EQ(project.Lookup(Host::FillAttribute, 1), Project::AttributeLookup::OutOfRange);
    EXPECT_EQ(project.FindAttributeByName(Host::PenAttribute, GS::UniString::FromUtf8("Three")), 3);
    EXPECT_EQ(project.FindAttributeByName(Host::PenAttribute, GS::UniString::FromUtf8("Two")), 0) << "deleted";
    EXPECT_EQ(project.FindAttribute(Host::PenAttribute, 3)->record.header.index, 3);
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
    EXPECT_EQ(project.Elements(Host::SlabElement), std::vector<API_Guid>{slab});
    EXPECT_EQ(project.Elements(), (std::vector<API_Guid>{wall, slab}));
    EXPECT_TRUE(project.RemoveElement(wall));
    EXPECT_FALSE(project.RemoveElement(wall));
    EXPECT_EQ(project.Selection(), std::vector<API_Guid>{slab});
    HostProject::ProjectElement duplicate;
    duplicate.record.header.guid = slab;
    EXPECT_EQ(project.AddElement(duplicate), API_Guid{});
}
