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
//
// The handler also serves the routes "attribute/<kind>/(id)" (story without the
// id) of the web API for the kinds the subclass declares: GET reads one attribute
// or lists the kind, POST creates (no id) or changes one. Query keys set the
// request flags below. An operation's non-zero code answers 500 with its out
// value and "error": the code. The subclass runs on the host's main thread when
// the add-on marshals requests.
#include <set>
#include <string>

#include <json/value.h>

#include "Elements/TAttributeType.h"
#include "Library/DLLExport.h"
#include "Network/MHTTPRequestHandler.h"

class AddonBase;
class KorvexUserData;
class URI;

class DLLExport AttributeHandlerBase : public MHTTPRequestHandler {
public:
    // Request flags of the read operations.
    static constexpr int FlagDetails = 0x1;
    static constexpr int FlagUserData = 0x2;
    // The kind's sub-definitions (pens of a pen table, layers of a combination ...).
    static constexpr int FlagDefinitions = 0x4;
    static constexpr int FlagArray = 0x1000;
    // Textures: "missing_picture" present with a value of 1 or more, or below 1.
    static constexpr int FlagMissingPicture = 0x2000;
    static constexpr int FlagNoMissingPicture = 0x4000;
    // Other kinds: "filter_user_data" present and non-zero, or present and 0.
    static constexpr int FlagFilterUserData = 0x8000;
    static constexpr int FlagNoFilterUserData = 0x10000;
    static constexpr const char* TextContentType = "text/html; charset=utf-8";

    AttributeHandlerBase() = default;
    AttributeHandlerBase(const AttributeHandlerBase&) = delete;
    AttributeHandlerBase& operator=(const AttributeHandlerBase&) = delete;
    ~AttributeHandlerBase() override;

    // Sets the owner, asks the subclass once for its kinds and registers a route
    // for each, in the order of the kinds.
    void Bind(AddonBase* owner);
    // The route of the kind: "attribute/" + its name + "/(id)", story without the id.
    static std::wstring RouteOf(TAttributeType type);
    // The flags of the query for the kind.
    static int ReadFlags(TAttributeType type, const URI& uri);

    void HandleRequest(HTTPRequest& request) override;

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

private:
    // Runs the operation of the method; the out value is the answer's body.
    int HandleMethod(HTTPRequest& request, TAttributeType type, const std::string& kindName, Json::Value& out);

    AddonBase* m_owner = nullptr;
    std::set<TAttributeType> m_supportedTypes;
};
