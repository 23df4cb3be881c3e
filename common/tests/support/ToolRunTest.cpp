// The peer-program runner: exit codes and output, standard input at its end, and
// a program that hangs killed at its time limit together with what it started.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/ToolRun.h"

using namespace korvex::test;
using namespace std::chrono_literals;

namespace {

// True once the process `pid` has ended (gone, or a zombie waiting for its new
// parent); false when it still runs after `bound`.
bool EndsWithin(long pid, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const std::string statPath = "/proc/" + std::to_string(pid) + "/stat";
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream stat(statPath);
        std::string line;
        if (!std::getline(stat, line))
            return true;
        const size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

} // namespace

TEST(ToolRun, AnswersTheExitCodeWithBothOutputs)
{
    std::string output;
    EXPECT_EQ(RunTool({"sh", "-c", "echo out; echo err >&2; exit 3"}, &output), 3);
    EXPECT_NE(output.find("out\n"), std::string::npos) << output;
    EXPECT_NE(output.find("err\n"), std::string::npos) << output;
    EXPECT_EQ(RunTool({"korvex-no-such-program"}), 127);
}

TEST(ToolRun, AProgramThatReadsItsInputSeesItsEnd)
{
    std::string output;
    EXPECT_EQ(RunTool({"sh", "-c", "cat; echo read"}, &output, "", nullptr, 60s), 0) << output;
    EXPECT_EQ(output, "read\n");
}

TEST(ToolRun, AHangingProgramIsKilledWithWhatItStartedAtItsTimeLimit)
{
    // The shell starts a sleeper that keeps the output open, prints its id and
    // waits for it. The limit leaves a loaded machine ample time to print the id.
    std::string output;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RunTool({"sh", "-c", "sleep 600 & echo $!; wait"}, &output, "", nullptr, 5s), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
    EXPECT_NE(output.find("did not end within 5000 ms and was killed"), std::string::npos) << output;
    ASSERT_TRUE(!output.empty() && output[0] >= '0' && output[0] <= '9') << output;
    const long sleeper = std::stol(output);
    EXPECT_TRUE(EndsWithin(sleeper, 30s)) << sleeper;
}

TEST(ToolRun, AProgramThatClosesItsOutputIsCollectedWhenItEnds)
{
    // The output ends before the program does: its exit code and its time still
    // come from its end, and one that then hangs is killed at the time limit.
    const TimedToolRun later = RunToolTimed({"sh", "-c", "echo out; exec >&- 2>&-; sleep 0.3; exit 4"});
    EXPECT_EQ(later.exitCode, 4) << later.output;
    EXPECT_EQ(later.output, "out\n");
    EXPECT_GE(later.seconds, 0.3);
    std::string output;
    EXPECT_EQ(RunTool({"sh", "-c", "exec >&- 2>&-; sleep 600"}, &output, "", nullptr, 2s), -1);
    EXPECT_NE(output.find("did not end within 2000 ms and was killed"), std::string::npos) << output;
}
