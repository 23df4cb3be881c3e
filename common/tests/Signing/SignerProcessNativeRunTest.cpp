/*
 * Drives JavaSignerHelper directly, one level below Do_Signing, so exceptions and raw exit codes
 * reach the test. DecompressAndRun takes the packed archive from the module folder, checks the
 * signer's digest, runs it and removes what it unpacked, while ExecuteCommand runs a given command
 * line and returns a CommandResult. The signer's script decides what it prints, when it ends and
 * with which code, and its record file tells the test that it has started. Tests that end a run
 * wait for that record where they need a live signer, then check the result, the process and the
 * private folder.
 */
#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "MTUtils/Thread.h"
#include "Signing/JavaSignerHelper.h"
#include "Signing/SignerChildRun.h"
#include "Signing/SignerProcessFixture.h"
#include "support/IgnoredChildSignals.h"
#include "support/ProcessState.h"
#include "support/UpdaterRecord.h"

namespace fs = std::filesystem;

namespace {

using Arguments = std::vector<std::string>;

// A plain program for the test that needs a running child but no signer archive.
const std::string kProcessHelper = std::string(KORVEX_TEST_HELPER_DIR) + "/KxProcessHelper";

// Fails on the first event, which puts an exception in the middle of a run while the signer still
// has output to deliver.
class ThrowingListener : public ISignerProgressListener {
public:
    void OnSignerProgressEvent(const SignerProgressEvent&) override { throw std::runtime_error("listener failed"); }
};

class SignerProcessNativeRun : public korvex::test::SignerProcessFixture {
protected:
    // A real configuration file, as RunSigner makes it.
    std::wstring ConfigFile() { return m_helper.CreateAndEncryptConfig("", "", "", 3, "secret"); }

    // Takes the parameters by value, so the caller's config path is unchanged for the checks that
    // follow the run.
    int Run(NativeSignerParameters parameters, ISignerProgressListener* listener = nullptr)
    {
        return m_helper.DecompressAndRun(parameters, listener);
    }

