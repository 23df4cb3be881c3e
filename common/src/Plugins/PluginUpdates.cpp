// The plug-in service: the update check of the listed plug-ins, the download
// and installation of one plug-in, the end of runners that hold an old file and
// the service's run of a plug-in as fallback.
//
// Traffic goes only to the configured plug-in server over http or https;
// redirects are not followed. Query values are percent-encoded.
#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <mutex>
#include <stdexcept>

#include <json/value.h>

#include "Addon/AddonBase.h"
#include "Addon/AddonWaits.h"
#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "Files/NativePath.h"
#include "Formats/PCUIDGenerator.h"
#include "Library/utils.h"
#include "MTUtils/LockedSection.h"
#include "MTUtils/StopException.h"
#include "Network/HTTPConnector.h"
#include "Network/URI.h"
#include "Platform/FileReads.h"
#include "Platform/Processes.h"
#include "Plugins/PluginFiles.h"
#include "Plugins/PluginManager.h"
#include "Plugins/PluginModule.h"
#include "Text/SecretRedaction.h"

namespace {

// Appended to the whole target name, so a file that could not replace "x" is left beside it as
// "x.update".
const wchar_t* const kParkedUpdateSuffix = L".update";
constexpr int kUnpackSuffixLength = 4;

// Guards g_move: SetFileMoveForTests writes it and MoveIntoPlace copies it, possibly on different
// threads.
std::mutex g_moveMutex;
PluginManager::PluginModule::FileMove g_move;

// The unpack folder that the extraction made: only this user may use it.
bool MakePrivate(const std::wstring& folder)
{
    // Mode 0700 leaves read, write and search to the owner alone. A failed chmod gives false,
    // which DownloadPlugin treats like an archive that did not verify.
    return chmod(NativePath(folder).c_str(), 0700) == 0;
}

// The plug-in server, refused unless it is an http or https address.
std::wstring ServiceUrl(AddonIdentification& identification)
{
    const std::wstring url = identification.GetPluginServerUrl();
    if (url.rfind(L"http://", 0) != 0 && url.rfind(L"https://", 0) != 0)
        throw std::runtime_error("The plugin server is no http or https address");
    // Callers append "get?plugin=", "check-list" or "exec/" directly, so the configured address
    // has to end with its own slash.
    return url;
}

// "&key=" and the value percent-encoded (unreserved characters keep their bytes).
std::wstring QueryPair(const wchar_t* key, const std::wstring& value)
{
    // The value becomes UTF-8 before it is encoded, so a character outside ASCII is sent as the
    // escapes of its UTF-8 bytes. The leading "&" means a pair can only follow a first parameter
    // that is already in the URL.
    return std::wstring(L"&") + key + L"=" + CUtils::StringUTF8ToWstring(URI::UrlEncode(CUtils::WstringToStringUTF8(value), false));
}

// The query keys the service reads of every add-on, in their order.
void SetIdentificationParameters(URI& uri, AddonIdentification& identification, const std::wstring& software)
{
    uri.SetParameter(L"platform", CUtils::GetKXPlatform());
    uri.SetParameter(L"configuration", identification.GetBrandGuid());
    uri.SetParameter(L"build_type", identification.GetBuildType());
    uri.SetParameter(L"architecture", L"x64");
    uri.SetParameter(L"addon", identification.GetAddonName());
    uri.SetParameter(L"software", software);
}

// A JSON POST to the service, whole within `transferMs` however slowly the
// service answers.
void ComposePost(HTTPConnector& connector, const std::string& body, int transferMs)
{
    // The bound comes from the caller because the two exchanges differ: the check-list passes the
    // query bound, while ServerFallback passes the bound of a runner's answer, since the service
    // runs the plug-in meanwhile.
    connector.SetTransferTimeoutMs(transferMs);
    connector.SetFollowRedirects(false);
    connector.SetRequestMethod(std::string("POST"));
    connector.AddHeader("Content-Type", "application/json");
    connector.AddStringData(body);
}

// The check-list exchange, whole within the bound of a query: false, logged,
// when it failed.
bool ExchangeCheckList(const URI& uri, const std::string& request, int& status, std::string& body)
{
    const char* const function = "PluginManager::DoCheckForPluginUpdates";
    try {
        HTTPConnector connector(uri, nullptr);
        ComposePost(connector, request, AddonWaits::Current().serviceQuery);
        status = connector.GetResponseCode();
        if (status == 200)
            body = connector.GetReceivedBody();
        // True means only that the service answered. The body is filled for status 200 alone, so
        // the caller has to test the status before it parses.
        return true;
    } catch (const std::exception& exception) {
        // A run that stopping the add-on ended has nothing to tell.
        if (MTUtils::StopException::Caused(exception))
            KX_LOG_AS(false, function, "Plugin update check ended by the stop");
        else
            KX_LOG_AS(true, function, "Failed to check plugin updates: {0}", RedactSecrets(exception.what()));
        return false;
    }
}

} // namespace

