#pragma once
// The host notifications of the base add-on and the state they keep: element
// events (in batches framed by -1 and -2) and project events, dispatched to the
// synchronisation actions. All of it runs on the host's main thread.
#include "Api/NotificationTypes.h"

namespace KorvexBase {

struct DispatchState {
    // Set by some element events; consumed at the end of their batch.
    bool rebuildPending = false;
    // Set when a project is made or opened; consumed by the first library event after it.
    bool openPending = false;
    // Set when the open-pending flag is consumed; cleared when the project closes.
    bool projectOpen = false;
};

DispatchState& Dispatch();

// Element notification codes besides Host::ElementEvent.
constexpr Int32 kRebuildOnlyEvents[] = {11, 16};
constexpr Int32 kTopTextureEventFirst = 12;
constexpr Int32 kTopTextureEventLast = 15;

GSErrCode ElementEventHandler(const Host::ElementNotification* notification);
// Always answers 0, unless an action throws (then APIERR_GENERAL).
GSErrCode ProjectEventHandler(Host::ProjectEvent event, Int32 parameter);
GSErrCode IgnoreViewEvent(const Host::ViewEvent* event);

} // namespace KorvexBase