    // Turns the outcome into text, so one comparison covers success and failure. The exit code is
    // dropped: "(no error)" says only that nothing was thrown.
    std::string RunError(NativeSignerParameters parameters)
    {
        try {
            Run(parameters);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "(no error)";
    }

    // Nothing but the configuration file is left in the private folder.
    void ExpectOnlyTheConfigFileLeft(const std::wstring& config)
    {
        // DecompressAndRun clears away its own files but not the configuration, which belongs to
        // whoever created it. Comparing the whole list also fails if that file has vanished.
        EXPECT_EQ(LeftInSigningFolder(), Arguments{fs::path(CUtils::WstringToStringUTF8(config)).filename().string()});
    }

    // Creates the configuration files as well as running the signer.
    JavaSignerHelper m_helper;
};

TEST_F(SignerProcessNativeRun, ConfigAndLanguageOnlyGiveTheShortestArgumentVector)
{
    Pack(Script(0));
    NativeSignerParameters parameters;
    parameters.config = ConfigFile();
    parameters.language = L"cs-CZ";
    EXPECT_EQ(Run(parameters), 0);
    const std::string config = CUtils::WstringToStringUTF8(parameters.config);
    // Empty fields leave out their option altogether, while the two flags are written even when
    // false. The count of 3 is in the configuration file only, because
    // parameters.remainingTimeStamps was not set.
    EXPECT_EQ(RecordedArguments(),
        (Arguments{"--config", config, "--consoleOutput", "false", "--includeSignatureText", "false", "--language", "cs-CZ"}));
    Json::Value seen;
    ASSERT_TRUE(Json::Reader().parse(Record()["config"].asString(), seen)) << Record().toStyledString();
    EXPECT_EQ(seen["remaining_stamps"], 3);
    EXPECT_EQ(seen["sharedsecret"], "secret");
    ExpectOnlyTheConfigFileLeft(parameters.config);
}

TEST_F(SignerProcessNativeRun, EveryFieldIsOneArgumentWhateverItHolds)
{
    Pack(Script(0));
    NativeSignerParameters parameters;
    parameters.input = L"/home/u/my docs/in put.pdf";
    parameters.directory = L"/home/u/my docs";
    parameters.filelist = L"list.txt";
    parameters.output = L"/home/u/out dir";
    parameters.image = L"stamp image.png";
    parameters.thumbprint = L"AB CD";
    // Holds what looks like another option. If the arguments were joined into one line and split
    // again, the signer would see a second --output; the same goes for the spaces, quotes and
    // shell characters in the other fields.
    parameters.reason = L"approved --output /tmp/elsewhere";
    parameters.location = L"Brno; rm -rf ~";
    parameters.contact = L"\"quoted\" 'and' $HOME";
    parameters.config = ConfigFile();
    parameters.consoleOutput = true;
    parameters.includeSignatureText = true;
    // Zero is a real count and is passed on as "0", unlike a count that was not set, which gives
    // no argument.
    parameters.remainingTimeStamps = 0;
    parameters.monthlyLimit = 25;
    parameters.resetDate = L"2025-03-01";
    parameters.language = L"cs-CZ";
    EXPECT_EQ(Run(parameters), 0);
    // Sixteen fields give 32 entries. The comparison is exact, so it fixes the order of the
    // options as well as their values.
    EXPECT_EQ(RecordedArguments(),
        (Arguments{"--input", "/home/u/my docs/in put.pdf", "--directory", "/home/u/my docs", "--filelist", "list.txt",
            "--output", "/home/u/out dir", "--image", "stamp image.png", "--thumbprint", "AB CD", "--reason",
            "approved --output /tmp/elsewhere", "--location", "Brno; rm -rf ~", "--contact", "\"quoted\" 'and' $HOME",
            "--config", CUtils::WstringToStringUTF8(parameters.config), "--consoleOutput", "true",
            "--includeSignatureText", "true", "--remainingTimeStamps", "0", "--monthlyLimit", "25", "--resetDate",
            "2025-03-01", "--language", "cs-CZ"}));
    EXPECT_TRUE(korvex::test::WasLogged(L"Execution result: 0"));
}

TEST_F(SignerProcessNativeRun, OnlyASignerWithTheConfiguredDigestRuns)
{
    struct Case {
        const char* why;
        std::string digestLine;
        const char* error;
    };
    // The error column doubles as the expectation for the run: "(no error)" means that the signer
    // must have started. The last case shows that the comparison of digests ignores the case of
    // the hex digits.
    const Case cases[] = {
        {"no digest configured", "native_signer_sha256=", "Native signer not run: no digest configured (native_signer_sha256)"},
        {"another digest", "native_signer_sha256=" + std::string(64, 'a'), "Native signer not run: digest mismatch"},
        {"the stand-in's digest in upper case",
            "native_signer_sha256=" + CUtils::ToUpperCase(korvex::test::FileSha256Hex(korvex::test::SignerStandIn())),
            "(no error)"},
    };
    // One archive serves all cases, since only the settings change between them.
    Pack(Script(0));
    for (const Case& c : cases) {
        // The later line of a key wins.
        Configure(c.digestLine);
        // Removes the record of an earlier case, as its presence is the proof of a run below.
        fs::remove(m_record);
        NativeSignerParameters parameters;
        // The script does not need a readable configuration. With none created, the private folder
        // can be expected to be completely empty afterwards.
        parameters.config = L"/nonexistent/config";
        EXPECT_EQ(RunError(parameters), c.error) << c.why;
        EXPECT_EQ(fs::exists(m_record), std::string(c.error) == "(no error)") << c.why;
        if (std::string(c.error) != "(no error)") {
            EXPECT_TRUE(korvex::test::WasLogged(
                L"DecompressAndRun encountered an error: " + CUtils::StringUTF8ToWstring(c.error)));
        }
        EXPECT_TRUE(LeftInSigningFolder().empty()) << c.why;
    }
}

TEST_F(SignerProcessNativeRun, ExitCodesArePassedOn)
{
    // An exit status has eight bits, so 255 is the top of the range. It must come back as 255 and
    // not as -1, which stands for a missing exit code. A signer's own 1 is likewise returned, not
    // thrown.
    for (int code : {0, 1, 3, 200, 255}) {
        Pack(Script(code));
        NativeSignerParameters parameters;
        parameters.config = L"/nonexistent/config";
        EXPECT_EQ(Run(parameters), code);
        EXPECT_TRUE(LeftInSigningFolder().empty()) << code;
    }
}

TEST_F(SignerProcessNativeRun, ASignerThatRunsTooLongIsEnded)
{
    // Long enough for the signer to start and print its line on a loaded machine.
    Configure("signer_timeout_seconds=5");
    // The signer prints its line and then waits for a release that this test never gives, so only
    // the time limit can end it.
    Pack(Script(0, {"==========Telemetry:waiting=========="}, true));
    korvex::test::RecordingListener listener;
    NativeSignerParameters parameters;
    parameters.config = L"/nonexistent/config";
    // 137 is 128 + 9, the usual way to express a process ended by SIGKILL.
    EXPECT_EQ(Run(parameters, &listener), 137);
    // The line printed before the signer was ended still reached the listener, so output is
    // delivered during the run and not only after a normal exit.
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].code, 90);
    EXPECT_TRUE(korvex::test::WasLogged(L"Signer ran longer than 5 seconds (signer_timeout_seconds) and was ended"));
    EXPECT_TRUE(LeftInSigningFolder().empty());
}

