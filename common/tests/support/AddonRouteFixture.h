#pragma once
// A started test add-on and a client of its web API on 127.0.0.1: the test's
// thread is the host's main thread and pumps the HostLoop while a request is
// under way, so that marshalled handlers run on it. Message boxes go to a
// scripted user interface; the configuration is a file of the test's own.
#include <functional>
#include <memory>
#include <string>

#include <json/value.h>

#include "Platform/ScriptedUserInterface.h"
#include "support/LoopbackHttp.h"
#include "support/ScopedConfigFile.h"
#include "support/ScopedMainThread.h"
#include "support/TestAddon.h"

namespace korvex::test {

class AddonRouteFixture {
public:
    // settingLines: the configuration file's settings.
    explicit AddonRouteFixture(bool marshalRequests = true, const std::string& settingLines = "fileLog=0");
    ~AddonRouteFixture();
    AddonRouteFixture(const AddonRouteFixture&) = delete;
    AddonRouteFixture& operator=(const AddonRouteFixture&) = delete;

    // InitAddon; the fixture's constructor leaves it to the test, which may first
    // choose the add-on's handlers.
    void StartAddon();
    // InitServer and a fresh access token.
    void StartServer();

    // One request on a new connection; the body is sent with its length.
    HttpResponse Request(const std::string& method, const std::string& target, const std::string& body = "");
    // The raw request text of Request, for tests that drive a LoopbackClient.
    std::string RequestText(const std::string& method, const std::string& target, const std::string& body = "");
    // The JSON of a response body, or of a body's text (null when it is none).
    static Json::Value JsonOf(const HttpResponse& response);
    static Json::Value JsonOf(const std::string& body);
    // Polls the condition until it holds or the time passes; its last answer.
    static bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
    // The reason text of the status line, percent-decoded.
    static std::string Reason(const HttpResponse& response);

    ScopedMainThread mainThread;
    std::shared_ptr<Platform::ScriptedUserInterface> ui = std::make_shared<Platform::ScriptedUserInterface>();
    Platform::ScopedUserInterface scopedUi{ui};
    ScopedConfigFile config;
    TestAddon addon;
    int port = 0;
    std::string token;
};

} // namespace korvex::test
