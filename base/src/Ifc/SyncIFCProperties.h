#pragma once
// The IFC properties of an element kept in step with those its composite carries
// in its user data ("IFC" block). The element's user data remembers which of its
// properties came from the composite (flags of its "IFCProperties" block) and
// which composite was applied last ("IFCSyncedComposite"). When the user changed
// a synced property, a decision D rules: the project's "DEFAULT_IFC_SYNC_OP", or
// the user's answer to a question. D holds for the rest of a notification batch
// and is reset to undecided at every batch edge.
#include "Api/ApiGuid.h"
#include "GS/GSTypes.h"

namespace KorvexBase {

enum IfcSyncDecision : int {
    kSyncSuspended = -1,
    kSyncUndecided = 0,
    kSyncAskEach = 1,
    kSyncKeepUsers = 2,
    kSyncDerive = 3,
    kSyncLeave = 4,
    kSyncDesync = 5,
};

// Makes the process-wide decision D undecided (at every batch edge).
void ResetIfcSyncDecisionOfBatch();

// Synchronises one element (force: as new, deriving everything without asking;
// ask: questions may decide). 0, or the host's code of a failing read or write.
GSErrCode SyncIFCProperties(const API_Guid& element, bool force, bool ask);

} // namespace KorvexBase
