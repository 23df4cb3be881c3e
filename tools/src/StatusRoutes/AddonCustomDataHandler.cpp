/*
 * Answers project and add-on data requests and leaves what it does not handle to the base handler.
 * A project request goes by its type to the file or the user-data method, and the two public
 * methods pass a request on only while nothing has responded to it. In a project request a null
 * body means read and any other body means write. Files are placed by the saved project's path;
 * user data goes through the base add-on's commands.
 */
#include "StatusRoutes/AddonCustomDataHandler.h"

#include <new>
#include <vector>

#include <json/value.h>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Api/InterfaceTypes.h"
#include "BaseClient/BaseAddonClient.h"
#include "BaseClient/ModuleCommandCall.h"
#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "Formats/CompactJsonWriter.h"
#include "Formats/JsonUtils.h"
#include "Library/utils.h"
#include "Files/FolderUpdateLock.h"
#include "Files/NativePath.h"
#include "Files/RunFolders.h"
#include "Network/HTTPRequest.h"
#include "Streams/FileBesideOutputStream.h"
#include "UserData/KorvexUserData.h"

namespace {

constexpr const char* kJsonContent = "application/json; charset=utf-8";
constexpr const char* kXmlContent = "application/xml; charset=utf-8";

// The first buffer for the preferences is twice this; it doubles until they fit.
constexpr std::size_t kPreferencesStartSize = 1024;
// The preferences version the add-on asks for.
constexpr Int32 kPreferencesVersion = 1;

std::string Utf8(const std::wstring& text)
{
    return CUtils::WstringToStringUTF8(text);
}

// The saved project's file (wide path), or a refusal answered.
bool ProjectFile(HTTPRequest& request, std::wstring& file)
{
    Host::ProjectInfo project;
    const GSErrCode error = ACAPI_Environment(Host::APIEnv_ProjectID, &project, nullptr, nullptr);
    if (error == APIERR_NOPLAN) {
        request.Respond(500, "No project opened");
        return false;
    }
    // An untitled project has no file to stand beside. In that case the host call itself
    // succeeded, so the code in the message is 0.
    if (error != NoError || project.untitled || project.location.ToUtf8Path().empty()) {
        request.Respond(500, "Project not opened: " + std::to_string(error));
        return false;
    }
    file = CUtils::StringUTF8ToWstring(project.location.ToUtf8Path());
    return true;
}

// Grows the buffer to hold `size` bytes and a NUL: from twice the start size,
// doubling. APIERR_MEMFULL when it cannot, or when no command buffer could hold them.
GSErrCode FitBuffer(std::vector<char>& buffer, std::size_t size)
{
    // A size equal to the buffer's does not fit, because one byte is kept for the NUL. Size 0 goes
    // on to allocate, so the caller gets a buffer even when there is nothing stored.
    if (size > 0 && size < buffer.size())
        return NoError;
    std::size_t capacity = buffer.empty() ? kPreferencesStartSize : buffer.size();
    // Doubling comes before the test, so an empty buffer starts at 2048 bytes; a size of 5000 goes
    // through 2048 and 4096 to 8192. The second condition ends the loop for a size beyond the
    // limit, which is refused below.
    do
        capacity *= 2;
    while (capacity <= size && capacity <= ModuleCommandCall::MaxBufferSize);
    if (capacity > ModuleCommandCall::MaxBufferSize)
        return APIERR_MEMFULL;
    try {
        buffer.assign(capacity, '\0');
    } catch (const std::bad_alloc&) {
        return APIERR_MEMFULL;
    }
    return NoError;
}

} // namespace

AddonCustomDataHandler::AddonCustomDataHandler(AddonBase& addon, const std::string& addonIdentifier)
    : CustomDataHandler(&addon, addonIdentifier)
{
}

void AddonCustomDataHandler::HandleProjectData(HTTPRequest& request, const std::wstring& type,
    const std::wstring& module, const std::string* body)
{
    if (type == L"file")
        HandleProjectFile(request, module, body);
    else if (type == L"user_data")
        HandleProjectUserData(request, module, body);
    if (!request.IsResponded())
        CustomDataHandler::HandleProjectData(request, type, module, body);
}

void AddonCustomDataHandler::HandleAddonData(HTTPRequest& request, const std::wstring& type,
    const std::wstring& module, const std::string* body)
{
    if (type == L"user_data") {
        KorvexUserData preferences;
        // The document read here is dropped and only the code counts: a failure is answered at
        // once, and the base never sees the request.
        if (const GSErrCode error = ReadAddonPreferences(preferences); error != NoError)
            request.Respond(500, "Failed to get addon preferences: " + std::to_string(error));
    }
    if (!request.IsResponded())
        CustomDataHandler::HandleAddonData(request, type, module, body);
}

