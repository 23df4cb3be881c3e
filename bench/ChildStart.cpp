// The start of a child program: /bin/true started and collected once it has
// exited, by Platform::ChildProcess (the process's starter thread) and by
// posix_spawn, in the same run, each waiting for the exit the same way (a
// descriptor for the program's end, then the collection). Measured in a process
// that holds no extra heap and again after 1 GB of heap was touched, page by
// page: a start that copies the process grows with it, a spawn does not. The
// medians of many starts, taken in turns, are compared.
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Processes.h"
#include "harness/Summary.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kProgram = "/bin/true";
constexpr int kStarts = 200;
constexpr size_t kGigabyte = size_t(1) << 30;
// How long one start may take to end before the run counts as failed.
constexpr int kExitBoundMs = 60000;
// ChildProcess's start of /bin/true within 1.25 times a spawn's, at every heap size.
constexpr double kGoal = 1.25;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Waits for the program's end through a descriptor for it and collects it, as
// ChildProcess::WaitFor does; false when it did not end in time or did not
// exit with 0, as the other side's check asks of its program too.
bool AwaitExit(pid_t pid)
{
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (ended < 0)
        return false;
    pollfd watched{ended, POLLIN, 0};
    const bool ready = poll(&watched, 1, kExitBoundMs) == 1;
    close(ended);
    int status = 0;
    return ready && waitpid(pid, &status, WNOHANG) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One start and exit; a negative time when it failed.
double OursOnce()
{
    const Clock::time_point start = Clock::now();
    std::unique_ptr<Platform::ChildProcess> child;
    if (Platform::ChildProcess::Start({kProgram}, child) != 0
        || child->WaitFor(kExitBoundMs) != Platform::ChildProcess::WaitEnd::Ended || child->ExitCode() != 0)
        return -1;
    return MillisecondsSince(start);
}

double SpawnOnce()
{
    const Clock::time_point start = Clock::now();
    char* const arguments[] = {const_cast<char*>(kProgram), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, kProgram, nullptr, nullptr, arguments, environ) != 0 || !AwaitExit(pid))
        return -1;
    return MillisecondsSince(start);
}

// Medians of both, in turns; false when a start failed.
bool Measure(const std::string& size, double& ours, double& spawn)
{
    std::vector<double> oursTimes, spawnTimes;
    for (int i = 0; i < kStarts; ++i) {
        oursTimes.push_back(OursOnce());
        spawnTimes.push_back(SpawnOnce());
        if (oursTimes.back() < 0 || spawnTimes.back() < 0) {
            std::printf("%-8s a start failed (ours %.3f, posix_spawn %.3f)\n", size.c_str(), oursTimes.back(),
                spawnTimes.back());
            return false;
        }
    }
    ours = korvex::bench::Median(oursTimes);
    spawn = korvex::bench::Median(spawnTimes);
    std::printf("%-8s %12.3f %14.3f %8.2fx\n", size.c_str(), ours, spawn, ours / spawn);
    return true;
}

// False when a start failed; the goal row tells whether the goal was met.
bool MeasureWithHeap(const std::string& size, size_t bytes)
{
    std::unique_ptr<char[]> heap(bytes > 0 ? new char[bytes] : nullptr);
    if (heap)
        std::memset(heap.get(), 1, bytes); // every page touched: the process holds it
    double ours = 0, spawn = 0;
    const bool measured = Measure(size, ours, spawn);
    korvex::bench::SummaryAtMost("ChildStart " + size, "posix_spawn", measured ? ours / spawn : 0, kGoal);
    return measured;
}

} // namespace

int main()
{
    std::printf("median ms of %d starts of %s, start to collected exit\n", kStarts, kProgram);
    std::printf("%-8s %12s %14s %9s\n", "heap", "ChildProcess", "posix_spawn", "ratio");
    // Both sides once before measuring: the starter thread and the program's pages.
    OursOnce();
    SpawnOnce();
    bool measured = MeasureWithHeap("0 GB", 0);
    measured = MeasureWithHeap("1 GB", kGigabyte) && measured;
    return measured ? 0 : 1;
}
