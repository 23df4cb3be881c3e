#pragma once
// The actions that the base add-on's notifications start in the services that
// keep IFC properties, followers, the project settings and the map layout
// placement in step. An action whose service is not built yet does nothing and
// answers 0. When an action recorder is set (tests set one through the exported
// KorvexBaseSetActionRecorder), every action is told to it instead of being
// run; the recorder's answer becomes the action's code, and what it throws
// leaves the action as an exception.
#include "Api/ApiGuid.h"
#include "GS/GSTypes.h"

namespace KorvexBase {

// Follower synchronisation modes: bit 1 brings the elements hosted in the
// element along, bit 2 re-cuts top textures only.
enum class FollowerMode : Int32 { Full = 0, WithHosted = 1, TopTextureOnly = 2, TopTextureOnlyWithHosted = 3 };

// IFC property synchronisation modes.
enum class IfcSyncMode : Int32 { Asking = 0, Forced = 1 };

using ActionRecorder = GSErrCode (*)(const char* action, const API_Guid* element, Int32 flags);

namespace SyncActions {

void SetRecorder(ActionRecorder recorder);

GSErrCode ResetIfcSyncDecision();
GSErrCode SyncIfcProperties(const API_Guid& element, IfcSyncMode mode);
GSErrCode SyncFollowers(const API_Guid& element, FollowerMode mode);
GSErrCode DeleteFollowers(const API_Guid& element);
GSErrCode RebuildElementSyncRegistry();
GSErrCode ClearElementSyncRegistry();
GSErrCode RegisterIfcDefinitionManager();
GSErrCode DeinitializeIfcDefinitions();
GSErrCode ResyncCompositeIfc();
GSErrCode RefreshMeshFollowers();
// A batch of element notifications begins or ends (not told to the recorder).
void BeginFollowerBatch();
void EndFollowerBatch();
// Reads the map layout placement into the remembered one.
GSErrCode RememberMapLayoutPlacement();
// Writes the remembered placement back when the current one differs from it.
GSErrCode RestoreMapLayoutPlacement();
GSErrCode RegisterProjectSettingsFactory();

} // namespace SyncActions

} // namespace KorvexBase

// Sets the action recorder (null: none); for tests of the host stand-in.
extern "C" __attribute__((visibility("default"))) void KorvexBaseSetActionRecorder(KorvexBase::ActionRecorder recorder);
