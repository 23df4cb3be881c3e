/*
 * Checks the process, window and opener functions of CUtils, mostly against real child processes.
 * The process tests start a uniquely named copy of a helper program, and the first word of its
 * arguments picks what it does, such as sleep, exit or args. The opener tests put the same helper
 * into PATH as xdg-open and read back from a record file what reached it. Environment, working
 * directory and child signals belong to the whole test process, so a test that changes them does
 * so for a limited scope.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/ChildReaper.h"
#include "support/IgnoredChildSignals.h"
#include "support/ProcessState.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/UpdaterRecord.h"
#include "Platform/WindowTable.h"
#include "Library/utils.h"

using korvex::test::ReadFile;
using korvex::test::ScopedEnvironment;
using korvex::test::TempDir;
using korvex::test::WriteFile;
namespace fs = std::filesystem;

namespace {

const fs::path kHelper = fs::path(KORVEX_TEST_HELPER_DIR) / "KxProcessHelper";

std::string RandomSuffix()
{
    // The remainder is at most 99999999 and is not padded: a draw of 1200000042 gives "42" and the
    // program name KxProbe_42.
    std::random_device device;
    return std::to_string(device() % 100000000);
}

// A copy of the helper program under a name no other process has, so that name
// look-ups are not confused by tests running at the same time.
class ProcessTest : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so m_dir and m_name must stay
    // declared before m_program, which is built from both.
    ProcessTest()
        : m_name("KxProbe_" + RandomSuffix()), m_program(m_dir / "with blank" / m_name)
    {
        // copy_file does not create missing folders, so the folder with the blank has to exist
        // first.
        fs::create_directories(m_program.parent_path());
        fs::copy_file(kHelper, m_program);
    }

    // The program as callers pass it: quoted, since its folder has a blank.
    std::wstring Command() const { return L"\"" + CUtils::StringUTF8ToWstring(m_program.string()) + L"\""; }
    // Looks for the exact name. The id is an output: it gets the process id, or 0 when nothing is
    // found.
    bool Running(long long& id) const { return CUtils::IsProcessRunning(CUtils::StringUTF8ToWstring(m_name), true, id); }

    TempDir m_dir{"korvex-process"};
    std::string m_name;
    fs::path m_program;
};

} // namespace

TEST_F(ProcessTest, StartedProgramRunsUntilClosedAndIsFoundByItsName)
{
    void* process = nullptr;
    ASSERT_EQ(CUtils::CreateProcessKX(Command(), L"sleep 600000", process, true), 0);
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(CUtils::IsProcessRunning(process));

    long long id = 0;
    EXPECT_TRUE(Running(id));
    EXPECT_GT(id, 0);
    EXPECT_NE(id, getpid());

    long long partial = 0;
    // Dropping two letters and lowering the case turns KxProbe_42 into "probe_42". That must match
    // when the exact flag is false and must not match when it is true.
    std::string part = m_name.substr(2);
    for (char& c : part)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(CUtils::IsProcessRunning(CUtils::StringUTF8ToWstring(part), false, partial));
    EXPECT_EQ(partial, id);
    // Starting at -1 shows that a failed search really writes 0 instead of leaving the caller's
    // value.
    long long none = -1;
    EXPECT_FALSE(CUtils::IsProcessRunning(CUtils::StringUTF8ToWstring(part), true, none));
    EXPECT_EQ(none, 0);

    // The look-up follows without any wait, so the process must no longer be found by the time
    // CloseProcess returns.
    CUtils::CloseProcess(process);
    EXPECT_FALSE(Running(id));
    EXPECT_EQ(id, 0);
}

TEST_F(ProcessTest, ExecPassesTheExitCodeOn)
{
    EXPECT_EQ(CUtils::ExecProcessKX(Command(), L"exit 5", 60000), 5);
    // A budget of 0 still yields the program's own code, unlike the negative budget in the next
    // test.
    EXPECT_EQ(CUtils::ExecProcessKX(Command(), L"exit 0", 0), 0);
}

TEST_F(ProcessTest, ExecEndsAProgramThatOutlivesItsBudget)
{
    // 123 is the result for a program that was ended because its time ran out. The look-up
    // afterwards shows that it was not left running.
    EXPECT_EQ(CUtils::ExecProcessKX(Command(), L"sleep 600000", 50), 123);
    long long id = -1;
    EXPECT_FALSE(Running(id));

    // A negative budget counts as used up, not as endless; otherwise this call would wait for the
    // whole sleep.
    EXPECT_EQ(CUtils::ExecProcessKX(Command(), L"sleep 600000", -1), 123);
    EXPECT_FALSE(Running(id));
}

TEST_F(ProcessTest, AMissingProgramGivesTwoAndLeavesTheRecordAlone)
{
    // The address of a local serves as a recognisable non-null value, so any write to the output
    // on failure would show.
    int sentinel = 0;
    void* process = &sentinel;
    EXPECT_EQ(CUtils::CreateProcessKX(CUtils::StringUTF8ToWstring((m_dir / "no-such-program").string()), L"", process, false), ENOENT);
    // Ties the constant to the literal 2 that the other expectations use.
    EXPECT_EQ(ENOENT, 2);
    EXPECT_EQ(process, &sentinel);
    // The same result is required for a bare name without a folder as for a full path.
    EXPECT_EQ(CUtils::CreateProcessKX(L"korvex-no-such-program-anywhere", L"a", process, false), 2);
    EXPECT_EQ(process, &sentinel);
    EXPECT_EQ(CUtils::ExecProcessKX(L"korvex-no-such-program-anywhere", L"", 1000), 2);
}

TEST_F(ProcessTest, ArgumentsAreSplitAsTheProgramReadsThem)
{
    const fs::path record = m_dir / "args.txt";
    // After the mode word and the record path come six arguments, and the helper writes each on
    // its own line. A lone backslash stays, \" becomes a plain quote, quotes in the middle of an
    // argument vanish without splitting it, and "" survives as an empty argument, hence the blank
    // line at the end.
    const std::wstring arguments = L"args \"" + CUtils::StringUTF8ToWstring(record.string())
        + L"\" plain \"with blank\" back\\slash \"quote\\\"inside\" --js-flags=\"--max_old_space_size=8192\" \"\"";
    EXPECT_EQ(CUtils::ExecProcessKX(Command(), arguments, 60000), 0);
    EXPECT_EQ(ReadFile(record),
        "plain\nwith blank\nback\\slash\nquote\"inside\n--js-flags=--max_old_space_size=8192\n\n");
}

TEST_F(ProcessTest, ACommandLineThatDoesNotFitIsRefused)
{
    const fs::path record = m_dir / "never.txt";
    void* process = nullptr;
    // The 2048 filler characters make the line too long. It must be refused as a whole, not cut
    // short: the missing record shows that the helper never ran its args mode.
    const std::wstring arguments = L"args \"" + CUtils::StringUTF8ToWstring(record.string()) + L"\" " + std::wstring(2048, L'x');
    EXPECT_EQ(CUtils::CreateProcessKX(Command(), arguments, process, false), E2BIG);
    EXPECT_EQ(process, nullptr);
    EXPECT_FALSE(fs::exists(record));
}

TEST(ProcessRecords, NullRecordsAreNotRunningAndCloseQuietly)
{
    EXPECT_FALSE(CUtils::IsProcessRunning(nullptr));
    CUtils::CloseProcess(nullptr);
}

TEST(ProcessRecords, ProcessFilePathIsTheRunningExecutable)
{
    // On Linux this link in /proc names the executable of the process that reads it.
    EXPECT_EQ(CUtils::GetProcessFilePath(), CUtils::StringUTF8ToWstring(fs::read_symlink("/proc/self/exe").string()));
}

TEST(Windows, WindowsOfThisProcessAreFoundByAPartOfTheirCaption)
{
    const Platform::WindowHandle window =
        Platform::WindowTable::CreateTopLevelWindow("Tab", "Find: CriteriaList TabPage (2)");
    EXPECT_EQ(CUtils::GetAnyWindowByCaption(L"CriteriaList TabPage"), reinterpret_cast<void*>(window));
    EXPECT_EQ(CUtils::GetAnyWindowByCaption(L"criterialist tabpage"), nullptr) << "the caption is compared exactly";
    // The next test expects no window with this caption, so the window must not stay in the table.
    Platform::WindowTable::Destroy(window);
    EXPECT_EQ(CUtils::GetAnyWindowByCaption(L"CriteriaList TabPage"), nullptr);
}

TEST(Windows, OtherProgramsHaveNoWindowsHere)
{
    // A non-null start value shows that a failed search resets the output to null.
    void* window = reinterpret_cast<void*>(0x1);
    EXPECT_FALSE(CUtils::GetProcessWindowHandle(static_cast<unsigned long>(getpid()), window));
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(CUtils::GetAnyWindowByCaption(L"CriteriaList TabPage"), nullptr);
    EXPECT_EQ(CUtils::GetAnyWindowByCaption(nullptr), nullptr);
    EXPECT_TRUE(CUtils::IsApplicationHidden(nullptr));
    // Asking to show a null application must not change its state: it still counts as hidden. The
    // calls below have no result to check; they only have to return.
    CUtils::HideApplication(nullptr, false);
    EXPECT_TRUE(CUtils::IsApplicationHidden(nullptr));
    CUtils::BringProcessToForeground(getpid());
    CUtils::BringApplicationToForeground(nullptr);
    CUtils::SwitchToWindow(nullptr, true);
    CUtils::CloseWindow(nullptr);
}

// The desktop opener is the helper program under the name "xdg-open", found first
// in PATH; it records what it was handed.
class OpenerTest : public ::testing::Test {
protected:
    // The link can be made after PATH was set by the member initialisers, because no opener is
    // looked up before the test body runs.
    OpenerTest()
    {
        fs::create_directory(m_dir / "bin");
        fs::create_symlink(kHelper, m_dir / "bin" / "xdg-open");
    }

    std::string Handed() const { return ReadFile(m_record); }

    // The record path and both variables are built from m_dir, so it must be declared first; it is
    // then also destroyed last.
    TempDir m_dir{"korvex-opener"};
    fs::path m_record = m_dir / "opened.txt";
    ScopedEnvironment m_path{"PATH", (m_dir / "bin").string() + ":" + std::getenv("PATH")};
    ScopedEnvironment m_recordVariable{"KX_OPENER_RECORD", m_record.string()};
};

TEST_F(OpenerTest, WebAddressesGoToTheOpener)
{
    // The characters ? and & must arrive unchanged, as one argument.
    EXPECT_TRUE(CUtils::OpenWebPage(L"https://example.invalid/page?lang=cs&x=1"));
    EXPECT_EQ(Handed(), "https://example.invalid/page?lang=cs&x=1\n");
    // The scheme is accepted in any case but handed on as written. The record then holds just this
    // address, so a later opener replaces what an earlier one wrote.
    EXPECT_TRUE(CUtils::OpenWebPage(L"HTTP://example.invalid/"));
    EXPECT_EQ(Handed(), "HTTP://example.invalid/\n");
}

TEST_F(OpenerTest, OtherAddressesAreRefused)
{
    // Covers foreign schemes, a blank or line break inside an otherwise valid address, a leading
    // dash that an opener could read as an option, and the empty string. The record must not exist
    // afterwards, so the opener was not run for any of them.
    for (const std::wstring url : {L"ftp://example.invalid/", L"javascript:alert(1)", L"file:///etc/passwd",
             L"https://example.invalid/a b", L"https://example.invalid/\n-x", L"-h", L""}) {
        EXPECT_FALSE(CUtils::OpenWebPage(url)) << CUtils::WstringToStringUTF8(url);
        EXPECT_FALSE(CUtils::OpenFile(url, false)) << CUtils::WstringToStringUTF8(url);
    }
    EXPECT_FALSE(fs::exists(m_record));
}

TEST_F(OpenerTest, ExistingFilesGoToTheOpenerByTheirAbsolutePath)
{
    // Passed on as a relative name, "-model.xml" would look like an option; the absolute path
    // starts with a slash.
    WriteFile(m_dir / "-model.xml", "<x/>");
    const fs::path previous = fs::current_path();
    fs::current_path(m_dir.Path());
    const bool opened = CUtils::OpenFile(L"-model.xml", true);
    // Restored before the checks, since the working directory is shared by the whole process.
    fs::current_path(previous);
    EXPECT_TRUE(opened);
    EXPECT_EQ(Handed(), (m_dir / "-model.xml").string() + "\n");

    // OpenWebPage also accepts the path of an existing file, while OpenFile refuses a missing file
    // and, with false, a folder.
    EXPECT_TRUE(CUtils::OpenWebPage(CUtils::StringUTF8ToWstring((m_dir / "-model.xml").string())));
    EXPECT_FALSE(CUtils::OpenFile(CUtils::StringUTF8ToWstring((m_dir / "missing.xml").string()), true));
    EXPECT_FALSE(CUtils::OpenFile(CUtils::StringUTF8ToWstring(m_dir.Path().string()), false));
}

// Without an exit status (children reaped by the system) nothing says the
// program or the opener succeeded.
TEST_F(ProcessTest, AnExitStatusThatCannotBeCollectedIsNoSuccess)
{
    korvex::test::IgnoredChildSignals reaped;
    // The same command gives 0 when the status can be read, so the lost status alone must change
    // the result.
    EXPECT_NE(CUtils::ExecProcessKX(Command(), L"exit 0", 60000), 0);
}

TEST_F(OpenerTest, AnOpenerWhoseExitStatusIsLostGivesFalse)
{
    korvex::test::IgnoredChildSignals reaped;
    EXPECT_FALSE(CUtils::OpenWebPage(L"https://example.invalid/"));
    // The opener did run and got the address; false only means that its success is unknown.
    EXPECT_EQ(Handed(), "https://example.invalid/\n");
}

TEST_F(OpenerTest, AnOpenerThatFailsGivesFalse)
{
    WriteFile(m_dir / "model.xml", "<x/>");
    ScopedEnvironment failing("KX_OPENER_EXIT", "4");
    // The file exists, so false has to come from the opener's exit status and not from the check
    // of the path.
    EXPECT_FALSE(CUtils::OpenFile(CUtils::StringUTF8ToWstring((m_dir / "model.xml").string()), false));
    EXPECT_FALSE(CUtils::OpenWebPage(L"https://example.invalid/"));
}

// Openers that do not end within their short wait are left to the process-wide
// reaper, more of them than it watches through descriptors: every one runs on
// (they are the user's), and every one is collected once it ends.
TEST_F(OpenerTest, OpenersThatRunOnAreNeverEndedAndAllAreCollected)
{
    // The openers stay alive until this file appears, and each adds its process id to the other
    // one.
    const fs::path release = m_dir / "release";
    const fs::path pids = m_dir / "pids";
    const ScopedEnvironment hold("KX_OPENER_HOLD", release.string());
    const ScopedEnvironment recorded("KX_OPENER_PIDS", pids.string());
    const size_t count = Platform::ChildReaper::MostWatched + 1;
    std::vector<std::thread> callers;
    std::atomic<size_t> handedOn{0};
    // Each call waits for its opener for a short while, so the calls run side by side. An opener
    // still running after that wait counts as handed on, hence true.
    for (size_t i = 0; i < count; ++i)
        callers.emplace_back([&] { handedOn += CUtils::OpenWebPage(L"https://example.invalid/") ? 1 : 0; });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(handedOn, count);
    std::vector<long long> openers;
    std::istringstream lines(ReadFile(pids));
    for (long long pid; lines >> pid;)
        openers.push_back(pid);
    ASSERT_EQ(openers.size(), count);
    size_t running = 0;
    // State 0 means that no such process exists, and Z is one that has ended but was not
    // collected. Neither counts as running.
    for (long long pid : openers)
        running += korvex::test::ProcessStateOf(pid) != 0 && korvex::test::ProcessStateOf(pid) != 'Z' ? 1 : 0;
    EXPECT_EQ(running, count) << "every opener runs on";

    WriteFile(release, "");
    const auto collected = [&] {
        // An ended but uncollected opener still shows Z, so waiting for 0 proves collection and
        // not merely the end.
        return std::all_of(openers.begin(), openers.end(),
            [](long long pid) { return korvex::test::ProcessStateOf(pid) == 0; });
    };
    EXPECT_TRUE(korvex::test::WaitUntil(collected, std::chrono::seconds(60))) << "an ended opener is left uncollected";
    EXPECT_EQ(Platform::ChildReaper::Waiting(), 0u);
}
