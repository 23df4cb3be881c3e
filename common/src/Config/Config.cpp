/*
 * Gives each handle its own configuration store, deleted with the handle, and answers path
 * questions through CUtils. A store must be reset before operator() hands it out, so the reset
 * itself has to go through operator->. Handles share no state here except the user data folder,
 * which a mutex guards.
 */
#include "Config/Config.h"

#include <mutex>
#include <stdexcept>

#include "Config/ConfigImpl.h"
#include "Config/Config_Dummy.h"
#include "Library/utils.h"

namespace {

std::mutex g_userDataDirMutex;
std::wstring g_userDataDir;

} // namespace

Config::Config()
{
    // The factory is called untested below, so one must be registered by then.
    if (ConfigImpl::RegisteredFactory() == nullptr)
        Config_Dummy::Initialize();
    m_impl = ConfigImpl::RegisteredFactory()();
    if (m_impl == nullptr)
        m_impl = Config_Dummy::Create();
}

Config::~Config()
{
    delete m_impl;
}

ConfigImpl& Config::operator()()
{
    if (!m_impl->IsInitialized())
        throw std::runtime_error("Config not yet initialized. Didn't you forget to call ConfigImpl::Reset?");
    return *m_impl;
}

std::wstring Config::GetUserDataDir()
{
    {
        std::lock_guard<std::mutex> lock(g_userDataDirMutex);
        if (!g_userDataDir.empty())
            return g_userDataDir;
    }
    const std::wstring separator = CUtils::GetPathSeparatorW();
    // Ends with a separator because callers append a file name directly.
    const std::wstring folder = CUtils::GetProgramDataKorvexPath() + separator + CUtils::GetModuleId(false) + separator
        + CUtils::GetOsUserId() + separator;
    std::lock_guard<std::mutex> lock(g_userDataDirMutex);
    // The path is built without the lock, so another thread may have stored its result meanwhile;
    // the first one stays.
    if (g_userDataDir.empty())
        g_userDataDir = folder;
    return g_userDataDir;
}

void Config::ForgetUserDataDirForTests()
{
    std::lock_guard<std::mutex> lock(g_userDataDirMutex);
    g_userDataDir.clear();
}

std::wstring Config::GetProgramDataKorvexPath()
{
    return CUtils::GetProgramDataKorvexPath();
}

std::wstring Config::GetDLLPath()
{
    return CUtils::GetModuleDirPath();
}

std::wstring Config::GetLocalizationDirPath()
{
    return CUtils::GetModuleDirPath();
}

std::wstring Config::GetCEFBinaryPath()
{
    return CUtils::GetModuleDirPath() + CUtils::GetPathSeparatorW() + L"Korvex Tools.exe";
}

void Config::SetCEFBinarySubfolder(const std::wstring&)
{
}

int Config::GetMinidumpType()
{
    return 80;
}
