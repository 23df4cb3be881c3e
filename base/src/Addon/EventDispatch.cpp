#include "Addon/EventDispatch.h"

#include <algorithm>
#include <iterator>

#include "Addon/HandlerGuard.h"
#include "Addon/SyncActions.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Sync/SyncFollowers.h"

namespace KorvexBase {

namespace {

// Element types whose IFC properties follow their composites.
bool HasIfcProperties(Int32 type)
{
    constexpr Int32 kTypes[] = {Host::WallElement, Host::ColumnElement, Host::BeamElement, Host::SlabElement,
        Host::RoofElement, Host::MeshElement, Host::ShellElement};
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// Element types that host other elements (windows, doors, skylights).
bool HostsElements(Int32 type)
{
    return type == Host::WallElement || type == Host::RoofElement || type == Host::ShellElement;
}

GSErrCode EndBatch()
{
    SyncActions::ResetIfcSyncDecision();
    SyncActions::EndFollowerBatch();
    if (Dispatch().rebuildPending)
        SyncActions::RebuildElementSyncRegistry();
    Dispatch().rebuildPending = false;
    return NoError;
}

// The code of a follower synchronisation as it joins another code: "no
// followers" and "no top texture" are not failures, and ORed in as -1 and -2
// they would wipe out the code they join (every bit set).
GSErrCode JoinableFollowerCode(GSErrCode code)
{
    return code == Sync::kNoFollowers || code == Sync::kNoTopTexture ? NoError : code;
}

// A new or copied element: observed from now on (an existing link counts as
// made), its IFC properties forced in step, its followers synchronised.
GSErrCode NewElement(const Host::ElementHeader& header)
{
    GSErrCode first = ACAPI_Element_AttachObserver(&header, 0);
    if (first == APIERR_LINKEXIST)
        first = NoError;
    if (HasIfcProperties(header.type))
        first = SyncActions::SyncIfcProperties(header.guid, IfcSyncMode::Forced);
    return first | JoinableFollowerCode(SyncActions::SyncFollowers(header.guid, FollowerMode::Full));
}

GSErrCode ChangedElement(const Host::ElementHeader& header)
{
    const GSErrCode ifc =
        HasIfcProperties(header.type) ? SyncActions::SyncIfcProperties(header.guid, IfcSyncMode::Asking) : NoError;
    return ifc | JoinableFollowerCode(SyncActions::SyncFollowers(header.guid, FollowerMode::Full));
}

GSErrCode EditedElement(const Host::ElementHeader& header)
{
    return SyncActions::SyncFollowers(header.guid, HostsElements(header.type) ? FollowerMode::WithHosted : FollowerMode::Full);
}

// The codes kTopTextureEventFirst to kTopTextureEventLast: the followers' top
// textures are re-cut, with the elements hosted in the element brought along
// as an edit brings them.
GSErrCode RecutTopTextures(const Host::ElementHeader& header)
{
    return SyncActions::SyncFollowers(header.guid,
        HostsElements(header.type) ? FollowerMode::TopTextureOnlyWithHosted : FollowerMode::TopTextureOnly);
}

GSErrCode DispatchElementEvent(Int32 code, const Host::ElementHeader& header)
{
    switch (code) {
    case Host::ElementBatchBegin:
        SyncActions::ResetIfcSyncDecision();
        SyncActions::BeginFollowerBatch();
        return NoError;
    case Host::ElementBatchEnd:
        return EndBatch();
    case Host::ElementNew:
    case Host::ElementCopied:
        return NewElement(header);
    case Host::ElementChanged:
        return ChangedElement(header);
    case Host::ElementEdited:
        return EditedElement(header);
    case Host::ElementDeleted:
        return SyncActions::DeleteFollowers(header.guid);
    default:
        break;
    }
    if (std::find(std::begin(kRebuildOnlyEvents), std::end(kRebuildOnlyEvents), code) != std::end(kRebuildOnlyEvents)) {
        Dispatch().rebuildPending = true;
        return NoError;
    }
    if (code >= kTopTextureEventFirst && code <= kTopTextureEventLast) {
        const GSErrCode result = RecutTopTextures(header);
        Dispatch().rebuildPending = true;
        return result;
    }
    return NoError;
}

void ProjectMadeOrOpened()
{
    Dispatch().openPending = true;
    SyncActions::RegisterIfcDefinitionManager();
    SyncActions::RebuildElementSyncRegistry();
    SyncActions::RememberMapLayoutPlacement();
}

void ProjectClosed()
{
    Dispatch().projectOpen = false;
    SyncActions::DeinitializeIfcDefinitions();
    SyncActions::ClearElementSyncRegistry();
}

// The first library event after a project was made or opened: the project is open now.
void LibrariesReady()
{
    if (!Dispatch().openPending)
        return;
    Dispatch().projectOpen = true;
    Dispatch().openPending = false;
    SyncActions::RefreshMeshFollowers();
    SyncActions::RestoreMapLayoutPlacement();
}

void DispatchProjectEvent(Host::ProjectEvent event)
{
    switch (event) {
    case Host::ProjectNew:
    case Host::ProjectNewAndReset:
    case Host::ProjectOpen:
        ProjectMadeOrOpened();
        break;
    case Host::ProjectClose:
        ProjectClosed();
        break;
    case Host::PreferencesChanged:
        SyncActions::ResyncCompositeIfc();
        break;
    case Host::LibrariesLoaded:
    case Host::LibrariesChanged:
        LibrariesReady();
        break;
    default:
        break;
    }
}

} // namespace

DispatchState& Dispatch()
{
    static DispatchState state;
    return state;
}

GSErrCode ElementEventHandler(const Host::ElementNotification* notification)
{
    return Guarded("ElementEventHandler", Failure::General, [notification]() {
        return notification == nullptr ? NoError : DispatchElementEvent(notification->code, notification->header);
    });
}

GSErrCode ProjectEventHandler(Host::ProjectEvent event, Int32)
{
    return Guarded("ProjectEventHandler", Failure::General, [event]() {
        DispatchProjectEvent(event);
        return NoError;
    });
}

GSErrCode IgnoreViewEvent(const Host::ViewEvent*)
{
    return NoError;
}

} // namespace KorvexBase
