// The worksheet window selectors: 'CHWD' shows a worksheet as the current window
// (it becomes the current database; logged "CHWD <name>" in the environment's
// switches), 'CGRE' applies a trace set-up to the current view (kept in the
// project's trace set-ups; logged "CGRE"). Without an open project they answer
// APIERR_NOPLAN, a null argument APIERR_BADPARS, a call named in the
// environment's failing calls APIERR_GENERAL.
#include "Api/ErrorCodes.h"
#include "Api/WorksheetTypes.h"
#include "GS/UniString.h"
#include "Runtime/CallContext.h"

namespace HostRuntime {

namespace {

template <typename Body>
GSErrCode WithWorksheetCall(const char* call, const void* required, Body body)
{
    return WithProject(required, [call, &body](HostProject::Project& project) {
        return project.Environment().Fails(call) ? APIERR_GENERAL : body(project);
    });
}

// 'CHWD': par1 (Host::DatabaseInfo*) names the worksheet by its unique id.
GSErrCode ShowWorksheet(LoadedAddon&, void* par1, void*, void*)
{
    return WithWorksheetCall("CHWD", par1, [par1](HostProject::Project& project) {
        const auto& wanted = *static_cast<const Host::DatabaseInfo*>(par1);
        for (const HostProject::Worksheet& sheet : project.Worksheets()) {
            if (sheet.info.databaseId != wanted.databaseId)
                continue;
            project.SetCurrentDatabase(sheet.info);
            project.Journal(project.Environment().switches,
                [&sheet]() { return "CHWD " + GS::UniString(std::u16string(sheet.info.name)).ToUtf8(); });
            return NoError;
        }
        return APIERR_BADDATABASE;
    });
}

// 'CGRE': par1 (Host::TraceSetup*) is the current view's new trace set-up.
GSErrCode SetTraceSetup(LoadedAddon&, void* par1, void*, void*)
{
    return WithWorksheetCall("CGRE", par1, [par1](HostProject::Project& project) {
        project.TraceSetups().push_back(*static_cast<const Host::TraceSetup*>(par1));
        project.Journal(project.Environment().changes, []() { return "CGRE"; });
        return NoError;
    });
}

} // namespace

void AddWorksheetSelectors(SelectorTable& table)
{
    table.Add(SelectorGroup::Automate, FourCharCode("CHWD"), &ShowWorksheet);
    table.Add(SelectorGroup::Environment, FourCharCode("CGRE"), &SetTraceSetup);
}

} // namespace HostRuntime
