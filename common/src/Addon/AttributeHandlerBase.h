#pragma once
// The add-on's access to the host's attributes (pens, layers, building materials
// and the other kinds of TAttributeType): list the attributes of a kind, read one,
// write one, and read or write an attribute's user data. The subclass does the
// host work; every operation answers an error code, 0 for success, whose meaning
// beyond that is the subclass's. Exceptions of the subclass pass to the caller.
//
// The read operations fill a JSON value: the list "attributes", an array of
// objects with at least "name" and "id" (UTF-8 texts); a single attribute, an
// object with at least "name".
#include <set>
#include <string>

#include <json/value.h>

#include "DLLExport.h"
#include "Elements/TAttributeType.h"

class KorvexUserData;

class DLLExport AttributeHandlerBase {
public:
    // Request flags of the read operations.
    static constexpr int FlagDetails = 0x1;
    static constexpr int FlagUserData = 0x2;
    // The kind's sub-definitions (pens of a pen table, layers of a combination ...).
    static constexpr int FlagDefinitions = 0x4;
    static constexpr int FlagArray = 0x1000;

    AttributeHandlerBase() = default;
    AttributeHandlerBase(const AttributeHandlerBase&) = delete;
    AttributeHandlerBase& operator=(const AttributeHandlerBase&) = delete;
    virtual ~AttributeHandlerBase();

    // Fills out with the attribute of the id.
    virtual int GetAttribute(TAttributeType type, const std::string& id, int flags, Json::Value& out) = 0;
    // Creates (empty id) or changes the attribute from body; id becomes the id of
    // the written attribute.
    virtual int HandleSetAttribute(TAttributeType type, std::string& id, const Json::Value& body) = 0;
    // Fills out with {"attributes": [...]}, every attribute of the kind.
    virtual int GetAttributes(TAttributeType type, int flags, Json::Value& out) = 0;
    // Inserts the kinds the subclass serves.
    virtual void GetSupportedTypes(std::set<TAttributeType>& types) = 0;
    // Fills userData with the attribute's user data.
    virtual int GetAttributeUserData(TAttributeType type, const std::string& id, KorvexUserData& userData) = 0;
    virtual int SetAttributeUserData(TAttributeType type, const std::string& id, const KorvexUserData& userData) = 0;
};
