/*
 * Serves three routes that end in ProcessDownloadedFile, which either saves a file or hands it to
 * the owner's directory processing. Each route first calls RefuseWhenBusy, then holds a
 * FileHandlerOperation until it returns, and passes on a path or, for a download, a connector.
 * Down that chain ownFile tells whether the file may be moved or deleted. Exceptions are not
 * caught here: the destructors of FileHandlerOperation and ReceivedPackage undo the busy state and
 * the files on disk as they pass.
 */
#include "Addon/FileHandler.h"

#include <climits>
#include <exception>

#include "Addon/AddonBase.h"
#include "Addon/AddonWaits.h"
#include "Addon/ProgressOperation.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Diagnostics/exceptions.h"
#include "Files/NativePath.h"
#include "Library/utils.h"
#include "MTUtils/LockedSection.h"
#include "Network/HTTPConnector.h"
#include "Network/HTTPHeaders.h"
#include "Network/HTTPRequest.h"
#include "Network/MultipartBody.h"
#include "Platform/TrustedPrograms.h"

namespace {

// The constructor registers these names and HandleRequest compares against them, so a new route
// has to be added in both places.
const wchar_t* const kDownloadRoute = L"download";
const wchar_t* const kProcessRoute = L"process";
const wchar_t* const kProcessFileRoute = L"process-file";
const wchar_t* const kExtractionPrefix = L"ext_";
const int kExtractionSuffixLength = 4;
// One phase for the download and one for the processing; a file that is already on disk starts
// only the second.
const int kProgressPhases = 2;

void RespondText(HTTPRequest& request, int status, const std::string& text)
{
    request.RespondHttp(text, status, FileHandler::TextContentType);
}

bool HasWebScheme(const std::wstring& url)
{
    const std::wstring lower = CUtils::ToLowerCase(url);
    return lower.rfind(L"http://", 0) == 0 || lower.rfind(L"https://", 0) == 0;
}

// Whether the path, with every link resolved, names something inside the
// add-on's temporary folder.
bool IsInsideTempFolder(const std::wstring& path)
{
    return Platform::PathLiesInside(NativePath(path), NativePath(CUtils::GetTempPathKX()));
}

// What processing a received file leaves in the temporary folder: the file
// (when it is the handler's own) and its extraction folder. Processing that
// fails, or ends by an exception, removes both, so a failed package does not
// stay on disk twice until the add-on ends; processing that succeeds keeps them
// for the work it may have queued.
class ReceivedPackage {
public:
    ReceivedPackage(std::wstring file, std::wstring folder) : m_file(std::move(file)), m_folder(std::move(folder)) {}
    ~ReceivedPackage()
    {
        if (m_kept)
            return;
        // The name is empty when the page named the file, and then only the extraction folder is
        // removed.
        if (!m_file.empty())
            CUtils::DeleteFileKX(m_file);
        CUtils::RemoveDirectoryKX(m_folder, true, true, false);
    }
    ReceivedPackage(const ReceivedPackage&) = delete;
    ReceivedPackage& operator=(const ReceivedPackage&) = delete;

    void Keep() { m_kept = true; }

private:
    std::wstring m_file;
    std::wstring m_folder;
    // Starts as false, so that an exception thrown at any point before Keep leads to the clean-up.
    bool m_kept = false;
};

} // namespace

// Holds the handler's mutex and its busy flag for one file operation; both are
// released on every way out.
class FileHandlerOperation {
public:
    FileHandlerOperation(MTUtils::Mutex& mutex, std::atomic<bool>& busy) : m_lock(mutex), m_busy(busy)
    {
        m_busy.store(true);
    }
    // The flag is cleared in the destructor's body, before m_lock is destroyed and gives up the
    // mutex. In the other order, the next operation could set the flag and have it cleared again
    // by this one.
    ~FileHandlerOperation() { m_busy.store(false); }
    FileHandlerOperation(const FileHandlerOperation&) = delete;
    FileHandlerOperation& operator=(const FileHandlerOperation&) = delete;

private:
    // Declared before m_busy, so the mutex is already held when the constructor sets the flag.
    MTUtils::LockedSection m_lock;
    std::atomic<bool>& m_busy;
};

