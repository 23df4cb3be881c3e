#pragma once
// Runs a peer program (zip, unzip, 7z, ogrinfo, ...) with an argument vector,
// never through a shell, and collects what it printed. A program that does not
// end within its time limit is killed with everything it started, and a program
// left behind by a test process that ends (a test killed for taking too long)
// is killed with it, so a hanging peer never outlives or stalls the run.
#include <chrono>
#include <string>
#include <vector>

namespace korvex::test {

// Longer than any peer takes on the largest test files, shorter than the longest
// test time-out, so that the test reports the hang itself.
inline constexpr std::chrono::seconds kToolTimeLimit {25 * 60};

// The exit code (-1 when the program could not be run or was killed at its time
// limit); standard output and standard error go to `output` when given, followed
// by a line that says so when the time limit killed the program. Standard input
// reads /dev/null. `folder`: the working folder, when not empty.
// `peakKilobytes`, when given, receives the program's peak resident memory (the
// kernel's count, which includes this process's resident memory at the fork:
// keep it small, below the program's own idle peak).
int RunTool(const std::vector<std::string>& arguments, std::string* output = nullptr, const std::string& folder = "",
    long* peakKilobytes = nullptr, std::chrono::milliseconds timeLimit = kToolTimeLimit);

// A program's run as the benchmarks measure it: the exit code (as RunTool's), the
// wall-clock seconds from its start to its end, its peak resident memory and what
// it printed.
struct TimedToolRun {
    int exitCode = -1;
    double seconds = 0;
    long peakKilobytes = 0;
    std::string output;
};
TimedToolRun RunToolTimed(const std::vector<std::string>& arguments);

// The folder of peer tools and generated inputs kept between runs: $KORVEX_TOOLS_DIR,
// else $XDG_CACHE_HOME/korvex-tools, else ~/.cache/korvex-tools (as install-deps).
std::string ToolsFolder();

} // namespace korvex::test
