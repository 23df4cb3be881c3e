#pragma once
// The update folder of the host that runs the add-on and the programs that
// consume it. An installer is stored there while the host runs
// (StoreUpdateFileForLaterUsage); when the add-on is let go, the sibling
// updater program "KorvexTools_Updater.exe" beside the add-on is started for it
// (RunUpdaterExecutable); the next start of the add-on clears what is left
// (DeleteUpdateFiles). Every path is derived afresh on each call.
//
// RunUpdateInstallation runs the stored installer itself, but only when the
// update folder holds exactly one regular file that no one but the user (or the
// system) can have placed or changed: nothing else found there is ever run.
#include <string>
#include <vector>

#include "Library/DLLExport.h"

class DLLExport CKorvexUpdater {
public:
    static constexpr const wchar_t* UpdaterProgram = L"KorvexTools_Updater.exe";
    // What the installer is told: no start page, no questions, close what runs.
    static constexpr const wchar_t* InstallerArguments = L" /SP- /SILENT /FORCECLOSEAPPLICATIONS";
    // Command lines reach at most this many characters.
    static constexpr size_t CommandLineLimit = 2047;

    CKorvexUpdater();
    ~CKorvexUpdater();

    // The maker's data folder, the host id without version, "update".
    std::wstring GetUpdateDirectory();
    // The first file listed in the update folder (full path); empty when none.
    std::wstring GetUpdateFile();
    // Removes the update folder once a probe folder and file could be made in it;
    // otherwise logs and shows "Invalid update file path" and leaves it alone.
    void DeleteUpdateFiles();
    // Empties the update folder and copies the installer into it under its own
    // name; false for a path without separator or a missing file.
    bool StoreUpdateFileForLaterUsage(const std::wstring& installerPath);
    // Starts the stored installer silently; false (logged) when there is none
    // that may be run or it cannot be started.
    bool RunUpdateInstallation();
    // Starts the updater program for the host id when an installer is stored;
    // true also when the updater runs already.
    bool RunUpdaterExecutable(const std::wstring& hostId);

private:
    // Why the update folder's content may not be run; empty when it may.
    std::wstring WhyInstallerIsRefused(const std::wstring& installer);
    // Starts the program with the arguments detached, once the command line that
    // names them fits; 0 or the error number.
    static int Start(const std::wstring& commandLine, const std::vector<std::wstring>& arguments);

    std::wstring m_unused;
};
