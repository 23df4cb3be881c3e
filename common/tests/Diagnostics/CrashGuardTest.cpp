#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "Diagnostics/CrashGuard.h"
#include "Library/utils.h"
#include "MTUtils/RunnableThread.h"
#include "MTUtils/Thread.h"
#include "MTUtils/WorkerGroup.h"
#include "Platform/CrashReporter.h"
#include "Platform/HostLoop.h"
#include "support/TempDir.h"
#include "support/TestAddon.h"
#include "support/UpdaterRecord.h"

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Faults that the sanitizers must not catch first: the guard is what is tested.
__attribute__((noinline, no_sanitize_address, no_sanitize_undefined)) void ReadNull()
{
    volatile int* volatile address = nullptr;
    int value = *address;
    (void)value;
}

__attribute__((noinline, no_sanitize_address, no_sanitize_undefined)) void DivideByZero()
{
    volatile int numerator = 7;
    volatile int zero = 0;
    volatile int value = numerator / zero;
    (void)value;
}

// Recursion without end, not a tail call: the fault comes when the stack runs out,
// so the report has to run on the alternate stack.
volatile bool g_recurse = true;

__attribute__((noinline, no_sanitize_address, no_sanitize_undefined)) int Overflow(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return (g_recurse ? Overflow(depth + 1) : 0) + frame[0];
}

__attribute__((noinline)) void IllegalInstruction()
{
    __builtin_trap();
}

__attribute__((noinline)) void Abort()
{
    std::abort();
}

// A request for the main thread that faults there: an add-on's worker sends it,
// the host's loop hands it to the add-on's hidden window.
void FaultInTheHiddenWindow()
{
    Platform::HostLoop::MakeCurrentThreadMain();
    korvex::test::TestAddon addon;
    addon.InitAddon(nullptr, "archicad", "", nullptr, false);
    std::thread sender([&addon] { addon.SendCall([] { ReadNull(); return 0; }); });
    sender.detach();
    Platform::HostLoop::RunUntil([] { return false; }, std::chrono::seconds(60));
}

class FaultingWorker : public MTUtils::RunnableThread {
public:
    FaultingWorker() { Resume(); }
    ~FaultingWorker() override { Join(); }
    void Run() override { ReadNull(); }
};

std::filesystem::path ExceptionLogPath()
{
    std::wstring folder = CUtils::GetProgramDataKorvexPath() + L"/" + CUtils::GetModuleId(false) + L"/Logs";
    return CUtils::WstringToStringUTF8(folder + L"/" + CUtils::GetFileNameFromPath(CUtils::GetModuleFilePath())
        + L"_exception.log");
}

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
        for (int signal : kFaultSignals)
            ::signal(signal, SIG_DFL);
        child();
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
        {"stack overflow", [] { RunCrashGuarded([] { Overflow(0); }); }, SIGSEGV, 3221225477u, "c0000005", 1},
        {"illegal instruction", [] { RunCrashGuarded(IllegalInstruction); }, SIGILL, 3221225501u, "c000001d", 1},
        {"abort", [] { RunCrashGuarded(Abort); }, SIGABRT, 3221226505u, "c0000409", 1},
        // Each open guard reports, innermost first.
        {"nested guards", [] { RunCrashGuarded([] { RunCrashGuarded(ReadNull); }); }, SIGSEGV, 3221225477u,
            "c0000005", 2},
        {"thread body", [] { MTUtils::Thread(+[](void*) { ReadNull(); }, nullptr, true).Join(); }, SIGSEGV,
            3221225477u, "c0000005", 1},
        // A runnable thread's body is guarded twice.
        {"runnable thread body", [] { FaultingWorker worker; }, SIGSEGV, 3221225477u, "c0000005", 2},
        {"hidden window procedure", FaultInTheHiddenWindow, SIGSEGV, 3221225477u, "c0000005", 1},
        // The threads of a worker group (the members of a zip archive unpacked side by side).
        {"worker group task", [] {
            MTUtils::WorkerGroup group(2);
            group.Submit(ReadNull);
            group.Wait();
        }, SIGSEGV, 3221225477u, "c0000005", 1},
        // Other threads enter and leave guarded bodies all the while: the fault's
        // recurrence, once the host's handlers are back, is not reported again.
        {"fault beside busy guarded threads", [] {
            for (int i = 0; i < 4; ++i)
                std::thread([] {
                    for (;;)
                        RunCrashGuarded([] {});
                }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            RunCrashGuarded(ReadNull);
        }, SIGSEGV, 3221225477u, "c0000005", 1},
        {"worker group index", [] {
            MTUtils::WorkerGroup group(2);
            group.ForEach(4, [](size_t index) {
                if (index == 3)
                    ReadNull();
            });
        }, SIGSEGV, 3221225477u, "c0000005", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_log);
        std::filesystem::path errors = m_temp / "stderr.txt";
        int status = RunInChild(c.child, errors);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_EQ(Log(), Entries(c.code, c.hex, c.reports));
        std::string notice = "Fatal Exception: Please save your work and restart CAD program.\n";
        std::string expectedErrors;
        for (int i = 0; i < c.reports; ++i)
            expectedErrors += notice;
        EXPECT_NE(korvex::test::ReadFile(errors).find(expectedErrors), std::string::npos) << korvex::test::ReadFile(errors);
    }
}

