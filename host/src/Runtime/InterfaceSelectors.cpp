// The user-interface services by selector: the toolbox, the zoom, the process
// window and the project's information. Each records what it was asked
// (InterfaceState) while the host keeps its records.
#include "Api/ErrorCodes.h"
#include "Runtime/CallContext.h"
#include "Runtime/InterfaceState.h"
#include "Runtime/SelectorTable.h"

namespace HostRuntime {

// One instance for the whole process, made on first use, so an open process window or a changed
// zoom persists across calls from different add-ons.
InterfaceState& Interface()
{
    static InterfaceState state;
    return state;
}

namespace {

GSErrCode SetToolBoxMode(LoadedAddon&, void* par1, void*, void*)
{
    if (par1 == nullptr)
        return APIERR_BADPARS;
    AddToRecord(Interface().toolChanges, static_cast<const Host::ToolBoxItem*>(par1)->type);
    return NoError;
}

GSErrCode GetZoom(LoadedAddon&, void* par1, void*, void*)
{
    if (par1 == nullptr)
        return APIERR_BADPARS;
    *static_cast<Host::ZoomBox*>(par1) = Interface().zoom;
    return NoError;
}

GSErrCode Zoom(LoadedAddon&, void* par1, void*, void*)
{
    if (par1 == nullptr)
        return APIERR_BADPARS;
    // The current zoom is stored directly, not through the record, because GetZoom must answer it
    // even when no records are kept.
    Interface().zoom = *static_cast<const Host::ZoomBox*>(par1);
    AddToRecord(Interface().zooms, Interface().zoom);
    return NoError;
}

// A missing text is recorded as an empty one, so process window calls accept a null parameter
// instead of failing.
std::string TextOf(void* text)
{
    return text == nullptr ? std::string() : static_cast<const GS::UniString*>(text)->ToUtf8();
}

// Null counts as 0, which makes a missing number look the same in the record as a passed 0.
Int32 NumberOf(void* number)
{
    return number == nullptr ? 0 : *static_cast<const Int32*>(number);
}

// Opening has no precondition: a second open without a close is recorded too and leaves the window
// open.
GSErrCode OpenProcessWindow(LoadedAddon&, void* par1, void* par2, void*)
{
    AddToRecord(Interface().processWindow, {"open", TextOf(par1), NumberOf(par2)});
    Interface().processWindowOpen = true;
    return NoError;
}

GSErrCode NextProcessPhase(LoadedAddon&, void* par1, void* par2, void*)
{
    // Phases and values need an earlier open. A call refused here leaves no entry, so the record
    // shows only accepted steps, for example open, phase, value, close.
    if (!Interface().processWindowOpen)
        return APIERR_GENERAL;
    AddToRecord(Interface().processWindow, {"phase", TextOf(par1), NumberOf(par2)});
    return NoError;
}

GSErrCode SetProcessValue(LoadedAddon&, void* par1, void*, void*)
{
    if (!Interface().processWindowOpen)
        return APIERR_GENERAL;
    AddToRecord(Interface().processWindow, {"value", "", NumberOf(par1)});
    return NoError;
}

// Unlike the phase and value calls, closing is accepted when no window is open, and it is recorded
// each time.
GSErrCode CloseProcessWindow(LoadedAddon&, void*, void*, void*)
{
    AddToRecord(Interface().processWindow, {"close", "", 0});
    Interface().processWindowOpen = false;
    return NoError;
}

GSErrCode GetProjectInfo(LoadedAddon&, void* par1, void*, void*)
{
    // The project is checked before the parameter, so a null parameter without an open project
    // answers APIERR_NOPLAN, not APIERR_BADPARS.
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (par1 == nullptr)
        return APIERR_BADPARS;
    auto& info = *static_cast<Host::ProjectInfo*>(par1);
    // A project without a file location is reported as untitled, so callers should test this flag
    // before they use the location.
    info.untitled = !project->FileLocation().has_value();
    info.location = IO::Location(project->FileLocation().value_or(""));
    return NoError;
}

} // namespace

// The handlers share one signature with untyped parameters, so the compiler cannot check what a
// selector is given; each handler's casts must match what add-ons pass for that selector.
void AddInterfaceSelectors(SelectorTable& table)
{
    table.Add(SelectorGroup::Environment, Host::APIEnv_SetToolBoxModeID, &SetToolBoxMode);
    table.Add(SelectorGroup::Database, Host::APIDb_GetZoomID, &GetZoom);
    table.Add(SelectorGroup::Automate, Host::APIDo_ZoomID, &Zoom);
    table.Add(SelectorGroup::Environment, Host::APIIo_InitProcessWindowID, &OpenProcessWindow);
    table.Add(SelectorGroup::Environment, Host::APIIo_SetNextProcessPhaseID, &NextProcessPhase);
    table.Add(SelectorGroup::Environment, Host::APIIo_SetProcessValueID, &SetProcessValue);
    table.Add(SelectorGroup::Environment, Host::APIIo_CloseProcessWindowID, &CloseProcessWindow);
    table.Add(SelectorGroup::Environment, Host::APIEnv_ProjectID, &GetProjectInfo);
}

} // namespace HostRuntime
