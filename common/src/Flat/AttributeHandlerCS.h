#pragma once
// The attribute routes of a plain-function host's add-on: every operation calls
// the matching entry of the attribute table copied at creation and answers its
// code; a missing entry answers -5. Ids cross as UTF-8, JSON as UTF-16 text.
#include "Addon/AttributeHandlerBase.h"
#include "Diagnostics/KXHookedObject.h"
#include "Flat/HandlerTables.h"

class AttributeHandlerCS final : public AttributeHandlerBase, public KXHookedObject {
public:
    static constexpr int MissingEntry = -5;

    explicit AttributeHandlerCS(const Flat::AttributeTable& table);

    int GetAttribute(TAttributeType type, const std::string& id, int flags, Json::Value& out) override;
    int HandleSetAttribute(TAttributeType type, std::string& id, const Json::Value& body) override;
    int GetAttributes(TAttributeType type, int flags, Json::Value& out) override;
    // Type n is served when bit n-1 of the host's mask is set (n = 1 to 20).
    void GetSupportedTypes(std::set<TAttributeType>& types) override;
    int GetAttributeUserData(TAttributeType type, const std::string& id, KorvexUserData& userData) override;
    int SetAttributeUserData(TAttributeType type, const std::string& id, const KorvexUserData& userData) override;

private:
    Flat::AttributeTable m_table;
};
