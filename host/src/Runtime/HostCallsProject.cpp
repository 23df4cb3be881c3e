// Host calls on the project as a whole: module data, the selection, and the
// environment and database groups (stories, the current database, worksheets, the
// drawing scale). Without an open project they answer APIERR_NOPLAN.
#include <algorithm>
#include <utility>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "Runtime/CallContext.h"
#include "Runtime/HostCalls.h"
#include "Runtime/StoredRecords.h"

using namespace HostRuntime;

namespace {

// The key joins the add-on's id with the name, so two add-ons can use the same name without
// meeting each other's data. The result points into the project's map and is null when nothing is
// stored.
const HostProject::StoredData* FindModuleData(const HostProject::Project& project, const Host::ModuleId& owner,
    const GS::UniString& name)
{
    auto found = project.ModuleData().find({owner, name.Units()});
    return found == project.ModuleData().end() ? nullptr : &found->second;
}

// The selected elements, as selection entries, that pass the filters.
std::vector<Host::SelectionEntry> SelectedEntries(const HostProject::Project& project, bool onlyEditable, bool includeHidden)
{
    std::vector<Host::SelectionEntry> entries;
    for (const API_Guid& guid : project.Selection()) {
        // The element is used without a null check. This relies on the selection holding only
        // guids of existing elements, which ChangeSelection checks before it adds them.
        const HostProject::ProjectElement* element = project.FindElement(guid);
        // An element whose layer cannot be found counts as visible.
        const HostProject::ProjectAttribute* layer = project.FindAttribute(Host::LayerAttribute, element->record.header.layer);
        const bool hidden = layer != nullptr && (layer->record.header.flags & Host::LayerHidden) != 0;
        if ((onlyEditable && !project.IsEditable(*element)) || (hidden && !includeHidden))
            continue;
        Host::SelectionEntry entry;
        // An element whose failing calls name 'NTOE' has an entry kind 'NTOE' cannot read.
        entry.kind = element->Failure("NTOE") == NoError ? element->Type() : Host::NoElement;
        entry.guid = guid;
        entries.push_back(entry);
    }
    return entries;
}

// Adds the entries to the selection, or removes them; removing no entries clears it.
GSErrCode ChangeSelection(HostProject::Project& project, const Host::SelectionEntry* entries, Int32 count, bool add)
{
    // All guids are checked before anything changes, so an unknown third entry leaves the
    // selection as it was instead of half changed. Removal is checked too: an unknown guid is
    // APIERR_BADID, not skipped.
    for (Int32 i = 0; i < count; ++i)
        if (std::as_const(project).FindElement(entries[i].guid) == nullptr)
            return APIERR_BADID;
    std::vector<API_Guid>& selection = project.Selection();
    if (!add && count == 0)
        selection.clear();
    // An element already selected is not added again, and removing one that is not selected does
    // nothing. Adding A, B, A to an empty selection therefore gives A, B, with new entries at the
    // end.
    for (Int32 i = 0; i < count; ++i) {
        auto found = std::find(selection.begin(), selection.end(), entries[i].guid);
        if (add && found == selection.end())
            selection.push_back(entries[i].guid);
        else if (!add && found != selection.end())
            selection.erase(found);
    }
    return NoError;
}

} // namespace

namespace HostCalls {

GSErrCode ACAPI_ModulData_Store(Host::ModuleToken token, const API_ModulData* data, const GS::UniString& name)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (data == nullptr)
        return APIERR_BADPARS;
    // Storing under a name the add-on has used before replaces the earlier data.
    project->ModuleData()[{Caller(token).Id(), name.Units()}] = ToStored(*data);
    return NoError;
}

GSErrCode ACAPI_ModulData_GetInfo(Host::ModuleToken token, API_ModulData* info, const GS::UniString& name)
{
    const HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (info == nullptr)
        return APIERR_BADPARS;
    const HostProject::StoredData* stored = FindModuleData(*project, Caller(token).Id(), name);
    if (stored == nullptr)
        return APIERR_NOMODULEDATA;
    // Shares the lookup with ACAPI_ModulData_Get and differs only in passing false, where that
    // call leaves the default.
    return ReadStored(*stored, *info, false);
}

