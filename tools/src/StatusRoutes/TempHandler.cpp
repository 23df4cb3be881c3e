/*
 * Serves one folder tree over HTTP. The constructor stores the base folder, and HandleRequest has
 * Locate turn the path parameter into a Place, which it refuses by exception unless it lies inside
 * that base. Folders then go to ListOrDeleteFolder and anything else to HandleFile, and both
 * choose the action from the query key "type". Failures below HandleRequest travel as KXException,
 * which it turns into the 500 answer.
 */
#include "StatusRoutes/TempHandler.h"

#include <limits>
#include <vector>

#include <json/value.h>

#include "Addon/AddonBase.h"
#include "Api/HostFunctionList.h"
#include "Diagnostics/exceptions.h"
#include "Files/DirEntry.h"
#include "Library/utils.h"
#include "Network/HTTPRequest.h"
#include "Streams/FileInputStream.h"

namespace {

const wchar_t* const kTempRoute = L"temp/(path*)";
const wchar_t* const kTempRoutePart = L"temp";

Json::Value EntryJson(const DirEntry& entry)
{
    Json::Value value(Json::objectValue);
    value["name"] = CUtils::WstringToStringUTF8(entry.name);
    value["type"] = (entry.attributes & DirEntry::AttributeDirectory) != 0 ? "dir" : "file";
    value["size"] = static_cast<Json::Int64>(entry.size);
    value["modified"] = static_cast<Json::Int64>(entry.modified);
    return value;
}

// The folder's entries; null for a folder without any.
Json::Value ListingJson(const std::wstring& folder)
{
    std::vector<DirEntry> entries;
    CUtils::GetEntriesInDirectory(entries, folder);
    // jsoncpp makes an array of a null value at the first append, so starting from null rather
    // than arrayValue is what lets an empty folder answer null and not [].
    Json::Value listing(Json::nullValue);
    for (const DirEntry& entry : entries)
        listing.append(EntryJson(entry));
    return listing;
}

std::wstring QueryType(HTTPRequest& request)
{
    std::wstring type;
    request.GetURI().GetParameter(L"type", type);
    return type;
}

bool IsType(const std::wstring& type, const wchar_t* name)
{
    return CUtils::StringsEqualsCaseInsensitive(type, std::wstring(name));
}

void RespondOk(HTTPRequest& request)
{
    Json::Value answer(Json::objectValue);
    answer["result"] = "ok";
    request.RespondJson(answer);
}

void StreamFile(HTTPRequest& request, const std::wstring& file)
{
    // These defaults mean the whole file: start at byte 0, with a limit no file reaches. With
    // offset=100 and size=50 the stream is moved to byte 100 and 50 is passed on as the limit.
    long long offset = 0;
    long long size = std::numeric_limits<long long>::max();
    request.GetURI().GetParameter(L"offset", offset);
    request.GetURI().GetParameter(L"size", size);
    FileInputStream input(file);
    input.Seek(offset);
    request.RespondFile(input, size, TempHandler::ChunkSize);
}

} // namespace

std::wstring HostTemporaryFolder()
{
    IO::Location location;
    if (Host_GetSpecialFolder(Host::SpecialFolderAddonTemporary, &location) != NoError)
        return std::wstring();
    return CUtils::StringUTF8ToWstring(location.ToUtf8Path());
}

TempHandler::TempHandler(AddonBase& addon) : m_addon(addon)
{
    m_addon.RegisterRequestHandler(*this, kTempRoute);
    m_baseFolder = HostTemporaryFolder();
}

TempHandler::~TempHandler()
{
    // Unregistering goes by the route's first part, not the full pattern, so the two constants
    // must change together.
    m_addon.UnregisterRequestHandler(this, kTempRoutePart);
}

void TempHandler::HandleRequest(HTTPRequest& request)
{
    if (request.GetURI().GetLocalPart().rfind(kTempRoutePart, 0) != 0) {
        request.Respond(400);
        return;
    }
    std::wstring path;
    request.GetURI().GetParameter(L"path", path);
    try {
        const Place place = Locate(path);
        // The resolved target decides the branch, so a link to a folder inside the base is handled
        // as a folder.
        if (CUtils::IsExistingDirectory(place.target))
            ListOrDeleteFolder(request, place);
        else
            HandleFile(request, place);
    } catch (const KXException& exception) {
        request.RespondJsonException(exception, 500);
    }
}

TempHandler::Place TempHandler::Locate(const std::wstring& path) const
{
    // An empty path leaves all three equal, which means the base folder itself. Otherwise target
    // and entry start as the same text and differ only after canonicalisation. Both are checked
    // because a link lying in the base but pointing elsewhere has its entry inside and its target
    // outside; it is refused, even for deletion.
    Place place{m_baseFolder, m_baseFolder, m_baseFolder};
    if (!path.empty()) {
        place.target += CUtils::GetPathSeparatorW() + path;
        place.entry = place.target;
    }
    // An empty base would contain every path: nothing is inside it.
    const bool inside = !m_baseFolder.empty() && CUtils::CanonicalPath(place.base) &&
                        CUtils::CanonicalPath(place.target) && CUtils::CanonicalPath(place.entry, true) &&
                        CUtils::IsPathInFolder(place.target, place.base) &&
                        CUtils::IsPathInFolder(place.entry, place.base);
    if (!inside)
        throw KXException(0, InvalidPath);
    return place;
}

void TempHandler::ListOrDeleteFolder(HTTPRequest& request, const Place& place)
{
    // For a folder, every type but "delete" gives the listing, "get" and "info" included.
    if (!IsType(QueryType(request), L"delete")) {
        request.RespondJson(ListingJson(place.target));
        return;
    }
    // Equal only when the request names the base itself, as with an empty path. A link inside the
    // base that points back to it has another entry, so the link is removed.
    const bool keepFolder = place.entry == place.base;
    if (!CUtils::RemoveDirectoryKX(place.entry, true, true, keepFolder))
        throw KXException(0, "Failed to delete directory");
    RespondOk(request);
}

void TempHandler::HandleFile(HTTPRequest& request, const Place& place)
{
    const std::wstring type = QueryType(request);
    if (IsType(type, L"get")) {
        StreamFile(request, place.target);
    } else if (IsType(type, L"delete")) {
        if (!CUtils::DeleteFileKX(place.entry))
            throw KXException(0, "Failed to delete file");
        RespondOk(request);
    } else if (type.empty() || IsType(type, L"info")) {
        // A missing type means "info".
        DirEntry entry;
        if (const int result = CUtils::FileInfo(place.entry, entry); result != 0)
            throw KXException(result, "");
        request.RespondJson(EntryJson(entry));
    } else {
        throw KXException(CUtils::WstringToStringUTF8(L"Unknown action type: " + type));
    }
}