// A page that faults on reading until the host's own handler opens it.
char* g_closedPage = nullptr;
volatile sig_atomic_t g_hostHandled = 0;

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
            struct sigaction host {};
            host.sa_sigaction = HostHandler;
            host.sa_flags = SA_SIGINFO;
            sigaction(SIGSEGV, &host, nullptr);
            size_t size = static_cast<size_t>(getpagesize());
            g_closedPage = static_cast<char*>(mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
            for (int fault = 0; fault < 2; ++fault) {
                mprotect(g_closedPage, size, PROT_NONE);
                RunCrashGuarded(ReadClosedPage);
            }
            _exit(g_hostHandled);
        },
        errors);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 2) << "the host's handler saw both faults";
    EXPECT_EQ(Log(), Entries(3221225477u, "c0000005", 2));
}

TEST_F(CrashGuard, HandlersAreInPlaceOnlyWhileAGuardedBodyRuns)
{
    struct sigaction before {};
    sigaction(SIGSEGV, nullptr, &before);
    struct sigaction during {};
    RunCrashGuarded([&] { sigaction(SIGSEGV, nullptr, &during); });
    struct sigaction after {};
    sigaction(SIGSEGV, nullptr, &after);

    EXPECT_NE(reinterpret_cast<void*>(during.sa_sigaction), reinterpret_cast<void*>(before.sa_sigaction));
    EXPECT_NE(during.sa_flags & SA_ONSTACK, 0);
    EXPECT_EQ(reinterpret_cast<void*>(after.sa_sigaction), reinterpret_cast<void*>(before.sa_sigaction));
    EXPECT_EQ(after.sa_flags & SA_SIGINFO, before.sa_flags & SA_SIGINFO);
}

// The alternate signal stack of the calling thread; null when it has none.
void* AlternateStack()
{
    stack_t current {};
    return sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 ? current.ss_sp : nullptr;
}

TEST_F(CrashGuard, AThreadKeepsItsAlternateStackFromOneGuardedBodyToTheNextAndGivesItBackWhenItEnds)
{
    void* first = nullptr;
    void* between = nullptr;
    void* second = nullptr;
    std::thread([&] {
        // Without a stack of its own (a sanitizer's would be used as it is).
        stack_t none {};
        none.ss_flags = SS_DISABLE;
        sigaltstack(&none, nullptr);
        RunCrashGuarded([&] { first = AlternateStack(); });
        between = AlternateStack();
        RunCrashGuarded([&] { second = AlternateStack(); });
    }).join();

    ASSERT_NE(first, nullptr);
    EXPECT_EQ(between, first);
    EXPECT_EQ(second, first);
    // No longer mapped once the thread has ended.
    errno = 0;
    EXPECT_EQ(msync(first, static_cast<size_t>(sysconf(_SC_PAGESIZE)), MS_ASYNC), -1);
    EXPECT_EQ(errno, ENOMEM);
}

TEST_F(CrashGuard, FilterOutsideAFaultWritesTheEntriesOfItsCode)
{
    // Called directly from the suite's own code, the filter reports.
    CrashGuardScope scope;
    EXPECT_EQ(CUtils::UnhandledExceptionHandler(0xC0000005u, nullptr), 0);
    EXPECT_EQ(CUtils::UnhandledExceptionHandler(0xE06D7363u, nullptr), 0);
    EXPECT_EQ(Log(), Entries(3221225477u, "c0000005", 1) + Entries(3765269347u, "e06d7363", 1));
}

// Sets the module file path for the lifetime of the object.
class ScopedModuleFile {
public:
    explicit ScopedModuleFile(const std::filesystem::path& path)
    {
        std::filesystem::create_directories(path.parent_path());
        CUtils::SetModuleFilePath(CUtils::StringUTF8ToWstring(path.string()));
    }
    ~ScopedModuleFile() { CUtils::SetModuleFilePath(L""); }
};

