#include "Config/Config_Default.h"

#include <mutex>

#include "Config/Config.h"
#include "Config/KXLogger.h"
#include "Files/NativePath.h"
#include "Library/utils.h"
#include "Platform/PrivateFiles.h"

namespace {

std::mutex g_pathMutex;
bool g_pathChosen = false;
std::wstring g_path;

// The user data folder (made with its parents when missing) is the user's alone:
// another user could otherwise read what is kept there, or hold the lock of the
// configuration's folder. A folder an earlier version left open is closed.
void MakeUserDataDirPrivate()
{
    std::wstring folder = Config::GetUserDataDir();
    folder.pop_back(); // its separator
    CUtils::CreateDirectories(folder, true);
    const std::string problem = Platform::MakeFolderPrivate(NativePath(folder));
    if (!problem.empty())
        KX_LOG(true, "The user data folder {0} {1}", folder, problem);
}

// The user's configuration file, created from the module folder's template on
// first use. When it cannot be created the template itself serves.
std::wstring ChooseUserFile()
{
    MakeUserDataDirPrivate();
    const std::wstring file = Config::GetUserDataDir() + L"config.ini";
    if (CUtils::FileExists(file))
        return file;
    const std::wstring moduleDir = CUtils::GetModuleDirPath() + CUtils::GetPathSeparatorW();
    std::wstring templateFile = moduleDir + L"korvextools_config.ini";
    if (!CUtils::FileExists(templateFile))
        templateFile = moduleDir + L"config.ini";
    if (!CUtils::FileExists(templateFile))
        return file;
    if (!CUtils::CopyFileKX(templateFile, file, true))
        return templateFile;
    return file;
}

} // namespace

void Config_Default::Initialize(const std::wstring& path)
{
    bool chosen = false;
    {
        std::lock_guard<std::mutex> lock(g_pathMutex);
        chosen = g_pathChosen;
    }
    if (!chosen) {
        // Chosen without the lock held: choosing creates folders and copies files,
        // which may log, and logging may open a configuration handle.
        const std::wstring choice = path.empty() ? ChooseUserFile() : path;
        std::lock_guard<std::mutex> lock(g_pathMutex);
        if (!g_pathChosen) {
            g_pathChosen = true;
            g_path = choice;
        }
    }
    RegisterFactory(&Config_Default::Create);
}

void Config_Default::ForgetChosenPathForTests()
{
    std::lock_guard<std::mutex> lock(g_pathMutex);
    g_pathChosen = false;
    g_path.clear();
}

ConfigImpl* Config_Default::Create()
{
    std::wstring path;
    {
        std::lock_guard<std::mutex> lock(g_pathMutex);
        path = g_path;
    }
    ConfigImpl* store = new Config_Default(path);
    store->Reset();
    return store;
}
