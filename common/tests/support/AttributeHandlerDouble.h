#pragma once
// An attribute handler that serves the host's attributes from a JSON fixture and
// records every call it gets (operation, kind, id, flags), so that tests see
// what the callers ask of the host side. The fixture:
//
//   {"building_material": [{"id": "3", "name": "Brick", "user_data": "<KorvexUserData ...>"}],
//    "surface_material": [...]}
//
// one member per kind (the kind's route name), each an array of attribute objects.
// An attribute's members other than "user_data" (the document's XML text) are what
// GetAttribute answers; GetAttributes answers {"attributes": [...]} of the kind.
// An unknown id answers kNotFoundCode; ids marked with Fail answer kFailureCode.
// A list read with the user-data flag, or the filter of attributes with user data
// (which leaves out the others), gives each attribute's "user_data" in its JSON form.
#include <map>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <json/value.h>

#include "Addon/AttributeHandlerBase.h"

namespace korvex::test {

struct AttributeCall {
    // "list", "get", "set", "types", "get_user_data", "set_user_data"
    std::string operation;
    TAttributeType type = EAttributeUnknown;
    std::string id;
    int flags = 0;
    std::thread::id thread = std::this_thread::get_id();
};

class AttributeHandlerDouble : public AttributeHandlerBase {
public:
    static constexpr int kNotFoundCode = 4;
    static constexpr int kFailureCode = 9;

    AttributeHandlerDouble() = default;
    // Serves the fixture's attributes; a malformed fixture fails the test.
    explicit AttributeHandlerDouble(const Json::Value& fixture);
    // The fixture file under tests/data/, parsed.
    static Json::Value Fixture(const std::string& relativePath);

    // Every later read of this attribute (attribute and user data) fails.
    void Fail(TAttributeType type, const std::string& id);
    // The kinds GetSupportedTypes declares from now on, in place of the fixture's.
    void DeclareTypes(std::set<TAttributeType> types);
    // The next get, list or set answers the code and the out value, whatever it asks.
    void ScriptNextAnswer(int code, Json::Value out);
    std::vector<AttributeCall> Calls() const;
    std::vector<AttributeCall> CallsOf(const std::string& operation) const;

    int GetAttribute(TAttributeType type, const std::string& id, int flags, Json::Value& out) override;
    int HandleSetAttribute(TAttributeType type, std::string& id, const Json::Value& body) override;
    int GetAttributes(TAttributeType type, int flags, Json::Value& out) override;
    void GetSupportedTypes(std::set<TAttributeType>& types) override;
    int GetAttributeUserData(TAttributeType type, const std::string& id, KorvexUserData& userData) override;
    int SetAttributeUserData(TAttributeType type, const std::string& id, const KorvexUserData& userData) override;

private:
    struct Attribute {
        Json::Value value;
        std::string userData;
    };
    using Key = std::pair<TAttributeType, std::string>;

    void Record(AttributeCall call) const;
    static Json::Value UserDataJson(const std::string& text);
    // Takes the scripted answer, when there is one.
    bool TakeScripted(int& code, Json::Value& out);
    int Lookup(TAttributeType type, const std::string& id, const Attribute*& attribute) const;

    // The kinds in fixture order of their attributes.
    std::map<TAttributeType, std::vector<std::string>> m_order;
    std::map<Key, Attribute> m_attributes;
    std::set<Key> m_failing;
    mutable std::mutex m_mutex;
    mutable std::vector<AttributeCall> m_calls;
    int m_created = 0;
    std::optional<std::set<TAttributeType>> m_declared;
    std::optional<std::pair<int, Json::Value>> m_scripted;
};

} // namespace korvex::test