TEST(CrashHandling, HostsWhoseModuleIdNamesZWCADRunUnguarded)
{
    korvex::test::TempDir hosts("korvex-hosts");
    struct Case {
        const char* folder;
        bool supported;
    };
    const Case cases[] = {
        {"ZWCAD 2024/Add-Ons", false},
        {"apps/zwcad/tools", false}, // the module id is "ZWCAD" whatever the folder's case
        {"ARCHICAD 21/Add-Ons", true},
        {"plain", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ScopedModuleFile module(hosts / c.folder / "KorvexTools.apx");
        EXPECT_EQ(CUtils::SupportCrashHandling(), c.supported) << CUtils::WstringToStringUTF8(CUtils::GetModuleId(false));

        struct sigaction before {};
        sigaction(SIGSEGV, nullptr, &before);
        struct sigaction during {};
        bool ran = false;
        RunCrashGuarded([&] {
            ran = true;
            sigaction(SIGSEGV, nullptr, &during);
        });
        EXPECT_TRUE(ran);
        bool guarded = reinterpret_cast<void*>(during.sa_sigaction) != reinterpret_cast<void*>(before.sa_sigaction);
        EXPECT_EQ(guarded, c.supported);
    }
}

// A process named like the maker's debug monitor: a copy of sleep(1) under that
// name, ended with the object.
class FakeDebugMonitor {
public:
    explicit FakeDebugMonitor(const std::filesystem::path& folder)
    {
        std::filesystem::path program = folder / "Korvex_DebugMonitor.NET.exe";
        std::filesystem::copy_file("/bin/sleep", program);
        chmod(program.c_str(), 0755);
        char name[] = "Korvex_DebugMonitor.NET.exe";
        char seconds[] = "300";
        char* arguments[] = {name, seconds, nullptr};
        if (posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, arguments, environ) != 0)
            m_pid = 0;
    }
    ~FakeDebugMonitor()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Running() const { return m_pid > 0; }

private:
    pid_t m_pid = 0;
};

TEST(CrashReporter, MissingReporterWhileTheMonitorRunsLoadsNothing)
{
    korvex::test::TempDir temp("korvex-reporter");
    ScopedModuleFile module(temp / "module" / "KorvexTools.apx");
    FakeDebugMonitor monitor(temp.Path());
    ASSERT_TRUE(monitor.Running());
    long long processId = 0;
    ASSERT_TRUE(CUtils::IsProcessRunning(L"Korvex_DebugMonitor.NET.exe", true, processId));
    EXPECT_EQ(CUtils::CrashHandlerAddVideo(), 0);
    EXPECT_FALSE(Platform::IsCrashReporterLoaded((temp / "module").string()));
}

#ifdef KORVEX_TEST_CRASH_REPORTER_STUB
TEST(CrashReporter, VideoIsRequestedFromTheModuleFoldersReporterWhileTheMonitorRuns)
{
    korvex::test::TempDir temp("korvex-reporter");
    const std::filesystem::path folder = temp / "module";
    ScopedModuleFile module(folder / "KorvexTools.apx");
    std::filesystem::copy_file(KORVEX_TEST_CRASH_REPORTER_STUB, folder / "Korvex_CrashReporter.dll");
    const std::filesystem::path record = temp / "record.txt";
    setenv("KORVEX_TEST_CRASH_REPORTER_RECORD", record.c_str(), 1);

    EXPECT_EQ(CUtils::CrashHandlerAddVideo(), 0);
    EXPECT_FALSE(Platform::IsCrashReporterLoaded(folder.string())) << "no monitor, no reporter";
    {
        FakeDebugMonitor monitor(temp.Path());
        ASSERT_TRUE(monitor.Running());
        // The answer that no monitor runs is kept for a while: the monitor is seen
        // once that answer has run out, and from then on every guard asks anew.
        EXPECT_TRUE(korvex::test::WaitUntil([&folder] {
            CUtils::CrashHandlerAddVideo();
            return Platform::IsCrashReporterLoaded(folder.string());
        }, std::chrono::seconds(30)));
        RunCrashGuarded([] {});
    }
    unsetenv("KORVEX_TEST_CRASH_REPORTER_RECORD");
    EXPECT_TRUE(Platform::IsCrashReporterLoaded(folder.string()));
    EXPECT_EQ(korvex::test::ReadFile(record), "8 10000 300 0 800 null\n8 10000 300 0 800 null\n");
}
#endif

bool DebugMonitorRunning()
{
    long long processId = 0;
    return CUtils::IsProcessRunning(L"Korvex_DebugMonitor.NET.exe", true, processId);
}

TEST(CrashReporter, IsNotLoadedWithoutTheDebugMonitorAndOnlyByAbsolutePath)
{
    // A module folder of the test's own with a reporter in it: the process keeps a
    // reporter loaded once a guard saw a monitor, and the test program's own
    // folder holds one too.
    korvex::test::TempDir temp("korvex-reporter");
    ScopedModuleFile module(temp / "module" / "KorvexTools.apx");
#ifdef KORVEX_TEST_CRASH_REPORTER_STUB
    std::filesystem::copy_file(KORVEX_TEST_CRASH_REPORTER_STUB, temp / "module" / Platform::kCrashReporterFileName);
#endif
    std::string moduleFolder = CUtils::WstringToStringUTF8(CUtils::GetModuleDirPath());
    ASSERT_EQ(moduleFolder.front(), '/');
    // The monitor is found in the process table, which tests running in parallel
    // share: another test's stand-in monitor would make the reporter load.
    const bool monitorBefore = DebugMonitorRunning();
    EXPECT_EQ(CUtils::CrashHandlerAddVideo(), 0);
    if (monitorBefore || DebugMonitorRunning())
        GTEST_SKIP() << "a debug monitor process runs on this machine meanwhile";
    RunCrashGuarded([] {});
    EXPECT_FALSE(Platform::IsCrashReporterLoaded(moduleFolder));
    EXPECT_FALSE(Platform::RequestCrashReportVideo("relative/folder"));
}

} // namespace
