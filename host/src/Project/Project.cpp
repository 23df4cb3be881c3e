/*
 * Keeps elements and attributes behind shared pointers, so that copying a project is cheap and a
 * change pays for the copy. Changes to an existing element go through Own, changes to attributes
 * through OwnAttributes; the const look-ups copy nothing. Elements are found by GUID through
 * m_lookups, whose positions are only hints that PositionOf checks against the list. Whatever
 * alters the list or hands out an element to change must also tell m_lookups, as the body numbers
 * depend on both.
 */
#include "Project/Project.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>

#include "GS/Guid.h"

namespace HostProject {

Project::Project()
{
    m_floorPlan.type = Host::FloorPlanDatabase;
    m_floorPlan.databaseId = GS::Guid::Generate().ToAPIGuid();
    m_currentDatabase = m_floorPlan;
    Host::Story ground;
    const std::u16string name = u"Ground floor";
    std::copy(name.begin(), name.end(), ground.name);
    m_stories.push_back(ground);
}

// The check for a taken GUID uses as_const to pick the const FindElement: the other one would copy
// an element shared with an undo step just to see that it exists.
API_Guid Project::AddElement(ProjectElement element)
{
    // A random GUID the project makes is new; only one that comes with the
    // element can be taken already.
    if (element.record.header.guid == API_Guid{})
        element.record.header.guid = GS::Guid::Generate().ToAPIGuid();
    else if (std::as_const(*this).FindElement(element.record.header.guid) != nullptr)
        return API_Guid{};
    m_elements.push_back(std::make_shared<ProjectElement>(std::move(element)));
    m_lookups.ForgetBodyNumbers();
    m_lookups.SetPosition(m_elements.back()->Guid(), m_elements.size() - 1);
    return m_elements.back()->Guid();
}

// A position counts only if the element standing there has this GUID. When the first of three
// elements is removed, the third may still be hinted at 2 in a list of two; the check fails, and
// renumbering finds it at 1.
std::optional<std::size_t> Project::PositionOf(const API_Guid& guid) const
{
    const auto checked = [this, &guid]() -> std::optional<std::size_t> {
        if (const std::optional<std::size_t> position = m_lookups.Position(guid))
            if (*position < m_elements.size() && m_elements[*position]->Guid() == guid)
                return position;
        return std::nullopt;
    };
    if (const std::optional<std::size_t> position = checked())
        return position;
    // A hint that no longer holds (elements before it were removed), or
    // positions not known since a copy: every position is taken anew, once.
    const bool stale = m_lookups.Position(guid).has_value();
    // With every position known and no hint for this GUID there is no such element, which spares
    // another pass over the list.
    if (!stale && m_lookups.KnowsEveryPosition())
        return std::nullopt;
    m_lookups.SetEveryPosition(Elements());
    return checked();
}

// The pointer is for changing this project alone only until the project is copied, which shares
// the element again: fetch it anew after a copy.
ProjectElement* Project::FindElement(const API_Guid& guid)
{
    const std::optional<std::size_t> position = PositionOf(guid);
    if (!position)
        return nullptr;
    // The caller may change the element's bodies.
    m_lookups.MayChangeBodies(*position);
    return &Own(*position);
}

const ProjectElement* Project::FindElement(const API_Guid& guid) const
{
    const std::optional<std::size_t> position = PositionOf(guid);
    return position ? m_elements[*position].get() : nullptr;
}

bool Project::RemoveElement(const API_Guid& guid)
{
    const std::optional<std::size_t> position = PositionOf(guid);
    if (!position)
        return false;
    m_elements.erase(*position);
    m_lookups.ForgetBodyNumbers();
    std::erase(m_selection, guid);
    std::erase_if(m_solidLinks, [&guid](const SolidLink& link) { return link.target == guid || link.operatorElement == guid; });
    const auto relatesToIt = [&guid](const Relation& relation) { return relation.element == guid; };
    // Relations are searched before Own is called, so that an element with nothing to drop stays
    // shared instead of being copied.
    for (std::size_t other = 0; other < m_elements.size(); ++other)
        if (std::any_of(m_elements[other]->relations.begin(), m_elements[other]->relations.end(), relatesToIt))
            std::erase_if(Own(other).relations, relatesToIt);
    return true;
}

std::vector<API_Guid> Project::Elements(Int32 type) const
{
    std::vector<API_Guid> guids;
    for (std::size_t position = 0; position < m_elements.size(); ++position) {
        const ProjectElement& element = *m_elements[position];
        if (type == Host::NoElement || element.Type() == type)
            guids.push_back(element.Guid());
    }
    return guids;
}

ProjectElement& Project::Own(std::size_t position)
{
    std::shared_ptr<ProjectElement>& element = m_elements.Slot(position);
    // The other holder is a copy of the project: it keeps the old element, while this list's slot
    // takes the new one.
    if (element.use_count() > 1)
        element = std::make_shared<ProjectElement>(*element);
    return *element;
}

Int32 Project::BodyCount(std::size_t position) const
{
    return static_cast<Int32>(m_elements[position]->model3D.size());
}

bool Project::NumberBodies(const API_Guid& guid, Int32& first, Int32& count) const
{
    const std::optional<std::size_t> position = PositionOf(guid);
    if (!position)
        return false;
    std::tie(first, count) = m_lookups.NumberedBodies(*position, m_elements.size(),
        [this](std::size_t at) { return BodyCount(at); });
    return true;
}

const Model3DBody* Project::FindBody(Int32 number, const ProjectElement*& owner) const
{
    const auto count = [this](std::size_t at) { return BodyCount(at); };
    const std::optional<std::size_t> position = m_lookups.BodyOwner(number, m_elements.size(), count);
    if (!position) {
        owner = nullptr;
        return nullptr;
    }
    owner = m_elements[*position].get();
    // With two bodies in the first element and three in the second, body 4 belongs to the second,
    // whose numbers start at 3, so it is model3D[1].
    const Int32 first = m_lookups.NumberedBodies(*position, m_elements.size(), count).first;
    return &owner->model3D[static_cast<std::size_t>(number - first)];
}

bool Project::IsEditable(const ProjectElement& element) const
{
    // A layer that is deleted or out of range does not block editing; either flag alone does.
    const ProjectAttribute* layer = FindAttribute(Host::LayerAttribute, element.record.header.layer);
    return layer == nullptr || (layer->record.header.flags & (Host::LayerLocked | Host::LayerHidden)) == 0;
}

Int16 Project::AddAttribute(ProjectAttribute attribute)
{
    std::vector<std::optional<ProjectAttribute>>& kind = OwnAttributes()[attribute.record.header.type];
    // Deleted attributes still fill their slots, so no index is given twice: after three
    // attributes with the second deleted, the next gets 4.
    attribute.record.header.index = static_cast<Int16>(kind.size() + 1);
    if (attribute.record.header.guid == API_Guid{})
        attribute.record.header.guid = GS::Guid::Generate().ToAPIGuid();
    kind.push_back(std::move(attribute));
    return static_cast<Int16>(kind.size());
}

Project::AttributeLookup Project::Lookup(Int32 type, Int32 index) const
{
    auto kind = m_attributes->find(type);
    if (kind == m_attributes->end() || index < 1 || static_cast<std::size_t>(index) > kind->second.size())
        return AttributeLookup::OutOfRange;
    return kind->second[index - 1] ? AttributeLookup::Present : AttributeLookup::Deleted;
}

ProjectAttribute* Project::FindAttribute(Int32 type, Int32 index)
{
    // Asked first so that a miss neither copies the shared attributes nor adds an empty kind
    // through operator[]. The pointer found holds only until an attribute is added to the kind,
    // which may move its vector.
    if (Lookup(type, index) != AttributeLookup::Present)
        return nullptr;
    return &*OwnAttributes()[type][index - 1];
}

const ProjectAttribute* Project::FindAttribute(Int32 type, Int32 index) const
{
    if (Lookup(type, index) != AttributeLookup::Present)
        return nullptr;
    return &*m_attributes->at(type)[static_cast<std::size_t>(index - 1)];
}

Project::AttributeKinds& Project::OwnAttributes()
{
    // Unlike elements, the attributes are copied all at once, every kind together, at the first
    // change after a copy.
    if (m_attributes.use_count() > 1)
        m_attributes = std::make_shared<AttributeKinds>(*m_attributes);
    return *m_attributes;
}

bool Project::DeleteAttribute(Int32 type, Int32 index)
{
    if (Lookup(type, index) != AttributeLookup::Present)
        return false;
    // Only the slot is emptied; erasing it would shift the indices of the later attributes.
    OwnAttributes()[type][index - 1].reset();
    return true;
}

Int32 Project::AttributeCount(Int32 type) const
{
    auto kind = m_attributes->find(type);
    return kind == m_attributes->end() ? 0 : static_cast<Int32>(kind->second.size());
}

Int16 Project::FindAttributeByName(Int32 type, const GS::UniString& name) const
{
    // Deleted attributes are skipped, and of several with the same name the lowest index wins.
    for (Int32 index = 1; index <= AttributeCount(type); ++index)
        if (const ProjectAttribute* attribute = FindAttribute(type, index); attribute != nullptr && attribute->name == name)
            return static_cast<Int16>(index);
    return 0;
}

// A second call with the same journals puts everything back.
void Project::SwapJournals(ProjectJournals& journals)
{
    m_readCalls.swap(journals.readCalls);
    m_edits.changes.swap(journals.changes);
    m_edits.edits.swap(journals.edits);
    m_edits.deletions.swap(journals.deletions);
    m_edits.parameterCalls.swap(journals.parameterCalls);
    m_edits.writeCalls.swap(journals.writeCalls);
    m_catalogue.calls.swap(journals.catalogueCalls);
    m_drawing.calls.swap(journals.drawingCalls);
    m_environment.changes.swap(journals.environmentChanges);
    m_environment.switches.swap(journals.switches);
    m_environment.saves.swap(journals.saves);
}

} // namespace HostProject
