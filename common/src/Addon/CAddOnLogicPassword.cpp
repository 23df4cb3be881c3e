// CAddOnLogic: the password of the bridge's cookie store. The bridge program is
// run once with "--get-password" and writes the password into a file of a folder
// that only this user can reach; the file is taken only when it is a private
// file of this user, and file and folder go once it was read.
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>

#include "Addon/CAddOnLogic.h"
#include "Config/Config.h"
#include "Library/utils.h"
#include "MTUtils/StopRequest.h"
#include "Network/CookiesManager.h"
#include "Network/HTTPConnector.h"
#include "Platform/NamedMutex.h"
#include "Platform/PrivateFiles.h"

namespace {

constexpr int PasswordAttempts = 50;
constexpr int PasswordPollMs = 100;

// Ends the password run when it still goes, collects it, and removes what it may
// have left in the private folder.
struct PasswordRun {
    void* process = nullptr;
    std::string folder;
    std::string file;

    ~PasswordRun()
    {
        CUtils::CloseProcess(process);
        if (!file.empty() && std::remove(file.c_str()) != 0 && errno != ENOENT)
            std::cerr << "Warning: Failed to delete the binary password file: " << file << std::endl;
        std::remove((file + ".part").c_str());
        if (!folder.empty())
            std::remove(folder.c_str());
    }
};

// The file's bytes, or why there are none; false once it is no use waiting. A
// stop of the calling thread ends the wait without a word: the add-on is
// stopping, and the cookie store goes without its password as it goes away.
bool ReadPasswordFile(const std::string& path, std::string& password)
{
    for (int attempt = 0; attempt < PasswordAttempts; ++attempt) {
        const int result = Platform::ReadPrivateFile(path, password, CookiesManager::MaxPasswordBytes);
        if (result == 0) {
            if (!password.empty())
                return true;
            std::cerr << "Failed to read the full binary password file." << std::endl;
            return false;
        }
        if (result == EFBIG) {
            std::cerr << "Failed to obtain the CEF storage password: the password file is larger than "
                      << CookiesManager::MaxPasswordBytes << " bytes." << std::endl;
            return false;
        }
        if (result != ENOENT) {
            std::cerr << "Failed to obtain the CEF storage password: the password file is not a private file of "
                         "this user."
                      << std::endl;
            return false;
        }
        if (!MTUtils::StopRequest::PauseForCurrentThread(PasswordPollMs))
            return false;
    }
    std::cerr << "Failed to obtain the CEF storage password: File did not become available after maximum attempts."
              << std::endl;
    return false;
}

} // namespace

void CAddOnLogic::ObtainStoragePassword()
{
    PasswordRun run;
    const std::string runtime = Platform::RuntimeFolder();
    if (!runtime.empty())
        run.folder = Platform::CreatePrivateTemporaryFolder(runtime + "/korvex-bridge-XXXXXX");
    if (run.folder.empty()) {
        std::cerr << "Failed to start the process for obtaining the CEF password." << std::endl;
        return;
    }
    run.file = run.folder + "/" + PasswordFileName;
    const std::string program = CUtils::WstringToStringUTF8(Config::GetCEFBinaryPath());
    const std::string output = "--output=" + run.file;
    const std::string shown = "\"" + program + "\" --get-password " + output;
    // In a group of its own, which ends with it: nothing it starts outlives the run.
    if (CUtils::CreateProcessKX({program, "--get-password", output}, shown, run.process, true,
            Platform::ChildProcess::Lifetime::OwnGroup)
        != 0) {
        run.process = nullptr;
        std::cerr << "Failed to start the process for obtaining the CEF password." << std::endl;
        return;
    }
    std::string password;
    if (ReadPasswordFile(run.file, password))
        HTTPConnector::GetGlobalCookiesManager().SetOSEncryptionPassword(password);
}