TEST_F(SignerProcessNativeRun, StopSignerRunsEndsARunningSigner)
{
    Pack(Script(0, {}, true));
    std::future<int> run = std::async(std::launch::async, [this] {
        NativeSignerParameters parameters;
        parameters.config = L"/nonexistent/config";
        return Run(parameters);
    });
    // The stop must find a signer that is already running, otherwise the test would only show that
    // stopping nothing is harmless.
    ASSERT_TRUE(WaitForRecord());
    StopSignerRuns();
    EXPECT_EQ(run.get(), 137);
    EXPECT_TRUE(korvex::test::WasLogged(L"Signer run stopped: the signer was ended"));
    // On Linux a dead process keeps its /proc entry until its parent collects it, so a missing
    // entry shows that it was both ended and waited for. The record outlives the run because it
    // lies outside the private folder.
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(Record()["pid"].asInt64())));
    EXPECT_TRUE(LeftInSigningFolder().empty());
    // With no run in progress there is nothing to end.
    StopSignerRuns();
}

// A signer run on a thread of its own, which has a stop request to raise.
struct StoppableSignerRun {
    // Kept as a std::function so that each test can pass a lambda capturing its own result
    // variable.
    std::function<void()> run;
    // The thread takes a plain function and an untyped pointer, so the object comes back through a
    // cast. The pointer must stay valid until the thread has ended.
    static void Body(void* self) { static_cast<StoppableSignerRun*>(self)->run(); }
};

// The bound within which a stopped run is over, on a loaded machine too; far
// below the signer's own (an hour).
constexpr std::chrono::seconds kStoppedRunBound{20};

// Runs `run` on a thread, raises the thread's stop once the signer has recorded
// its start, and waits for the run to end; false when it did not end within the
// bound (the signer is then released, so that it ends).
bool RunAndStop(std::function<void()> run, const std::function<bool()>& started, const std::function<void()>& release)
{
    // Lives on this stack frame while the thread uses it, which is why no path may return before
    // Join.
    StoppableSignerRun body{std::move(run)};
    MTUtils::Thread thread(&StoppableSignerRun::Body, &body, true);
    // Not an ASSERT: that would leave the function without stopping and joining the thread, and
    // GoogleTest allows it only in functions returning void.
    EXPECT_TRUE(started());
    thread.Kill();
    const bool ended = korvex::test::WaitUntil([&] { return !thread.IsRunning(); }, kStoppedRunBound);
    if (!ended)
        release();
    // Release comes first when the stop had no effect; otherwise this would wait for a signer that
    // is itself still waiting.
    thread.Join();
    return ended;
}

// The thread's stop (on the host's main thread, the host's own) ends a running
// signer: its window would close. The program is ended and collected, and the
// run tells the stop, not a failure of the signer.
TEST_F(SignerProcessNativeRun, TheThreadsStopEndsARunningSigner)
{
    Pack(Script(0, {}, true));
    // Written on the run's thread and read here only after RunAndStop has joined it, so it needs
    // no lock.
    int result = 0;
    const bool ended = RunAndStop([&] {
        NativeSignerParameters parameters;
        parameters.config = L"/nonexistent/config";
        result = Run(parameters);
    }, [&] { return WaitForRecord(); }, [&] { Release(); });
    EXPECT_TRUE(ended) << "the stop did not end the signer";
    EXPECT_EQ(result, 137);
    EXPECT_TRUE(korvex::test::WasLogged(L"Signer run stopped: the signer was ended"));
    EXPECT_EQ(korvex::test::ProcessStateOf(Record()["pid"].asInt64()), 0) << "the signer ended and collected";
    EXPECT_TRUE(LeftInSigningFolder().empty());
}