GSErrCode ACAPI_ModulData_Get(Host::ModuleToken token, API_ModulData* data, const GS::UniString& name)
{
    const HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (data == nullptr)
        return APIERR_BADPARS;
    const HostProject::StoredData* stored = FindModuleData(*project, Caller(token).Id(), name);
    if (stored == nullptr)
        return APIERR_NOMODULEDATA;
    return ReadStored(*stored, *data);
}

GSErrCode ACAPI_Selection_Get(Host::ModuleToken, Host::SelectionInfo* info, GS::Array<Host::SelectionEntry>* entries,
    bool onlyEditable, bool withMarquee, bool includeHidden)
{
    const HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (info == nullptr)
        return APIERR_BADPARS;
    const std::vector<Host::SelectionEntry> selected = SelectedEntries(*project, onlyEditable, includeHidden);
    *info = Host::SelectionInfo{};
    // The marquee's polygon (empty here: the stand-in has no marquee) belongs to the caller.
    if (withMarquee)
        info->marquee = GS::NewHandle(0);
    // The list is optional, and it is cleared before the test for an empty selection, so entries
    // of an earlier call do not survive APIERR_NOSEL.
    if (entries != nullptr) {
        entries->Clear();
        for (const Host::SelectionEntry& entry : selected)
            entries->Push(entry);
    }
    // Empty means that nothing passed the filters, which can happen while elements are selected. A
    // marquee handle asked for has been made by now, so the caller must dispose of it on this
    // return as well.
    if (selected.empty())
        return APIERR_NOSEL;
    info->kind = Host::SelectionElements;
    info->entryCount = static_cast<Int32>(selected.size());
    return NoError;
}

GSErrCode Host_SelectElements(Host::ModuleToken, Host::SelectionEntry** entries, Int32 count, bool add)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    // A null handle counts as having room for nothing, so it is accepted only with a count of 0.
    // With add false, that is how a caller clears the selection.
    const std::size_t capacity = entries == nullptr ? 0 : GS::GetHandleSize(reinterpret_cast<GSHandle>(entries));
    // The negative count must be ruled out before the cast, which would turn it into a huge
    // unsigned number.
    if (count < 0 || capacity < static_cast<std::size_t>(count) * sizeof(Host::SelectionEntry))
        return APIERR_BADPARS;
    // The handle is dereferenced only when there are entries, since it may be null for a count of
    // 0.
    if (const GSErrCode error = ChangeSelection(*project, count > 0 ? *entries : nullptr, count, add); error != NoError)
        return error;
    // The message describes the whole selection after the change, not the entries passed in. It is
    // sent after every successful call, even one that changed nothing, and not after an error.
    Host::SelectionInfo info;
    info.kind = project->Selection().empty() ? Host::SelectionEmpty : Host::SelectionElements;
    info.entryCount = static_cast<Int32>(project->Selection().size());
    CurrentHost().Notifications().SendSelection(info);
    return NoError;
}

// Hands the call to the function registered for this group and selector, with the token resolved
// to its add-on. The three parameters stay untyped: each selector's function casts them itself, so
// the caller must pass the types that selector expects. AddExportSelectors registers the cutting
// planes and special folders in this group.
GSErrCode ACAPI_Environment(Host::ModuleToken token, GSType selector, void* par1, void* par2, void* par3)
{
    return CurrentHost().Selectors().Call(SelectorGroup::Environment, selector, Caller(token), par1, par2, par3);
}

GSErrCode ACAPI_Database(Host::ModuleToken token, GSType selector, void* par1, void* par2, void* par3)
{
    return CurrentHost().Selectors().Call(SelectorGroup::Database, selector, Caller(token), par1, par2, par3);
}

// The group is part of the lookup, so a selector has to be called through the entry point of the
// group it was added to; Save is registered in this one.
GSErrCode ACAPI_Automate(Host::ModuleToken token, GSType selector, void* par1, void* par2, void* par3)
{
    return CurrentHost().Selectors().Call(SelectorGroup::Automate, selector, Caller(token), par1, par2, par3);
}

} // namespace HostCalls
