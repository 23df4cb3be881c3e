#include "Addon/SyncActions.h"

#include "Api/ErrorCodes.h"
#include "Sync/SyncFollowers.h"

namespace KorvexBase::SyncActions {

namespace {

ActionRecorder g_recorder = nullptr;

GSErrCode Tell(const char* action, const API_Guid* element = nullptr, Int32 flags = 0)
{
    return g_recorder != nullptr ? g_recorder(action, element, flags) : NoError;
}

} // namespace

void SetRecorder(ActionRecorder recorder)
{
    g_recorder = recorder;
}

GSErrCode ResetIfcSyncDecision()
{
    return Tell("ResetIfcSyncDecision");
}

GSErrCode SyncIfcProperties(const API_Guid& element, IfcSyncMode mode)
{
    return Tell("SyncIfcProperties", &element, static_cast<Int32>(mode));
}

// With a recorder set, the follower actions are only told to it.
GSErrCode SyncFollowers(const API_Guid& element, FollowerMode mode)
{
    if (g_recorder != nullptr)
        return Tell("SyncFollowers", &element, static_cast<Int32>(mode));
    return Sync::SyncFollowers(element, mode == FollowerMode::WithHosted, mode == FollowerMode::TopTextureOnly);
}

GSErrCode DeleteFollowers(const API_Guid& element)
{
    if (g_recorder != nullptr)
        return Tell("DeleteFollowers", &element);
    return Sync::DeleteFollowers(element);
}

GSErrCode RebuildElementSyncRegistry()
{
    if (g_recorder != nullptr)
        return Tell("RebuildElementSyncRegistry");
    return Sync::RebuildSyncRegistry();
}

GSErrCode ClearElementSyncRegistry()
{
    if (g_recorder != nullptr)
        return Tell("ClearElementSyncRegistry");
    Sync::ClearSyncRegistry();
    return NoError;
}

GSErrCode RegisterIfcDefinitionManager()
{
    return Tell("RegisterIfcDefinitionManager");
}

GSErrCode DeinitializeIfcDefinitions()
{
    return Tell("DeinitializeIfcDefinitions");
}

GSErrCode ResyncCompositeIfc()
{
    return Tell("ResyncCompositeIfc");
}

GSErrCode RefreshMeshFollowers()
{
    if (g_recorder != nullptr)
        return Tell("RefreshMeshFollowers");
    return Sync::RefreshMeshFollowers();
}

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
    return Tell("RememberMapLayoutPlacement");
}

GSErrCode RestoreMapLayoutPlacement()
{
    return Tell("RestoreMapLayoutPlacement");
}

GSErrCode RegisterProjectSettingsFactory()
{
    return Tell("RegisterProjectSettingsFactory");
}

} // namespace KorvexBase::SyncActions

extern "C" void KorvexBaseSetActionRecorder(KorvexBase::ActionRecorder recorder)
{
    KorvexBase::SyncActions::SetRecorder(recorder);
}
