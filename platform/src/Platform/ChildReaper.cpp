#include "Platform/ChildReaper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Platform {

namespace {

struct Adopted {
    int pid;
    int descriptor; // pidfd: reads ready once the program has ended
};

struct ReaperState {
    std::mutex lock;
    std::vector<Adopted> watched;
    std::vector<int> lookedAt; // programs without a descriptor, looked at in turn
    int wake = -1;             // eventfd: a program was adopted
    bool running = false;
};

ReaperState& State()
{
    // Never destroyed: the reaper's thread runs on while the process ends.
    static auto* state = new ReaperState();
    return *state;
}

// True once the program has ended and is collected (or is no child of ours any more).
bool Collected(int pid)
{
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    return result != 0;
}

// The descriptors to wait on: the wake first, then one per watched program.
std::vector<pollfd> Watched(ReaperState& state)
{
    std::lock_guard<std::mutex> guard(state.lock);
    std::vector<pollfd> watched{{state.wake, POLLIN, 0}};
    for (const Adopted& adopted : state.watched)
        watched.push_back({adopted.descriptor, POLLIN, 0});
    return watched;
}

// How long the next wait may take: without limit unless programs wait to be looked at.
int NextLookMs(ReaperState& state)
{
    std::lock_guard<std::mutex> guard(state.lock);
    return state.lookedAt.empty() ? -1 : ChildReaper::LookPeriodMs;
}

// Collects the program of a descriptor that read ready, and forgets it.
void Collect(ReaperState& state, int descriptor)
{
    std::lock_guard<std::mutex> guard(state.lock);
    for (auto at = state.watched.begin(); at != state.watched.end(); ++at) {
        if (at->descriptor != descriptor)
            continue;
        if (!Collected(at->pid))
            return; // not ended after all: watched on
        ::close(at->descriptor);
        state.watched.erase(at);
        return;
    }
}

void LookAtAll(ReaperState& state)
{
    std::lock_guard<std::mutex> guard(state.lock);
    std::erase_if(state.lookedAt, Collected);
}

void Reap()
{
    ReaperState& state = State();
    for (;;) {
        std::vector<pollfd> watched = Watched(state);
        if (::poll(watched.data(), watched.size(), NextLookMs(state)) < 0)
            continue; // EINTR; the descriptors are the reaper's own and stay valid
        if (watched[0].revents != 0) {
            uint64_t count = 0;
            (void)!::read(state.wake, &count, sizeof count);
        }
        for (std::size_t i = 1; i < watched.size(); ++i)
            if (watched[i].revents != 0)
                Collect(state, watched[i].fd);
        LookAtAll(state);
    }
}

// Starts the thread on first use; false when it cannot be started. Caller holds the lock.
bool EnsureRunning(ReaperState& state)
{
    if (state.running)
        return true;
    if (state.wake < 0)
        state.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state.wake < 0)
        return false;
    try {
        // Detached: it waits until the process ends and uses only the state above.
        std::thread(Reap).detach();
    } catch (const std::system_error&) {
        return false;
    }
    state.running = true;
    return true;
}

// A pidfd tells the program's end at once and is closed on exec by itself; -1
// when the system gives none (an old system, or no descriptor left).
int EndDescriptor(int pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Takes the program; false when every place is taken. Caller holds the lock.
bool Take(ReaperState& state, int pid)
{
    if (state.watched.size() < ChildReaper::MostWatched) {
        if (const int descriptor = EndDescriptor(pid); descriptor >= 0) {
            state.watched.push_back({pid, descriptor});
            return true;
        }
    }
    if (state.lookedAt.size() >= ChildReaper::MostLookedAt)
        return false;
    state.lookedAt.push_back(pid);
    return true;
}

} // namespace

bool ChildReaper::Adopt(int pid)
{
    ReaperState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!EnsureRunning(state) || !Take(state, pid))
        return false;
    const uint64_t one = 1;
    (void)!::write(state.wake, &one, sizeof one);
    return true;
}

std::size_t ChildReaper::Waiting()
{
    ReaperState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.watched.size() + state.lookedAt.size();
}

} // namespace Platform
