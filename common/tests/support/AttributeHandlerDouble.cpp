/*
 * Stands in for the host's attribute store: the constructor splits each fixture item into its JSON
 * value and its user-data text, kept by kind and id, and the overridden methods read or change
 * that store. Each of them records its call first; get, set and list then let a scripted answer
 * win over the stored data. The one mutex is not recursive and is locked inside Record,
 * TakeScripted and Lookup, so a method must call these before it takes the lock itself.
 */
#include "support/AttributeHandlerDouble.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "UserData/KorvexUserData.h"
#include "support/GoldenJson.h"
#include "support/TempDir.h"

namespace korvex::test {

AttributeHandlerDouble::AttributeHandlerDouble(const Json::Value& fixture)
{
    if (!fixture.isObject()) {
        ADD_FAILURE() << "an attribute fixture is an object of kinds";
        return;
    }
    for (const std::string& kindName : fixture.getMemberNames()) {
        const TAttributeType type = AttributeTypeFromString(kindName);
        // This check does not stop the loop: the test fails, but the items are still stored, under
        // EAttributeUnknown.
        EXPECT_NE(type, EAttributeUnknown) << "unknown attribute kind " << kindName;
        for (const Json::Value& item : fixture[kindName]) {
            Attribute attribute{item, item.get("user_data", "").asString()};
            attribute.value.removeMember("user_data");
            const std::string id = item["id"].asString();
            // Keeps the fixture's order for lists, which the sorted map would lose. Ids should be
            // unique within a kind, as every item adds an entry here.
            m_order[type].push_back(id);
            m_attributes[{type, id}] = std::move(attribute);
        }
    }
}

Json::Value AttributeHandlerDouble::Fixture(const std::string& relativePath)
{
    return ParseJson(ReadFile(std::filesystem::path(KORVEX_TEST_DATA_DIR) / relativePath));
}

void AttributeHandlerDouble::Fail(TAttributeType type, const std::string& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failing.insert({type, id});
}

void AttributeHandlerDouble::DeclareTypes(std::set<TAttributeType> types)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_declared = std::move(types);
}

// Holds a single answer: a second call replaces one that has not been taken yet.
void AttributeHandlerDouble::ScriptNextAnswer(int code, Json::Value out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripted.emplace(code, std::move(out));
}

// The answer is cleared once taken, so it serves one call. With none waiting, code and out stay
// untouched.
bool AttributeHandlerDouble::TakeScripted(int& code, Json::Value& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_scripted)
        return false;
    code = m_scripted->first;
    out = m_scripted->second;
    m_scripted.reset();
    return true;
}

std::vector<AttributeCall> AttributeHandlerDouble::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::vector<AttributeCall> AttributeHandlerDouble::CallsOf(const std::string& operation) const
{
    std::vector<AttributeCall> calls;
    for (const AttributeCall& call : Calls()) {
        if (call.operation == operation)
            calls.push_back(call);
    }
    return calls;
}

// The flags are recorded but do not change the answer, and user data is not part of it. When
// Lookup fails, out keeps what the caller had in it.
int AttributeHandlerDouble::GetAttribute(TAttributeType type, const std::string& id, int flags, Json::Value& out)
{
    Record({"get", type, id, flags});
    int code = 0;
    if (TakeScripted(code, out))
        return code;
    const Attribute* attribute = nullptr;
    code = Lookup(type, id, attribute);
    if (code == 0)
        out = attribute->value;
    return code;
}

int AttributeHandlerDouble::HandleSetAttribute(TAttributeType type, std::string& id, const Json::Value& body)
{
    Record({"set", type, id, 0});
    int code = 0;
    Json::Value scripted;
    if (TakeScripted(code, scripted))
        return code;
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty id asks for a new attribute: the first one gets "new-1", handed back through id.
    // The recorded call still shows the empty id.
    if (id.empty())
        id = "new-" + std::to_string(++m_created);
    if (!m_attributes.count({type, id}))
        m_order[type].push_back(id);
    Attribute& attribute = m_attributes[{type, id}];
    // The body replaces the whole value, but the stored user data stays. The id is written last so
    // that it wins over one in the body.
    attribute.value = body;
    attribute.value["id"] = id;
    return 0;
}

int AttributeHandlerDouble::GetAttributes(TAttributeType type, int flags, Json::Value& out)
{
    Record({"list", type, "", flags});
    int code = 0;
    if (TakeScripted(code, out))
        return code;
    out = Json::Value(Json::objectValue);
    Json::Value& list = out["attributes"] = Json::Value(Json::arrayValue);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Filtering implies the user data as well. If "3" has user data and "4" has none,
    // FlagFilterUserData lists only "3", while FlagUserData alone lists both and adds "user_data"
    // to "3".
    const bool withUserData = (flags & (FlagUserData | FlagFilterUserData)) != 0;
    for (const std::string& id : m_order[type]) {
        const Attribute& attribute = m_attributes.at({type, id});
        if ((flags & FlagFilterUserData) && attribute.userData.empty())
            continue;
        Json::Value& entry = list.append(attribute.value);
        if (withUserData && !attribute.userData.empty())
            entry["user_data"] = UserDataJson(attribute.userData);
    }
    return 0;
}

Json::Value AttributeHandlerDouble::UserDataJson(const std::string& text)
{
    KorvexUserData document;
    Json::Value json(Json::objectValue);
    if (document.ReadFromMemory(text.c_str()) == 0)
        document.ToJson(json);
    return json;
}

void AttributeHandlerDouble::GetSupportedTypes(std::set<TAttributeType>& types)
{
    Record({"types", EAttributeUnknown, "", 0});
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty declared set still counts and yields no kinds, unlike no declared set at all.
    if (m_declared) {
        types.insert(m_declared->begin(), m_declared->end());
        return;
    }
    for (const auto& [type, ids] : m_order)
        types.insert(type);
}

int AttributeHandlerDouble::GetAttributeUserData(TAttributeType type, const std::string& id, KorvexUserData& userData)
{
    Record({"get_user_data", type, id, 0});
    const Attribute* attribute = nullptr;
    const int code = Lookup(type, id, attribute);
    if (code != 0)
        return code;
    // An attribute without user data is no error: it gives the default document, so callers can
    // tell it from an unknown id (4) and from text that fails to load (9).
    if (attribute->userData.empty()) {
        userData.MakeDefault();
        return 0;
    }
    return userData.ReadFromMemory(attribute->userData.c_str()) == 0 ? 0 : kFailureCode;
}

int AttributeHandlerDouble::SetAttributeUserData(TAttributeType type, const std::string& id,
    const KorvexUserData& userData)
{
    Record({"set_user_data", type, id, 0});
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_attributes.find({type, id});
    // Unlike HandleSetAttribute, this does not create an attribute for an unknown id.
    if (found == m_attributes.end())
        return kNotFoundCode;
    userData.Serialize(found->second.userData);
    return 0;
}

void AttributeHandlerDouble::Record(AttributeCall call) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(std::move(call));
}

int AttributeHandlerDouble::Lookup(TAttributeType type, const std::string& id, const Attribute*& attribute) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Fail marks come first, so even an id that is not in the store answers 9 rather than 4.
    if (m_failing.count({type, id}))
        return kFailureCode;
    const auto found = m_attributes.find({type, id});
    if (found == m_attributes.end())
        return kNotFoundCode;
    attribute = &found->second;
    return 0;
}

} // namespace korvex::test
