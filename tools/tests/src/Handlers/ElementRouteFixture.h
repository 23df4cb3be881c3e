#pragma once
// The tools add-on's object with the fake base add-on in a host stand-in, and a
// client of its element routes over the loopback address: the test's thread is
// the host's main thread and pumps the host loop while a request is under way.
// Every JSON answer of a test is also read by Python's json module when the test
// ends, which refuses what JSON cannot carry (NaN, infinities); an answer it does
// not read fails the test.
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "src/AddonFixture.h"
#include "Project/ProjectBuilder.h"
#include "support/LoopbackHttp.h"

namespace korvex::test {

class ElementRouteTest : public AddonTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the builder's project in the host.
    void Open();
    HostProject::ProjectElement& Element(const API_Guid& guid);
    HostProject::Project& Project() { return Host().GetProject(); }

    HttpResponse Request(const std::string& method, const std::string& path, const std::string& body = "");
    // The JSON of a body; null for an empty one.
    static Json::Value ParseJson(const std::string& body);
    // The JSON answer of a GET; the status must be the expected one.
    Json::Value Get(const std::string& path, int status = 200);
    // The element's answer ("element/<kind>/<GUID>?<query>").
    Json::Value GetElement(const std::string& kind, const API_Guid& guid, const std::string& query, int status = 200);

    // Whether Python's json module reads every answer (request, body); its
    // complaint otherwise. One run for all, at the end of the test.
    static bool ParseInPython(const std::vector<std::pair<std::string, std::string>>& answers, std::string& complaint);

    HostProject::ProjectBuilder builder;
    std::string token;

private:
    // The JSON answers of the test, checked when it ends.
    std::vector<std::pair<std::string, std::string>> m_jsonAnswers;
};

std::string GuidString(const API_Guid& guid);

} // namespace korvex::test
