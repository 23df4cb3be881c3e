// The environment, database and automation selectors the host serves: story
// settings ('GSTO'), the current database ('GDAT', 'CDAT'), worksheet databases
// ('GWDI', 'GDBI', 'NDAT'), the drawing scale ('GSCL', 'CDRS') and the active
// library list ('GLIB', 'SLIB', 'RLIB'). Without an open project
// they answer APIERR_NOPLAN; a null argument APIERR_BADPARS. The database and
// scale selectors answer APIERR_GENERAL while the project's failing calls name
// them; a switch of database ("CDAT <type>") or scale ("CDRS <scale>") is
// logged in the project environment's switches.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Api/ErrorCodes.h"
#include "Api/LibraryTypes.h"
#include "GS/Blocks.h"
#include "GS/Array.h"
#include "GS/Guid.h"
#include "Project/RecordKinds.h"
#include "Runtime/CallContext.h"

namespace HostRuntime {

namespace {

const Host::DatabaseInfo* FindDatabase(const HostProject::Project& project, const Host::DatabaseInfo& wanted)
{
    if (wanted.type == Host::FloorPlanDatabase)
        return &project.FloorPlan();
    if (wanted.type == Host::Model3DDatabase) {
        static const Host::DatabaseInfo model3D{Host::Model3DDatabase, API_Guid{}, {}};
        return &model3D;
    }
    for (const HostProject::Worksheet& sheet : project.Worksheets())
        if (sheet.info.type == wanted.type && sheet.info.databaseId == wanted.databaseId)
            return &sheet.info;
    return nullptr;
}

// WithProject for a selector that the project's failing calls can make fail.
template <typename Body>
GSErrCode WithProjectCall(const char* call, const void* required, Body body)
{
    return WithProject(required, [call, &body](HostProject::Project& project) {
        return project.Environment().Fails(call) ? APIERR_GENERAL : body(project);
    });
}

// 'GSTO': par1 receives the story settings; its story handle belongs to the
// caller. par2 carries the caller's flags (as a pointer-sized number), which the
// project's read log keeps.
GSErrCode GetStories(LoadedAddon&, void* par1, void* par2, void*)
{
    return WithProjectCall("GSTO", par1, [par1, par2](HostProject::Project& project) {
        project.Journal(project.ReadCalls(), [par2]() {
            char flags[32];
            std::snprintf(flags, sizeof flags, "GSTO 0x%jx",
                static_cast<std::uintmax_t>(reinterpret_cast<std::uintptr_t>(par2)));
            return std::string(flags);
        });
        auto* info = static_cast<Host::StoryInfo*>(par1);
        *info = Host::StoryInfo{};
        const std::vector<Host::Story>& stories = project.Stories();
        info->firstStory = stories.empty() ? 0 : stories.front().index;
        info->lastStory = stories.empty() ? -1 : stories.back().index;
        info->activeStory = project.ActiveStory();
        info->aboveGroundOne = project.AboveGroundOne();
        info->stories = reinterpret_cast<Host::Story**>(GS::NewHandleFrom(stories.data(), stories.size() * sizeof(Host::Story)));
        return info->stories == nullptr ? APIERR_MEMFULL : NoError;
    });
}

// 'GDAT': par1 receives the current database.
GSErrCode GetCurrentDatabase(LoadedAddon&, void* par1, void*, void*)
{
    return WithProjectCall("GDAT", par1, [par1](HostProject::Project& project) {
        *static_cast<Host::DatabaseInfo*>(par1) = project.CurrentDatabase();
        return NoError;
    });
}

// 'CDAT': par1 names the database to make current (type, and unique id for a worksheet).
GSErrCode ChangeCurrentDatabase(LoadedAddon&, void* par1, void*, void*)
{
    return WithProjectCall("CDAT", par1, [par1](HostProject::Project& project) {
        const Host::DatabaseInfo* database = FindDatabase(project, *static_cast<const Host::DatabaseInfo*>(par1));
        if (database == nullptr)
            return APIERR_BADDATABASE;
        project.SetCurrentDatabase(*database);
        project.Journal(project.Environment().switches, [database]() { return "CDAT " + std::to_string(database->type); });
        return NoError;
    });
}

// 'GWDI': par1 receives the unique ids of the worksheets (GS::Array<API_Guid>*).
GSErrCode ListWorksheets(LoadedAddon&, void* par1, void*, void*)
{
    return WithProjectCall("GWDI", par1, [par1](HostProject::Project& project) {
        auto* ids = static_cast<GS::Array<API_Guid>*>(par1);
        ids->Clear();
        for (const HostProject::Worksheet& sheet : project.Worksheets())
            ids->Push(sheet.info.databaseId);
        return NoError;
    });
}

// 'GDBI': par1 names a database by type and unique id and receives its record.
GSErrCode GetDatabase(LoadedAddon&, void* par1, void*, void*)
{
    return WithProjectCall("GDBI", par1, [par1](HostProject::Project& project) {
        auto* info = static_cast<Host::DatabaseInfo*>(par1);
        const Host::DatabaseInfo* database = FindDatabase(project, *info);
        if (database == nullptr)
            return APIERR_BADDATABASE;
        *info = *database;
        return NoError;
    });
}

// 'NDAT': par1 gives a new worksheet's name and receives its record.
GSErrCode NewWorksheet(LoadedAddon&, void* par1, void*, void*)
{
    return WithProjectCall("NDAT", par1, [par1](HostProject::Project& project) {
        auto* info = static_cast<Host::DatabaseInfo*>(par1);
        info->type = Host::WorksheetDatabase;
        info->databaseId = GS::Guid::Generate().ToAPIGuid();
        project.Worksheets().push_back(HostProject::Worksheet{*info});
        return NoError;
    });
}

// 'GSCL': par1 receives the drawing scale (double*).
GSErrCode GetDrawingScale(LoadedAddon&, void* par1, void*, void*)
{
    return WithProjectCall("GSCL", par1, [par1](HostProject::Project& project) {
        *static_cast<double*>(par1) = project.DrawingScale();
        return NoError;
    });
}

// 'CDRS': par1 gives the new drawing scale (double*); par2 is the host's redraw flag.
GSErrCode ChangeDrawingScale(LoadedAddon&, void* par1, void*, void*)
{
    return WithProjectCall("CDRS", par1, [par1](HostProject::Project& project) {
        const double scale = *static_cast<const double*>(par1);
        if (!(scale > 0.0))
            return APIERR_BADPARS;
        project.SetDrawingScale(scale);
        project.Journal(project.Environment().switches, [scale]() { return "CDRS " + std::to_string(scale); });
        return NoError;
    });
}

// 'GLIB': par1, a GS::Array<API_LibraryInfo>*, receives the library list. 'GLIB', 'SLIB'
// and 'RLIB' answer APIERR_GENERAL while the environment's failing calls name them.
GSErrCode GetLibraries(LoadedAddon&, void* par1, void*, void*)
{
    return WithProject(par1, [par1](HostProject::Project& project) {
        if (project.Environment().Fails("GLIB"))
            return APIERR_GENERAL;
        auto* list = static_cast<GS::Array<API_LibraryInfo>*>(par1);
        list->Clear();
        for (const HostProject::Library& library : project.Libraries())
            list->Push(API_LibraryInfo{IO::Location(library.location), library.name, library.type, library.readOnly});
        return NoError;
    });
}

// 'SLIB': par1, a GS::Array<API_LibraryInfo>*, becomes the library list.
GSErrCode SetLibraries(LoadedAddon&, void* par1, void*, void*)
{
    return WithProject(par1, [par1](HostProject::Project& project) {
        if (project.Environment().Fails("SLIB"))
            return APIERR_GENERAL;
        const auto* list = static_cast<const GS::Array<API_LibraryInfo>*>(par1);
        std::vector<HostProject::Library> libraries;
        for (std::size_t i = 0; i < list->GetSize(); ++i) {
            const API_LibraryInfo& info = (*list)[i];
            if (info.location.IsEmpty())
                return APIERR_BADPARS;
            libraries.push_back({info.location.ToUtf8Path(), info.name, info.libraryType, info.readOnly, false});
        }
        project.Libraries() = std::move(libraries);
        return NoError;
    });
}

// 'RLIB': reloads the libraries of the list; counted.
GSErrCode ReloadLibraries(LoadedAddon&, void*, void*, void*)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (project->Environment().Fails("RLIB"))
        return APIERR_GENERAL;
    project->CountLibraryReload();
    return NoError;
}

} // namespace

