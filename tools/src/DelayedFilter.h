#pragma once
// The partner's element filter, started from the palette: Ctrl+F goes to the
// host at once (the caller sends it), and a worker thread asks, 100 ms later, for
// the instance assignment tool. The worker only waits: the command itself is
// posted to the add-on's main-thread queue, so that the tool opens on the main
// thread as every other command does. Unloading cancels a pending command and
// joins the worker, so no thread outlives the add-on.
#include <chrono>

class Addon;

namespace DelayedFilter {

constexpr std::chrono::milliseconds kDelay{100};

// Starts the worker (after joining the one before, if any). Main thread.
void Start(Addon& addon);
// Cancels a command not yet posted and joins the worker. Main thread.
void CancelAndJoin();

} // namespace DelayedFilter
