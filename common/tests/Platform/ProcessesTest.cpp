#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MTUtils/StopRequest.h"
#include "Platform/ChildStarter.h"
#include "Platform/Processes.h"
#include "support/IgnoredChildSignals.h"
#include "support/ProcessState.h"
#include "support/TempDir.h"
#include "support/UpdaterRecord.h"

using Platform::ChildProcess;
using WaitEnd = Platform::ChildProcess::WaitEnd;
using AtStop = Platform::ChildProcess::AtStop;

namespace {

const std::string kHelper = std::string(KORVEX_TEST_HELPER_DIR) + "/KxProcessHelper";
const std::string kTiedStarter = std::string(KORVEX_TEST_HELPER_DIR) + "/KxTiedStarter";
// A bound far beyond what a wait that must end sooner takes on a loaded machine.
constexpr int kLongMs = 60000;

} // namespace

TEST(SplitCommandLine, FollowsTheQuoteAndBackslashRules)
{
    struct Case {
        std::string line;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"prog", {"prog"}},
        {"\"/opt/Korvex Tools/bridge.exe\" a b", {"/opt/Korvex Tools/bridge.exe", "a", "b"}},
        {"\"C:\\dir\\\"x.exe next", {"C:\\dir\\x.exe", "next"}},
        {"prog \"a b\" c", {"prog", "a b", "c"}},
        {"prog  a\tb  ", {"prog", "a", "b"}},
        {"prog a\\\\b c\\", {"prog", "a\\\\b", "c\\"}},
        {"prog a\\\"b", {"prog", "a\"b"}},
        {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},
        {"prog \"a\\\\\" b", {"prog", "a\\", "b"}},
        {"prog \"\" x", {"prog", "", "x"}},
        {"prog \"a\"\"b\"", {"prog", "a\"b"}},
        {"prog ab\"c d\"ef", {"prog", "abc def"}},
        {"prog \"unterminated arg", {"prog", "unterminated arg"}},
        {"prog --js-flags=\"--max_old_space_size=8192\" serverurl=[x]", {"prog", "--js-flags=--max_old_space_size=8192", "serverurl=[x]"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::SplitCommandLine(c.line), c.arguments) << c.line;
}

// A program that ended with 0 but whose status nobody could collect is not taken
// for one that succeeded.
TEST(ChildProcess, AnExitStatusThatCannotBeCollectedIsNoSuccess)
{
    std::unique_ptr<ChildProcess> child;
    {
        korvex::test::IgnoredChildSignals reaped;
        ASSERT_EQ(ChildProcess::Start({kHelper, "exit", "0"}, child), 0);
        EXPECT_EQ(child->WaitFor(kLongMs), WaitEnd::Ended);
    }
    EXPECT_TRUE(child->ExitStatusLost());
    EXPECT_EQ(child->ExitCode(), ChildProcess::LostExitCode);
    EXPECT_NE(ChildProcess::LostExitCode, 0);
}

TEST(ChildProcess, ReportsExitCodesAndEndsPrograms)
{
    std::unique_ptr<ChildProcess> child;
    ASSERT_EQ(ChildProcess::Start({kHelper, "exit", "7"}, child), 0);
    EXPECT_EQ(child->WaitFor(kLongMs), WaitEnd::Ended);
    EXPECT_FALSE(child->IsRunning());
    EXPECT_EQ(child->ExitCode(), 7);

    ASSERT_EQ(ChildProcess::Start({kHelper, "sleep", "600000"}, child), 0);
    EXPECT_TRUE(child->IsRunning());
    EXPECT_EQ(child->ExitCode(), std::nullopt);
    child->Kill();
    EXPECT_FALSE(child->IsRunning());
    EXPECT_EQ(child->ExitCode(), 128 + 9);

    std::unique_ptr<ChildProcess> none;
    EXPECT_EQ(ChildProcess::Start({"/nonexistent/program"}, none), ENOENT);
    EXPECT_EQ(ChildProcess::Start({}, none), ENOENT);
    EXPECT_EQ(none, nullptr);
}

TEST(ChildProcess, FindsProcessesByTheirExecutableFileName)
{
    // The current process runs the test program.
    const std::string own = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    EXPECT_TRUE(Platform::FindProcessByExecutableName(own, true).has_value());
    EXPECT_EQ(Platform::FindProcessByExecutableName("korvex-no-such-executable", false), std::nullopt);
    EXPECT_EQ(Platform::CurrentExecutablePath(), std::filesystem::read_symlink("/proc/self/exe").string());
}

namespace {

// Everything the program writes, up to the end of its output.
std::string ReadToEnd(Platform::OutputPipe& pipe)
{
    std::string text;
    char buffer[64];
    for (long count; (count = pipe.Read(buffer, sizeof buffer, 60000)) > 0;)
        text.append(buffer, static_cast<size_t>(count));
    return text;
}

std::string OutputOf(const std::vector<std::string>& arguments)
{
    std::unique_ptr<Platform::OutputPipe> pipe;
    EXPECT_EQ(Platform::OutputPipe::Create(pipe), 0);
    std::unique_ptr<ChildProcess> child;
    EXPECT_EQ(ChildProcess::Start(arguments, *pipe, child), 0);
    const std::string text = ReadToEnd(*pipe);
    EXPECT_EQ(child->WaitFor(kLongMs), WaitEnd::Ended);
    return text;
}

} // namespace

TEST(ChildProcessOutput, BothStreamsArriveOnOnePipe)
{
    EXPECT_EQ(OutputOf({kHelper, "output", "to standard output;", "to standard error"}),
        "to standard output;to standard error");
}

TEST(ChildProcessOutput, InputIsEmptyAndNoOtherDescriptorIsPassedOn)
{
    EXPECT_EQ(OutputOf({kHelper, "stdin"}), "read 0");
    EXPECT_EQ(OutputOf({kHelper, "fds"}), "0 1 2");
}

TEST(ChildProcessOutput, TheOutputEndsWithItsProgramWhileAnotherRuns)
{
    std::unique_ptr<Platform::OutputPipe> siblingPipe;
    ASSERT_EQ(Platform::OutputPipe::Create(siblingPipe), 0);
    std::unique_ptr<ChildProcess> sibling;
    ASSERT_EQ(ChildProcess::Start({kHelper, "sleep", "600000"}, *siblingPipe, sibling), 0);
    EXPECT_EQ(OutputOf({kHelper, "exit", "0"}), "");
    EXPECT_TRUE(sibling->IsRunning());
}

TEST(ChildProcessOutput, ReadsTimeOutAndAnInterruptEndsEveryWait)
{
    std::unique_ptr<Platform::OutputPipe> pipe;
    ASSERT_EQ(Platform::OutputPipe::Create(pipe), 0);
    std::unique_ptr<ChildProcess> child;
    ASSERT_EQ(ChildProcess::Start({kHelper, "sleep", "600000"}, *pipe, child), 0);
    char buffer[16];
    EXPECT_EQ(pipe->Read(buffer, sizeof buffer, 20), Platform::OutputPipe::TimedOut);
    EXPECT_EQ(pipe->WaitForOutput(20), Platform::OutputPipe::TimedOut);

    std::thread interrupter([&pipe] { pipe->Interrupt(); });
    EXPECT_EQ(pipe->Read(buffer, sizeof buffer, -1), Platform::OutputPipe::Interrupted);
    interrupter.join();
    EXPECT_EQ(pipe->Read(buffer, sizeof buffer, -1), Platform::OutputPipe::Interrupted);
    EXPECT_EQ(pipe->WaitForOutput(-1), Platform::OutputPipe::Interrupted);
    child->Kill();
    EXPECT_EQ(child->ExitCode(), 128 + 9);
}

TEST(ChildProcessOutput, AProgramThatCannotStartLeavesThePipeUnused)
{
    std::unique_ptr<Platform::OutputPipe> pipe;
    ASSERT_EQ(Platform::OutputPipe::Create(pipe), 0);
    std::unique_ptr<ChildProcess> child;
    EXPECT_EQ(ChildProcess::Start({"/nonexistent/program"}, *pipe, child), ENOENT);
    EXPECT_EQ(child, nullptr);
    char buffer[16];
    EXPECT_EQ(pipe->Read(buffer, sizeof buffer, 1000), Platform::OutputPipe::EndOfOutput);
}

namespace {

long long ElapsedMs(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Raises the request after `delayMs` on a thread of its own (0: at once, -1: never).
class DelayedRaise {
public:
    DelayedRaise(MTUtils::StopRequest& request, int delayMs)
    {
        if (delayMs == 0)
            request.Raise();
        else if (delayMs > 0)
            m_raiser = std::thread([&request, delayMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                request.Raise();
            });
    }
    ~DelayedRaise()
    {
        if (m_raiser.joinable())
            m_raiser.join();
    }

private:
    std::thread m_raiser;
};

} // namespace

TEST(ChildProcessWait, EndsAtTheProgramsEndAtItsBoundOrAtTheStop)
{
    const std::vector<std::string> sleeper = {kHelper, "sleep", "600000"};
    const struct {
        const char* why;
        std::vector<std::string> program;
        int boundMs;
        AtStop atStop;
        int raiseAfterMs; // -1: no stop
        WaitEnd end;
    } cases[] = {
        {"the program ends", {kHelper, "exit", "7"}, kLongMs, AtStop::EndsWait, -1, WaitEnd::Ended},
        {"the bound passes", sleeper, 300, AtStop::EndsWait, -1, WaitEnd::TimedOut},
        {"a bound of 0 only looks", sleeper, 0, AtStop::EndsWait, -1, WaitEnd::TimedOut},
        {"the stop comes while it waits", sleeper, kLongMs, AtStop::EndsWait, 200, WaitEnd::Stopped},
        {"the stop came before", sleeper, kLongMs, AtStop::EndsWait, 0, WaitEnd::Stopped},
        {"a wait that goes on through the stop keeps its bound", sleeper, 300, AtStop::WaitsOn, 0, WaitEnd::TimedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        MTUtils::StopRequest request;
        const MTUtils::StopRequest::Scope scope(&request);
        std::unique_ptr<ChildProcess> child;
        ASSERT_EQ(ChildProcess::Start(c.program, child), 0);
        const auto start = std::chrono::steady_clock::now();
        const DelayedRaise raise(request, c.raiseAfterMs);
        EXPECT_EQ(child->WaitFor(c.boundMs, c.atStop), c.end);
        const long long took = ElapsedMs(start);
        if (c.end == WaitEnd::TimedOut) {
            EXPECT_GE(took, c.boundMs);
        }
        EXPECT_LT(took, kLongMs / 2);
        EXPECT_EQ(child->IsRunning(), c.end != WaitEnd::Ended) << "the wait does not end the program";
        child->Kill();
    }
}

TEST(ChildProcessOutput, ReadsAndWritesEndAtTheThreadsStop)
{
    MTUtils::StopRequest request;
    const MTUtils::StopRequest::Scope scope(&request);
    std::unique_ptr<Platform::InputPipe> input;
    std::unique_ptr<Platform::OutputPipe> output;
    ASSERT_EQ(Platform::InputPipe::Create(input), 0);
    ASSERT_EQ(Platform::OutputPipe::Create(output), 0);
    std::unique_ptr<ChildProcess> child;
    // It neither writes nor reads its input.
    ASSERT_EQ(ChildProcess::Start({kHelper, "sleep", "600000"}, *input, *output, child), 0);
    char buffer[16];
    {
        const DelayedRaise raise(request, 200);
        EXPECT_EQ(output->Read(buffer, sizeof buffer, kLongMs), Platform::OutputPipe::Interrupted);
    }
    const std::string moreThanThePipeHolds(1 << 20, 'x');
    EXPECT_EQ(input->Write(moreThanThePipeHolds.data(), moreThanThePipeHolds.size(), kLongMs), ECANCELED);
    child->Kill();
}

// A program that passed its output on to a process that keeps it open: what it
// wrote is read, and then its output ends with it.
TEST(ChildProcessOutput, TheOutputEndsWithItsProgramThoughAProcessItStartedHoldsIt)
{
    std::unique_ptr<Platform::OutputPipe> pipe;
    ASSERT_EQ(Platform::OutputPipe::Create(pipe), 0);
    std::unique_ptr<ChildProcess> child;
    ASSERT_EQ(ChildProcess::Start({kHelper, "pass-on", "600000"}, *pipe, child), 0);
    std::string text;
    char buffer[64];
    long count;
    while ((count = pipe->Read(buffer, sizeof buffer, kLongMs)) > 0)
        text.append(buffer, static_cast<size_t>(count));
    EXPECT_EQ(count, Platform::OutputPipe::EndOfOutput);
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(Platform::KillProcess(std::stoll(text))) << "the process that held the output";
    EXPECT_EQ(child->WaitFor(kLongMs), WaitEnd::Ended);
    EXPECT_EQ(child->ExitCode(), 0);
}

namespace {

bool EndedOrGone(long long pid)
{
    const char state = korvex::test::ProcessStateOf(pid);
    return state == 0 || state == 'Z';
}

// The first line of the output (without its end), within the bound.
std::string FirstLine(Platform::OutputPipe& pipe)
{
    std::string line;
    char c = 0;
    while (pipe.Read(&c, 1, kLongMs) == 1 && c != '\n')
        line += c;
    return line;
}

} // namespace

// A program tied to the process is started by a thread that lives as long as
// the process: the short-lived thread that asked for it may end meanwhile.
TEST(ChildProcessLifetime, ATiedProgramOutlivesTheThreadThatAskedForIt)
{
    std::unique_ptr<Platform::OutputPipe> pipe;
    ASSERT_EQ(Platform::OutputPipe::Create(pipe), 0);
    std::unique_ptr<ChildProcess> child;
    int started = -1;
    std::thread([&] {
        started = ChildProcess::Start({kHelper, "sleep", "600000"}, *pipe, child,
            ChildProcess::Lifetime::EndsWithThisProcess);
    }).join();
    ASSERT_EQ(started, 0);
    // A parent-death signal bound to the ended thread would have ended it by now.
    EXPECT_EQ(child->WaitFor(1000), WaitEnd::TimedOut);
    EXPECT_TRUE(child->IsRunning());
    child->Kill();
}

// A program of the user's runs in a session of its own, out of reach of a
// terminal's signals to this process's group; the others stay in this one.
TEST(ChildProcessLifetime, OnlyAProgramOfTheUsersRunsInASessionOfItsOwn)
{
    for (const auto lifetime : {ChildProcess::Lifetime::Own, ChildProcess::Lifetime::OwnSession}) {
        const bool own = lifetime == ChildProcess::Lifetime::OwnSession;
        SCOPED_TRACE(own ? "own session" : "this session");
        std::unique_ptr<ChildProcess> child;
        ASSERT_EQ(ChildProcess::Start({kHelper, "sleep", "600000"}, child, lifetime), 0);
        // The start answers once the program runs: its session is taken by then.
        const pid_t pid = child->Id();
        EXPECT_EQ(getsid(pid) == pid, own);
        EXPECT_EQ(getsid(pid) == getsid(0), !own);
        child->Kill();
    }
}

// However the process ends (its exit, or SIGKILL), a program tied to it ends too.
TEST(ChildProcessLifetime, ATiedProgramEndsWithItsProcess)
{
    for (const char* howTheProcessEnds : {"exit", "hold"}) {
        SCOPED_TRACE(howTheProcessEnds);
        std::unique_ptr<Platform::OutputPipe> pipe;
        ASSERT_EQ(Platform::OutputPipe::Create(pipe), 0);
        std::unique_ptr<ChildProcess> starter;
        ASSERT_EQ(ChildProcess::Start({kTiedStarter, howTheProcessEnds, kHelper, "sleep", "600000"}, *pipe, starter), 0);
        const std::string line = FirstLine(*pipe);
        ASSERT_FALSE(line.empty());
        const long long tied = std::stoll(line);
        if (std::string(howTheProcessEnds) == "hold")
            starter->Kill();
        EXPECT_EQ(starter->WaitFor(kLongMs), WaitEnd::Ended);
        EXPECT_TRUE(korvex::test::WaitUntil([&] { return EndedOrGone(tied); }, std::chrono::milliseconds(kLongMs)))
            << "the tied program " << tied << " runs on";
        if (!EndedOrGone(tied))
            Platform::KillProcess(tied);
    }
}

// A program for a bounded job runs in a process group of its own, and what it
// started there ends with it: when it is ended, and when it has ended by itself.
// What the other programs start runs on (the desktop opener's is the user's).
TEST(ChildProcessLifetime, WhatAJobProgramStartedEndsWithIt)
{
    using Lifetime = ChildProcess::Lifetime;
    const struct {
        Lifetime lifetime;
        bool killed; // else it ends by itself
        bool itsProgramEnds;
    } cases[] = {
        {Lifetime::EndsWithThisProcess, true, true},
        {Lifetime::EndsWithThisProcess, false, true},
        {Lifetime::OwnGroup, true, true},
        {Lifetime::OwnGroup, false, true},
        {Lifetime::Own, true, false},
        {Lifetime::OwnSession, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "lifetime " << static_cast<int>(c.lifetime)
                                          << (c.killed ? ", ended" : ", ends by itself"));
        std::unique_ptr<Platform::OutputPipe> pipe;
        ASSERT_EQ(Platform::OutputPipe::Create(pipe), 0);
        std::unique_ptr<ChildProcess> child;
        ASSERT_EQ(ChildProcess::Start({kHelper, c.killed ? "keep-child" : "pass-on", "600000"}, *pipe, child,
                      c.lifetime),
            0);
        EXPECT_EQ(getpgid(child->Id()) == child->Id(), c.lifetime != Lifetime::Own) << "a group of its own";
        const std::string line = c.killed ? FirstLine(*pipe) : ReadToEnd(*pipe);
        ASSERT_FALSE(line.empty());
        const long long itsProgram = std::stoll(line);
        if (c.killed)
            child->Kill();
        else
            EXPECT_EQ(child->WaitFor(kLongMs), WaitEnd::Ended);
        if (c.itsProgramEnds) {
            EXPECT_TRUE(korvex::test::WaitUntil([&] { return EndedOrGone(itsProgram); },
                std::chrono::milliseconds(kLongMs)))
                << "its program " << itsProgram << " runs on";
        } else {
            EXPECT_FALSE(EndedOrGone(itsProgram)) << "its program was ended";
        }
        if (!EndedOrGone(itsProgram))
            Platform::KillProcess(itsProgram);
    }
}

namespace {

// A program whose start the system holds: this process leases its file for
// writing, so that the open of the program's exec waits until the lease is given
// up (or the system breaks it, after 45 s by default), as the exec of a program
// on a file system that does not answer waits. The program runs "sleep".
class HeldProgram {
public:
    HeldProgram()
    {
        korvex::test::WriteFile(m_path, "#!/bin/sh\nexec sleep 100003\n");
        chmod(m_path.c_str(), 0755);
        m_lease = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        // The notice of the lease's break: a signal that does nothing by default.
        m_held = m_lease >= 0 && fcntl(m_lease, F_SETSIG, SIGURG) == 0 && fcntl(m_lease, F_SETLEASE, F_WRLCK) == 0;
    }
    ~HeldProgram() { Release(); }
    HeldProgram(const HeldProgram&) = delete;
    HeldProgram& operator=(const HeldProgram&) = delete;

    bool Held() const { return m_held; }
    std::string Path() const { return m_path.string(); }
    void Release()
    {
        if (m_lease < 0)
            return;
        fcntl(m_lease, F_SETLEASE, F_UNLCK);
        close(m_lease);
        m_lease = -1;
    }

private:
    korvex::test::TempDir m_folder{"korvex-held-program"};
    std::filesystem::path m_path = m_folder / "held";
    int m_lease = -1;
    bool m_held = false;
};

} // namespace

// A start whose program does not begin (its exec held by the system) holds the
// starter: it fails at its bound with ETIMEDOUT, and so does a start behind it,
// unless the stop of its thread comes, which ends its wait at once. Once the
// program's file answers again, the program that the failed start began is ended
// and programs start again.
TEST(ChildProcessStart, AStartThatCannotBeginFailsAtItsBoundAndAtTheStop)
{
    HeldProgram held;
    if (!held.Held())
        GTEST_SKIP() << "the system gives no file lease here";
    const auto began = std::chrono::steady_clock::now();
    int heldStart = -1;
    long long heldTook = 0;
    std::thread holder([&] {
        std::unique_ptr<ChildProcess> child;
        heldStart = ChildProcess::Start({held.Path()}, child);
        heldTook = ElapsedMs(began);
    });
    // By now its start holds the starter, for longer than a start takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * Platform::ChildStarter::HeldAfterMs));
    {
        MTUtils::StopRequest request;
        const MTUtils::StopRequest::Scope scope(&request);
        request.Raise();
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<ChildProcess> stopped;
        EXPECT_EQ(ChildProcess::Start({kHelper, "exit", "0"}, stopped), ECANCELED);
        EXPECT_LT(ElapsedMs(start), Platform::ChildStarter::DefaultBoundMs / 2);
    }
    const auto behind = std::chrono::steady_clock::now();
    std::unique_ptr<ChildProcess> other;
    EXPECT_EQ(ChildProcess::Start({kHelper, "exit", "0"}, other), ETIMEDOUT);
    const long long behindTook = ElapsedMs(behind);
    EXPECT_GE(behindTook, Platform::ChildStarter::DefaultBoundMs);
    EXPECT_LT(behindTook, kLongMs / 2);
    holder.join();
    EXPECT_EQ(heldStart, ETIMEDOUT);
    EXPECT_GE(heldTook, Platform::ChildStarter::DefaultBoundMs);
    EXPECT_LT(heldTook, kLongMs / 2);
    std::printf("held start failed after %lld ms; the start behind it after %lld ms\n", heldTook, behindTook);

    held.Release();
    EXPECT_TRUE(korvex::test::WaitUntil([] { return korvex::test::OwnChildrenNamed("sleep").empty(); },
        std::chrono::milliseconds(kLongMs)))
        << "the held start's program runs on";
    std::unique_ptr<ChildProcess> after;
    ASSERT_EQ(ChildProcess::Start({kHelper, "exit", "7"}, after), 0);
    EXPECT_EQ(after->WaitFor(kLongMs), WaitEnd::Ended);
    EXPECT_EQ(after->ExitCode(), 7);
}

namespace {

// In a copy of the process made by fork: starts a program and ends with its exit code.
[[noreturn]] void StartAProgramAndExit()
{
    std::unique_ptr<ChildProcess> child;
    const bool ran = ChildProcess::Start({kHelper, "exit", "7"}, child) == 0 && child->WaitFor(kLongMs) == WaitEnd::Ended;
    _exit(ran ? child->ExitCode().value_or(3) : 3);
}

} // namespace

// A copy of the process made by fork, which has none of the process's threads,
// starts programs all the same (rather than waiting for a thread it lacks).
TEST(ChildProcessLifetime, ACopyOfTheProcessStartsProgramsToo)
{
    std::unique_ptr<ChildProcess> child;
    ASSERT_EQ(ChildProcess::Start({kHelper, "exit", "0"}, child), 0);
    EXPECT_EQ(child->WaitFor(kLongMs), WaitEnd::Ended);
    EXPECT_EXIT(StartAProgramAndExit(), ::testing::ExitedWithCode(7), "");
}

namespace {

// Where the fork handler below tells that it ran.
int g_forkHandlerRecord = -1;

void RecordForkHandler()
{
    const char ran = 'x';
    (void)!write(g_forkHandlerRecord, &ran, 1);
}

// Registers a handler for forked children (for good: this runs in a copy of the
// test process), starts a program, and ends with 0 when the handler never ran.
[[noreturn]] void StartAProgramBesideAForkHandler()
{
    int record[2];
    if (pipe2(record, O_NONBLOCK) != 0)
        _exit(3);
    g_forkHandlerRecord = record[1];
    pthread_atfork(nullptr, nullptr, RecordForkHandler);
    std::unique_ptr<ChildProcess> child;
    if (ChildProcess::Start({kHelper, "exit", "0"}, child) != 0 || child->WaitFor(kLongMs) != WaitEnd::Ended)
        _exit(3);
    char ran = 0;
    _exit(read(record[0], &ran, 1) == 1 ? 1 : 0);
}

} // namespace

// The copy that runs a program runs nothing else: not the handlers that the
// process's libraries register for forked children, which may take locks that
// another thread held at the fork (such a start never ended).
TEST(ChildProcessLifetime, AStartRunsNoForkHandlers)
{
    EXPECT_EXIT(StartAProgramBesideAForkHandler(), ::testing::ExitedWithCode(0), "");
}
