/*
 * Drives an add-on's web API from a test that plays the host. A test calls StartAddon, then
 * StartServer, which fills in port and token, and only then Request, which uses both. Request
 * sends raw HTTP text through PumpWhile, so handlers marshalled to the test's thread can run while
 * the answer is awaited.
 */
#include "support/AddonRouteFixture.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "Formats/JsonUtils.h"
#include "Platform/HostLoop.h"
#include "support/HostLoopPump.h"

namespace korvex::test {

AddonRouteFixture::AddonRouteFixture(bool marshalRequests, const std::string& settingLines)
    : config(settingLines), addon(marshalRequests)
{
    Platform::HostLoop::Drain();
}

AddonRouteFixture::~AddonRouteFixture()
{
    // Runs before the members are destroyed, so the add-on, its configuration and the scripted
    // user interface still exist while the loop drains.
    Platform::HostLoop::Drain();
}

void AddonRouteFixture::StartAddon()
{
    addon.InitAddon(nullptr, "archicad", "", nullptr, false);
}

void AddonRouteFixture::StartServer()
{
    // The process id spreads the requested port over 30000 to 54999, which keeps parallel test
    // programs mostly apart: id 1000 gives 37000 % 25000 = 12000, so 42000.
    addon.InitServer(30000 + static_cast<int>((getpid() * 37) % 25000), 200);
    const std::vector<int> ports = addon.GetPorts();
    port = ports.empty() ? 0 : ports.back();
    token = addon.GenerateCEFAccessToken();
}

std::string AddonRouteFixture::RequestText(const std::string& method, const std::string& target,
    const std::string& body)
{
    std::string request = method + " /" + target + " HTTP/1.1\r\nHost: localhost\r\n" +
        AddonBase::AccessTokenHeader + ": " + token + "\r\n";
    if (!body.empty() || method == "POST")
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return request + "\r\n" + body;
}

HttpResponse AddonRouteFixture::Request(const std::string& method, const std::string& target,
    const std::string& body)
{
    const std::string request = RequestText(method, target, body);
    return PumpWhile([this, request]() { return Exchange(port, request, 20000); });
}

Json::Value AddonRouteFixture::JsonOf(const HttpResponse& response)
{
    return JsonOf(response.body);
}

Json::Value AddonRouteFixture::JsonOf(const std::string& body)
{
    Json::Value value;
    std::string errors;
    JsonUtils::Parse(body, value, errors);
    return value;
}

bool AddonRouteFixture::WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is asked before the clock, so it is tried at least once, even with a timeout
    // of 0. The loop sleeps without pumping the HostLoop.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string AddonRouteFixture::Reason(const HttpResponse& response)
{
    const std::string line = response.head.substr(0, response.head.find("\r\n"));
    // The reason starts after the second blank: in "HTTP/1.1 404 Not%20Found" codeEnd is 12, and
    // "%20" becomes a blank.
    const size_t codeEnd = line.find(' ', line.find(' ') + 1);
    if (codeEnd == std::string::npos)
        return std::string();
    std::string reason;
    for (size_t i = codeEnd + 1; i < line.size(); ++i) {
        if (line[i] == '%' && i + 2 < line.size()) {
            reason += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            reason += line[i];
        }
    }
    return reason;
}

} // namespace korvex::test