// 'NTOE': the element type of a selection entry's kind (par1: const Int32*, par2: Int32*).
static GSErrCode NeighbourToElementType(LoadedAddon&, void* par1, void* par2, void*)
{
    if (par1 == nullptr || par2 == nullptr)
        return APIERR_BADPARS;
    const Int32 kind = *static_cast<const Int32*>(par1);
    if (HostProject::FindKind(HostProject::ElementKinds(), kind) == nullptr)
        return APIERR_BADPARS;
    *static_cast<Int32*>(par2) = kind;
    return NoError;
}

void AddProjectSelectors(SelectorTable& table)
{
    table.Add(SelectorGroup::Goodies, FourCharCode("NTOE"), &NeighbourToElementType);
    table.Add(SelectorGroup::Environment, APIEnv_GetLibrariesID, &GetLibraries);
    table.Add(SelectorGroup::Environment, APIEnv_SetLibrariesID, &SetLibraries);
    table.Add(SelectorGroup::Automate, APIDo_ReloadLibrariesID, &ReloadLibraries);
    table.Add(SelectorGroup::Environment, FourCharCode("GSTO"), &GetStories);
    table.Add(SelectorGroup::Database, FourCharCode("GDAT"), &GetCurrentDatabase);
    table.Add(SelectorGroup::Database, FourCharCode("CDAT"), &ChangeCurrentDatabase);
    table.Add(SelectorGroup::Database, FourCharCode("GWDI"), &ListWorksheets);
    table.Add(SelectorGroup::Database, FourCharCode("GDBI"), &GetDatabase);
    table.Add(SelectorGroup::Database, FourCharCode("NDAT"), &NewWorksheet);
    table.Add(SelectorGroup::Database, FourCharCode("GSCL"), &GetDrawingScale);
    table.Add(SelectorGroup::Database, FourCharCode("CDRS"), &ChangeDrawingScale);
}

} // namespace HostRuntime
