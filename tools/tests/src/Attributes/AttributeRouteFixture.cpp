/*
 * Drives the add-on's attribute routes over HTTP and inspects the open project directly, so a test
 * can set up or check state without going through the route it is testing. Requests go through the
 * inherited client, and their status checks are non-fatal, so a helper still returns its answer
 * after a mismatch. The user data helpers share one lookup that throws for a missing attribute,
 * and they address the entry kept under the base add-on's id.
 */
#include "src/Attributes/AttributeRouteFixture.h"

#include <sstream>

#include <json/reader.h>

#include "Api/KorvexModuleIds.h"
#include "DG/DialogScript.h"
#include "Project/ProjectJson.h"

namespace korvex::test {

Json::Value ParseJson(const std::string& text)
{
    Json::Value value;
    // The extraction throws on malformed JSON, so bad text ends the test here instead of yielding
    // a null value.
    std::istringstream(text) >> value;
    return value;
}

HostProject::ProjectAttribute& AttributeRouteTest::Attribute(Int32 type, Int16 index)
{
    HostProject::ProjectAttribute* attribute = Project().FindAttribute(type, index);
    // The result is a reference, so a missing attribute can't be answered with null and has to
    // throw.
    if (attribute == nullptr)
        throw std::runtime_error("no such attribute");
    return *attribute;
}

Json::Value AttributeRouteTest::Post(const std::string& path, const std::string& body, int status)
{
    const HttpResponse response = Request("POST", path, body);
    EXPECT_EQ(response.status, status) << path << "\n" << response.body;
    Json::Value answer;
    std::istringstream stream(response.body);
    // An empty body would make the reader throw; skipping it leaves the answer as JSON null.
    if (!response.body.empty())
        stream >> answer;
    return answer;
}

std::string AttributeRouteTest::FailingPost(const std::string& path, const std::string& body)
{
    DG::DialogScript::Reset();
    ExpectAlert();
    const HttpResponse response = Request("POST", path, body);
    EXPECT_NE(response.status, 200) << path << "\n" << response.body;
    const auto alerts = Alerts();
    EXPECT_EQ(alerts.size(), 1u) << path;
    // The size check above doesn't stop the test, so front() must be guarded when no alert came.
    return alerts.empty() ? std::string() : alerts.front().second;
}

std::string AttributeRouteTest::Dump()
{
    std::string dump = HostProject::DumpProjectText(Project());
    const Int32 count = Project().AttributeCount(Host::BuildingMaterialAttribute);
    // Indices start at 1, and an index without an attribute is skipped.
    for (Int16 index = 1; index <= count; ++index)
        if (const HostProject::ProjectAttribute* material = Project().FindAttribute(Host::BuildingMaterialAttribute, index))
            dump += "\n" + material->manufacturer.ToUtf8() + "|" + material->description.ToUtf8() + "|" +
                    material->identifier.ToUtf8();
    return dump;
}

void AttributeRouteTest::StoreUserData(Int32 type, Int16 index, const std::string& text, Int32 version)
{
    HostProject::StoredData stored;
    stored.version = version;
    stored.bytes = text;
    // Replaces the whole entry in the project without calling the base add-on.
    Attribute(type, index).userData[KorvexIds::Base] = stored;
}

bool AttributeRouteTest::HasUserData(Int32 type, Int16 index)
{
    const auto& userData = Attribute(type, index).userData;
    const auto found = userData.find(KorvexIds::Base);
    // An entry with no bytes or with empty bytes counts as having no user data.
    return found != userData.end() && found->second.bytes.has_value() && !found->second.bytes->empty();
}

} // namespace korvex::test
