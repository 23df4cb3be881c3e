/*
 * Keeps an installer in a per-host update folder and launches detached programs for it. Storing
 * empties that folder and copies the installer in; later calls look the folder up again, so its
 * content on disk is what connects them. Running the installer first passes a check of the folder
 * and the file, while starting the updater needs only a stored file. Both launches end in one
 * helper, which measures a quoted command line but hands over the separate arguments.
 */
#include "Addon/CKorvexUpdater.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "Config/KXLogger.h"
#include "Files/NativePath.h"
#include "Library/utils.h"
#include "Platform/Processes.h"
#include "Platform/TrustedPrograms.h"
#include "Platform/UserInterface.h"
#include "Text/TextConversions.h"

namespace {

const wchar_t* const kUpdateFolder = L"update";
const wchar_t* const kProbeFolder = L"/testDir";
const wchar_t* const kProbeFile = L"/testFile.txt";
// The update file's path is at least this long when an installer is stored.
const size_t kShortestUpdateFile = 4;
// The message box flag of a plain box.
const int kPlainBox = 1;

std::wstring Quoted(const std::wstring& path)
{
    return L"\"" + path + L"\"";
}

std::vector<std::string> NativeArguments(const std::vector<std::wstring>& arguments)
{
    std::vector<std::string> native;
    for (const std::wstring& argument : arguments)
        native.push_back(CUtils::WstringToStringUTF8(argument));
    return native;
}

// A box without owner, captioned "Error", with the error icon.
void ShowError(const std::wstring& text)
{
    Platform::MessageBoxRequest request;
    request.caption = L"Error";
    request.text = text;
    request.buttons = Platform::DialogButtons::Ok;
    request.icons = Platform::DialogIconError;
    Platform::CurrentUserInterface()->ShowMessage(request);
}

} // namespace

CKorvexUpdater::CKorvexUpdater() = default;

CKorvexUpdater::~CKorvexUpdater() = default;

std::wstring CKorvexUpdater::GetUpdateDirectory()
{
    const std::wstring separator = CUtils::GetPathSeparatorW();
    return CUtils::GetProgramDataKorvexPath() + separator + CUtils::GetModuleId(false) + separator + kUpdateFolder;
}

std::wstring CKorvexUpdater::GetUpdateFile()
{
    std::vector<std::wstring> files;
    CUtils::GetFilesInDirectory(files, GetUpdateDirectory());
    return files.empty() ? std::wstring() : files.front();
}

void CKorvexUpdater::DeleteUpdateFiles()
{
    const std::wstring folder = GetUpdateDirectory();
    const std::wstring probe = folder + kProbeFolder;
    // The probe lies inside the update folder, so creating it also makes a missing update folder,
    // and the removal below always has something to work on. All three tests must pass before
    // anything is deleted.
    if (CUtils::CreateDirectories(probe, false) && CUtils::IsExistingDirectory(probe) &&
        CUtils::CreateFileKX(probe + kProbeFile)) {
        CUtils::RemoveDirectoryKX(probe, true, true, false);
        CUtils::RemoveDirectoryKX(folder, true, true, false);
        return;
    }
    KX_LOG_AS(true, "CKorvexUpdater::DeleteUpdateFiles",
        "Failed to create test directory or file in the update directory: %s", folder);
    CUtils::ShowMessageBox(nullptr, L"Invalid update file path", L"Invalid update file path", kPlainBox);
}

bool CKorvexUpdater::StoreUpdateFileForLaterUsage(const std::wstring& installerPath)
{
    const std::wstring folder = GetUpdateDirectory();
    // Emptying comes before copying because WhyInstallerIsRefused accepts a folder with exactly
    // one entry; an older installer left beside the new one would block both.
    CUtils::RemoveDirectoryKX(folder, true, true, false);
    CUtils::CreateDirectories(folder, false);
    const size_t separator = installerPath.rfind(CUtils::GetPathSeparatorW());
    if (separator == std::wstring::npos)
        return false;
    // The tail keeps its leading separator, so the folder needs none: with "/" as separator,
    // "/tmp/setup.exe" contributes "/setup.exe".
    const std::wstring target = folder + installerPath.substr(separator);
    if (!CUtils::FileExists(installerPath))
        return false;
    return CUtils::CopyFileKX(installerPath, target, false);
}

