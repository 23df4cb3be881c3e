#pragma once
// Builds in-memory projects for tests and samples, a record at a time: each Add
// answers the new attribute's index or the new element's GUID. Elements go on
// layer 1 and story 0 unless given; their data blocks are the host's records, so
// a test sets exactly the fields it cares about:
//   ProjectBuilder b;
//   const Int16 walls = b.AddLayer("Walls");
//   Host::WallData wall;
//   wall.thickness = 0.3;
//   const API_Guid guid = b.AddWall(wall, walls);
#include <string>
#include <vector>

#include "Project/Project.h"

namespace HostProject {

class ProjectBuilder {
public:
    Int16 AddAttribute(Int32 type, const std::string& name, API_Attribute record = {});
    Int16 AddLayer(const std::string& name, UInt16 flags = 0);
    Int16 AddPen(const std::string& name, Host::Color color, double width);
    Int16 AddFill(const std::string& name, Int32 kind = 0);
    Int16 AddBuildingMaterial(const std::string& name, Host::BuildingMaterialData data = {});
    Int16 AddComposite(const std::string& name, std::vector<Host::CompositeSkin> skins);
    Int16 AddZoneCategory(const std::string& name, const std::string& code);
    ProjectBuilder& DeleteAttribute(Int32 type, Int16 index);

    // Appends a story above the others.
    Int16 AddStory(const std::string& name, double level);

    API_Guid AddElement(Int32 type, API_Element record, Int16 layer = 1, Int16 story = 0,
        std::vector<std::vector<Host::Coord>> contours = {});
    API_Guid AddWall(const Host::WallData& data, Int16 layer = 1, Int16 story = 0);
    API_Guid AddSlab(std::vector<Host::Coord> outline, const Host::SlabData& data, Int16 layer = 1, Int16 story = 0);
    // A door, window or skylight in its owner.
    API_Guid AddOpening(Int32 type, const API_Guid& owner, Host::OpeningData data, Int16 layer = 1);
    API_Guid AddZone(std::vector<Host::Coord> outline, const std::string& name, const std::string& number,
        Int16 category, Int16 layer = 1, Int16 story = 0);

    Int32 AddLibraryPart(LibraryPart part);
    ProjectBuilder& Select(std::vector<API_Guid> guids);
    ProjectBuilder& SetModuleData(const Host::ModuleId& owner, const std::string& name, const std::string& text);

    Project& Get() { return m_project; }
    Project Build() const { return m_project; }

private:
    Project m_project;
};

} // namespace HostProject