TEST_F(SignerProcessNativeRun, ARunTheStopEndedTellsItWasStopped)
{
    CommandResult result;
    const auto started = std::chrono::steady_clock::now();
    // There is no record to wait for, so the stop is raised at once and may arrive before or after
    // the program has started. Both have to end as a stopped run.
    const bool ended = RunAndStop(
        [&] { result = m_helper.ExecuteCommand({CUtils::StringUTF8ToWstring(kProcessHelper), L"sleep", L"30000"}, false, nullptr); },
        [] { return true; }, [] {});
    EXPECT_TRUE(ended);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kStoppedRunBound);
    // The flag tells a stop apart from a program that ended with 137 for a reason of its own.
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.exitCode, 137);
}

TEST_F(SignerProcessNativeRun, AThrowingListenerLeavesNoChildAndNoFiles)
{
    // Each line is 73 characters plus a newline, so 2000 of them make 148,000 bytes, more than the
    // usual 64 KiB pipe holds. The signer is thus blocked in writing when the listener throws, and
    // merely waiting for it to exit would hang.
    std::vector<std::string> lines(2000, "==========Telemetry:line of output that the listener never sees==========");
    Pack(Script(0, lines));
    ThrowingListener listener;
    NativeSignerParameters parameters;
    parameters.config = L"/nonexistent/config";
    // The listener's own exception has to reach the caller, after the child and the files have
    // been dealt with.
    EXPECT_THROW(Run(parameters, &listener), std::runtime_error);
    const Json::Value record = Record();
    // Fatal for a reason: a missing pid would read as 0, and as /proc has no entry 0, the next
    // check would pass without proving anything.
    ASSERT_TRUE(record.isMember("pid"));
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(record["pid"].asInt64())));
    EXPECT_TRUE(LeftInSigningFolder().empty());
    EXPECT_TRUE(korvex::test::WasLogged(L"DecompressAndRun encountered an error: listener failed"));
}

TEST_F(SignerProcessNativeRun, BrokenArchivesFailCleanly)
{
    struct Case {
        const char* why;
        std::string archive;
        const char* error;
    };
    const std::string key = korvex::test::SignerArchiveKey();
    // A null error accepts any message, since those archives decrypt properly and fail only at the
    // zip stage or later. The partial block has 20 bytes, one full AES block of 16 and 4 left
    // over.
    const Case cases[] = {
        {"an empty archive", "", "Invalid padding length during AES decryption."},
        {"a partial block", std::string(20, 'x'), "Invalid padding length during AES decryption."},
        {"another key", korvex::test::EncryptArchive(korvex::test::ZipOf({{"a", "b"}}), std::string(16, 'z')),
            "Invalid padding length during AES decryption."},
        {"no zip inside", korvex::test::EncryptArchive("not a zip at all", key), nullptr},
        {"no signer inside", korvex::test::EncryptArchive(korvex::test::ZipOf({{"readme.txt", "x"}}), key), nullptr},
    };
    for (const Case& c : cases) {
        // Overwrites the file that Pack would write, so the broken content takes the place of a
        // good archive.
        korvex::test::WriteFile(m_module / "kxsgnenc.bin", c.archive);
        NativeSignerParameters parameters;
        const std::string error = RunError(parameters);
        if (c.error != nullptr)
            EXPECT_EQ(error, c.error) << c.why;
        else
            EXPECT_NE(error, "(no error)") << c.why;
        EXPECT_TRUE(LeftInSigningFolder().empty()) << c.why;
    }
    // An archive that is not there at all has to fail as well, not count as nothing to do.
    fs::remove(m_module / "kxsgnenc.bin");
    EXPECT_NE(RunError({}), "(no error)");
    // Five digits instead of 32. A good archive is packed next, so that only the setting can be
    // the cause of the error.
    Configure("signer_archive_key=12345");
    Pack(Script(0));
    EXPECT_EQ(RunError({}), "The setting signer_archive_key is not 32 hex digits");
    EXPECT_TRUE(LeftInSigningFolder().empty());
}

