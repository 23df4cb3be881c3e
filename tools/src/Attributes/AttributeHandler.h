#pragma once
// The tools add-on's attribute handler: reads the project's pens, layers, line
// types, fills, composites, surface and building materials, profiles, zone
// categories, locations, fonts, dimension preferences, pen tables and layer
// combinations from the host, lists the textures, stories and library parts, and
// creates or changes layers and building materials (other kinds: their header)
// in one undo step "Update attribute". Attribute user data lives with the base
// add-on ('KXC2'). Runs on the host's main thread.
//
// An attribute id is a decimal number from 1 to 32767; any other id answers
// APIERR_BADINDEX ("Failed to get attribute data"), and only an empty id creates.
// Library parts are also found by their unique id.
#include <set>
#include <string>

#include "Addon/AttributeHandlerBase.h"
#include "GS/GSTypes.h"

class AttributeHandler : public AttributeHandlerBase {
public:
    // The result with which the user-data filter leaves an attribute out of a
    // listing; it never reaches an answer.
    static constexpr GSErrCode FilteredOut = static_cast<GSErrCode>(0xFFF1214C);
    // A set for a kind that is no host attribute.
    static constexpr int NotHostAttribute = -15;
    // The undo step of a set.
    static constexpr const char* UndoName = "Update attribute";

    AttributeHandler() = default;
    ~AttributeHandler() override = default;

    int GetAttribute(TAttributeType type, const std::string& id, int flags, Json::Value& out) override;
    int HandleSetAttribute(TAttributeType type, std::string& id, const Json::Value& data) override;
    int GetAttributes(TAttributeType type, int flags, Json::Value& out) override;
    void GetSupportedTypes(std::set<TAttributeType>& types) override;
    int GetAttributeUserData(TAttributeType type, const std::string& id, KorvexUserData& userData) override;
    int SetAttributeUserData(TAttributeType type, const std::string& id, const KorvexUserData& userData) override;

    // The host's attribute type of the kind; 0 for kinds that are no host attribute.
    static Int32 HostAttributeTypeOf(TAttributeType type);

private:
    // One attribute into `out`; `filter`: 1 only with user data, -1 only without, 0 all.
    static GSErrCode ReadAttribute(Int16 index, Int32 hostType, Json::Value& out, bool definitions, bool details,
        bool userData, int filter);
    // Step 1 of a read: the attribute's user data into out["user_data"], or why not.
    static GSErrCode ReadUserDataMember(Int16 index, Int32 hostType, Json::Value& out, int filter);
    static GSErrCode ListHostAttributes(Int32 hostType, int flags, Json::Value& out);
};