bool KXKillAnyQuillex(const std::wstring& pluginFileName)
{
    const std::string fileName = CUtils::WstringToStringUTF8(pluginFileName);
    const std::vector<long long> holders
        = Platform::FindProcessesMappingFile(PluginManager::PluginModule::RunnerProgram, fileName);
    // A kill that fails is logged and the loop goes on. Such a process keeps the file mapped, so
    // the wait below then lasts until its deadline.
    for (long long id : holders) {
        const bool ended = Platform::KillProcess(id);
        KX_LOG_AS(false, "KXKillAnyQuillex", "Terminate of process ({0}) holding updated plugin: {1} => {2}", id,
            pluginFileName, ended ? 1 : 0);
    }
    // A killed process holds the library until it has exited, which the kill
    // does not wait for: the caller's next move of the file waits for that (on a
    // loaded machine the move came first and the update was parked).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AddonWaits::Current().runnerExit);
    // Without holders the wait is skipped and no second scan is made. Otherwise the processes are
    // scanned anew about every 10 ms until none maps the file or the time is up; with a bound of
    // 500 ms that is at most some 50 scans.
    while (!holders.empty() && std::chrono::steady_clock::now() < deadline
           && !Platform::FindProcessesMappingFile(PluginManager::PluginModule::RunnerProgram, fileName).empty())
        CUtils::SleepMs(10);
    return true;
}

void PluginManager::PluginModule::SetFileMoveForTests(FileMove move)
{
    std::lock_guard<std::mutex> lock(g_moveMutex);
    g_move = std::move(move);
}

bool PluginManager::PluginModule::MoveIntoPlace(const std::wstring& from, const std::wstring& to)
{
    // The hook is copied under the lock and called outside it. A hook that itself called
    // SetFileMoveForTests would otherwise deadlock, as std::mutex is not recursive.
    FileMove move;
    {
        std::lock_guard<std::mutex> lock(g_moveMutex);
        move = g_move;
    }
    return move ? move(from, to) : CUtils::RenameFileKX(from, to, true);
}

std::wstring PluginManager::PluginModule::GetDownloadUrl(AddonIdentification* identification, bool downloadUntested) const
{
    // The identification must not be null here. The flag is inverted on its way into the query:
    // downloadUntested true sends tested_only=0.
    return ServiceUrl(*identification) + L"get?plugin=" +
        CUtils::StringUTF8ToWstring(URI::UrlEncode(CUtils::WstringToStringUTF8(name), false)) +
        QueryPair(L"platform", CUtils::GetKXPlatform()) + QueryPair(L"build_type", identification->GetBuildType()) +
        L"&architecture=x64" + QueryPair(L"configuration", identification->GetBrandGuid()) +
        QueryPair(L"addon", identification->GetAddonName()) + L"&tested_only=" + (downloadUntested ? L"0" : L"1");
}

std::wstring PluginManager::PluginModule::DestinationFolder() const
{
    // A record that knows only the bare name it was asked for has no folder to derive, so its
    // download goes to the plug-in directory. One with a library file is updated where that file
    // lies.
    if (path.empty() || path == name)
        return PluginManager::GetPluginDirectory() + L"/";
    return CUtils::GetBasePath(path);
}