TEST_F(SignerProcessNativeRun, ExecuteCommandMergesTheOutputAndSummarises)
{
    // Unpacked by hand: the stand-in runs from its own folder, beside its script.
    korvex::test::TempDir folder{"korvex-signer-direct"};
    fs::copy_file(korvex::test::SignerStandIn(), folder / "kxsigner_win.exe");
    // The "stderr:" prefix tells the script to print that line to standard error. The expected
    // output below has it without the prefix and in its original place, so both streams are read
    // as one.
    const Json::Value script = Script(4,
        {"==========Sign:File:/docs/a b.pdf==========", "stderr:Error: Access denied for output file: locked",
            "Signed and validated file at: /out/a b_signed.pdf"});
    korvex::test::WriteFile(folder / "kxsigner_script.json", script.toStyledString());
    korvex::test::RecordingListener listener;
    const CommandResult result = m_helper.ExecuteCommand(
        {korvex::test::WidePath(folder / "kxsigner_win.exe"), L"--flag"}, true, &listener);
    EXPECT_EQ(result.exitCode, 4);
    // Only the "Signed and validated" line counts as a signed file; the earlier line announcing
    // the file does not.
    EXPECT_EQ(result.signedFiles, 1);
    EXPECT_EQ(result.output, L"==========Sign:File:/docs/a b.pdf==========\nError: Access denied for output file: "
                             L"locked\nSigned and validated file at: /out/a b_signed.pdf\n");
    ASSERT_EQ(listener.events.size(), 3u);
    // The error line names no file, so its event takes "a b.pdf" from the Sign:File line before
    // it. Events carry the bare file name, not the path.
    EXPECT_EQ(listener.events[1].code, 5);
    EXPECT_EQ(listener.events[1].fileName, L"a b.pdf");
    EXPECT_EQ(listener.events[2].fileName, L"a b_signed.pdf");
    EXPECT_TRUE(korvex::test::WasLogged(L"Command exit code: 4"));
    EXPECT_TRUE(korvex::test::WasLogged(L"Total signed files: 1"));
    EXPECT_TRUE(korvex::test::WasLogged(L"Total unsigned files (errors): 1"));
    // The program's own path is not among the recorded arguments.
    EXPECT_EQ(RecordedArguments(), Arguments{"--flag"});
}

TEST_F(SignerProcessNativeRun, AnExitStatusThatCannotBeCollectedIsAFailure)
{
    korvex::test::TempDir folder{"korvex-signer-reaped"};
    fs::copy_file(korvex::test::SignerStandIn(), folder / "kxsigner_win.exe");
    korvex::test::WriteFile(folder / "kxsigner_script.json",
        Script(0, {"Signed and validated file at: /out/a_signed.pdf"}).toStyledString());
    CommandResult result;
    {
        // While SIGCHLD is ignored, the kernel discards the status of an ended child and waiting
        // for it fails. The block limits this to the one call, and result is declared outside it
        // so that it can be checked afterwards.
        korvex::test::IgnoredChildSignals reaped;
        result = m_helper.ExecuteCommand({korvex::test::WidePath(folder / "kxsigner_win.exe")}, true, nullptr);
    }
    // The script exits with 0, so a status that was lost must not fall back to 0, which would look
    // like success.
    EXPECT_EQ(result.exitCode, CommandResult::NoExitCode) << "not the 0 of a signer that succeeded";
    EXPECT_EQ(result.signedFiles, 1) << "the output is still read";
    const std::wstring command = korvex::test::WidePath(folder / "kxsigner_win.exe");
    EXPECT_TRUE(korvex::test::WasLogged(L"Failed to get exit code for command: " + command));
    EXPECT_TRUE(korvex::test::WasLogged(L"Command exit code: -1"));
}

TEST_F(SignerProcessNativeRun, AProgramThatDoesNotStartGivesMinusOne)
{
    korvex::test::RecordingListener listener;
    // A failed start is reported in the result and not thrown, unlike the errors of
    // DecompressAndRun.
    const CommandResult result = m_helper.ExecuteCommand({L"/nonexistent/kxsigner_win.exe", L"--config", L"a b"}, false,
        &listener);
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_EQ(result.signedFiles, 0);
    EXPECT_TRUE(result.output.empty());
    // The log joins the arguments with plain spaces, so "a b" looks like two of them. The line is
    // for reading and cannot be split back into arguments.
    EXPECT_TRUE(korvex::test::WasLogged(
        L"Failed to create process for command: /nonexistent/kxsigner_win.exe --config a b"));
    // No program ran, so there is nothing to sum up, and a summary with zero errors would mislead.
    EXPECT_FALSE(korvex::test::WasLogged(L"=== SIGNING SUMMARY ==="));
}

} // namespace
