#include "Program/ExitWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "Platform/HostLoop.h"
#include "Platform/ProcessStop.h"

namespace HostProgram {

namespace {

using Clock = std::chrono::steady_clock;

// What the watch and the main thread share. Never destroyed: the watch runs on
// while the process ends, static objects' destructors included.
struct WatchState {
    std::mutex lock;
    std::string step = "starting";
    bool deadlineSet = false;
    Clock::time_point deadline{};
    int signals = -1; // signalfd of SIGINT and SIGTERM, read without waiting
    std::atomic<bool> stopping{false}; // a first signal was taken
    int wake = -1;    // eventfd: the deadline was set by the main thread
};

WatchState& State()
{
    static auto* state = new WatchState();
    return *state;
}

// One line on standard error in one write, safe beside the main thread's own output.
void Say(const std::string& text)
{
    const std::string line = "korvex-host: " + text + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}

std::string CurrentStep()
{
    WatchState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.step;
}

// Sets the deadline unless it is set; false when it was.
bool SetDeadline(WatchState& state)
{
    if (state.deadlineSet)
        return false;
    state.deadlineSet = true;
    state.deadline = Clock::now() + std::chrono::seconds(ExitDeadlineSeconds);
    return true;
}

// Milliseconds to wait for the next event: until the deadline, or without limit.
int WaitMs()
{
    WatchState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.deadlineSet)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(state.deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left) + 1);
}

bool DeadlinePassed()
{
    WatchState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.deadlineSet && Clock::now() >= state.deadline;
}

// A signal arrived: the first stops the host, a second ends the process.
void TakeSignal(int number)
{
    WatchState& state = State();
    if (state.stopping.exchange(true)) {
        Say(std::string("second SIG") + sigabbrev_np(number) + " while " + CurrentStep() + ": ended at once");
        ::_exit(128 + number);
    }
    {
        std::lock_guard<std::mutex> guard(state.lock);
        SetDeadline(state);
    }
    Platform::ProcessStop::Begin();
    Platform::HostLoop::Quit();
}

// The next signal that has come, 0 when none has (or the main thread took it first).
int ReadSignal(int descriptor)
{
    signalfd_siginfo info{};
    const ssize_t got = ::read(descriptor, &info, sizeof info);
    return got == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
}

void Watch()
{
    WatchState& state = State();
    for (;;) {
        pollfd watched[2] = {{state.signals, POLLIN, 0}, {state.wake, POLLIN, 0}};
        const int ready = ::poll(watched, 2, WaitMs());
        if (ready < 0 && errno != EINTR)
            return; // cannot happen with valid descriptors; the exit then has no deadline
        if (ready > 0 && (watched[0].revents & POLLIN) != 0) {
            if (const int number = ReadSignal(state.signals))
                TakeSignal(number);
        }
        if (ready > 0 && (watched[1].revents & POLLIN) != 0) {
            uint64_t count = 0;
            (void)!::read(state.wake, &count, sizeof count);
        }
        if (DeadlinePassed()) {
            Say("the exit did not end within " + std::to_string(ExitDeadlineSeconds) + " s; still waiting: "
                + CurrentStep() + "; the process ends now");
            ::_exit(ExitDeadlineExit);
        }
    }
}

sigset_t WatchedSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

void CloseDescriptor(int& descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

// Without a watch the signals must not stay blocked (the process could then be
// ended only by SIGKILL): their default action, which a shell that started the
// host in the background may have turned into ignoring, ends the process.
bool GiveUp(const sigset_t& signals, const std::string& why)
{
    WatchState& state = State();
    CloseDescriptor(state.signals);
    CloseDescriptor(state.wake);
    Say("cannot watch for signals (" + why + "): SIGINT and SIGTERM end the process at once, without its exit");
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    return false;
}

} // namespace

bool ExitWatch::Start()
{
    const sigset_t signals = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    WatchState& state = State();
    state.signals = ::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (state.signals < 0)
        return GiveUp(signals, std::strerror(errno));
    state.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state.wake < 0)
        return GiveUp(signals, std::strerror(errno));
    try {
        // Detached: it watches until the process has ended, and touches nothing
        // that the process's end destroys.
        std::thread(Watch).detach();
    } catch (const std::system_error& error) {
        return GiveUp(signals, error.what());
    }
    return true;
}

void ExitWatch::Step(const std::string& step)
{
    WatchState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.step = step;
}

void ExitWatch::ExitBegins(const std::string& step)
{
    WatchState& state = State();
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.step = step;
        wake = SetDeadline(state);
    }
    const uint64_t one = 1;
    if (wake && state.wake >= 0)
        (void)!::write(state.wake, &one, sizeof one);
}

void ExitWatch::TakePendingSignals()
{
    WatchState& state = State();
    if (state.signals < 0)
        return;
    while (const int number = ReadSignal(state.signals))
        TakeSignal(number);
}

} // namespace HostProgram