// The handler keeps a plain pointer to the owner and uses it during requests, so the owner must
// outlive it.
FileHandler::FileHandler(AddonBase& owner) : m_owner(&owner)
{
    owner.RegisterRequestHandler(*this, kDownloadRoute);
    owner.RegisterRequestHandler(*this, kProcessRoute);
    owner.RegisterRequestHandler(*this, kProcessFileRoute);
}

FileHandler::~FileHandler() = default;

// A route that matches none of the three names is left without an answer here.
void FileHandler::HandleRequest(HTTPRequest& request)
{
    const std::wstring& route = request.GetURI().GetLocalPart();
    if (route == kDownloadRoute)
        HandleDownload(request);
    else if (route == kProcessRoute)
        HandleProcess(request);
    else if (route == kProcessFileRoute)
        HandleProcessFile(request);
}

// Reads the flag without taking the mutex, so the answer does not wait for the running operation.
// Two requests may both find the flag clear; the mutex in FileHandlerOperation then makes one wait
// for the other. On true the answer has been given and the caller must only return.
bool FileHandler::RefuseWhenBusy(HTTPRequest& request)
{
    if (!m_busy.load())
        return false;
    RespondText(request, 400, LocalizationManager::Get(LocalizedStringCode::STR_DOWNLOAD_ALREADY_IN_PROGRESS));
    return true;
}

void FileHandler::HandleDownload(HTTPRequest& request)
{
    KX_LOG_SCOPE("FileHandler::HandleDownload");
    MultipartBody parameters;
    const std::string method = request.GetMethod();
    if (method == "POST") {
        if (!request.GetMultipartBody(parameters)) {
            RespondText(request, 400, "Failed to decode POST parameters");
            return;
        }
    } else if (method == "GET") {
        // The query fills the same container as a decoded form, so the rest of the method need not
        // know which of the two was sent.
        request.GetURI().GetParameters(parameters);
    } else {
        RespondText(request, 400, "Invalid request type");
        return;
    }
    if (RefuseWhenBusy(request))
        return;
    FileHandlerOperation running(m_mutex, m_busy);
    KX_LOG(false, "FileHandler::HandleDownload 1");
    const std::wstring url = parameters.GetPart(L"url");
    const std::wstring requestMethod = parameters.GetPart(L"method");
    const std::wstring contentType = parameters.GetPart(L"content-type");
    const std::wstring post = parameters.GetPart(L"post");
    KX_LOG(false, "FileHandler::HandleDownload 2");
    if (url.empty()) {
        RespondText(request, 400, "Missing url parameter");
        return;
    }
    // The word is looked for anywhere in the url and before the scheme test, so such a url needs
    // no http prefix. The page is answered before the export starts, while the operation is still
    // held during the export.
    if (url.find(L"exportrrffile") != std::wstring::npos) {
        RespondText(request, 200, "OK");
        m_owner->VelmoraExportRRFFile();
        return;
    }
    // The page may name only web addresses: never a local file or another scheme.
    if (!HasWebScheme(url)) {
        RespondText(request, 400, "Unsupported url scheme");
        return;
    }
    HTTPConnector connector(URI(url), nullptr);
    connector.SetTransferTimeoutMs(AddonWaits::Current().download);
    // Without a method parameter the connector keeps its own default.
    if (!requestMethod.empty() && !connector.SetRequestMethod(requestMethod)) {
        RespondText(request, 400, "Failed to set desired method");
        return;
    }
    // The content-type parameter counts only together with post; without post data it is ignored.
    if (!post.empty()) {
        connector.AddHeader("Content-Type", CUtils::WstringToStringUTF8(contentType));
        connector.AddStringData(post, "utf8");
    }
    KX_LOG(false, "FileHandler::HandleDownload 3");
    std::wstring path;
    // The name is left unset because it is known only after the download; DownloadToTemp fills it
    // in for a save.
    TDownloadOperation operation;
    ProcessDownloadedFile(request, path, operation, &connector, true);
}