bool CKorvexUpdater::RunUpdateInstallation()
{
    const char* const function = "CKorvexUpdater::RunUpdateInstallation";
    const std::wstring installer = GetUpdateFile();
    // An empty reason means the installer may run. The check must stay ahead of Start, which looks
    // at nothing but the length of the line.
    const std::wstring refused = WhyInstallerIsRefused(installer);
    if (!refused.empty()) {
        KX_LOG_AS(false, function, "The update file is not run: {0}", refused);
        return false;
    }
    // The switches appear twice, in InstallerArguments for the measured line and singly in the
    // list that is passed on; a change to one needs the same change to the other.
    const int error = Start(Quoted(installer) + InstallerArguments,
        {installer, L"/SP-", L"/SILENT", L"/FORCECLOSEAPPLICATIONS"});
    if (error != 0) {
        KX_LOG_AS(false, function, "CefAddOn - Could not create process of KorvexTools_Updater.exe- err: {0}\n", error);
        return false;
    }
    return true;
}

bool CKorvexUpdater::RunUpdaterExecutable(const std::wstring& hostId)
{
    const char* const function = "CKorvexUpdater::RunUpdaterExecutable";
    // With nothing stored the path is empty, so its length 0 falls below 4 and no updater is
    // started.
    if (GetUpdateFile().size() < kShortestUpdateFile) {
        KX_LOG_AS(false, function, "GetUpdateFile length is less than 4.\n");
        return false;
    }
    long long processId = 0;
    // A running updater counts as success, so a second call starts no second one.
    if (CUtils::IsProcessRunning(UpdaterProgram, true, processId)) {
        KX_LOG_AS(false, function, "Updater process is already running.\n");
        return true;
    }
    const std::wstring program = CUtils::GetModuleDirPath() + CUtils::GetPathSeparatorW() + UpdaterProgram;
    const std::wstring commandLine = Quoted(program) + L" " + hostId;
    KX_LOG_AS(false, function, "Attempting to create process with command line: {0}\n", commandLine);
    const int error = Start(commandLine, {program, hostId});
    if (error != 0) {
        KX_LOG_AS(false, function, "CefAddOn - Could not create process of KorvexTools_Updater.exe - err: {0}\n", error);
        ShowError(L"Could not create process of KorvexTools_Updater.exe - err: " + std::to_wstring(error));
        return false;
    }
    KX_LOG_AS(false, function, "Process created successfully.\n");
    return true;
}

std::wstring CKorvexUpdater::WhyInstallerIsRefused(const std::wstring& installer)
{
    if (installer.empty())
        return L"the update folder holds no file";
    const std::string folder = NativePath(GetUpdateDirectory());
    std::error_code error;
    int entries = 0;
    // Subfolders and links count as entries too. A failure while listing ends the loop and leaves
    // the error set, so a folder that cannot be read in full is refused rather than judged by a
    // partial count.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        ++entries;
    if (error || entries != 1)
        return L"the update folder must hold the update file alone";
    // symlink_status looks at the link itself, so a symbolic link is refused even when it points
    // to a regular file; a file that has vanished fails here as well.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(NativePath(installer), error)))
        return L"the update file is not a regular file";
    return CUtils::StringUTF8ToWstring(Platform::WhyProgramIsUntrusted(folder, NativePath(installer)));
}

// The line is only measured: 2047 characters pass, 2048 give E2BIG. For the installer, the two
// quotes and 37 characters of switches leave 2008 for the path.
int CKorvexUpdater::Start(const std::wstring& commandLine, const std::vector<std::wstring>& arguments)
{
    // The limit of the command line the original platform took; here the
    // arguments themselves are passed, but a line it would refuse is refused.
    if (commandLine.size() > CommandLineLimit)
        return E2BIG;
    return Platform::StartDetached(NativeArguments(arguments));
}
