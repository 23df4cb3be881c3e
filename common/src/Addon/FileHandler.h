#pragma once
// The file routes of the add-on's web API, one file operation at a time:
// "download" fetches an http or https URL that the page names (GET query or POST
// form: url, method, content-type, post), "process" takes the posted bytes as a
// file, and "process-file" takes the path of a file in the add-on's temporary
// folder. The header "X-Korvex-Operation" of the request, or of the downloaded
// response, which wins, says whether the file is processed (the add-on's
// directory processing of a fresh "ext_" folder, a zip unpacked into it) or saved
// where the user chooses.
//
// A request that arrives while an operation runs gets 400 with the localised
// STR_DOWNLOAD_ALREADY_IN_PROGRESS text at once. Processing answers 202 with the
// result text when it succeeded, 200 when not (then the alert shows the text and
// the bridge window is brought up). A KXException (unsupported operation, save,
// folder, unzip, copy or download failure) is left for the server to answer.
//
// A download is whole within AddonWaits::download however slowly its server
// sends; stopping the server (its worker's stop request) ends a download or an
// unpacking at once, and the unpacking takes back what it wrote.
//
// Only files this handler wrote itself are deleted: a downloaded or posted zip
// once unpacked, never a file named by "process-file". The "ext_" folders stay
// until the temporary folder is cleared.
#include <atomic>
#include <string>

#include "Addon/TDownloadOperation.h"
#include "Library/DLLExport.h"
#include "MTUtils/Mutex.h"
#include "Network/MHTTPRequestHandler.h"

class AddonBase;
class HTTPConnector;
class HTTPHeaders;
class MKXProgressListener;

class DLLExport FileHandler : public MHTTPRequestHandler {
public:
    static constexpr const char* OperationHeader = "X-Korvex-Operation";
    static constexpr const char* TextContentType = "text/html; charset=utf-8";

    // Registers the three routes on the owner's server.
    explicit FileHandler(AddonBase& owner);
    ~FileHandler() override;

    void HandleRequest(HTTPRequest& request) override;

    // Applies the header "X-Korvex-Operation" (absent or empty: unchanged);
    // throws KXException "Unsupported operation: " and the lower-cased value for
    // anything but save and process.
    static void ReadOperationHeader(TDownloadOperation& operation, const HTTPHeaders& headers);
    // Downloads the connector's answer into the temporary folder (status 200
    // only); the response's operation header applies; the downloaded file's path.
    static std::wstring DownloadToTemp(HTTPConnector& connector, TDownloadOperation& operation,
        MKXProgressListener* listener);

private:
    void HandleDownload(HTTPRequest& request);
    void HandleProcess(HTTPRequest& request);
    void HandleProcessFile(HTTPRequest& request);
    // The tail of the three routes: download when there is a connector, then
    // process or save the file and answer. `ownFile`: the file is ours to delete.
    void ProcessDownloadedFile(HTTPRequest& request, std::wstring& path, TDownloadOperation& operation,
        HTTPConnector* connector, bool ownFile);
    bool DoProcessFile(const std::wstring& path, MKXProgressListener* listener, const TDownloadOperation& operation,
        std::wstring& result, bool ownFile);
    // Saves the file where the user chooses (a file not ours is copied there);
    // true also when cancelled.
    static bool SaveFile(const std::wstring& path, const TDownloadOperation& operation, bool ownFile);
    // A fresh "ext_" folder name in the temporary folder.
    static std::wstring ExtractionFolder();
    // Fills the folder (removed first) with the file, unpacked when it is a zip.
    static void PrepareFolder(const std::wstring& path, const std::wstring& folder, bool ownFile);
    // Answers 400 with the busy text when an operation runs.
    bool RefuseWhenBusy(HTTPRequest& request);

    AddonBase* m_owner;
    std::atomic<bool> m_busy{false};
    MTUtils::Mutex m_mutex;
};
