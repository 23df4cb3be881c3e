#include "support/ThreadWait.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace korvex::test {
namespace {

// The number of the system call the thread is blocked in; -1 while it runs or
// when it cannot be read.
long BlockedCall(pid_t thread)
{
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long call = -1;
    return file >> call ? call : -1;
}

} // namespace

pid_t CurrentThreadId()
{
    return gettid();
}

bool WaitUntilBlockedIn(pid_t thread, std::initializer_list<long> calls, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const long call = BlockedCall(thread);
        for (long wanted : calls) {
            if (call == wanted)
                return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace korvex::test
