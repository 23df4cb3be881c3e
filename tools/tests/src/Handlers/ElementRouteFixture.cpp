/*
 * Drives the element routes of the add-on over loopback HTTP and collects their JSON answers for
 * one check at the end. A request carries the token that SetUp took, the test's thread pumps the
 * host loop until the exchange returns, and an answer with a JSON content type joins
 * m_jsonAnswers, which TearDown hands to a Python run. What a test adds to builder reaches the
 * host through Open, so Open has to come before Element or a request that looks for those
 * elements.
 */
#include "src/Handlers/ElementRouteFixture.h"

#include <sstream>

#include <json/reader.h>

#include "GS/Guid.h"
#include "support/HostLoopPump.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

namespace korvex::test {

namespace {

// Reads the file strictly: NaN and the infinities, which Python accepts by
// default, are refused as JSON does.
constexpr const char* StrictJsonReader = R"(import json, sys
def refuse(constant):
    raise ValueError('not JSON: ' + constant)
failed = 0
for name in sys.argv[1:]:
    try:
        with open(name, encoding='utf-8') as stream:
            json.load(stream, parse_constant=refuse)
    except ValueError as error:
        print(name, error)
        failed = 1
sys.exit(failed)
)";

} // namespace

std::string GuidString(const API_Guid& guid)
{
    return GS::Guid(guid).ToString();
}

void ElementRouteTest::SetUp()
{
    StartWith({"KorvexFakeBase", "KorvexTestAddon"});
    // Has to follow the start of the add-on, which hands out the token; Request puts it into the
    // header of every call.
    token = m_addon->GenerateCEFAccessToken();
}

void ElementRouteTest::Open()
{
    Host().OpenProject(builder.Build());
}

HostProject::ProjectElement& ElementRouteTest::Element(const API_Guid& guid)
{
    // The reference points into the host's project, so a test can change the record or make calls
    // fail for this element without going through a route.
    HostProject::ProjectElement* element = Project().FindElement(guid);
    if (element == nullptr)
        throw std::runtime_error("no such element");
    return *element;
}

void ElementRouteTest::TearDown()
{
    // EXPECT rather than ASSERT: an ASSERT would return here and skip the base fixture's TearDown.
    std::string complaint;
    EXPECT_TRUE(ParseInPython(m_jsonAnswers, complaint)) << complaint;
    AddonTest::TearDown();
}

bool ElementRouteTest::ParseInPython(const std::vector<std::pair<std::string, std::string>>& answers,
    std::string& complaint)
{
    // Without JSON answers no Python process is started.
    if (answers.empty())
        return true;
    const TempDir folder("korvex-element-json");
    std::vector<std::string> command {"python3", "-c", StrictJsonReader};
    for (std::size_t i = 0; i < answers.size(); ++i) {
        // The index names the file so that a complaint can be led back to its request. The search
        // below includes the slash, so "/1.json" does not match "/11.json".
        const std::string name = std::to_string(i) + ".json";
        WriteFile(folder / name, answers[i].second);
        command.push_back((folder / name).string());
    }
    if (RunTool(command, &complaint) == 0)
        return true;
    // Name the requests whose answers were refused.
    for (std::size_t i = 0; i < answers.size(); ++i)
        if (complaint.find("/" + std::to_string(i) + ".json") != std::string::npos)
            complaint += "\n" + answers[i].first + ": " + answers[i].second;
    return false;
}

HttpResponse ElementRouteTest::Request(const std::string& method, const std::string& path, const std::string& body)
{
    const int port = m_addon->GetPorts().at(0);
    const std::string request = method + " /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                AddonBase::AccessTokenHeader + ": " + token +
                                "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    HttpResponse response = PumpWhile([&]() { return Exchange(port, request); });
    if (response.Header("Content-Type").find("json") != std::string::npos)
        m_jsonAnswers.emplace_back(method + " " + path, response.body);
    return response;
}

Json::Value ElementRouteTest::Get(const std::string& path, int status)
{
    const HttpResponse response = Request("GET", path);
    // A wrong status is recorded but does not stop the test; the caller still gets the parsed
    // body.
    EXPECT_EQ(response.status, status) << path << "\n" << response.body;
    return ParseJson(response.body);
}

Json::Value ElementRouteTest::ParseJson(const std::string& body)
{
    Json::Value answer;
    std::istringstream stream(body);
    // The stream operator of jsoncpp throws on text it cannot parse, so an empty body must not
    // reach it.
    if (!body.empty())
        stream >> answer;
    return answer;
}

Json::Value ElementRouteTest::GetElement(const std::string& kind, const API_Guid& guid, const std::string& query,
    int status)
{
    return Get("element/" + kind + "/" + GuidString(guid) + (query.empty() ? "" : "?" + query), status);
}

} // namespace korvex::test
