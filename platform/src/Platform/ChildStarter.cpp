#include "Platform/ChildStarter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

namespace Platform {

namespace {

// The signals a new program expects at their defaults.
constexpr int kDefaultedSignals[] = {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2};
// The exit code of a forked copy that did not run its program.
constexpr int kNotRun = 127;
// Where a program is searched when this process has no PATH, as the C library does.
const char* const kDefaultSearchPath = "/bin:/usr/bin";

// A start made ready for the fork: everything the forked copy reads. It points
// into the plan, which outlives the start.
struct Prepared {
    const ChildStarter::Plan* plan = nullptr;
    std::vector<std::string> candidates;
    std::vector<const char*> paths;
    std::vector<char*> argv;
    std::vector<char*> envp;
    pid_t parent = 0;
};

// One start handed to the starting thread, and how it went.
struct Request {
    const Prepared* prepared = nullptr;
    int error = 0;
    int pid = 0;
    bool done = false;
};

struct StarterState {
    explicit StarterState(StarterState* copied) : owner(::getpid()), inherited(copied) {}

    const pid_t owner; // the process whose thread serves this state
    StarterState* const inherited; // the state a copy of the process made by fork found
    std::mutex starts; // one start at a time
    std::mutex lock;   // guards what follows
    std::condition_variable changed;
    Request* pending = nullptr;
    bool running = false;
};

StarterState& Starter()
{
    // Never destroyed: the starting thread waits on it until the process has
    // ended. A copy of the process made by fork (without exec) has none of the
    // process's threads, and the copied state's locks may be held for good: it
    // makes a state of its own, which keeps the copied one reachable.
    static std::atomic<StarterState*> current{nullptr};
    StarterState* state = current.load();
    while (state == nullptr || state->owner != ::getpid()) {
        auto* own = new StarterState(state);
        if (current.compare_exchange_strong(state, own))
            return *own;
        delete own; // another thread made one meanwhile: `state` holds it now
    }
    return *state;
}

// The paths to try for the program, in order: itself when it holds '/', else
// each folder of the search path (an empty entry is the current folder).
std::vector<std::string> Candidates(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return {program};
    const char* searched = std::getenv("PATH");
    std::string_view folders = searched != nullptr ? searched : kDefaultSearchPath;
    std::vector<std::string> candidates;
    for (;;) {
        const size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        candidates.push_back((folder.empty() ? std::string(".") : std::string(folder)) + "/" + program);
        if (colon == std::string_view::npos)
            return candidates;
        folders.remove_prefix(colon + 1);
    }
}

// A null-terminated vector of pointers into `texts`.
std::vector<char*> PointerVector(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const std::string& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

Prepared Prepare(const ChildStarter::Plan& plan)
{
    Prepared prepared;
    prepared.plan = &plan;
    prepared.candidates = Candidates(plan.arguments.front());
    for (const std::string& candidate : prepared.candidates)
        prepared.paths.push_back(candidate.c_str());
    prepared.argv = PointerVector(plan.arguments);
    prepared.envp = PointerVector(plan.environment);
    prepared.parent = ::getpid();
    return prepared;
}

// ---- In the forked copy: only calls that are safe after a fork. ----

// Writes the error number to the start's pipe and ends the copy.
[[noreturn]] void FailCopy(int errorPipe, int error)
{
    while (::write(errorPipe, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(kNotRun);
}

void ResetSignals()
{
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (int signal : kDefaultedSignals)
        ::sigaction(signal, &defaultAction, nullptr);
}

// Makes `from` the descriptor `to` (-1: leaves `to` as it is). A descriptor
// duplicated onto itself would stay closed on exec: it is kept open instead.
bool Redirect(int from, int to)
{
    if (from < 0)
        return true;
    if (from == to)
        return ::fcntl(to, F_SETFD, 0) == 0;
    return ::dup2(from, to) == to;
}

// Forks the program's own copy and ends this one, so that the program is no
// child of the process; the program's copy goes on in a session of its own.
void Detach(int errorPipe)
{
    const pid_t program = ::_Fork();
    if (program < 0)
        FailCopy(errorPipe, errno);
    if (program > 0)
        ::_exit(0);
    ::setsid();
}

// Runs the first candidate that runs, as the C library's search does: a path
// that does not exist, or may not be run, lets the next one be tried.
[[noreturn]] void Exec(const Prepared& prepared, int errorPipe)
{
    int error = ENOENT;
    for (const char* path : prepared.paths) {
        ::execve(path, prepared.argv.data(), prepared.envp.data());
        if (errno == EACCES)
            error = EACCES;
        else if (errno != ENOENT && errno != ENOTDIR)
            FailCopy(errorPipe, errno);
    }
    FailCopy(errorPipe, error);
}

[[noreturn]] void RunCopy(const Prepared& prepared, int errorPipe)
{
    const ChildStarter::Plan& plan = *prepared.plan;
    if (plan.endsWithProcess) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The process may have ended before the signal was asked for: then it
        // never comes, and nobody waits for the program any more.
        if (::getppid() != prepared.parent)
            ::_exit(kNotRun);
    }
    if (plan.detached)
        Detach(errorPipe);
    else if (plan.ownSession)
        ::setsid();
    ResetSignals();
    if (!Redirect(plan.input, STDIN_FILENO) || !Redirect(plan.output, STDOUT_FILENO)
        || !Redirect(plan.output, STDERR_FILENO))
        FailCopy(errorPipe, errno);
    // Nothing of ours beyond the first three reaches the program; the error pipe
    // closes with its start.
    ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
    Exec(prepared, errorPipe);
}

// ---- On the starting thread. ----

// What the forked copy reported: 0 once the program runs (the pipe closed with
// its start), or the error number.
int ReadStartError(int descriptor)
{
    int error = 0;
    ssize_t got;
    do {
        got = ::read(descriptor, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

void CollectCopy(pid_t copy)
{
    while (::waitpid(copy, nullptr, 0) < 0 && errno == EINTR) {
    }
}

int Fork(const Prepared& prepared, int& pid)
{
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0)
        return errno;
    // Not fork(): the handlers that libraries register for a forked child (one
    // of the library's own among them) would run in the copy, and may take locks
    // that another thread of the process held at the fork, for good. The copy
    // runs nothing but the program.
    const pid_t copy = ::_Fork();
    if (copy == 0) {
        ::close(errorPipe[0]);
        RunCopy(prepared, errorPipe[1]);
    }
    const int forkError = copy < 0 ? errno : 0;
    ::close(errorPipe[1]);
    const int error = forkError != 0 ? forkError : ReadStartError(errorPipe[0]);
    ::close(errorPipe[0]);
    // A copy that did not run its program, and the go-between of a detached
    // start, are collected here.
    if (copy > 0 && (error != 0 || prepared.plan->detached))
        CollectCopy(copy);
    pid = error == 0 && !prepared.plan->detached ? copy : 0;
    return error;
}

void Serve()
{
    StarterState& state = Starter();
    std::unique_lock<std::mutex> guard(state.lock);
    for (;;) {
        state.changed.wait(guard, [&] { return state.pending != nullptr; });
        Request& request = *state.pending;
        guard.unlock();
        request.error = Fork(*request.prepared, request.pid);
        guard.lock();
        request.done = true;
        state.pending = nullptr;
        state.changed.notify_all();
    }
}

// Starts the thread on first use; false when it cannot be started. Caller holds the lock.
bool EnsureServing(StarterState& state)
{
    if (state.running)
        return true;
    try {
        // Detached: it serves until the process has ended and uses only the state above.
        std::thread(Serve).detach();
    } catch (const std::system_error&) {
        return false;
    }
    state.running = true;
    return true;
}

} // namespace

int ChildStarter::Start(const Plan& plan, int& pid)
{
    pid = 0;
    if (plan.arguments.empty() || plan.arguments.front().empty())
        return ENOENT;
    const Prepared prepared = Prepare(plan);
    StarterState& state = Starter();
    std::lock_guard<std::mutex> one(state.starts);
    std::unique_lock<std::mutex> guard(state.lock);
    if (!EnsureServing(state))
        return EAGAIN;
    Request request;
    request.prepared = &prepared;
    state.pending = &request;
    state.changed.notify_all();
    state.changed.wait(guard, [&] { return request.done; });
    pid = request.pid;
    return request.error;
}

} // namespace Platform
