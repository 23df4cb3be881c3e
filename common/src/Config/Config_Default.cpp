#include "Config/Config_Default.h"

#include <mutex>

#include "Config/Config.h"
#include "Library/utils.h"

namespace {

std::mutex g_pathMutex;
bool g_pathChosen = false;
std::wstring g_path;

// The user's configuration file, created from the module folder's template on
// first use. When it cannot be created the template itself serves.
std::wstring ChooseUserFile()
{
    const std::wstring file = Config::GetUserDataDir() + L"config.ini";
    if (CUtils::FileExists(file))
        return file;
    // The user data folder does not exist before the first run.
    CUtils::CreateDirectories(file, true);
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
