#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "MTUtils/StopRequest.h"

#include "Platform/Processes.h"
#include "support/BridgeFixture.h"
#include "support/ProcessState.h"
#include "support/UpdaterRecord.h"

namespace korvex::test {
namespace {

// The password run writes into a private folder of the runtime folder, which is
// the test's own here.
class BridgePasswordTest : public BridgeFixture {
protected:
    BridgePasswordTest() { std::filesystem::create_directories(runtime); }

    // Starts the add-on with the stand-in's password script; its standard error.
    std::string StartWith(const std::string& words)
    {
        Script(words);
        testing::internal::CaptureStderr();
        Start();
        return testing::internal::GetCapturedStderr();
    }

    // What the password run left in the runtime folder (other users of the
    // folder, such as named locks, aside).
    std::vector<std::string> Leftovers()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("korvex-bridge-", 0) == 0)
                names.push_back(name);
        }
        return names;
    }

    void ExpectNoPasswordRunLeft()
    {
        const auto runs = Runs();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].arguments.at(0), "--get-password");
        EXPECT_EQ(runs[0].arguments.at(1).rfind("--output=" + runtime.string() + "/korvex-bridge-", 0), 0u);
        EXPECT_TRUE(runs[0].arguments.at(1).ends_with("/password_file.bin"));
        EXPECT_TRUE(ProcessGone(runs[0].pid));
        EXPECT_TRUE(Leftovers().empty());
    }

    std::filesystem::path runtime = dir.Path() / "runtime";
    ScopedEnvironment runtimeFolder{"XDG_RUNTIME_DIR", runtime.string()};
};

TEST_F(BridgePasswordTest, PasswordOnTimeOrLateIsTaken)
{
    for (const char* words : {"", "late"}) {
        SCOPED_TRACE(words);
        std::filesystem::remove(recordPath);
        const std::string errors = StartWith(words);
        EXPECT_EQ(errors.find("Failed"), std::string::npos) << errors;
        ExpectNoPasswordRunLeft();
        addon.reset();
    }
}

// A stop while the add-on waits for the password file (a terminal's Ctrl-C ends
// the password run with the host) ends the wait at once, and is no failure.
TEST_F(BridgePasswordTest, AStopEndsTheWaitForThePasswordWithoutAFailure)
{
    MTUtils::StopRequest stop;
    const MTUtils::StopRequest::Scope scope(&stop);
    std::thread stopper([&stop]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.Raise();
    });
    const auto start = std::chrono::steady_clock::now();
    const std::string errors = StartWith("never");
    const auto took = std::chrono::steady_clock::now() - start;
    stopper.join();
    EXPECT_LT(took, std::chrono::seconds(4)) << "the password run waits 5 s for its file";
    EXPECT_EQ(errors.find("Failed to obtain the CEF storage password"), std::string::npos) << errors;
    ExpectNoPasswordRunLeft();
}

// A program that the password run started ends with the run: the run is ended
// with its group once it has ended.
TEST_F(BridgePasswordTest, WhatThePasswordRunStartedEndsWithIt)
{
    const std::string errors = StartWith("child");
    EXPECT_EQ(errors.find("Failed"), std::string::npos) << errors;
    ExpectNoPasswordRunLeft();
    long long itsProgram = 0;
    std::ifstream record(recordPath);
    for (std::string pid, word; record >> pid >> word;) {
        if (word == "child")
            record >> itsProgram;
        else
            record.ignore(1 << 20, '\n');
    }
    ASSERT_NE(itsProgram, 0) << "the run started no program";
    const auto endedOrGone = [itsProgram] {
        const char state = ProcessStateOf(itsProgram);
        return state == 0 || state == 'Z';
    };
    EXPECT_TRUE(WaitUntil(endedOrGone)) << "the password run's program runs on";
    if (!endedOrGone())
        Platform::KillProcess(itsProgram);
}

struct RefusalCase {
    const char* words;
    const char* line;
};

class BridgePasswordRefusalTest : public BridgePasswordTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(BridgePasswordRefusalTest, WritesWhyToStandardError)
{
    const std::string errors = StartWith(GetParam().words);
    EXPECT_NE(errors.find(GetParam().line), std::string::npos) << errors;
    ExpectNoPasswordRunLeft();
}

INSTANTIATE_TEST_SUITE_P(Cases, BridgePasswordRefusalTest,
    testing::Values(RefusalCase{"never",
                        "Failed to obtain the CEF storage password: File did not become available after maximum "
                        "attempts.\n"},
        RefusalCase{"short", "Failed to read the full binary password file.\n"},
        RefusalCase{"long", "Failed to obtain the CEF storage password: the password file is larger than 1024 bytes.\n"},
        RefusalCase{"link", "the password file is not a private file of this user.\n"},
        RefusalCase{"open", "the password file is not a private file of this user.\n"}));

} // namespace
} // namespace korvex::test
