#include "Platform/FaultSignals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace Platform {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr int kMaxNesting = 16;

// Process-wide: the handlers are installed while any thread is inside a region.
std::mutex g_installMutex;
int g_openRegions = 0;
std::atomic<bool> g_installed{false};
struct sigaction g_previous[kSignalCount];

// Per thread: the open regions' filters and their depth, and the alternate
// signal stack the thread's first region gave it. The handler on a faulting
// thread reaches them through a thread-specific key, set when the thread enters
// its first region: the library is loaded with dlopen (by each add-on), so its
// thread-local block may be set up on a thread's first use, which may allocate
// and must not happen inside a signal handler; reading a key's value (a low key,
// in the thread's own block) never allocates. The record has no destructor: a
// thread-local with one would keep the library tied to the thread (the host's
// main thread outlives an add-on). The stack stays with the thread from region
// to region (a region is entered for every request a server thread serves, and
// mapping and unmapping a stack each time makes every processor that runs the
// process drop its address translations) and goes with the thread through the
// key's destructor; a thread that outlives the library keeps it.
struct ThreadRegions {
    FaultFilter filters[kMaxNesting] = {};
    int depth = 0;
    // The thread's fault was reported in this region. Its recurrence, when the
    // faulting instruction runs again for the previous handler, finds ours in
    // place again if another thread entered a region meanwhile: it is the same
    // fault, not reported twice.
    volatile sig_atomic_t reported = 0;
    void* alternateStack = nullptr;
    size_t alternateStackSize = 0;
};
thread_local ThreadRegions t_regions;
pthread_key_t g_regionsKey;
bool g_regionsKeyMade = false; // under g_installMutex

// The key goes with the library copy that made it.
struct RegionsKeyRelease {
    ~RegionsKeyRelease()
    {
        if (g_regionsKeyMade)
            pthread_key_delete(g_regionsKey);
    }
} g_regionsKeyRelease;

void ReleaseAlternateStack(ThreadRegions& regions);

// The key's destructor: a thread that ends gives its alternate stack back.
void ReleaseAtThreadEnd(void* regions)
{
    ReleaseAlternateStack(*static_cast<ThreadRegions*>(regions));
}

// The calling thread's regions, made reachable from the handler.
ThreadRegions& OwnRegions()
{
    {
        std::lock_guard<std::mutex> lock(g_installMutex);
        if (!g_regionsKeyMade)
            g_regionsKeyMade = pthread_key_create(&g_regionsKey, ReleaseAtThreadEnd) == 0;
    }
    if (g_regionsKeyMade && pthread_getspecific(g_regionsKey) == nullptr)
        pthread_setspecific(g_regionsKey, &t_regions);
    return t_regions;
}

// An alternate signal stack for the thread, so that a stack overflow can still be
// reported. A stack the thread already has (a sanitizer's, the host's) is used as
// it is.
void EnsureAlternateStack(ThreadRegions& regions)
{
    if (regions.alternateStack != nullptr)
        return;
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0)
        return;
    size_t size = std::max<size_t>(static_cast<size_t>(SIGSTKSZ), 64 * 1024);
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = size;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(memory, size);
        return;
    }
    regions.alternateStack = memory;
    regions.alternateStackSize = size;
}

// Gives back the stack EnsureAlternateStack gave the thread, if it is still the
// thread's.
void ReleaseAlternateStack(ThreadRegions& regions)
{
    if (regions.alternateStack == nullptr)
        return;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == regions.alternateStack) {
        stack_t disable{};
        disable.ss_flags = SS_DISABLE;
        sigaltstack(&disable, nullptr);
    }
    munmap(regions.alternateStack, regions.alternateStackSize);
    regions.alternateStack = nullptr;
    regions.alternateStackSize = 0;
}

const void* InstructionOf(void* context)
{
    auto* machine = static_cast<ucontext_t*>(context);
    if (machine == nullptr)
        return nullptr;
#if defined(__x86_64__)
    return reinterpret_cast<const void*>(machine->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<const void*>(machine->uc_mcontext.pc);
#else
    return nullptr;
#endif
}

void RestorePrevious()
{
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed.store(false);
}

void OnFault(int signal, siginfo_t* info, void* context)
{
    // The handler is installed only after the key was made.
    auto* regions = static_cast<ThreadRegions*>(pthread_getspecific(g_regionsKey));
    const int depth = regions == nullptr ? 0 : std::min(regions->depth, kMaxNesting);
    if (depth > 0 && regions->reported == 0) {
        regions->reported = 1;
        FaultRecord record{signal, info != nullptr ? info->si_code : 0, ExceptionCodeOfSignal(signal),
            InstructionOf(context), info != nullptr ? info->si_addr : nullptr};
        for (int level = depth - 1; level >= 0; --level)
            regions->filters[level](record);
    }
    RestorePrevious();
    // A signal that was sent (abort, kill) is sent again: it stays blocked until
    // this handler returns and then reaches the previous handler. A fault recurs by
    // itself when the faulting instruction runs again.
    if (info == nullptr || info->si_code <= 0)
        raise(signal);
}

bool IsOurs(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == OnFault;
}

void Install()
{
    struct sigaction ours {};
    ours.sa_sigaction = OnFault;
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&ours.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction previous {};
        sigaction(kSignals[i], &ours, &previous);
        // After a fault that another handler survived, ours may still be in place
        // for some signals: never chain to ourselves.
        if (!IsOurs(previous))
            g_previous[i] = previous;
    }
    g_installed.store(true);
}

void Uninstall()
{
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current {};
        // A handler installed over ours since then stays.
        if (sigaction(kSignals[i], nullptr, &current) == 0 && IsOurs(current))
            sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    g_installed.store(false);
}

} // namespace

unsigned int ExceptionCodeOfSignal(int signal)
{
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
        return 0xC0000005u; // access violation
    case SIGFPE:
        return 0xC0000094u; // integer division by zero
    case SIGILL:
        return 0xC000001Du; // illegal instruction
    case SIGABRT:
        return 0xC0000409u; // fail-fast, as an abort ends a process there
    default:
        return 0;
    }
}

void EnterFaultGuard(FaultFilter filter)
{
    ThreadRegions& regions = OwnRegions();
    if (regions.depth == 0)
        EnsureAlternateStack(regions);
    {
        std::lock_guard<std::mutex> lock(g_installMutex);
        ++g_openRegions;
        if (!g_installed.load())
            Install();
    }
    regions.reported = 0;
    if (regions.depth < kMaxNesting)
        regions.filters[regions.depth] = filter;
    // The handler on this thread must see the filter before the new depth.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    ++regions.depth;
}

void LeaveFaultGuard()
{
    if (t_regions.depth > 0)
        --t_regions.depth;
    t_regions.reported = 0;
    std::lock_guard<std::mutex> lock(g_installMutex);
    if (g_openRegions > 0 && --g_openRegions == 0 && g_installed.load())
        Uninstall();
}

} // namespace Platform
