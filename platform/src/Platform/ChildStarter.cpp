#include "Platform/ChildStarter.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "Platform/ChildReaper.h"

// The started copy shares the process's memory and runs on a stack that no
// thread of the process owns: its code is left out of the sanitizers'
// instrumentation, which would take that stack for the starting thread's.
#define KX_IN_STARTED_COPY __attribute__((noinline, no_sanitize("address", "undefined")))

namespace Platform {

namespace {

using Clock = std::chrono::steady_clock;

// The signals a new program expects at their defaults, also where this process ignores them.
constexpr int kDefaultedSignals[] = {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2};
// The exit code of a started copy that did not run its program.
constexpr int kNotRun = 127;
// Where a program is searched when this process has no PATH, as the C library does.
const char* const kDefaultSearchPath = "/bin:/usr/bin";
// The stack a started copy runs on until its program runs; the copy calls only
// the system's thin wrappers, a few frames deep.
constexpr size_t kCopyStackBytes = 64 * 1024;

// What a started copy reads and tells, prepared before it begins: plain values
// and pointers into the request that holds it, nothing it must allocate.
struct CopyPlan {
    const char* const* paths = nullptr; // the program's candidate paths, in order
    size_t pathCount = 0;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    int input = -1;  // a duplicate of the caller's, valid as long as the start
    int output = -1; // likewise
    bool endsWithProcess = false;
    bool ownGroup = false;
    bool ownSession = false;
    bool detached = false;
    pid_t parent = 0;
    // The top of the stack of the program's own copy in a detached start.
    char* programStack = nullptr;
    // The error number of a start that failed in the copy; 0 while none.
    std::atomic<int> error{0};
    // The caller has given up on the start: what it starts is ended.
    std::atomic<bool> abandoned{false};
};

// One start, shared by its caller and the starting thread: the caller may give
// up on it (its bound passed, or its stop came) while the thread still works on it.
struct Request {
    Request() = default;
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    ~Request()
    {
        for (int descriptor : {copy.input, copy.output, doneSignal})
            if (descriptor >= 0)
                ::close(descriptor);
    }

    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::vector<std::string> candidates;
    std::vector<const char*> paths;
    std::vector<char*> argv;
    std::vector<char*> envp;
    CopyPlan copy;
    int doneSignal = -1; // eventfd: reads ready once the start is done
    // Guarded by the starter's lock.
    bool done = false;
    int error = 0;
    int pid = 0;
};

struct StarterState {
    explicit StarterState(StarterState* copied) : owner(::getpid()), inherited(copied) {}