void FileHandler::HandleProcess(HTTPRequest& request)
{
    KX_LOG_SCOPE("FileHandler::HandleProcess");
    // Tested before anything is written, so a post refused here leaves no file behind.
    if (RefuseWhenBusy(request))
        return;
    // Nothing may read body after ReleaseBody below; name is a string of its own and stays valid.
    const std::string& body = request.GetBody();
    const std::wstring name = HTTPConnector::GetDesiredDownloadFile(request.GetHeaders(), body);
    std::wstring temp = CUtils::CreateTempFileKX(name);
    if (temp.empty()) {
        RespondText(request, 500, "Failed to create temp file");
        return;
    }
    if (!CUtils::WriteBytesToFile(temp, body, false)) {
        // No ReceivedPackage guards the file yet, so a partly written one has to be removed by
        // hand.
        CUtils::DeleteFileKX(temp);
        RespondText(request, 500, "Failed to write temp file");
        return;
    }
    // The package is on disk: its bytes are not held, nor their room in the
    // budget of bodies, while it is processed, which may take long and much
    // memory of its own.
    request.ReleaseBody();
    FileHandlerOperation running(m_mutex, m_busy);
    // Processing is what happens without an operation header. The name is set all the same,
    // because a "save" header turns this into a save, whose dialog suggests it.
    TDownloadOperation operation{TDownloadOperation::Process, name};
    ProcessDownloadedFile(request, temp, operation, nullptr, true);
}

void FileHandler::HandleProcessFile(HTTPRequest& request)
{
    KX_LOG_SCOPE("FileHandler::HandleProcessFile");
    if (RefuseWhenBusy(request))
        return;
    // The page names a file the add-on downloaded; anything else of the machine
    // is neither read nor touched. A body longer than any path names no file,
    // and is not made wide (four times its size) to find that out.
    const std::string& body = request.GetBody();
    std::wstring path = body.size() <= PATH_MAX ? CUtils::StringUTF8ToWstring(body) : std::wstring();
    if (path.empty() || !IsInsideTempFolder(path)) {
        RespondText(request, 403, "File is outside the add-on's folders");
        return;
    }
    FileHandlerOperation running(m_mutex, m_busy);
    TDownloadOperation operation{TDownloadOperation::Process, CUtils::GetFileNameFromPath(path)};
    ProcessDownloadedFile(request, path, operation, nullptr, false);
}

void FileHandler::ProcessDownloadedFile(HTTPRequest& request, std::wstring& path, TDownloadOperation& operation,
    HTTPConnector* connector, bool ownFile)
{
    KX_LOG_SCOPE("FileHandler::ProcessDownloadedFile");
    // The request's header is applied first, and for a download the response's header afterwards.
    // With "save" in the request and "process" in the response, the file is processed; a response
    // without the header leaves "save" standing. An unsupported value in the request throws before
    // any download starts.
    ReadOperationHeader(operation, request.GetHeaders());
    ProgressOperation progress(*m_owner, m_owner->GetAddonName(), kProgressPhases);
    if (connector != nullptr) {
        progress.NewProgressPhase(LocalizationManager::GetW(LocalizedStringCode::STR_DOWNLOAD_IN_PROGRESS));
        path = DownloadToTemp(*connector, operation, &progress);
    }
    KX_LOG(false, "FileHandler::ProcessDownloadedFile 1");
    // Tested only after the download, since the response may have changed the operation. A save
    // ends the progress here, before the file dialog opens.
    if (operation.operation == TDownloadOperation::Save)
        progress.EndProgress();
    else
        progress.NewProgressPhase(LocalizationManager::GetW(LocalizedStringCode::STR_PROCESSING_IN_PROGRESS_LONG));
    KX_LOG(false, "FileHandler::ProcessDownloadedFile 2");
    std::wstring result;
    const bool ok = DoProcessFile(path, &progress, operation, result, ownFile);
    // Both outcomes have a success status, so the page must tell 202 from 200 to learn whether the
    // work succeeded. A save leaves result empty and so answers 202 without text, also when the
    // user cancelled.
    RespondText(request, ok ? 202 : 200, CUtils::WstringToStringUTF8(result));
    progress.Complete();
    // The text of a success goes to the page only; clearing it keeps the alert for failures. A
    // failure without text shows no alert but still brings up the window.
    if (ok)
        result.clear();
    if (!result.empty())
        m_owner->ShowAlert(result, LocalizedStringCode::STR_OPERATION_RESULT);
    if (!ok)
        m_owner->ShowCefWindow();
}