void AddonCustomDataHandler::HandleProjectFile(HTTPRequest& request, const std::wstring& module,
    const std::string* body)
{
    std::wstring projectFile;
    if (!ProjectFile(request, projectFile))
        return;
    std::wstring path;
    // Checked before the body is looked at, so reads are refused as well as writes: for House.pln
    // the module "PLN" gets a 400.
    if (!ProjectSiblingPath(projectFile, module, path)) {
        request.Respond(400, "Illegal module name");
        return;
    }
    if (body == nullptr) {
        RespondWithFileContent(request, path);
        return;
    }
    // A project that lies where the add-ons or plug-ins are loaded from would have
    // a page write a library that the host then runs.
    if (RunFolders::LiesInRunFolder(path)) {
        KX_LOG(true, "Project file {0} not written: it lies in a folder that libraries and programs are run from",
            path);
        request.Respond(500, "Failed to write file");
        return;
    }
    // Another host may write the same file: one whole file wins.
    const FolderUpdateLock lock(NativePath(path));
    // Without the lock nothing is written. Once held, it lasts until the method returns and so
    // covers the whole write below.
    if (lock.ErrorNumber() != 0) {
        KX_LOG(!lock.EndedByStop(), "Project file {0} not written: {1}", path, std::string(lock.Reason()));
        request.Respond(500, "Failed to write file");
        return;
    }
    try {
        WriteFileBeside(path, [body](OutputStream& out) { out.Write(body->data(), body->size()); });
    } catch (const KXException& exception) {
        // The reason goes to the log alone; the client gets the same text as for the two refusals
        // above.
        KX_LOG(true, "Project file {0} not written: {1}", path, std::string(exception.what()));
        request.Respond(500, "Failed to write file");
        return;
    }
    request.Respond(200);
}

void AddonCustomDataHandler::HandleProjectUserData(HTTPRequest& request, const std::wstring& module,
    const std::string* body)
{
    std::wstring format;
    request.GetURI().GetParameter(L"format", format);
    const std::string name = Utf8(module);
    const bool json = format == L"json";
    if (body == nullptr && json) {
        KorvexUserData document;
        const GSErrCode result = BaseAddonClient::ReadModuleDataFromBase(document, name);
        // A block that was never stored is no error: the still empty document is written out and
        // answered with 200.
        if (result != NoError && result != APIERR_NOMODULEDATA) {
            request.Respond(500, "Failed to read project user data: " + std::to_string(result));
            return;
        }
        Json::Value out;
        document.ToJson(out);
        request.RespondHttp(CompactJsonWriter::ToString(out), 200, kJsonContent);
        return;
    }
    if (body == nullptr) {
        std::string text;
        const GSErrCode result = BaseAddonClient::GetModuleDataText(text, name);
        // A non-negative answer is the length of the text read.
        if (result < 0 && result != APIERR_NOMODULEDATA) {
            request.Respond(500, "Failed to read project user data: " + std::to_string(result));
            return;
        }
        // A missing block is answered with 200 and an empty body, so a client cannot tell it from
        // an empty text by the status.
        request.RespondHttp(result == APIERR_NOMODULEDATA ? std::string() : text, 200, kXmlContent);
        return;
    }
    GSErrCode result = NoError;
    if (json) {
        Json::Value parsed;
        std::string errors;
        // A body that does not parse never reaches the store. One that does is stored as the
        // document's serialized text, not as JSON, under the same name the plain form uses, so
        // either format can read it back.
        if (JsonUtils::Parse(*body, parsed, errors)) {
            KorvexUserData document;
            document.SetFromJson(parsed);
            std::string text;
            document.Serialize(text);
            result = BaseAddonClient::StoreModuleDataText(text, name);
        } else {
            // The client sees this code at the end of the 500 message below.
            result = InvalidJsonBody;
        }
    } else {
        result = BaseAddonClient::StoreModuleDataText(*body, name);
    }
    if (result != NoError)
        request.Respond(500, "Failed to store project user data: " + std::to_string(result));
    else
        request.Respond(200);
}

GSErrCode ReadAddonPreferences(KorvexUserData& out)
{
    Int32 version = kPreferencesVersion;
    Int64 size = 0;
    // With no buffer this call only learns the size; the second call below fetches the text.
    GSErrCode error = ACAPI_GetPreferences(&version, &size, nullptr);
    std::vector<char> buffer;
    // A negative size is refused before the cast, which would turn it into a huge unsigned number.
    if (error == NoError)
        error = size < 0 ? APIERR_BADPARS : FitBuffer(buffer, static_cast<std::size_t>(size));
    if (error == NoError) {
        // The last byte stays NUL: the text ends inside the buffer whatever the host wrote.
        size = static_cast<Int64>(buffer.size() - 1);
        error = ACAPI_GetPreferences(&version, &size, buffer.data());
    }
    if (error != NoError) {
        // The parse below is skipped on this path, so the document is reset here and the caller is
        // not left with its earlier content.
        out.MakeDefault();
        return error;
    }
    return out.ReadFromMemory(buffer.data());
}

bool ProjectSiblingPath(const std::wstring& projectFile, const std::wstring& module, std::wstring& path)
{
    // The name starts after the last separator, so that a dot in a folder is not taken for the
    // extension. In C:\v1.2\House the last dot lies before the name, and the module "xml" gives
    // C:\v1.2\House.xml.
    std::size_t nameStart = 0;
    for (std::size_t i = 0; i < projectFile.size(); ++i)
        if (CUtils::IsPathSeparator(projectFile[i]))
            nameStart = i + 1;
    const std::size_t dot = projectFile.rfind(L'.');
    const bool hasExtension = dot != std::wstring::npos && dot >= nameStart;
    const std::wstring extension = hasExtension ? projectFile.substr(dot + 1) : std::wstring();
    // A project file without an extension has an empty one here, so an empty module is refused for
    // it.
    if (CUtils::StringsEqualsCaseInsensitive(extension, module))
        return false;
    // The dot is kept from the project's name: House.pln is cut to "House." and the module "xml"
    // makes it House.xml.
    path = (hasExtension ? projectFile.substr(0, dot + 1) : projectFile + L".") + module;
    return true;
}
