#pragma once
// Element synchronisation: the registry of followers kept in step with the
// project, and the work on a parent's followers when the parent is made,
// edited or deleted. All of it runs in the host's notification handlers on the
// main thread; the floor plan is the current database while it works, and the
// database current before is restored on every path.
//
// Work ends in every project: within one call an element that is being
// synchronised is not entered again (a cycle of parents ends), and within one
// batch of notifications an element leads its followers at most once (the
// changes it makes, and their notifications, do not start it again), while a
// chain of parents still follows in the same batch.
#include "Api/HostFunctionList.h"

namespace KorvexBase::Sync {

// SyncFollowers' answers besides NoError and host codes.
constexpr GSErrCode kNoFollowers = -1;
constexpr GSErrCode kNoTopTexture = -2;

// Walks every element: observes it, registers its enabled record under its
// parent and, when any element holds a record of its own, rebuilds the floor
// plan and the 3D window once.
GSErrCode RebuildSyncRegistry();
void ClearSyncRegistry();

// Brings the element's own record into the registry (following its parent
// first), then its followers into step with it and, with `withHosted`, the
// windows, doors and skylights it holds. With `topTextureOnly` the followers'
// top textures are re-cut and nothing else changes. Answers NoError, the code
// of the failing host call, kNoFollowers, or kNoTopTexture.
GSErrCode SyncFollowers(const API_Guid& element, bool withHosted, bool topTextureOnly);

// Forgets the element as follower and as parent, and deletes its followers
// that follow its existence, in one call.
GSErrCode DeleteFollowers(const API_Guid& element);

// Synchronises the followers of every mesh that holds a record of its own.
GSErrCode RefreshMeshFollowers();

// A batch of element notifications begins or ends.
void BeginBatch();
void EndBatch();

} // namespace KorvexBase::Sync