    const pid_t owner; // the process whose thread serves this state
    StarterState* const inherited; // the state a copy of the process made by fork found
    std::mutex lock;   // guards what follows
    std::condition_variable changed;
    std::deque<std::shared_ptr<Request>> waiting;
    std::shared_ptr<Request> serving;
    Clock::time_point servingSince;
    char* copyStack = nullptr;    // the top of the started copy's stack
    char* programStack = nullptr; // the top of a detached program's copy's stack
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

// A duplicate of the caller's descriptor (-1 stays -1), which stays valid
// however long the start takes: the caller closes its own when it returns.
int Duplicate(int descriptor, int& duplicate)
{
    if (descriptor < 0)
        return 0;
    duplicate = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    return duplicate < 0 ? errno : 0;
}

// Makes everything the started copy reads; 0, or the error number.
int Prepare(const ChildStarter::Plan& plan, Request& request)
{
    request.arguments = plan.arguments;
    request.environment = plan.environment;
    request.candidates = Candidates(request.arguments.front());
    for (const std::string& candidate : request.candidates)
        request.paths.push_back(candidate.c_str());
    request.argv = PointerVector(request.arguments);
    request.envp = PointerVector(request.environment);
    CopyPlan& copy = request.copy;
    copy.paths = request.paths.data();
    copy.pathCount = request.paths.size();
    copy.argv = request.argv.data();
    copy.envp = request.envp.data();
    copy.endsWithProcess = plan.endsWithProcess;
    copy.ownGroup = plan.ownGroup;
    copy.ownSession = plan.ownSession || plan.detached;
    copy.detached = plan.detached;
    copy.parent = ::getpid();
    if (const int error = Duplicate(plan.input, copy.input); error != 0)
        return error;
    if (const int error = Duplicate(plan.output, copy.output); error != 0)
        return error;
    request.doneSignal = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return request.doneSignal < 0 ? errno : 0;
}

// ---- In the started copy: this process's memory, a stack of its own, only
// calls that are safe in a signal handler. ----

// Tells the error number to the starting thread and ends the copy.
[[noreturn]] KX_IN_STARTED_COPY void FailCopy(CopyPlan& copy, int error)
{
    copy.error.store(error);
    ::_exit(kNotRun);
}

KX_IN_STARTED_COPY bool IsDefaulted(int signal)
{
    for (int defaulted : kDefaultedSignals)
        if (defaulted == signal)
            return true;
    return false;
}

// Every signal that this process handles goes back to its default before any
// can arrive (a handler would run on the process's memory), and so does every
// signal a new program expects at its default; then nothing is blocked.
KX_IN_STARTED_COPY void DefaultSignals()
{
    struct sigaction defaulted {};
    defaulted.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_DFL)
            continue;
        if (current.sa_handler != SIG_IGN || IsDefaulted(signal))
            ::sigaction(signal, &defaulted, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Makes `from` the descriptor `to` (-1: leaves `to` as it is).
KX_IN_STARTED_COPY bool Redirect(int from, int to)
{
    return from < 0 || ::dup2(from, to) == to;
}

// Runs the first candidate that runs, as the C library's search does: a path
// that does not exist, or may not be run, lets the next one be tried.
[[noreturn]] KX_IN_STARTED_COPY void Exec(CopyPlan& copy)
{
    int error = ENOENT;
    for (size_t i = 0; i < copy.pathCount; ++i) {
        ::execve(copy.paths[i], copy.argv, copy.envp);
        if (errno == EACCES)
            error = EACCES;
        else if (errno != ENOENT && errno != ENOTDIR)
            FailCopy(copy, errno);
    }
    FailCopy(copy, error);
}

// Becomes the program: its session or group, its signals, its descriptors.
[[noreturn]] KX_IN_STARTED_COPY void RunProgram(CopyPlan& copy)
{
    if (copy.ownSession)
        ::setsid();
    else if (copy.ownGroup)
        ::setpgid(0, 0);
    DefaultSignals();
    if (!Redirect(copy.input, STDIN_FILENO) || !Redirect(copy.output, STDOUT_FILENO)
        || !Redirect(copy.output, STDERR_FILENO))
        FailCopy(copy, errno);
    // Nothing of ours beyond the first three reaches the program.
    ::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
    Exec(copy);
}

KX_IN_STARTED_COPY int RunDetachedProgram(void* plan)
{
    RunProgram(*static_cast<CopyPlan*>(plan));
}

// The go-between of a detached start: starts the program's own copy, so that
// the program is no child of the process, and ends once the program runs.
[[noreturn]] KX_IN_STARTED_COPY void Detach(CopyPlan& copy)
{
    const pid_t program = ::clone(RunDetachedProgram, copy.programStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &copy);
    if (program < 0)
        FailCopy(copy, errno);
    // Nobody waits for the program any more: it is ended while it is still a
    // child here, its id not yet free.
    if (copy.abandoned.load())
        ::kill(program, SIGKILL);
    ::_exit(0);
}

KX_IN_STARTED_COPY int RunCopy(void* plan)
{
    CopyPlan& copy = *static_cast<CopyPlan*>(plan);
    if (copy.endsWithProcess) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The process may have ended before the signal was asked for: then it
        // never comes, and nobody waits for the program any more.
        if (::getppid() != copy.parent)
            ::_exit(kNotRun);
    }
    if (copy.detached)
        Detach(copy);
    RunProgram(copy);
}

// ---- On the starting thread. ----

void CollectCopy(pid_t copy)
{
    while (::waitpid(copy, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Starts the copy, which shares this process's memory, and waits (the system
// holds this thread meanwhile) until it runs its program or has ended. 0 and
// the program's id (0 for a detached one), or the error number.
int StartCopy(CopyPlan& copy, char* stack, int& pid)
{
    // No signal reaches the copy before it has put this process's handlers aside.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t started = ::clone(RunCopy, stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &copy);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (started < 0)
        return cloneError;
    const int error = copy.error.load();
    // A copy that did not run its program, and the go-between of a detached
    // start, have ended by now, or are about to: collected here.
    if (error != 0 || copy.detached)
        CollectCopy(started);
    pid = error == 0 && !copy.detached ? started : 0;
    return error;
}

// Hands the start's outcome to its caller, or ends what it started when the
// caller has given up on it. Caller holds the lock.
void Finish(Request& request, int error, int pid)
{
    if (!request.copy.abandoned.load()) {
        request.error = error;
        request.pid = pid;
        request.done = true;
        const uint64_t one = 1;
        (void)!::write(request.doneSignal, &one, sizeof one);
        return;
    }
    if (error != 0 || pid <= 0)
        return;
    // Not collected yet: neither id can be another's.
    if (request.copy.ownGroup)
        ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    ChildReaper::Adopt(pid);
}

void Serve(StarterState& state)
{
    std::unique_lock<std::mutex> guard(state.lock);
    for (;;) {
        state.changed.wait(guard, [&] { return !state.waiting.empty(); });
        const std::shared_ptr<Request> request = std::move(state.waiting.front());
        state.waiting.pop_front();
        state.serving = request;
        state.servingSince = Clock::now();
        request->copy.programStack = state.programStack;
        guard.unlock();
        int pid = 0;
        const int error = StartCopy(request->copy, state.copyStack, pid);
        guard.lock();
        state.serving.reset();
        Finish(*request, error, pid);
    }
}

// The top of a stack of kCopyStackBytes above a page that may not be touched,
// which ends a stack that would grow too deep; null when there is no memory.
char* MapStack()
{
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    void* mapped = ::mmap(nullptr, page + kCopyStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
        -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    ::mprotect(mapped, page, PROT_NONE);
    return static_cast<char*>(mapped) + page + kCopyStackBytes;
}

// Starts the thread on first use; false when it cannot be started. Caller holds the lock.
bool EnsureServing(StarterState& state)
{
    if (state.running)
        return true;
    if (state.copyStack == nullptr)
        state.copyStack = MapStack();
    if (state.programStack == nullptr)
        state.programStack = MapStack();
    if (state.copyStack == nullptr || state.programStack == nullptr)
        return false;
    try {
        // Detached: it serves until the process has ended and uses only the state above.
        std::thread([&state] { Serve(state); }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    state.running = true;
    return true;
}

// The caller gives up on its start: withdrawn while it waits, ended by the
// starting thread once started when it is under way. Caller holds the lock.
int GiveUp(StarterState& state, Request& request, int error)
{
    const auto waiting = std::find_if(state.waiting.begin(), state.waiting.end(),
        [&](const std::shared_ptr<Request>& queued) { return queued.get() == &request; });
    if (waiting != state.waiting.end())
        state.waiting.erase(waiting);
    else
        request.copy.abandoned.store(true);
    return error;
}

int MillisecondsUntil(Clock::time_point moment)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT32_MAX));
}

// Waits for the start within its bound; once the stop has come, only while no
// other start holds the starting thread. 0, or the error number.
int AwaitStart(StarterState& state, Request& request, const ChildStarter::Plan& plan)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(plan.boundMs, 0));
    constexpr auto held = std::chrono::milliseconds(ChildStarter::HeldAfterMs);
    bool stopped = false;
    for (;;) {
        Clock::time_point lookAgain = deadline;
        {
            std::lock_guard<std::mutex> guard(state.lock);
            if (request.done)
                return request.error;
            const Clock::time_point now = Clock::now();
            if (now >= deadline)
                return GiveUp(state, request, ETIMEDOUT);
            if (stopped) {
                // Another start under way holds the thread once it has taken
                // `held`; until then, and while the thread serves this start or
                // is between two, the wait goes on, looking again meanwhile.
                const bool behindAnother = state.serving != nullptr && state.serving.get() != &request;
                if (behindAnother && now - state.servingSince >= held)
                    return GiveUp(state, request, ECANCELED);
                lookAgain = std::min(deadline, (behindAnother ? state.servingSince : now) + held);
            }
        }
        pollfd watched[2] = {{request.doneSignal, POLLIN, 0}, {stopped ? -1 : plan.stopDescriptor, POLLIN, 0}};
        if (::poll(watched, 2, MillisecondsUntil(lookAgain)) > 0 && watched[1].revents != 0)
            stopped = true;
    }
}

} // namespace

int ChildStarter::Start(const Plan& plan, int& pid)
{
    pid = 0;
    if (plan.arguments.empty() || plan.arguments.front().empty())
        return ENOENT;
    const auto request = std::make_shared<Request>();
    if (const int error = Prepare(plan, *request); error != 0)
        return error;
    StarterState& state = Starter();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (!EnsureServing(state))
            return EAGAIN;
        state.waiting.push_back(request);
    }
    state.changed.notify_all();
    const int error = AwaitStart(state, *request, plan);
    if (error == 0)
        pid = request->pid;
    return error;
}

} // namespace Platform