// Fetches the archive into the temporary folder, unpacks and checks it there, compares versions
// and only then moves the files into place. The record's path and versions change last, so a
// failure on the way leaves them describing the old file. A refused server address throws out of
// here, because the URL is built before the first try block.
bool PluginManager::PluginModule::DownloadPlugin(AddonIdentification* identification, bool downloadUntested, bool revert)
{
    const char* const function = "PluginManager::PluginModule::DownloadPlugin";
    if (downloadFailed) {
        KX_LOG_AS(false, function, "Download failed previously, not attempting again");
        return false;
    }
    const std::wstring url = GetDownloadUrl(identification, downloadUntested) + L"&secret=" +
        CUtils::StringUTF8ToWstring(PCUIDGenerator::GetSecretForPlugin(path));
    std::wstring downloaded;
    try {
        HTTPConnector connector{URI(url), nullptr};
        connector.SetFollowRedirects(false);
        connector.SetTransferTimeoutMs(AddonWaits::Current().download);
        downloaded = HTTPConnector::DownloadUrl(connector, CUtils::GetTempPathKX(), nullptr);
    } catch (const KXIOException& exception) {
        // A download that the stop ended is the stop's: its failure goes on.
        if (MTUtils::StopException::Caused(exception))
            throw;
        exception.Log(CUtils::WstringToStringUTF8(name) + " plugin download failed", true);
        return false;
    }
    const std::wstring unpack = CUtils::GetTempPathKX() + PluginFiles::UnpackPrefix +
        CUtils::GetRandomASCIIWString(kUnpackSuffixLength, -1);
    // InstallUnpackedFiles moves whatever it finds in this folder, so leftovers under the same
    // random name must be gone before unpacking.
    if (CUtils::IsExistingDirectory(unpack) && !CUtils::RemoveDirectoryKX(unpack, true, true, false)) {
        KX_LOG_AS(true, function, "Failed to remove destination directory {0}", unpack);
        CUtils::DeleteFileKX(downloaded);
        return false;
    }
    // Set before unpacking and cleared only after a complete install, so every exit in between
    // leaves it set and later calls return at the top. A failed transfer returns before this line
    // and may be tried again.
    downloadFailed = true;
    // A scratch record that CheckPlugin fills; its versions reach this record only through
    // TakeInstalled.
    PluginModule fresh;
    bool verified = false;
    try {
        // The order matters: the folder must exist before its mode can be set, and it is made
        // private before the library in it is checked. The library must carry the file name
        // derived from this record's name, so an archive without that file fails.
        verified = CUtils::UnzipFile(downloaded, unpack, true) && MakePrivate(unpack) &&
            PluginManager::CheckPlugin(unpack + L"/" + PluginFiles::LibraryFileName(name), fresh);
    } catch (const MTUtils::StopException&) {
        CUtils::DeleteFileKX(downloaded);
        throw;
    }
    if (!verified) {
        std::string text;
        Json::Value refusal;
        // The service may have sent a JSON refusal instead of an archive. If the file parses as
        // JSON, its content is logged as the reason, so it must be read before it is deleted
        // below.
        if (Platform::ReadWholeDocument(NativePath(downloaded), text) && PluginFiles::ParseJson(text, refusal))
            KX_LOG_AS(true, function, "Failed to download plugin update: {0}", PluginFiles::CompactJson(refusal));
        else
            KX_LOG_AS(true, function, "Unable to verify downloaded plugin update: {0}", downloaded);
        CUtils::RemoveDirectoryKX(unpack, true, true, false);
        CUtils::DeleteFileKX(downloaded);
        return false;
    }
    CUtils::DeleteFileKX(downloaded);
    // Only a strictly older download is turned away: with 1.2.4 present, 1.2.3 is refused but
    // 1.2.4 is installed again. A revert skips the test, since going back to an older version is
    // its purpose.
    if (!revert && productVersion > fresh.productVersion) {
        KX_LOG_AS(true, function, "Downloaded plugin update is older than present one. {0}.{1}.{2} < {3}.{4}.{5} {6} - {7}",
            fresh.productVersion.major, fresh.productVersion.minor, fresh.productVersion.build, productVersion.major,
            productVersion.minor, productVersion.build, name, path);
        CUtils::RemoveDirectoryKX(unpack, true, true, false);
        upToDate = true;
        return false;
    }
    const std::wstring destination = DestinationFolder();
    PluginFiles::CreatePrivateFolder(destination);
    if (!InstallUnpackedFiles(unpack, destination))
        return false;
    CUtils::RemoveDirectoryKX(unpack, true, true, false);
    upToDate = true;
    // From here the record names the installed library, so the next StartOnce passes the new path
    // to the runner and derives the secret from it.
    TakeInstalled(fresh, destination + PluginFiles::LibraryFileName(name));
    downloadFailed = false;
    return true;
}

bool PluginManager::PluginModule::InstallUnpackedFiles(const std::wstring& unpackFolder, const std::wstring& destination)
{
    std::vector<std::wstring> files;
    CUtils::GetFilesInDirectory(files, unpackFolder);
    for (const std::wstring& file : files) {
        const std::wstring target = destination + CUtils::GetFileNameFromPath(file);
        if (MoveIntoPlace(file, target))
            continue;
        // Runners are found by the plug-in's library, even when the locked file is another one
        // from the archive. The call waits for them to exit, so the second move has a chance.
        KXKillAnyQuillex(PluginFiles::LibraryFileName(name));
        if (MoveIntoPlace(file, target))
            continue;
        KX_LOG_AS(true, "PluginManager::PluginModule::DownloadPlugin",
            "Failed to complete plugin update. Destination file \"{0}\" is still locked.", target);
        // Files moved earlier in the loop stay in place and later ones stay in the unpack folder.
        // The false result keeps the caller from adopting the new versions.
        CUtils::RenameFileKX(file, target + kParkedUpdateSuffix, true);
        return false;
    }
    return true;
}

