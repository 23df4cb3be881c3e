/*
 * Forwards each synchronisation action to the service that does the work, with one switch in
 * front: the recorder held in g_recorder. Apart from ResyncCompositeIfc and the two batch calls,
 * the actions pass through Run, which either calls the service or asks the recorder for the code.
 * The names given to Run and Tell are what a recorder sees, so renaming one changes what it is
 * told.
 */
#include "Addon/SyncActions.h"

#include "Api/ErrorCodes.h"
#include "Ifc/IFCDefinitionManagerAC.h"
#include "Ifc/SyncIFCProperties.h"
#include "Settings/MapLayout.h"
#include "Settings/ProjectSettingsAC.h"
#include "Sync/SyncFollowers.h"
#include "UserData/ProjectSettingsImpl.h"

namespace KorvexBase::SyncActions {

namespace {

// Shared by all actions and not guarded by a lock, which fits notifications that run on the host's
// main thread.
ActionRecorder g_recorder = nullptr;

// For an action with no service call behind it: the recorder hears of it, and without a recorder
// the answer is NoError.
GSErrCode Tell(const char* action, const API_Guid* element = nullptr, Int32 flags = 0)
{
    return g_recorder != nullptr ? g_recorder(action, element, flags) : NoError;
}

// A set recorder stands in for the action: it is told, and its answer is the code.
template <typename Action>
GSErrCode Run(const char* name, Action action, const API_Guid* element = nullptr, Int32 flags = 0)
{
    // The action is called before Run returns and is not stored, so the lambdas may capture their
    // caller's parameters by reference.
    return g_recorder != nullptr ? g_recorder(name, element, flags) : action();
}

} // namespace

void SetRecorder(ActionRecorder recorder)
{
    g_recorder = recorder;
}

GSErrCode ResetIfcSyncDecision()
{
    // The service call is wrapped in a lambda that adds NoError, because Run needs a code from
    // whatever it calls.
    return Run("ResetIfcSyncDecision", []() {
        ResetIfcSyncDecisionOfBatch();
        return NoError;
    });
}

GSErrCode SyncIfcProperties(const API_Guid& element, IfcSyncMode mode)
{
    // The mode becomes two opposite switches: Forced passes true and false, Asking passes false
    // and true. The recorder gets the mode's number instead.
    const bool force = mode == IfcSyncMode::Forced;
    return Run("SyncIfcProperties", [&]() { return SyncIFCProperties(element, force, !force); }, &element,
        static_cast<Int32>(mode));
}

GSErrCode SyncFollowers(const API_Guid& element, FollowerMode mode)
{
    // The mode is read as bits: TopTextureOnlyWithHosted is 3, so both tests below are true, while
    // WithHosted is 1 and sets only the first. A new mode must keep to these bits.
    const Int32 bits = static_cast<Int32>(mode);
    return Run("SyncFollowers", [&]() {
        return Sync::SyncFollowers(element, (bits & static_cast<Int32>(FollowerMode::WithHosted)) != 0,
            (bits & static_cast<Int32>(FollowerMode::TopTextureOnly)) != 0);
    }, &element, bits);
}

GSErrCode DeleteFollowers(const API_Guid& element)
{
    return Run("DeleteFollowers", [&]() { return Sync::DeleteFollowers(element); }, &element);
}

GSErrCode RebuildElementSyncRegistry()
{
    return Run("RebuildElementSyncRegistry", &Sync::RebuildSyncRegistry);
}

GSErrCode ClearElementSyncRegistry()
{
    return Run("ClearElementSyncRegistry", []() {
        Sync::ClearSyncRegistry();
        return NoError;
    });
}

GSErrCode RegisterIfcDefinitionManager()
{
    return Run("RegisterIfcDefinitionManager", []() {
        IFCDefinitionManagerAC::Install();
        return NoError;
    });
}

GSErrCode DeinitializeIfcDefinitions()
{
    return Run("DeinitializeIfcDefinitions", []() {
        IFCDefinitionManagerAC::Uninstall();
        return NoError;
    });
}

// Uses Tell, so without a recorder it only answers NoError.
GSErrCode ResyncCompositeIfc()
{
    return Tell("ResyncCompositeIfc");
}

GSErrCode RefreshMeshFollowers()
{
    return Run("RefreshMeshFollowers", &Sync::RefreshMeshFollowers);
}

// Goes straight to the service even when a recorder is set, so the batch state there still opens
// and closes around recorded actions.
void BeginFollowerBatch()
{
    Sync::BeginBatch();
}

void EndFollowerBatch()
{
    Sync::EndBatch();
}

GSErrCode RememberMapLayoutPlacement()
{
    return Run("RememberMapLayoutPlacement", &RememberMapLayout);
}

GSErrCode RestoreMapLayoutPlacement()
{
    return Run("RestoreMapLayoutPlacement", &RestoreMapLayout);
}

GSErrCode RegisterProjectSettingsFactory()
{
    return Run("RegisterProjectSettingsFactory", []() {
        ProjectSettingsImpl::RegisterFactory(&CreateProjectSettings);
        return NoError;
    });
}

} // namespace KorvexBase::SyncActions

// C linkage keeps the exported name unmangled, so it can be looked up by its plain name.
extern "C" void KorvexBaseSetActionRecorder(KorvexBase::ActionRecorder recorder)
{
    KorvexBase::SyncActions::SetRecorder(recorder);
}
