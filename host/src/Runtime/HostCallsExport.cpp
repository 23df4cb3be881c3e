// The selectors the exports call: the 3D window's cutting planes ('GC3D'), the
// project's special folders ('GSPF') and saving the project as IFC ('SAVE').
// Without an open project they answer APIERR_NOPLAN, a null argument
// APIERR_BADPARS, a call named in the project's failing calls APIERR_GENERAL.
#include <cstring>

#include "Api/ErrorCodes.h"
#include "Api/ExportTypes.h"
#include "GS/Blocks.h"
#include "IO/Location.h"
#include "Platform/FileReplace.h"
#include "Runtime/ApplicationState.h"
#include "Runtime/CallContext.h"
#include "Runtime/SelectorTable.h"

namespace HostRuntime {

namespace {

template <typename Body>
GSErrCode WithExportCall(const char* call, const void* required, Body body)
{
    return WithProject(required, [call, &body](HostProject::Project& project) {
        return project.Environment().Fails(call) ? APIERR_GENERAL : body(project);
    });
}

// 'GC3D': par1 (Host::CuttingPlanes*) receives the switch and a handle of the
// planes, which the caller disposes of.
GSErrCode GetCuttingPlanes(LoadedAddon&, void* par1, void*, void*)
{
    return WithExportCall("GC3D", par1, [par1](HostProject::Project& project) {
        const HostProject::ProjectEnvironment& environment = project.Environment();
        auto* out = static_cast<Host::CuttingPlanes*>(par1);
        *out = {};
        out->isCutPlanes = environment.cuttingOn;
        out->count = static_cast<Int32>(environment.cuttingPlanes.size());
        if (out->count > 0)
            out->planes = reinterpret_cast<Host::CuttingPlane**>(GS::NewHandleFrom(
                environment.cuttingPlanes.data(), environment.cuttingPlanes.size() * sizeof(Host::CuttingPlane)));
        return NoError;
    });
}

// 'GSPF': par1 (const Int32*) the folder, par2 (IO::Location*) its location.
GSErrCode GetSpecialFolder(LoadedAddon&, void* par1, void* par2, void*)
{
    return WithExportCall("GSPF", par2 == nullptr ? nullptr : par1, [par1, par2](HostProject::Project&) {
        const std::string folder = SpecialFolderSeven();
        if (*static_cast<const Int32*>(par1) != Host::TemporaryFolderID || folder.empty())
            return APIERR_BADPARS;
        *static_cast<IO::Location*>(par2) = IO::Location(folder);
        return NoError;
    });
}

// 'SAVE': par1 (Host::FileSaveRecord*) the format, par2 (const IO::Location*)
// the file. Only IFC is served; the scripted code is answered, and on success
// the scripted IFC text is written.
GSErrCode Save(LoadedAddon&, void* par1, void* par2, void*)
{
    return WithExportCall("SAVE", par2 == nullptr ? nullptr : par1, [par1, par2](HostProject::Project& project) {
        HostProject::ProjectEnvironment& environment = project.Environment();
        const Int32 type = static_cast<const Host::FileSaveRecord*>(par1)->fileTypeID;
        const std::string& path = static_cast<const IO::Location*>(par2)->ToUtf8Path();
        project.Journal(environment.saves, [&]() {
            return "SAVE " + std::to_string(type) + " " + path + " scale " +
                   std::to_string(static_cast<int>(project.DrawingScale())) + " database " +
                   std::to_string(project.CurrentDatabase().type);
        });
        if (type != Host::IfcFileType || path.empty())
            return APIERR_BADPARS;
        if (environment.saveResult != NoError)
            return environment.saveResult;
        int error = 0;
        return Platform::WriteWholeFile(path, environment.savedIfc, {}, error) ? NoError : APIERR_GENERAL;
    });
}

} // namespace

void AddExportSelectors(SelectorTable& table)
{
    table.Add(SelectorGroup::Environment, Host::APIEnv_Get3DCuttingPlanesID, GetCuttingPlanes);
    table.Add(SelectorGroup::Environment, Host::APIEnv_GetSpecFolderID, GetSpecialFolder);
    table.Add(SelectorGroup::Automate, Host::APIDo_SaveID, Save);
}

} // namespace HostRuntime