void PluginManager::DoCheckForPluginUpdates()
{
    const char* const function = "PluginManager::DoCheckForPluginUpdates";
    if (!m_addon)
        return;
    // Held until the function returns, so across the network exchange and any downloads that
    // follow it.
    MTUtils::LockedSection lock(m_lock);
    AddonIdentification& identification = *m_addon;
    URI uri(ServiceUrl(identification) + L"check-list");
    SetIdentificationParameters(uri, identification, identification.GetSoftware());
    uri.SetParameter(L"tested_only", m_downloadUntested ? L"0" : L"1");
    Json::Value statuses;
    GetStatuses(statuses);
    int status = 0;
    std::string body;
    if (!ExchangeCheckList(uri, PluginFiles::CompactJson(statuses) + "\n", status, body))
        return;
    if (status != 200) {
        KX_LOG_AS(true, function, "Failed to check plugin updates, server error: {0}", status);
        return;
    }
    Json::Value answer;
    if (!PluginFiles::ParseJson(body, answer)) {
        KX_LOG_AS(true, function, "Failed to check plugin updates, unexpected non Json response: {0}", body);
        return;
    }
    // Member tests on an answer that is neither an object nor null throw, which
    // ends the update run.
    if (answer.isMember("error")) {
        KX_LOG_AS(true, function, "Failed to check plugin updates, json error: {0}", answer["error"].asString());
        return;
    }
    // This code is separate from the HTTP status: a reply with HTTP status 200 whose body is
    // {"code":500} still ends the check here.
    if (answer.isMember("code") && answer["code"].asInt() != 200) {
        KX_LOG_AS(true, function, "Failed to check plugin updates, json code: {0}\n{1}", answer["code"].asInt(), body);
        return;
    }
    // JsonCpp answers isMember on null with false, so a null reply passes both tests above and is
    // stopped only here.
    if (answer.isNull()) {
        KX_LOG_AS(true, function, "Failed to check plugin updates, received json is not object: {0}", body);
        return;
    }
    ApplyCheckListAnswer(answer);
}

void PluginManager::ApplyCheckListAnswer(const Json::Value& answer)
{
    for (const std::string& key : answer.getMemberNames()) {
        const Json::Value& member = answer[key];
        const auto listed = m_plugins.find(CUtils::StringUTF8ToWstring(key));
        // Replies may mix plug-in entries with plain members: "code":200 is no object and is
        // skipped, as is a name that is not listed.
        if (!member.isObject() || listed == m_plugins.end())
            continue;
        PluginModule& record = *listed->second;
        // A request running in this plug-in holds the same lock, so its file is not replaced until
        // that request has finished.
        std::lock_guard<std::mutex> run(record.executionLock);
        // A missing "update_available" counts as false, so an empty entry marks the record as up
        // to date.
        if (member.get("update_available", false).asBool())
            record.DownloadPlugin(m_addon, m_downloadUntested, member.get("is_revert", false).asBool());
        else
            record.MarkUpToDate();
    }
    // Reached even when single downloads returned false, but not when one threw, for instance
    // because of a stop.
    m_updateCheckDone = true;
}

bool PluginManager::ServerFallback(const std::wstring& name, const std::string& request, std::string& output)
{
    if (!m_addon)
        return false;
    try {
        URI uri(ServiceUrl(*m_addon) + L"exec/" + name);
        SetIdentificationParameters(uri, *m_addon, L"archicad");
        HTTPConnector connector(uri, nullptr);
        ComposePost(connector, request, AddonWaits::Current().runnerAnswer);
        // Only the first 16 characters, the length of "application/json", are compared, so
        // "application/json; charset=utf-8" passes while a missing header does not.
        if (connector.GetResponseCode() != 200 ||
            connector.GetReceivedHeaderValue("Content-Type").compare(0, 16, "application/json") != 0)
            return false;
        // `output` is first written here, so after a false result it still holds what the caller
        // had in it.
        output = connector.GetReceivedBody();
        KX_LOG_AS(false, "PluginManager::ExecutePlugin", "Plugin executed on server as fallback");
        return true;
    } catch (const std::exception& exception) {
        KX_LOG_AS(true, "PluginManager::ExecutePlugin", "Plugin execution on server failed: {0}",
            RedactSecrets(exception.what()));
        return false;
    }
}
