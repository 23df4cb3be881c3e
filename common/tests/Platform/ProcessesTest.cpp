#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Processes.h"
#include "support/IgnoredChildSignals.h"

using Platform::ChildProcess;

namespace {

const std::string kHelper = std::string(KORVEX_TEST_HELPER_DIR) + "/KxProcessHelper";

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
        child->Wait();
    }
    EXPECT_TRUE(child->ExitStatusLost());
    EXPECT_EQ(child->ExitCode(), ChildProcess::LostExitCode);
    EXPECT_NE(ChildProcess::LostExitCode, 0);
}

TEST(ChildProcess, ReportsExitCodesAndEndsPrograms)
{
    std::unique_ptr<ChildProcess> child;
    ASSERT_EQ(ChildProcess::Start({kHelper, "exit", "7"}, child), 0);
    child->Wait();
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
    child->Wait();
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
    EXPECT_EQ(pipe->Pause(20), Platform::OutputPipe::TimedOut);

    std::thread interrupter([&pipe] { pipe->Interrupt(); });
    EXPECT_EQ(pipe->Read(buffer, sizeof buffer, -1), Platform::OutputPipe::Interrupted);
    interrupter.join();
    EXPECT_EQ(pipe->Read(buffer, sizeof buffer, -1), Platform::OutputPipe::Interrupted);
    EXPECT_EQ(pipe->Pause(-1), Platform::OutputPipe::Interrupted);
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
