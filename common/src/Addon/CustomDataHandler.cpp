#include "Addon/CustomDataHandler.h"

#include <limits.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "Addon/AddonBase.h"
#include "Config/Config.h"
#include "Diagnostics/exceptions.h"
#include "Config/KXLogger.h"
#include "Files/FolderUpdateLock.h"
#include "Files/NativePath.h"
#include "Library/utils.h"
#include "Network/HTTPRequest.h"
#include "Network/MultipartBody.h"
#include "Platform/PrivateFiles.h"
#include "Streams/FileInputStream.h"

namespace {

const wchar_t* const ProjectDataRoute = L"project_data";
const wchar_t* const AddonDataRoute = L"addon_data";
constexpr const char* IllegalModule = "Illegal module name";
constexpr const char* OctetStream = "application/octet-stream";

// The longest module name in bytes: a file name, with room left for the name of
// the file a write makes beside it.
constexpr size_t LongestModuleName = NAME_MAX - 32;

// A module names one file of the add-on's folder: a valid file name, without
// control characters (a NUL would cut the name the file system is given, so
// "x%00y" would reach the file x) and not longer than LongestModuleName.
bool IsModuleName(const std::wstring& module)
{
    const auto control = [](wchar_t c) { return c < 0x20 || c == 0x7F; };
    return CUtils::IsValidFilename(module) && std::none_of(module.begin(), module.end(), control)
        && CUtils::WstringToStringUTF8(module).size() <= LongestModuleName;
}

// The add-on's folder of the file, made when missing, is its user's alone (as
// the user data folder is): no other user may read the modules or hold the lock
// of the folder. False, logged, when it is not.
bool MakePrivateFolderOf(const std::wstring& file)
{
    std::wstring folder = CUtils::GetBasePath(file);
    if (folder.size() > 1)
        folder.pop_back(); // its separator
    if (!CUtils::CreateDirectories(folder, true))
        return false;
    const std::string problem = Platform::MakeFolderPrivate(NativePath(folder));
    if (!problem.empty())
        KX_LOG(true, "The add-on's folder {0} {1}", folder, problem);
    return problem.empty();
}

// Replaces the file whole, under the lock of its folder: two hosts writing one
// module leave the one or the other's content, and a reader meanwhile gets the
// old content or the new.
bool ReplaceModuleFile(const std::wstring& file, const std::string& bytes)
{
    if (!MakePrivateFolderOf(file))
        return false;
    const FolderUpdateLock lock(NativePath(file));
    if (lock.ErrorNumber() != 0) {
        KX_LOG(!lock.EndedByStop(), "Module {0} not written: {1}", file, std::string(lock.Reason()));
        return false;
    }
    return CUtils::WriteBytesToFile(file, bytes, false);
}

} // namespace

CustomDataHandler::CustomDataHandler(AddonBase* owner, const std::string& addonIdentifier)
    : m_owner(owner), m_identifier(CUtils::StringUTF8ToWstring(addonIdentifier))
{
    // Checked first: a handler that failed to construct leaves no route behind.
    if (!CUtils::IsValidFilename(m_identifier))
        throw KXError("Addon identificator must be nonempty valid directory name");
    m_owner->RegisterRequestHandler(*this, ProjectDataRoute, HTTPServer::FilteredRoute);
    m_owner->RegisterRequestHandler(*this, AddonDataRoute, HTTPServer::FilteredRoute);
}

CustomDataHandler::~CustomDataHandler()
{
    m_owner->UnregisterRequestHandler(this, std::wstring());
}

void CustomDataHandler::HandleRequest(HTTPRequest& request)
{
    MultipartBody parameters;
    request.GetURI().GetParameters(parameters);
    const std::wstring& type = parameters.GetPart(L"type");
    const std::wstring& module = parameters.GetPart(L"module");
    if (!IsModuleName(module)) {
        request.Respond(400, IllegalModule);
        return;
    }
    const std::string* body = request.GetMethod() == "POST" ? &request.GetBody() : nullptr;
    const std::wstring& path = request.GetURI().GetLocalPart();
    if (path == ProjectDataRoute)
        HandleProjectData(request, type, module, body);
    else if (path == AddonDataRoute)
        HandleAddonData(request, type, module, body);
    else
        request.Respond(400, "Invalid data storage");
}

void CustomDataHandler::HandleProjectData(HTTPRequest& request, const std::wstring&, const std::wstring&,
    const std::string*)
{
    request.Respond(400, "Desired project data type is not supported");
}

void CustomDataHandler::HandleAddonData(HTTPRequest& request, const std::wstring& type, const std::wstring& module,
    const std::string* body)
{
    if (type != L"file") {
        request.Respond(400, "Desired addon data type is not supported");
        return;
    }
    if (!IsModuleName(module)) {
        request.Respond(400, IllegalModule);
        return;
    }
    const std::wstring file = Config::GetUserDataDir() + m_identifier + CUtils::GetPathSeparatorW() + module;
    if (body == nullptr) {
        RespondWithFileContent(request, file);
        return;
    }
    if (ReplaceModuleFile(file, *body))
        request.Respond(200);
    else
        request.Respond(500, "Failed to write desired file data");
}

void CustomDataHandler::RespondWithFileContent(HTTPRequest& request, const std::wstring& path)
{
    // Opened here, streamed by the thread that serves the request: on the main
    // thread, a client that reads slowly must not hold the host.
    auto file = std::make_unique<FileInputStream>();
    try {
        file->Open(path, false);
    } catch (const KXException&) {
        // A folder, which does not open, counts as unreadable.
        if (CUtils::FileExists(path))
            request.Respond(500, "Desired file is not accessible");
        else
            request.RespondHttp(std::string(), 200, OctetStream);
        return;
    }
    request.RespondFile(std::move(file), std::numeric_limits<int64_t>::max(), BlockSize);
}