std::wstring FileHandler::DownloadToTemp(HTTPConnector& connector, TDownloadOperation& operation,
    MKXProgressListener* listener)
{
    const std::wstring path = HTTPConnector::DownloadUrl(connector, CUtils::GetTempPathKX(), listener);
    ReadOperationHeader(operation, connector.GetReceivedHeaders());
    // Must follow the reading of the response's header, which may be what makes this a save.
    if (operation.operation == TDownloadOperation::Save)
        operation.fileName = CUtils::GetFileNameFromPath(path);
    return path;
}

void FileHandler::ReadOperationHeader(TDownloadOperation& operation, const HTTPHeaders& headers)
{
    // Letter case does not matter: "Save" and "SAVE" are both read as "save".
    const std::string value = CUtils::ToLowerCase(headers.GetHeader(OperationHeader));
    if (value.empty())
        return;
    if (value == "save")
        operation.operation = TDownloadOperation::Save;
    else if (value == "process")
        operation.operation = TDownloadOperation::Process;
    else
        throw KXException("Unsupported operation: " + value);
}

bool FileHandler::DoProcessFile(const std::wstring& path, MKXProgressListener* listener,
    const TDownloadOperation& operation, std::wstring& result, bool ownFile)
{
    KX_LOG_SCOPE("FileHandler::DoProcessFile");
    if (operation.operation == TDownloadOperation::Save)
        return SaveFile(path, operation, ownFile);
    if (operation.operation != TDownloadOperation::Process)
        throw KXException("Unsupported operation: " + std::to_string(operation.operation));
    const std::wstring folder = ExtractionFolder();
    // Set up before PrepareFolder, so that a failed unpacking or copy is cleaned up as well as
    // failed processing.
    ReceivedPackage package(ownFile ? path : std::wstring(), folder);
    PrepareFolder(path, folder, ownFile);
    const bool ok = m_owner->ProcessFilesOfDirectory(folder, result, listener);
    if (ok)
        package.Keep();
    return ok;
}

// Cancelling counts as success, so the caller shows no alert; a failed move or copy throws instead
// of returning false.
bool FileHandler::SaveFile(const std::wstring& path, const TDownloadOperation& operation, bool ownFile)
{
    const std::wstring chosen = CUtils::ShowSaveFileDialog(operation.fileName);
    if (chosen.empty())
        return true;
    // A file the page named stays where it is: it is copied, not moved.
    const bool saved = ownFile ? CUtils::RenameFileKX(path, chosen, true) : CUtils::CopyFileKX(path, chosen, false);
    if (!saved)
        throw KXException(L"Failed to save file: " + chosen);
    return true;
}

// Gives names such as "ext_" and four random characters. The parts are joined without a separator,
// so the temporary path has to end with one.
std::wstring FileHandler::ExtractionFolder()
{
    return CUtils::GetTempPathKX() + kExtractionPrefix + CUtils::GetRandomASCIIWString(kExtractionSuffixLength, -1);
}

void FileHandler::PrepareFolder(const std::wstring& path, const std::wstring& folder, bool ownFile)
{
    // The random name may match a folder left by an earlier run, whose files would otherwise be
    // processed along with the new ones.
    if (!CUtils::RemoveDirectoryKX(folder, true, true, false))
        throw KXException(L"Failed to remove destination directory" + folder);
    if (CUtils::GetFileExtensionWithDot(path) == L".zip") {
        KX_LOG(false, "CEFAddOn=>FileDownloaded Unzip it");
        if (!CUtils::UnzipFile(path, folder, true))
            throw KXException(L"--failed unzip to: " + folder);
        KX_LOG(false, "--unzipped to: {0}", folder);
        // The contents are now in the folder, so our own archive is no longer needed. A file that
        // is not a zip is copied below, and its original stays.
        if (ownFile)
            CUtils::DeleteFileKX(path);
        return;
    }
    if (!CUtils::CopyFileToPath(path, folder))
        throw KXException(L"--failed to copy file to: " + folder);
    KX_LOG(false, "--copied file to: {0}", folder);
}
