/*
 * Turns the core's virtual calls for elements into calls of plain host functions. Asking for a
 * kind's interface runs that kind's filler, which writes the function pointers into m_groups; the
 * list, delete, get, set and feature calls then read them from there. Whole requests go to the
 * request hook first, and the table's own list and delete entries replace the base class's
 * handling when set.
 */
#include "Flat/ElementHandlerCS.h"

#include "Flat/FlatBorder.h"
#include "Flat/HTTPRequestCallback.h"

namespace {

// The group of an element type; GroupCount for types outside the thirteen.
Flat::ElementGroup GroupOf(TElementType type)
{
    switch (type) {
    case EElementWall: return Flat::WallGroup;
    case EElementSlab: return Flat::SlabGroup;
    case EElementColumn: return Flat::ColumnGroup;
    case EElementBeam: return Flat::BeamGroup;
    case EElementRoof: return Flat::RoofGroup;
    case EElementShell: return Flat::ShellGroup;
    case EElementDoor: return Flat::DoorGroup;
    case EElementWindow: return Flat::WindowGroup;
    case EElementSkylight: return Flat::SkylightGroup;
    case EElementLamp: return Flat::LampGroup;
    case EElementObject: return Flat::ObjectGroup;
    case EElementOpening: return Flat::OpeningGroup;
    case EElementZone: return Flat::ZoneGroup;
    // One past the last valid index of m_groups, so callers must test for it before indexing.
    default: return Flat::GroupCount;
    }
}

KXStringList* ListHandle(const std::vector<std::string>& ids)
{
    // The list is lent, not copied, so the handle is good only during the call. The const_cast
    // serves both directions: a listing call fills the vector, but a delete call must leave it
    // unchanged, since its caller passed it as const.
    return reinterpret_cast<KXStringList*>(const_cast<std::vector<std::string>*>(&ids));
}

} // namespace

ElementHandlerCS::ElementHandlerCS(const Flat::ElementTable& table) : m_table(table)
{
}

void ElementHandlerCS::HandleRequest(HTTPRequest& request)
{
    if (!m_table.requestHook) {
        HandleRequestDefault(request);
        return;
    }
    auto* record = new Flat::HTTPRequestCallback(request);
    bool accepted = false;
    try {
        accepted = Flat::CallHost(
            m_table.requestHook, Handle(), reinterpret_cast<KXHttpRequest*>(&request), record->Id());
    } catch (...) {
        Flat::CompletableBase::Abandon(record);
        throw;
    }
    if (accepted) {
        Flat::HTTPRequestCallback::AwaitResponse(record);
        return;
    }
    // The record goes before the default handling starts, so the host's id is given up by the time
    // the library answers.
    Flat::CompletableBase::Abandon(record);
    HandleRequestDefault(request);
}

void ElementHandlerCS::HandleRequestDefault(HTTPRequest& request)
{
    // The qualified name skips virtual dispatch; a plain HandleRequest call would come back to the
    // hook and recurse.
    ElementHandlerBase::HandleRequest(request);
}

int ElementHandlerCS::GetFeatures(TElementType type)
{
    const Flat::ElementGroup group = GroupOf(type);
    // The group is tested first, because m_groups[GroupCount] would lie past the end of the array.
    if (group == Flat::GroupCount || !m_groups[group].features)
        return 0;
    return Flat::CallHost(m_groups[group].features, static_cast<int>(type));
}

void ElementHandlerCS::ListElements(TElementType type, std::vector<std::string>& ids)
{
    if (!m_table.listElements) {
        ElementHandlerBase::ListElements(type, ids);
        return;
    }
    Flat::CallHost(m_table.listElements, static_cast<int>(type), ListHandle(ids));
}

void ElementHandlerCS::DeleteElements(TElementType type, const std::vector<std::string>& ids)
{
    if (!m_table.deleteElements) {
        ElementHandlerBase::DeleteElements(type, ids);
        return;
    }
    Flat::CallHost(m_table.deleteElements, static_cast<int>(type), ListHandle(ids));
}

bool ElementHandlerCS::Fill(Flat::ElementGroup group)
{
    // A false result makes the kind's getter return null.
    const KXGroupFiller filler = m_table.fillers[group];
    if (!filler)
        return false;
    // The filler writes straight into the member, which is not cleared first: an entry it leaves
    // alone keeps its value from the previous run, or null on the first.
    Flat::CallHost(filler, &m_groups[group]);
    return true;
}

void ElementHandlerCS::GroupList(Flat::ElementGroup group, std::vector<std::string>& ids)
{
    // The call below relies on ThrowNotSupported leaving by an exception; if it returned, a null
    // function would be called.
    if (!m_groups[group].list)
        ThrowNotSupported();
    Flat::CallHost(m_groups[group].list, ListHandle(ids));
}

void ElementHandlerCS::GroupDelete(Flat::ElementGroup group, const std::vector<std::string>& ids)
{
    if (!m_groups[group].remove)
        ThrowNotSupported();
    Flat::CallHost(m_groups[group].remove, ListHandle(ids));
}

void ElementHandlerCS::GroupGet(Flat::ElementGroup group, int flags, void* record)
{
    if (!m_groups[group].get)
        ThrowNotSupported();
    // One function serves every kind, so the record's type is lost on the way. The host must know
    // from the group the entry was set in which info structure it receives.
    Flat::CallHost(m_groups[group].get, flags, static_cast<KXElementRecord*>(record));
}

std::string ElementHandlerCS::GroupSet(Flat::ElementGroup group, int flags, void* record)
{
    if (!m_groups[group].set)
        ThrowNotSupported();
    // The host's text is converted to UTF-8 and handed to the core as a string of its own.
    return Flat::Utf8Of(Flat::CallHost(m_groups[group].set, flags, static_cast<KXElementRecord*>(record)));
}
