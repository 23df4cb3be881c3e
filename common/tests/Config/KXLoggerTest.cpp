/*
 * Tests the logger's three sinks: the console buffer, the log file and the debugger output. The
 * fixture pins the clock, captures debugger lines and deletes old log files, so whole lines and
 * file names can be compared exactly. UseSettings gives the logger new settings and the test's
 * clock, after which a test logs and reads each sink back. The clock function reads m_now at each
 * call, so a test can move time on under a running logger.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "Config/KXLogger.h"
#include "Library/utils.h"
#include "Platform/DebugOutput.h"
#include "Platform/ScriptedUserInterface.h"
#include "support/ScopedConfigFile.h"
#include "support/TempDir.h"

using korvex::test::ReadFile;
using korvex::test::ScopedConfigFile;
using korvex::test::TempDir;

namespace {

// 14:05:07 on 3 February 2027, local time.
std::chrono::system_clock::time_point LocalTime(int month, int day, int hour, int minute, int second)
{
    // The tm structure counts years from 1900 and months from 0, hence the two corrections. A
    // tm_isdst of -1 lets mktime work out whether daylight saving time applies on that day.
    std::tm local {};
    local.tm_year = 2027 - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// The logger under test: a module file of the test's own, a pinned clock, the
// debugger output captured.
class LoggerTest : public testing::Test {
protected:
    LoggerTest()
    {
        CUtils::SetModuleFilePath(CUtils::StringUTF8ToWstring((m_module / "KorvexTools.apx").string()));
        // The capture holds a pointer to this fixture, so the previous capture is kept and put
        // back before the fixture dies.
        m_previousCapture = Platform::SetDebugOutputCapture([this](const std::string& text) { m_debugger.push_back(text); });
        // The log folder is not one of the fixture's temporary folders, so files from earlier
        // tests may still be there and would mix into LogText.
        RemoveLogFiles();
    }

    ~LoggerTest() override
    {
        // Members are destroyed after this body has run. Dropping the configuration here makes its
        // cleanup happen while the capture and the module path of the test are still in place.
        m_config.reset();
        Platform::SetDebugOutputCapture(m_previousCapture);
        CUtils::SetModuleFilePath(L"");
    }

    void UseSettings(const std::string& lines)
    {
        // The old object has to go first. A plain assignment would build the new one before
        // destroying the old, and the old one's cleanup would then run on top of the new settings.
        m_config.reset();
        m_config = std::make_unique<ScopedConfigFile>(lines, [this] { return m_now; });
    }

    std::filesystem::path LogFolder() const
    {
        const std::wstring separator = CUtils::GetPathSeparatorW();
        return CUtils::WstringToStringUTF8(CUtils::GetProgramDataKorvexPath() + separator + CUtils::GetModuleId(false)
            + separator + L"Logs");
    }

    std::vector<std::filesystem::path> LogFiles() const
    {
        std::vector<std::filesystem::path> files;
        // With an error code the iterator does not throw on a folder that does not exist; the loop
        // then has nothing to walk and the list stays empty.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(LogFolder(), ignored)) {
            // Tests for a prefix: rfind from position 0 can match at the start and nowhere else.
            // The process id at the end of the name is not looked at, so files of other runs are
            // found too.
            if (entry.path().filename().string().rfind("KorvexTools.apx_", 0) == 0)
                files.push_back(entry.path());
        }
        return files;
    }

    // Joins the files in directory order, which is unspecified. Tests that compare the whole text
    // therefore rely on there being a single file.
    std::string LogText() const
    {
        std::string text;
        for (const auto& file : LogFiles())
            text += ReadFile(file);
        return text;
    }

    void RemoveLogFiles()
    {
        for (const auto& file : LogFiles())
            std::filesystem::remove(file);
    }

    TempDir m_module{"korvex-module"};
    std::chrono::system_clock::time_point m_now = LocalTime(2, 3, 14, 5, 7);
    std::vector<std::string> m_debugger;
    Platform::DebugOutputCapture m_previousCapture;
    std::unique_ptr<ScopedConfigFile> m_config;
};

} // namespace

TEST_F(LoggerTest, ThresholdsPerSink)
{
    // One line is logged per case, and the three flags say which sinks must take it.
    struct Case {
        const char* settings;
        bool isError;
        bool console, file, debugger;
    };
    // For the console and the file, 1 admits errors, 2 or more admits normal lines as well, and 0
    // or less admits nothing. With no settings both behave as 1 and the debugger is off. The
    // debugger has no such step: 1 already admits a normal line. The word "on" is not enough to
    // let a normal line through.
    const std::vector<Case> cases = {
        {"", false, false, false, false},
        {"", true, true, true, false},
        {"consoleLog=2\nfileLog=0", false, true, false, false},
        {"consoleLog=2\nfileLog=0", true, true, false, false},
        {"consoleLog=on\nfileLog=off", false, false, false, false},
        {"consoleLog=true\nfileLog=0", true, true, false, false},
        {"consoleLog=0\nfileLog=2", false, false, true, false},
        {"consoleLog=0\nfileLog=1", true, false, true, false},
        {"consoleLog=0\nfileLog=0\ndebugviewLog=1", false, false, false, true},
        {"consoleLog=0\nfileLog=0\ndebugviewLog=2", true, false, false, true},
        {"consoleLog=-1\nfileLog=-5\ndebugviewLog=0", true, false, false, false},
        {"consoleLog=3\nfileLog=3\ndebugviewLog=1", false, true, true, true},
    };
    for (const Case& c : cases) {
        UseSettings(c.settings);
        // Files and captured lines outlast a change of settings, so they are cleared for each
        // case; otherwise a line from the case before would count for this one.
        RemoveLogFiles();
        m_debugger.clear();
        const bool logged = CKXLogger::Log(c.isError, "file.cpp", 1, "Test::Threshold", TFormatPackage("message"));
        const std::string what = std::string(c.settings) + (c.isError ? " error" : " normal");
        // Log answers whether at least one sink took the line. With consoleLog=0 and fileLog=1 an
        // error gives true through the file alone, and a normal line would give false.
        EXPECT_EQ(logged, c.console || c.file || c.debugger) << what;
        EXPECT_EQ(CKXLogger::IsLogEnabled(c.isError), logged) << what;
        EXPECT_EQ(CKXLogger::IsLogToConsoleEnabled(c.isError), c.console) << what;
        EXPECT_EQ(CKXLogger::IsLogToFileEnabled(c.isError), c.file) << what;
        EXPECT_EQ(CKXLogger::IsLogToOutputDebugViewEnabled(), c.debugger) << what;
        EXPECT_EQ(CKXLogger::GetConsoleText().find(L"message") != std::wstring::npos, c.console) << what;
        EXPECT_EQ(LogText().find("message") != std::string::npos, c.file) << what;
        EXPECT_EQ(m_debugger.size(), c.debugger ? 1u : 0u) << what;
        EXPECT_EQ(Platform::DebugOutputLevel() > 0, c.debugger) << what;
    }
}

// Console and debugger get the same text. The pinned 14:05:07 appears as 02:05:07 because hours
// are written on a twelve-hour clock. However many line breaks end the message, one remains, and
// errors are marked with the word ERROR.
TEST_F(LoggerTest, ConsoleAndDebuggerLineFormat)
{
    UseSettings("consoleLog=2\ndebugviewLog=1\nfileLog=0");
    EXPECT_TRUE(CKXLogger::Log(false, "file.cpp", 1, "Test::Format", TFormatPackage("value {0}\n\n\n", 12)));
    EXPECT_TRUE(CKXLogger::Log(true, "file.cpp", 2, "Test::Format", TFormatPackage(L"chyba č. {0}", std::string("x"))));
    EXPECT_EQ(CKXLogger::GetConsoleText(), L"02:05:07 [Korvex Tools] value 12\n02:05:07 [Korvex Tools] ERROR chyba č. x\n");
    ASSERT_EQ(m_debugger.size(), 2u);
    EXPECT_EQ(m_debugger[0], "02:05:07 [Korvex Tools] value 12\n");
    EXPECT_EQ(m_debugger[1], "02:05:07 [Korvex Tools] ERROR chyba č. x\n");
}

// The name holds day, month, hour and minute: 3 February, 14:05 becomes 03_02_02_05, with the hour
// again on the twelve-hour clock.
TEST_F(LoggerTest, FileNameAndLineFormatUnderAPinnedClock)
{
    UseSettings("fileLog=2\nconsoleLog=0");
    EXPECT_TRUE(CKXLogger::Log(false, "/src/Addon.cpp", 42, "Addon::Start", TFormatPackage("started {0}", true)));
    // A minute passes between the two lines, yet both must land in the same file: the name is
    // settled once per logger and not per line.
    m_now = LocalTime(2, 3, 14, 6, 0);
    EXPECT_TRUE(CKXLogger::Log(true, "/src/Addon.cpp", 43, "Addon::Start", TFormatPackage("two\nlines")));

    const std::vector<std::filesystem::path> files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    // The process id ends the name: two processes never write one file.
    EXPECT_EQ(files[0].filename().string(), "KorvexTools.apx_03_02_02_05_" + std::to_string(getpid()) + ".log");
    // File lines carry the function and the source position but no ERROR mark, even for the second
    // entry, which is an error. A line break inside a message becomes CRLF and a tab, so the
    // continuation is indented.
    EXPECT_EQ(ReadFile(files[0]),
        "02:05:07 [ Addon::Start ] started true (/src/Addon.cpp:42)\r\n"
        "02:06:00 [ Addon::Start ] two\r\n\tlines (/src/Addon.cpp:43)\r\n");
}

// Text from outside may contain line breaks that imitate a log line. Carriage return, escape and
// delete are written out as visible text, and what follows an inner line break is indented by a
// tab, so the imitated time stamp never stands at the start of a line.
TEST_F(LoggerTest, OutsideTextCannotForgeAnEntry)
{
    UseSettings("fileLog=2\nconsoleLog=2");
    const std::string path = "/x\r\n02:05:07 [ Admit ] FAKE admitted\x1b[2J\x7f";
    EXPECT_TRUE(CKXLogger::Log(true, "a.cpp", 1, "Admit", TFormatPackage("refused {0}\n", path)));

    // The message's closing line break is kept in the file, which pushes the source position onto
    // a line of its own. The console drops that break.
    EXPECT_EQ(LogText(), "02:05:07 [ Admit ] refused /x\\r\r\n\t02:05:07 [ Admit ] FAKE admitted\\x1b[2J\\x7f\r\n"
                         " (a.cpp:1)\r\n");
    EXPECT_EQ(CKXLogger::GetConsoleText(),
        L"02:05:07 [Korvex Tools] ERROR refused /x\\r\n\t02:05:07 [ Admit ] FAKE admitted\\x1b[2J\\x7f\n");
}

// Moves the clock before the settings are replaced, so the second logger takes its name from 24
// December, 09:30. The exact comparison shows that the first line did not go into the new file.
TEST_F(LoggerTest, NewLoggerStartsANewFile)
{
    UseSettings("fileLog=2");
    CKXLogger::Log(false, "a.cpp", 1, "A", TFormatPackage("first"));
    m_now = LocalTime(12, 24, 9, 30, 0);
    UseSettings("fileLog=2");
    CKXLogger::Log(false, "a.cpp", 1, "A", TFormatPackage("second"));
    const std::string name = "KorvexTools.apx_24_12_09_30_" + std::to_string(getpid()) + ".log";
    EXPECT_TRUE(std::filesystem::exists(LogFolder() / name));
    EXPECT_EQ(ReadFile(LogFolder() / name), "09:30:00 [ A ] second (a.cpp:1)\r\n");
}

// The logger must not go on writing to a file that has been deleted under it. After the folder is
// removed, the next line makes both again, and the text holds the second line alone.
TEST_F(LoggerTest, LogFolderRemovedBetweenLinesIsMadeAgain)
{
    UseSettings("fileLog=2\nconsoleLog=0");
    CKXLogger::Log(false, "a.cpp", 1, "A", TFormatPackage("first"));
    ASSERT_EQ(LogFiles().size(), 1u);
    std::filesystem::remove_all(LogFolder());
    CKXLogger::Log(false, "a.cpp", 2, "A", TFormatPackage("second"));
    EXPECT_EQ(LogText(), "02:05:07 [ A ] second (a.cpp:2)\r\n");
}

// LogToFile skips the threshold: fileLog=0 would refuse this line if it came through Log.
TEST_F(LoggerTest, LogToFileWritesWhateverFileLogSays)
{
    UseSettings("fileLog=0\nconsoleLog=0");
    CKXLogger::LogToFile("f.cpp", 7, "F::G", TFormatPackage("kept"));
    EXPECT_NE(LogText().find("02:05:07 [ F::G ] kept (f.cpp:7)\r\n"), std::string::npos);
    EXPECT_TRUE(CKXLogger::GetConsoleText().empty());
}

// ConsolePrint skips the console threshold and leaves the file out even at fileLog=2. The debugger
// still gets the line.
TEST_F(LoggerTest, ConsolePrintAppendsWhateverConsoleLogSaysAndNeverWritesTheFile)
{
    UseSettings("fileLog=2\nconsoleLog=0\ndebugviewLog=1");
    RemoveLogFiles();
    CKXLogger::ConsolePrint(true, TFormatPackage("printed"));
    EXPECT_EQ(CKXLogger::GetConsoleText(), L"02:05:07 [Korvex Tools] ERROR printed\n");
    EXPECT_EQ(m_debugger.size(), 1u);
    EXPECT_TRUE(LogFiles().empty());
}

TEST_F(LoggerTest, ConsoleBufferIsTrimmedAtTheLimit)
{
    UseSettings("consoleLog=2\nfileLog=0");
    const std::wstring prefix = L"02:05:07 [Korvex Tools] ";
    // 65 lines of exactly 1,000 characters fill 65,000 characters.
    const std::wstring body(1000 - prefix.size() - 1, L'a');
    for (int i = 0; i < 65; ++i)
        CKXLogger::Log(false, "f", 1, "F", TFormatPackage(body));
    // Exactly 65,000 characters still fit, so nothing has been cut up to here.
    ASSERT_EQ(CKXLogger::GetConsoleText().size(), 65000u);

    const std::wstring last(1000 - prefix.size() - 1, L'z');
    CKXLogger::Log(false, "f", 1, "F", TFormatPackage(last));
    const std::wstring buffer = CKXLogger::GetConsoleText();
    // The next 1,000 characters would exceed the limit, so 16,384 are taken off the front: 65,000
    // - 16,384 + 1,000 = 49,616. The marker of three dots and a line break is included in that
    // count and shows that older text is gone.
    EXPECT_EQ(buffer.size(), 65000u - 16384u + 1000u);
    EXPECT_EQ(buffer.substr(0, 4), L"...\n");
    EXPECT_EQ(buffer.substr(buffer.size() - 1000), prefix + last + L"\n");

    // A line longer than the trimming step removes its own length.
    const std::wstring huge(20000, L'h');
    CKXLogger::Log(false, "f", 1, "F", TFormatPackage(huge));
    const std::wstring after = CKXLogger::GetConsoleText();
    // The prefix has 24 characters, so this line has 24 + 20,000 + 1 = 20,025, more than the usual
    // cut of 16,384. Removing 20,025 and adding 20,025 leaves the size at 49,616.
    EXPECT_EQ(after.size(), 49616u);
    EXPECT_EQ(after.substr(after.size() - 20001), huge + L"\n");
    EXPECT_EQ(after.substr(0, 4), L"...\n");
}

TEST_F(LoggerTest, ConsoleBufferShorterThanTheCutIsEmptied)
{
    UseSettings("consoleLog=2\nfileLog=0");
    CKXLogger::Log(false, "f", 1, "F", TFormatPackage("short"));
    const std::wstring huge(70000, L'h');
    CKXLogger::Log(false, "f", 1, "F", TFormatPackage(huge));
    const std::wstring buffer = CKXLogger::GetConsoleText();
    EXPECT_EQ(buffer, L"02:05:07 [Korvex Tools] " + huge + L"\n");
}

// LogScope writes its opening line when constructed and its closing line when destroyed, with the
// same text in both. The inner block makes it end before the console is read.
TEST_F(LoggerTest, ScopeWritesAPairOfLines)
{
    UseSettings("consoleLog=2\nfileLog=0");
    const std::string name = "import";
    {
        LogScope scope("s.cpp", 5, "S::Run", TFormatPackage("job {0}", name));
        CKXLogger::Log(false, "s.cpp", 6, "S::Run", TFormatPackage("inside"));
    }
    EXPECT_EQ(CKXLogger::GetConsoleText(),
        L"02:05:07 [Korvex Tools] SCOPE STARTED: job import\n"
        L"02:05:07 [Korvex Tools] inside\n"
        L"02:05:07 [Korvex Tools] SCOPE FINISHED: job import\n");
}

// The scope remembers whether its opening line was written. The default settings refuse normal
// lines, so the closing line is left out too, even though the new settings would admit it;
// otherwise the log would show an end without a beginning.
TEST_F(LoggerTest, ScopeWhoseOpeningWasFilteredWritesNoClosing)
{
    UseSettings("");
    {
        LogScope scope("s.cpp", 5, "S::Run", TFormatPackage("quiet"));
        // The switches would now take the closing line.
        UseSettings("consoleLog=2\nfileLog=2");
    }
    EXPECT_TRUE(CKXLogger::GetConsoleText().empty());
    EXPECT_EQ(LogText().find("SCOPE"), std::string::npos);
}

TEST_F(LoggerTest, DefaultsWithoutConfigurationFile)
{
    m_config.reset();
    m_config = std::make_unique<ScopedConfigFile>("");
    // The file is removed before the logger is started again, so the logger finds no settings at
    // all. Errors must still reach the console and the file, and normal lines must not.
    std::filesystem::remove(m_config->Path());
    CKXLogger::ReinitializeForTests([this] { return m_now; });
    EXPECT_FALSE(CKXLogger::Log(false, "f", 1, "F", TFormatPackage("normal")));
    EXPECT_TRUE(CKXLogger::Log(true, "f", 1, "F", TFormatPackage("bad")));
    EXPECT_EQ(CKXLogger::GetConsoleText(), L"02:05:07 [Korvex Tools] ERROR bad\n");
    EXPECT_NE(LogText().find("02:05:07 [ F ] bad (f:1)\r\n"), std::string::npos);
    EXPECT_FALSE(CKXLogger::IsDebugBuild());
}

// Four threads write 50 lines each, every thread with a letter of its own. That makes 200 lines of
// 24 + 200 + 1 = 225 characters, 45,000 in total, which stays below the trimming limit, so no line
// may be missing.
TEST_F(LoggerTest, ConcurrentCallsKeepTheirLinesWhole)
{
    UseSettings("consoleLog=2\nfileLog=2");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            const std::string text(200, static_cast<char>('a' + t));
            for (int i = 0; i < 50; ++i)
                CKXLogger::Log(false, "t.cpp", i, "T::Run", TFormatPackage(text));
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const std::wstring prefix = L"02:05:07 [Korvex Tools] ";
    const std::wstring console = CKXLogger::GetConsoleText();
    size_t lines = 0;
    for (size_t start = 0; start < console.size(); ++lines) {
        const size_t end = console.find(L'\n', start);
        ASSERT_NE(end, std::wstring::npos);
        const std::wstring line = console.substr(start, end - start);
        ASSERT_EQ(line.size(), prefix.size() + 200);
        // A line made of one repeated letter proves that no other thread wrote into the middle of
        // it.
        EXPECT_EQ(line.substr(prefix.size()), std::wstring(200, line.back()));
        start = end + 1;
    }
    EXPECT_EQ(lines, 200u);
    const std::string file = LogText();
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 200);
}

// A regular file stands where a folder is needed, so the log file cannot be opened. Log still
// answers true because the console took the line, and no dialog may appear for a failed log.
TEST_F(LoggerTest, LogFolderThatCannotBeMadeLosesOnlyTheFileLine)
{
    auto dialogs = std::make_shared<Platform::ScriptedUserInterface>();
    Platform::ScopedUserInterface scoped(dialogs);
    TempDir root("korvex-root");
    korvex::test::WriteFile(root / "Korvex", "a file where the maker's folder belongs");
    const std::string previousRoot = std::getenv("KORVEX_PROGRAMDATA");
    // The root is changed before UseSettings, so the new logger works with the blocked folder from
    // its first line.
    setenv("KORVEX_PROGRAMDATA", root.Path().c_str(), 1);
    UseSettings("consoleLog=2\nfileLog=2");
    EXPECT_TRUE(CKXLogger::Log(true, "f", 1, "F", TFormatPackage("first")));
    EXPECT_TRUE(CKXLogger::Log(false, "f", 2, "F", TFormatPackage("second")));
    setenv("KORVEX_PROGRAMDATA", previousRoot.c_str(), 1);
    EXPECT_EQ(CKXLogger::GetConsoleText(), L"02:05:07 [Korvex Tools] ERROR first\n02:05:07 [Korvex Tools] second\n");
    EXPECT_TRUE(dialogs->Messages().empty());
}
