/*
 * Checks that a guarded function which faults is logged and that the signal then takes the course
 * it would have taken without the guard. Deadly faults run in a forked child; the parent judges
 * them by the wait status, the child's standard error and the exception log. Log contents are
 * compared exactly, so the log is deleted before each test and again before each case of the
 * table. The remaining tests call the guard, the filter and the crash reporter in the test process
 * itself.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CrashGuard.h"
#include "MTUtils/RunnableThread.h"
#include "MTUtils/Thread.h"
#include "Platform/CrashReporter.h"
#include "support/TempDir.h"
#include "utils.h"

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Faults that the sanitizers must not catch first: the guard is what is tested.
__attribute__((noinline, no_sanitize_address, no_sanitize_undefined)) void ReadNull()
{
    // The pointer is volatile as well as its target, so the compiler can neither assume the null
    // value nor drop the read.
    volatile int* volatile address = nullptr;
    int value = *address;
    (void)value;
}

__attribute__((noinline, no_sanitize_address, no_sanitize_undefined)) void DivideByZero()
{
    volatile int numerator = 7;
    // Volatile operands keep the division from being folded away at compile time. It traps as
    // SIGFPE on x86; some other processors return a result instead.
    volatile int zero = 0;
    volatile int value = numerator / zero;
    (void)value;
}

__attribute__((noinline)) void IllegalInstruction()
{
    __builtin_trap();
}

__attribute__((noinline)) void Abort()
{
    std::abort();
}

// Resume comes in the constructor body, when the base is complete and Run already resolves to this
// class. Join has to be in this destructor: the thread must finish before the object it runs on is
// taken apart.
class FaultingWorker : public MTUtils::RunnableThread {
public:
    FaultingWorker() { Resume(); }
    ~FaultingWorker() override { Join(); }
    void Run() override { ReadNull(); }
};

// A forked child keeps the same module path, so parent and child arrive at the same log file.
std::filesystem::path ExceptionLogPath()
{
    std::wstring folder = CUtils::GetProgramDataKorvexPath() + L"/" + CUtils::GetModuleId(false) + L"/Logs";
    return CUtils::WstringToStringUTF8(folder + L"/" + CUtils::GetFileNameFromPath(CUtils::GetModuleFilePath())
        + L"_exception.log");
}

// One report is two lines: the bare handler name, then the name with the code in decimal and
// hexadecimal, such as 3221225477 and c0000005. The caller passes both forms, and they must denote
// the same number.
std::string Entries(unsigned int code, const char* hex, int count)
{
    std::string pair = "UnhandledExceptionHandler\r\nUnhandledExceptionHandler Code: " + std::to_string(code) + " (HEX: "
        + hex + ")\r\n";
    std::string entries;
    for (int i = 0; i < count; ++i)
        entries += pair;
    return entries;
}

// Runs `child` in a forked process whose standard error goes to `errorFile`, with
// the default disposition for every fault signal (a host without handlers of its
// own) and no core dumps. Returns the wait status.
int RunInChild(void (*child)(), const std::filesystem::path& errorFile)
{
    pid_t pid = fork();
    if (pid == 0) {
        int error = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(error, STDERR_FILENO);
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // Handlers survive a fork, so any that the test runner or a sanitizer installed would
        // otherwise receive the fault in the child.
        for (int signal : kFaultSignals)
            ::signal(signal, SIG_DFL);
        child();
        // Reached only if the body returns. _exit keeps the child from running on into the
        // parent's remaining tests and from flushing output buffers copied from it.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

class CrashGuard : public testing::Test {
protected:
    void SetUp() override
    {
        m_log = ExceptionLogPath();
        // Removing a file that does not exist is no error, so the first run needs no special case.
        std::filesystem::remove(m_log);
    }

    std::string Log() const { return korvex::test::ReadFile(m_log); }

    std::filesystem::path m_log;
    korvex::test::TempDir m_temp;
};

TEST_F(CrashGuard, FaultInAGuardedBodyIsLoggedAndEndsTheProcessAsBefore)
{
    struct Case {
        const char* name;
        void (*child)();
        int signal;
        unsigned int code;
        const char* hex;
        int reports;
    };
    const Case cases[] = {
        {"null read", [] { RunCrashGuarded(ReadNull); }, SIGSEGV, 3221225477u, "c0000005", 1},
        {"division by zero", [] { RunCrashGuarded(DivideByZero); }, SIGFPE, 3221225620u, "c0000094", 1},
        {"illegal instruction", [] { RunCrashGuarded(IllegalInstruction); }, SIGILL, 3221225501u, "c000001d", 1},
        {"abort", [] { RunCrashGuarded(Abort); }, SIGABRT, 3221226505u, "c0000409", 1},
        // Each open guard reports, innermost first.
        {"nested guards", [] { RunCrashGuarded([] { RunCrashGuarded(ReadNull); }); }, SIGSEGV, 3221225477u,
            "c0000005", 2},
        {"thread body", [] { MTUtils::Thread(+[](void*) { ReadNull(); }, nullptr, true).Join(); }, SIGSEGV,
            3221225477u, "c0000005", 1},
        // A runnable thread's body is guarded twice.
        {"runnable thread body", [] { FaultingWorker worker; }, SIGSEGV, 3221225477u, "c0000005", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_log);
        std::filesystem::path errors = m_temp / "stderr.txt";
        int status = RunInChild(c.child, errors);
        // The child must die of the signal itself; an ordinary exit, even with a failure code,
        // does not count.
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_EQ(Log(), Entries(c.code, c.hex, c.reports));
        std::string notice = "Fatal Exception: Please save your work and restart CAD program.\n";
        std::string expectedErrors;
        for (int i = 0; i < c.reports; ++i)
            expectedErrors += notice;
        // A search is used because standard error may hold other text too. With two reports the
        // notices must follow each other directly.
        EXPECT_NE(korvex::test::ReadFile(errors).find(expectedErrors), std::string::npos) << korvex::test::ReadFile(errors);
    }
}

// A page that faults on reading until the host's own handler opens it.
char* g_closedPage = nullptr;
volatile sig_atomic_t g_hostHandled = 0;

// Returning from the handler repeats the faulting read. It succeeds because the page is now
// readable; without mprotect the same fault would come back endlessly.
void HostHandler(int, siginfo_t*, void*)
{
    g_hostHandled = g_hostHandled + 1;
    mprotect(g_closedPage, static_cast<size_t>(getpagesize()), PROT_READ);
}

__attribute__((noinline, no_sanitize_address, no_sanitize_undefined)) void ReadClosedPage()
{
    volatile char value = *static_cast<volatile char*>(g_closedPage);
    (void)value;
}

TEST_F(CrashGuard, FaultGoesOnToTheHostsHandlerAndEveryEntryEndsItsLine)
{
    std::filesystem::path errors = m_temp / "stderr.txt";
    int status = RunInChild(
        [] {
            // Installed after RunInChild has reset the signals and before the guard starts, so the
            // guard finds this handler as the one to pass the fault on to.
            struct sigaction host {};
            host.sa_sigaction = HostHandler;
            host.sa_flags = SA_SIGINFO;
            sigaction(SIGSEGV, &host, nullptr);
            size_t size = static_cast<size_t>(getpagesize());
            g_closedPage = static_cast<char*>(mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
            // Closing the page again gives each round exactly one fault. The second round shows
            // that guarding still works after a fault the host has recovered from.
            for (int fault = 0; fault < 2; ++fault) {
                mprotect(g_closedPage, size, PROT_NONE);
                RunCrashGuarded(ReadClosedPage);
            }
            // The child's memory is its own, so the count reaches the parent as the exit code.
            _exit(g_hostHandled);
        },
        errors);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 2) << "the host's handler saw both faults";
    EXPECT_EQ(Log(), Entries(3221225477u, "c0000005", 2));
}

TEST_F(CrashGuard, HandlersAreInPlaceOnlyWhileAGuardedBodyRuns)
{
    // A null new action makes sigaction only report the current one. The three snapshots are taken
    // before, inside and after the guarded body.
    struct sigaction before {};
    sigaction(SIGSEGV, nullptr, &before);
    struct sigaction during {};
    RunCrashGuarded([&] { sigaction(SIGSEGV, nullptr, &during); });
    struct sigaction after {};
    sigaction(SIGSEGV, nullptr, &after);

    EXPECT_NE(reinterpret_cast<void*>(during.sa_sigaction), reinterpret_cast<void*>(before.sa_sigaction));
    // The handler asks for the alternate signal stack, without which it could not run after a
    // stack overflow.
    EXPECT_NE(during.sa_flags & SA_ONSTACK, 0);
    EXPECT_EQ(reinterpret_cast<void*>(after.sa_sigaction), reinterpret_cast<void*>(before.sa_sigaction));
    EXPECT_EQ(after.sa_flags, before.sa_flags);
}

TEST_F(CrashGuard, FilterOutsideAFaultWritesTheEntriesOfItsCode)
{
    // Called directly from the suite's own code, the filter reports.
    CrashGuardScope scope;
    // The code comes from the argument here, with no signal involved; the filter returns 0 and the
    // process carries on.
    EXPECT_EQ(CUtils::UnhandledExceptionHandler(0xC0000005u, nullptr), 0);
    EXPECT_EQ(CUtils::UnhandledExceptionHandler(0xE06D7363u, nullptr), 0);
    EXPECT_EQ(Log(), Entries(3221225477u, "c0000005", 1) + Entries(3765269347u, "e06d7363", 1));
}

TEST(CrashReporter, IsNotLoadedWithoutTheDebugMonitorAndOnlyByAbsolutePath)
{
    std::string moduleFolder = CUtils::WstringToStringUTF8(CUtils::GetModuleDirPath());
    ASSERT_EQ(moduleFolder.front(), '/');
    EXPECT_EQ(CUtils::CrashHandlerAddVideo(), 0);
    // Even a completed guarded run must not load the reporter.
    RunCrashGuarded([] {});
    EXPECT_FALSE(Platform::IsCrashReporterLoaded(moduleFolder));
    EXPECT_FALSE(Platform::RequestCrashReportVideo("relative/folder"));
}

} // namespace
