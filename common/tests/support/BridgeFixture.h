#pragma once
// An add-on with its server on a loopback port and the stand-in bridge program
// in the tests' module folder: the test's thread is the host's main thread, every
// wait of the framework is scaled down, the stand-in's script is set through the
// environment and what it saw is read back from its record.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ScriptedUserInterface.h"
#include "support/LoopbackServer.h"
#include "support/ScopedConfigFile.h"
#include "support/ScopedEnvironment.h"
#include "support/ScopedMainThread.h"
#include "support/TempDir.h"
#include "support/TestAddon.h"

namespace korvex::test {

// One run of the stand-in as it recorded it.
struct StandInRun {
    int pid = 0;
    std::vector<std::string> arguments;
    std::vector<std::string> events;
    // The access token it was handed (in its environment).
    std::string token;
};

class BridgeFixture : public testing::Test {
protected:
    // The host window the add-on is given, and its text on the command line.
    static constexpr std::uintptr_t MainWindow = 0x5eed;
    static constexpr const char* MainWindowText = "5eed";
    // The window the stand-in reports.
    static constexpr const char* StandInWindow = "4660";
    // Waits are divided by this unless a test says otherwise.
    static constexpr int DefaultScale = 10;

    BridgeFixture();
    ~BridgeFixture() override;

    // Settings lines of the configuration (the console log is always on).
    void Settings(const std::string& lines);
    // The stand-in's script words, separated by commas.
    void Script(const std::string& words);
    // Creates the add-on (InitAddon), and with `withServer` starts its server.
    void Start(const char* brand = "", bool withServer = true, bool marshalProcessing = false,
        const char* serverUrl = nullptr);

    std::vector<StandInRun> Runs();
    // The bridge runs recorded (the password runs left out).
    std::vector<StandInRun> BridgeRuns();
    // The value of key=[value] among the run's arguments.
    static std::string Pair(const StandInRun& run, const std::string& key);
    // True when no process of that id exists any more (not even unreaped).
    static bool ProcessGone(int pid);
    // A request on the route "cef" with the command (none when empty) and token.
    HttpResponse Cef(const std::string& command, const std::string& token, const std::string& contentType = "",
        const std::string& body = "", int timeoutMs = 20000);
    // The console log so far.
    static std::string Log();

    ScopedMainThread mainThread;
    TempDir dir{"korvex-bridge"};
    std::string recordPath;
    std::shared_ptr<Platform::ScriptedUserInterface> ui = std::make_shared<Platform::ScriptedUserInterface>();
    std::optional<Platform::ScopedUserInterface> installedUi;
    std::optional<ScopedConfigFile> config;
    std::optional<ScopedEnvironment> record;
    std::optional<ScopedEnvironment> script;
    std::unique_ptr<TestAddon> addon;
    // Members of the add-on's (complete) add-on info, when set before Start.
    std::optional<Json::Value> addonInfo;
    int port = 0;
};

} // namespace korvex::test
