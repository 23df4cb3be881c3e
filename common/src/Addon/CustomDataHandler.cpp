#include "Addon/CustomDataHandler.h"

#include <fstream>
#include <memory>
#include <vector>

#include "Addon/AddonBase.h"
#include "Config/Config.h"
#include "Diagnostics/exceptions.h"
#include "Files/NativePath.h"
#include "Library/utils.h"
#include "Network/HTTPRequest.h"
#include "Network/MultipartBody.h"
#include "Streams/OutputStream.h"

namespace {

const wchar_t* const ProjectDataRoute = L"project_data";
const wchar_t* const AddonDataRoute = L"addon_data";
constexpr const char* IllegalModule = "Illegal module name";
constexpr const char* OctetStream = "application/octet-stream";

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
    if (!CUtils::IsValidFilename(module)) {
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
    if (!CUtils::IsValidFilename(module)) {
        request.Respond(400, IllegalModule);
        return;
    }
    const std::wstring file = Config::GetUserDataDir() + m_identifier + CUtils::GetPathSeparatorW() + module;
    if (body == nullptr) {
        RespondWithFileContent(request, file);
        return;
    }
    if (CUtils::CreateDirectories(file, true) && CUtils::WriteBytesToFile(file, *body, false))
        request.Respond(200);
    else
        request.Respond(500, "Failed to write desired file data");
}

void CustomDataHandler::RespondWithFileContent(HTTPRequest& request, const std::wstring& path)
{
    std::ifstream input;
    // A folder opens on this system but reads nothing: it counts as unreadable.
    if (!CUtils::IsExistingDirectory(path))
        input.open(NativePath(path), std::ios::binary);
    if (!input.is_open()) {
        if (CUtils::FileExists(path))
            request.Respond(500, "Desired file is not accessible");
        else
            request.RespondHttp(std::string(), 200, OctetStream);
        return;
    }
    const std::unique_ptr<OutputStream> out(request.RespondDelayed(200));
    std::vector<char> block(BlockSize);
    while (input) {
        input.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::streamsize count = input.gcount();
        if (count > 0)
            out->Write(block.data(), static_cast<size_t>(count));
    }
    out->Close();
}
