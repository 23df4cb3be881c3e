// The selectors of the project's environment: custom autotexts ('GATS', 'SAAT'),
// the place ('GPLA', 'CPLA'), the location offset ('GOFS') and the trace
// reference of a database ('GGRE', 'CHRE'). Without an open project they answer
// APIERR_NOPLAN, a null argument APIERR_BADPARS, a call named in the project's
// failing calls APIERR_GENERAL. Changes are logged in the project's environment.
#include <algorithm>

#include "Api/EnvironmentTypes.h"
#include "Api/ErrorCodes.h"
#include "Api/Geometry.h"
#include "GS/Array.h"
#include "Runtime/CallContext.h"

namespace HostRuntime {

namespace {

// Runs `body` with the open project's environment, or answers the failure.
template <typename Body>
GSErrCode WithEnvironment(const char* call, const void* required, Body body)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (required == nullptr)
        return APIERR_BADPARS;
    HostProject::ProjectEnvironment& environment = project->Environment();
    return environment.Fails(call) ? APIERR_GENERAL : body(environment);
}

// 'GATS': par1 (GS::Array<Host::AutoText>*) receives the autotexts of the type
// par2 points to (Int32); only the custom ones are kept.
GSErrCode GetAutoTexts(LoadedAddon&, void* par1, void* par2, void*)
{
    return WithEnvironment("GATS", par2 == nullptr ? nullptr : par1, [par1, par2](HostProject::ProjectEnvironment& environment) {
        auto* texts = static_cast<GS::Array<Host::AutoText>*>(par1);
        texts->Clear();
        if (*static_cast<const Int32*>(par2) == Host::CustomAutoTexts)
            for (const Host::AutoText& text : environment.autoTexts)
                texts->Push(text);
        return NoError;
    });
}

// 'SAAT': sets the value (par2, GS::UniString*) of the autotext whose key par1
// (GS::UniString*) gives; APIERR_BADPARS for an unknown key.
GSErrCode SetAutoText(LoadedAddon&, void* par1, void* par2, void*)
{
    return WithEnvironment("SAAT", par2 == nullptr ? nullptr : par1, [par1, par2](HostProject::ProjectEnvironment& environment) {
        const auto& key = *static_cast<const GS::UniString*>(par1);
        auto found = std::find_if(environment.autoTexts.begin(), environment.autoTexts.end(),
            [&key](const Host::AutoText& text) { return text.key == key; });
        if (found == environment.autoTexts.end())
            return APIERR_BADPARS;
        found->value = *static_cast<const GS::UniString*>(par2);
        OpenProject()->Journal(environment.changes, [&key]() { return "SAAT " + key.ToUtf8(); });
        return NoError;
    });
}

// 'GPLA': par1 (Host::PlaceInfo*) receives the place.
GSErrCode GetPlace(LoadedAddon&, void* par1, void*, void*)
{
    return WithEnvironment("GPLA", par1, [par1](HostProject::ProjectEnvironment& environment) {
        *static_cast<Host::PlaceInfo*>(par1) = environment.place;
        return NoError;
    });
}

// 'CPLA': par1 (Host::PlaceInfo*) becomes the place.
GSErrCode ChangePlace(LoadedAddon&, void* par1, void*, void*)
{
    return WithEnvironment("CPLA", par1, [par1](HostProject::ProjectEnvironment& environment) {
        environment.place = *static_cast<const Host::PlaceInfo*>(par1);
        OpenProject()->Journal(environment.changes, []() { return "CPLA"; });
        return NoError;
    });
}

// 'GOFS': par1 (Host::Coord*) receives the location offset seen from the current database.
GSErrCode GetOffset(LoadedAddon&, void* par1, void*, void*)
{
    return WithEnvironment("GOFS", par1, [par1](HostProject::ProjectEnvironment& environment) {
        const auto found = environment.databaseOffsets.find(OpenProject()->CurrentDatabase().databaseId);
        *static_cast<Host::Coord*>(par1) = found == environment.databaseOffsets.end() ? environment.offset : found->second;
        return NoError;
    });
}

std::vector<Host::TraceReference>::iterator FindReference(HostProject::ProjectEnvironment& environment,
    const API_Guid& database)
{
    return std::find_if(environment.traceReferences.begin(), environment.traceReferences.end(),
        [&database](const Host::TraceReference& reference) { return reference.database == database; });
}

// 'GGRE': par1 (Host::TraceReference*) names the database and receives its trace
// reference; APIERR_BADDATABASE when it traces nothing.
GSErrCode GetTraceReference(LoadedAddon&, void* par1, void*, void*)
{
    return WithEnvironment("GGRE", par1, [par1](HostProject::ProjectEnvironment& environment) {
        auto* reference = static_cast<Host::TraceReference*>(par1);
        auto found = FindReference(environment, reference->database);
        if (found == environment.traceReferences.end())
            return APIERR_BADDATABASE;
        *reference = *found;
        return NoError;
    });
}

// 'CHRE': par1 (Host::TraceReference*) becomes the trace reference of its database.
GSErrCode ChangeTraceReference(LoadedAddon&, void* par1, void*, void*)
{
    return WithEnvironment("CHRE", par1, [par1](HostProject::ProjectEnvironment& environment) {
        const auto& reference = *static_cast<const Host::TraceReference*>(par1);
        auto found = FindReference(environment, reference.database);
        if (found == environment.traceReferences.end())
            environment.traceReferences.push_back(reference);
        else
            *found = reference;
        OpenProject()->Journal(environment.changes, []() { return "CHRE"; });
        return NoError;
    });
}

} // namespace

void AddEnvironmentSelectors(SelectorTable& table)
{
    table.Add(SelectorGroup::Goodies, FourCharCode("GATS"), &GetAutoTexts);
    table.Add(SelectorGroup::Goodies, FourCharCode("SAAT"), &SetAutoText);
    table.Add(SelectorGroup::Environment, FourCharCode("GPLA"), &GetPlace);
    table.Add(SelectorGroup::Environment, FourCharCode("CPLA"), &ChangePlace);
    table.Add(SelectorGroup::Database, FourCharCode("GOFS"), &GetOffset);
    table.Add(SelectorGroup::Environment, FourCharCode("GGRE"), &GetTraceReference);
    table.Add(SelectorGroup::Environment, FourCharCode("CHRE"), &ChangeTraceReference);
}

} // namespace HostRuntime
