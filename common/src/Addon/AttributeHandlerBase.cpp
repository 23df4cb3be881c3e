/*
 * Serves the attribute routes of the web API on top of a subclass that does the host work. Bind
 * has to run before requests arrive, because it stores the owner and the set of kinds against
 * which HandleRequest tests each path. HandleRequest moves to the main thread where needed, checks
 * path and method and calls HandleMethod, which reads flags and id and picks the subclass
 * operation. The outcome comes back as an error code and a JSON value, unless HandleMethod has
 * already answered the request itself.
 */
#include "Addon/AttributeHandlerBase.h"

#include <json/writer.h>

#include "Addon/AddonBase.h"
#include "Formats/JsonUtils.h"
#include "Library/utils.h"
#include "Network/HTTPRequest.h"
#include "Network/URI.h"

namespace {

constexpr const char* RoutePrefix = "attribute/";
// The length of "attribute/"; it has to change together with RoutePrefix.
constexpr size_t RoutePrefixLength = 10;

// The integer of a query key: present with a number sets it (text that is no
// number counts as 0); false when the key is absent.
bool ReadQueryInt(const URI& uri, const wchar_t* key, int& value)
{
    // An absent key leaves value untouched, which lets ReadFlags preset a default.
    if (uri.GetParameters().count(key) == 0)
        return false;
    uri.GetParameter(key, value);
    return true;
}

// The key of the kind's sub-definitions; null for kinds without them.
const wchar_t* DefinitionsKey(TAttributeType type)
{
    switch (type) {
    case EAttributePenTable: return L"pens";
    case EAttributeLayerCombination: return L"layers";
    case EAttributeLine:
    case EAttributeFill:
    case EAttributeProfile: return L"definitions";
    default: return nullptr;
    }
}

void RespondText(HTTPRequest& request, const std::string& text)
{
    request.RespondHttp(text, 400, AttributeHandlerBase::TextContentType);
}

Json::Value ErrorAnswer(int code, const char* message)
{
    Json::Value answer(Json::objectValue);
    answer["error"] = code;
    answer["message"] = message;
    return answer;
}

} // namespace

AttributeHandlerBase::~AttributeHandlerBase() = default;

void AttributeHandlerBase::Bind(AddonBase* owner)
{
    m_owner = owner;
    // Cleared first so that a second call does not keep the kinds of an earlier one.
    m_supportedTypes.clear();
    GetSupportedTypes(m_supportedTypes);
    for (const TAttributeType type : m_supportedTypes) {
        // A kind outside this range gets no route, though it stays in the supported set.
        if (type >= EAttributePen && type <= EAttributeDesignOptionSet)
            m_owner->RegisterRequestHandler(*this, RouteOf(type));
    }
}

std::wstring AttributeHandlerBase::RouteOf(TAttributeType type)
{
    std::wstring route = CUtils::StringUTF8ToWstring(std::string(RoutePrefix) + AttributeTypeToString(type));
    if (type != EAttributeStory)
        route += L"/(id)";
    return route;
}

// Combines the query's switches into one number. A pen table with pens=1, details=1 and array=1
// gives 0x4 + 0x1 + 0x1000 = 0x1005.
int AttributeHandlerBase::ReadFlags(TAttributeType type, const URI& uri)
{
    int flags = 0;
    int value = 0;
    const wchar_t* definitions = DefinitionsKey(type);
    if (definitions != nullptr && ReadQueryInt(uri, definitions, value) && value != 0)
        flags |= FlagDefinitions;
    if (ReadQueryInt(uri, L"details", value) && value != 0)
        flags |= FlagDetails;
    if (ReadQueryInt(uri, L"user_data", value) && value != 0)
        flags |= FlagUserData;
    // Pens come as an array unless asked otherwise.
    value = type == EAttributePen ? 1 : 0;
    // Without the key the preset stays, so pens get FlagArray; array=0 takes it away.
    ReadQueryInt(uri, L"array", value);
    if (value != 0)
        flags |= FlagArray;
    if (type == EAttributeTexture) {
        // Three states: an absent key sets neither flag, a value of 1 or more the first, and 0 the
        // second. For textures filter_user_data is not read.
        if (ReadQueryInt(uri, L"missing_picture", value))
            flags |= value >= 1 ? FlagMissingPicture : FlagNoMissingPicture;
    } else if (ReadQueryInt(uri, L"filter_user_data", value)) {
        flags |= value != 0 ? FlagFilterUserData : FlagNoFilterUserData;
    }
    return flags;
}

void AttributeHandlerBase::HandleRequest(HTTPRequest& request)
{
    // On another thread the request is handed over with this same handler, whose HandleRequest
    // then runs again on the main thread and passes this test. If the handover returns false, the
    // work goes on here.
    if (m_owner != nullptr && !m_owner->IsCurrentThreadMain() &&
        m_owner->HandleRequestInMainThread(*this, request, false))
        return;
    const std::string path = CUtils::WstringToStringUTF8(request.GetURI().GetLocalPart());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (path.rfind(RoutePrefix, 0) != 0) {
        RespondText(request, path + " is not valid attribute type");
        return;
    }
    const std::string kindName = path.size() > RoutePrefixLength ? path.substr(RoutePrefixLength) : std::string();
    const TAttributeType type = AttributeTypeFromString(kindName);
    if (m_supportedTypes.count(type) == 0) {
        RespondText(request, kindName + " is not supported attribute type");
        return;
    }
    Json::Value out;
    const std::string method = request.GetMethod();
    if (method != "GET" && method != "POST") {
        request.RespondJson(ErrorAnswer(-1, "Unsupported method"), 400);
        return;
    }
    const int code = HandleMethod(request, type, kindName, out);
    // A body that is not JSON was answered with 400 inside HandleMethod, which then returned 0;
    // without this test a second answer would follow.
    if (request.IsResponded())
        return;
    if (code == 0) {
        request.RespondJson(out);
        return;
    }
    // The error code needs an object to live in: an array with code 5 becomes {"res": [...],
    // "error": 5}.
    if (!out.isObject()) {
        Json::Value wrapped(Json::objectValue);
        wrapped["res"] = out;
        out = wrapped;
    }
    // An "error" that the subclass set itself is kept.
    if (!out.isMember("error"))
        out["error"] = code;
    request.RespondJson(out, 500);
}

int AttributeHandlerBase::HandleMethod(HTTPRequest& request, TAttributeType type, const std::string& kindName,
    Json::Value& out)
{
    const int flags = ReadFlags(type, request.GetURI());
    std::wstring wideId;
    request.GetURI().GetParameter(L"id", wideId);
    std::string id = CUtils::WstringToStringUTF8(wideId);
    if (request.GetMethod() == "GET")
        return id.empty() ? GetAttributes(type, flags, out) : GetAttribute(type, id, flags, out);
    Json::Value body;
    std::string errors;
    if (!JsonUtils::ParseUtf8(request.GetBody(), body, errors)) {
        request.RespondJson(ErrorAnswer(-2, "Invalid data format. Must be well formatted JSON."), 400);
        return 0;
    }
    // Noted before the call, because HandleSetAttribute writes the new attribute's id into id.
    // Afterwards an empty id could no longer tell creating from changing.
    const bool withId = !id.empty();
    const int code = HandleSetAttribute(type, id, body);
    if (code != 0)
        return code;
    out = Json::Value(Json::objectValue);
    out["message"] = kindName + (withId ? " was updated" : "Item created");
    if (!withId && !id.empty())
        out["id"] = id;
    return 0;
}
