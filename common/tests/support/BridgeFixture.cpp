#include "support/BridgeFixture.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "Addon/AddonWaits.h"
#include "Addon/CAddOnLogic.h"
#include "Config/KXLogger.h"
#include "Library/utils.h"
#include "Platform/HostLoop.h"
#include "Platform/Keyboard.h"

namespace korvex::test {

BridgeFixture::BridgeFixture()
{
    Platform::HostLoop::Drain();
    Platform::Keyboard::Reset();
    AddonWaits::ScaleForTests(DefaultScale);
    installedUi.emplace(ui);
    recordPath = (dir.Path() / "standin.record").string();
    record.emplace("KORVEX_BRIDGE_STANDIN_RECORD", recordPath);
    script.emplace("KORVEX_BRIDGE_STANDIN", std::string());
    Settings("");
}

BridgeFixture::~BridgeFixture()
{
    // The add-on goes first, while the waits are still scaled down and its configuration and
    // environment are in place.
    addon.reset();
    Platform::Keyboard::Reset();
    AddonWaits::ScaleForTests(1);
}

void BridgeFixture::Settings(const std::string& lines)
{
    config.reset();
    config.emplace("consoleLog=2\nfileLog=0\n" + lines);
}

void BridgeFixture::Script(const std::string& words)
{
    script.reset();
    script.emplace("KORVEX_BRIDGE_STANDIN", words);
}

void BridgeFixture::Start(const char* brand, bool withServer, bool marshalProcessing, const char* serverUrl)
{
    // Requests are not marshalled, because Cef waits for its answer on the test's thread without
    // pumping the HostLoop.
    addon = std::make_unique<TestAddon>(false, marshalProcessing);
    if (addonInfo)
        addon->GiveAddonInfo(*addonInfo, true);
    addon->InitAddon(reinterpret_cast<void*>(MainWindow), "archicad", brand, serverUrl, false);
    if (!withServer)
        return;
    port = StartOnFreePort(*addon);
    // A failed assertion leaves only Start; the calling test goes on, with port 0.
    ASSERT_NE(port, 0);
}

std::vector<StandInRun> BridgeFixture::Runs()
{
    std::vector<StandInRun> runs;
    std::ifstream in(recordPath, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        const int pid = std::stoi(line.substr(0, blank));
        const std::string rest = line.substr(blank + 1);
        if (rest == "run") {
            runs.push_back(StandInRun{pid, {}, {}, {}});
            continue;
        }
        // Lines of parallel runs may interleave, so each goes to the newest run with its id: after
        // "71 run" and "72 run", the line "71 arg x" still reaches 71. Searching from the end also
        // keeps a reused id apart from its earlier run.
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            if (run->pid != pid)
                continue;
            if (rest.rfind("arg ", 0) == 0)
                run->arguments.push_back(rest.substr(4));
            else if (rest.rfind("event ", 0) == 0)
                run->events.push_back(rest.substr(6));
            else if (rest.rfind("token ", 0) == 0)
                run->token = rest.substr(6);
            break;
        }
    }
    return runs;
}

std::vector<StandInRun> BridgeFixture::BridgeRuns()
{
    std::vector<StandInRun> bridges;
    for (const StandInRun& run : Runs()) {
        // A run recorded without arguments counts as a bridge run; the check also keeps front()
        // off an empty list.
        if (run.arguments.empty() || run.arguments.front() != "--get-password")
            bridges.push_back(run);
    }
    return bridges;
}

std::string BridgeFixture::Pair(const StandInRun& run, const std::string& key)
{
    const std::string prefix = key + "=[";
    for (const std::string& argument : run.arguments) {
        // For key "a" and argument "a=[5eed]" the prefix has 3 of 8 characters, so 8 - 3 - 1 = 4
        // are returned: "5eed". An empty value gives an empty string, unlike "<absent>".
        if (argument.rfind(prefix, 0) == 0)
            return argument.substr(prefix.size(), argument.size() - prefix.size() - 1);
    }
    return "<absent>";
}

bool BridgeFixture::ProcessGone(int pid)
{
    // Signal 0 only tests for existence. An unreaped child still answers, and a refusal with EPERM
    // means the process exists, so only ESRCH counts as gone.
    return kill(pid, 0) != 0 && errno == ESRCH;
}

HttpResponse BridgeFixture::Cef(const std::string& command, const std::string& token, const std::string& contentType,
    const std::string& body, int timeoutMs)
{
    std::string request = std::string(body.empty() ? "GET" : "POST") + " /cef HTTP/1.1\r\nHost: localhost\r\n";
    if (!command.empty())
        request += std::string(CAddOnLogic::CommandHeader) + ": " + command + "\r\n";
    request += std::string(AddonBase::AccessTokenHeader) + ": " + token + "\r\n";
    if (!body.empty())
        request += "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    return Exchange(port, request, timeoutMs);
}

std::string BridgeFixture::Log()
{
    return CUtils::WstringToStringUTF8(CKXLogger::GetConsoleText());
}

} // namespace korvex::test
