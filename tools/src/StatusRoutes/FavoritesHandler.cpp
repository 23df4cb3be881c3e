/*
 * Serves the host's favourites, either one as an element record or all of them as a folder tree.
 * HandleRequest first gets itself onto the main thread and then chooses by the id: ReadFavorite
 * has the element handler write the record, while ListFavorites asks the host type by type and
 * merges the answers into one tree. The route is registered from constructor to destructor, so the
 * add-on and the element handler must outlive this object.
 */
#include "StatusRoutes/FavoritesHandler.h"

#include <json/value.h>

#include "Addon/AddonBase.h"
#include "Api/FavoriteTypes.h"
#include "Api/HostFunctionList.h"
#include "Diagnostics/exceptions.h"
#include "Handlers/ElementHandler.h"
#include "HostUtils/HostElementTypes.h"
#include "Library/utils.h"
#include "Network/HTTPRequest.h"

namespace {

const wchar_t* const kFavoriteRoute = L"favorite/(id)";
const wchar_t* const kFavoriteRoutePrefix = L"favorite";

// The host's element types that can have favourites.
constexpr Int32 kFirstHostType = 1;
constexpr Int32 kLastHostType = 69;

const char* const kFavoritesMember = "_favorites";

// The folder path below the favourites' root: the host names the root first.
std::size_t FirstFolderBelowRoot(const GS::Array<GS::UniString>& folder)
{
    return !folder.IsEmpty() && folder[0] == GS::UniString::FromUtf8(Host::FavoritesRootName) ? 1 : 0;
}

void AddToTree(Json::Value& tree, const Host::FavoriteEntry& favorite)
{
    // Indexing a JSON object creates a missing member, so folders appear as they are first met. A
    // favourite W1 in Walls/Outer below the root becomes {"Walls": {"Outer": {"_favorites":
    // ["W1"]}}}; one directly in the root goes into the top "_favorites".
    Json::Value* node = &tree;
    for (std::size_t i = FirstFolderBelowRoot(favorite.folder); i < favorite.folder.GetSize(); ++i)
        node = &(*node)[favorite.folder[i].ToUtf8()];
    (*node)[kFavoritesMember].append(favorite.name.ToUtf8());
}

void AddTypeToTree(Json::Value& tree, Int32 hostType)
{
    Int32 count = 0;
    GS::Array<Host::FavoriteEntry> favorites;
    // A type the host fails on adds nothing, and the listing goes on with the others.
    if (ACAPI_Favorite_GetNum(hostType, &count, &favorites) != NoError)
        return;
    for (const Host::FavoriteEntry& favorite : favorites)
        AddToTree(tree, favorite);
}

// Releases the memo of a favourite read from the host, however the reading ends.
class MemoRelease {
public:
    explicit MemoRelease(API_ElementMemo& memo) : m_memo(memo) {}
    ~MemoRelease() { Host_DisposeMemo(&m_memo); }
    MemoRelease(const MemoRelease&) = delete;
    MemoRelease& operator=(const MemoRelease&) = delete;

private:
    API_ElementMemo& m_memo;
};

// The element kind of the query key "type" as a host type; 0 without one.
Int32 RequestedHostType(HTTPRequest& request)
{
    std::wstring kind;
    request.GetURI().GetParameter(L"type", kind);
    return HostElementTypeOf(ElementTypeFromString(CUtils::WstringToStringUTF8(kind)));
}

} // namespace

FavoritesHandler::FavoritesHandler(AddonBase& addon, ElementHandler& elementHandler)
    : m_addon(addon), m_elementHandler(elementHandler)
{
    m_addon.RegisterRequestHandler(*this, kFavoriteRoute);
}

FavoritesHandler::~FavoritesHandler()
{
    m_addon.UnregisterRequestHandler(this, kFavoriteRoutePrefix);
}

void FavoritesHandler::HandleRequest(HTTPRequest& request)
{
    // When the hand-over answers true this call is finished and must not respond itself.
    if (!m_addon.IsCurrentThreadMain() && m_addon.HandleRequestInMainThread(*this, request, false))
        return;
    std::wstring name;
    request.GetURI().GetParameter(L"id", name);
    if (request.GetMethod() == "POST") {
        request.Respond(500, UnknownRequest);
        return;
    }
    if (!name.empty()) {
        const Json::Value answer = ReadFavorite(name);
        // The "error" member alone decides the status, so each failing path in ReadFavorite has to
        // set it.
        request.RespondJson(answer, answer.isMember("error") ? 500 : 200);
        return;
    }
    request.RespondJson(ListFavorites(RequestedHostType(request)));
}

Json::Value FavoritesHandler::ReadFavorite(const std::wstring& name)
{
    Json::Value answer(Json::objectValue);
    Host::FavoriteRecord favorite;
    favorite.name = GS::UniString::FromWide(name);
    if (const GSErrCode error = ACAPI_Favorite_Get(&favorite); error != NoError) {
        answer["error"] = error;
        answer["error_message"] = FailedToGetDetails;
        return answer;
    }
    // Made only after the host's read succeeded and ahead of the try, so the memo is released even
    // if the writer throws something that is not caught here.
    const MemoRelease release(favorite.memo);
    try {
        m_elementHandler.WriteFavoriteElement(favorite.element, favorite.memo, answer["element"]);
    } catch (const KXException& exception) {
        // Naming the member in the call above already created it, perhaps half filled; removing it
        // leaves the error fields alone.
        answer.removeMember("element");
        answer["error"] = exception.GetErrorCode();
        answer["error_message"] = CUtils::WstringToStringUTF8(exception.FormatMsg());
        answer["exception"] = exception.ToString(0, false);
    }
    return answer;
}

Json::Value ListFavorites(Int32 hostType)
{
    Json::Value tree(Json::objectValue);
    if (hostType != 0) {
        AddTypeToTree(tree, hostType);
        return tree;
    }
    // All types share one tree, so favourites of different types in folders of the same path end
    // up in the same array.
    for (Int32 type = kFirstHostType; type <= kLastHostType; ++type)
        AddTypeToTree(tree, type);
    return tree;
}
