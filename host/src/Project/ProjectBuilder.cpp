/*
 * Fills a project from plain values, for callers that should not have to assemble records by hand.
 * The typed calls fill in their part of an empty record and pass it to AddAttribute or AddElement,
 * which set the header fields and hand it to the project. The project gives out attribute indices
 * and missing GUIDs, so what these calls return is what later calls must use, such as a layer's
 * index for a wall.
 */
#include "Project/ProjectBuilder.h"

#include <algorithm>

namespace HostProject {

namespace {

// Cuts the text to leave room for the closing zero, counted in UTF-16 units: "abcdef" in an array
// of four becomes "abc" and a zero. The whole array is cleared first, so nothing of an earlier,
// longer text remains.
template <std::size_t Capacity>
void CopyText(const std::string& utf8, char16_t (&target)[Capacity])
{
    std::u16string units = GS::UniString::FromUtf8(utf8).Units();
    units.resize(std::min(units.size(), Capacity - 1));
    std::fill(std::begin(target), std::end(target), u'\0');
    std::copy(units.begin(), units.end(), target);
}

} // namespace

Int16 ProjectBuilder::AddAttribute(Int32 type, const std::string& name, API_Attribute record)
{
    ProjectAttribute attribute;
    attribute.record = record;
    attribute.record.header.type = type;
    attribute.name = GS::UniString::FromUtf8(name);
    return m_project.AddAttribute(std::move(attribute));
}

Int16 ProjectBuilder::AddLayer(const std::string& name, UInt16 flags)
{
    API_Attribute record;
    record.header.flags = flags;
    return AddAttribute(Host::LayerAttribute, name, record);
}

Int16 ProjectBuilder::AddPen(const std::string& name, Host::Color color, double width)
{
    API_Attribute record;
    record.pen.color = color;
    record.pen.width = width;
    return AddAttribute(Host::PenAttribute, name, record);
}

Int16 ProjectBuilder::AddFill(const std::string& name, Int32 kind)
{
    API_Attribute record;
    record.fill.kind = kind;
    return AddAttribute(Host::FillAttribute, name, record);
}

Int16 ProjectBuilder::AddBuildingMaterial(const std::string& name, Host::BuildingMaterialData data)
{
    API_Attribute record;
    record.buildingMaterial = data;
    return AddAttribute(Host::BuildingMaterialAttribute, name, record);
}

Int16 ProjectBuilder::AddComposite(const std::string& name, std::vector<Host::CompositeSkin> skins)
{
    ProjectAttribute attribute;
    attribute.record.header.type = Host::CompositeAttribute;
    attribute.name = GS::UniString::FromUtf8(name);
    attribute.skins = std::move(skins);
    // Must follow the skins, from which it derives the record: skins of 0.1 and 0.3 give a count
    // of 2, a total of 0.4 and three separator lines.
    attribute.MatchCompositeToSkins();
    return m_project.AddAttribute(std::move(attribute));
}

Int16 ProjectBuilder::AddZoneCategory(const std::string& name, const std::string& code)
{
    API_Attribute record;
    CopyText(code, record.zoneCategory.code);
    return AddAttribute(Host::ZoneCategoryAttribute, name, record);
}

ProjectBuilder& ProjectBuilder::DeleteAttribute(Int32 type, Int16 index)
{
    // An index that is deleted or out of range is passed over silently.
    m_project.DeleteAttribute(type, index);
    return *this;
}

Int16 ProjectBuilder::AddStory(const std::string& name, double level)
{
    Host::Story story;
    // Numbering goes on from the last story in the list, whatever its level: after index 2 comes
    // 3, with floorId 4. An empty list starts at 0.
    story.index = m_project.Stories().empty() ? 0 : static_cast<Int16>(m_project.Stories().back().index + 1);
    story.floorId = story.index + 1;
    story.level = level;
    CopyText(name, story.name);
    m_project.Stories().push_back(story);
    return story.index;
}

// Type, layer and story replace what the record's header holds, but a GUID set there is kept. If
// an element has that GUID already, nothing is added and the null GUID comes back.
API_Guid ProjectBuilder::AddElement(Int32 type, API_Element record, Int16 layer, Int16 story,
    std::vector<std::vector<Host::Coord>> contours)
{
    ProjectElement element;
    element.record = record;
    element.record.header.type = type;
    element.record.header.layer = layer;
    element.record.header.story = story;
    element.contours = std::move(contours);
    return m_project.AddElement(std::move(element));
}

API_Guid ProjectBuilder::AddWall(const Host::WallData& data, Int16 layer, Int16 story)
{
    API_Element record;
    record.wall = data;
    return AddElement(Host::WallElement, record, layer, story);
}

API_Guid ProjectBuilder::AddSlab(std::vector<Host::Coord> outline, const Host::SlabData& data, Int16 layer, Int16 story)
{
    API_Element record;
    record.slab = data;
    return AddElement(Host::SlabElement, record, layer, story, {std::move(outline)});
}

API_Guid ProjectBuilder::AddOpening(Int32 type, const API_Guid& owner, Host::OpeningData data, Int16 layer)
{
    const ProjectElement* ownerElement = m_project.FindElement(owner);
    API_Element record;
    // The owner given replaces any in the data. The opening takes its owner's story, or 0 when
    // there is no such element.
    data.owner = owner;
    record.opening = data;
    return AddElement(type, record, layer, ownerElement != nullptr ? ownerElement->record.header.story : 0);
}

API_Guid ProjectBuilder::AddZone(std::vector<Host::Coord> outline, const std::string& name, const std::string& number,
    Int16 category, Int16 layer, Int16 story)
{
    API_Element record;
    record.zone.category = category;
    CopyText(name, record.zone.name);
    CopyText(number, record.zone.number);
    // Read before the outline is moved away below; an empty outline leaves the record's default
    // position.
    if (!outline.empty())
        record.zone.position = outline.front();
    return AddElement(Host::ZoneElement, record, layer, story, {std::move(outline)});
}

Int32 ProjectBuilder::AddLibraryPart(LibraryPart part)
{
    // Replaces any index the part came with: parts are numbered from 1 in the order added.
    part.index = static_cast<Int32>(m_project.LibraryParts().size() + 1);
    m_project.LibraryParts().push_back(std::move(part));
    return m_project.LibraryParts().back().index;
}

ProjectBuilder& ProjectBuilder::Select(std::vector<API_Guid> guids)
{
    // Replaces the selection rather than adding to it, and does not check that the elements exist.
    m_project.Selection() = std::move(guids);
    return *this;
}

ProjectBuilder& ProjectBuilder::SetModuleData(const Host::ModuleId& owner, const std::string& name, const std::string& text)
{
    // Data already stored under the same owner and name is replaced.
    m_project.ModuleData()[{owner, GS::UniString::FromUtf8(name).Units()}] = StoredData{1, 0x5757, 0, text};
    return *this;
}

} // namespace HostProject
