#pragma once
// Waiting, in a test, until another thread of this process is blocked in a system
// call: the sure sign that it has reached a wait that the test then ends, where a
// fixed pause only makes it likely.
#include <sys/types.h>

#include <initializer_list>

namespace korvex::test {

// The calling thread's id, for another thread to wait on.
pid_t CurrentThreadId();

// True once the thread `thread` of this process is blocked in one of the system
// calls `calls` (numbers of <sys/syscall.h>); false when it is not within
// `timeoutMs`.
bool WaitUntilBlockedIn(pid_t thread, std::initializer_list<long> calls, int timeoutMs);

} // namespace korvex::test
