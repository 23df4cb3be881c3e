#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Processes.h"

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
