/*
 * Builds folder paths from environment variables, read afresh on each call: the machine's folder
 * falls back to the user's, which falls back to the home folder.
 */
#include "Platform/DataFolders.h"

#include <cstdlib>

#include "Platform/UserAccount.h"

namespace Platform {

namespace {

// Unset and empty variables both give an empty string, so callers treat them alike.
std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// Keeps the first character, so "/data//" becomes "/data" and "//" becomes "/".
std::string WithoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string HomeFolder()
{
    std::string home = Variable("HOME");
    if (home.empty())
        home = AccountHomeFolder();
    return WithoutTrailingSeparators(home);
}

std::string MachineDataFolder()
{
    const std::string root = Variable("KORVEX_PROGRAMDATA");
    if (!root.empty())
        return WithoutTrailingSeparators(root);
    return UserDataFolder();
}

std::string UserDataFolder()
{
    const std::string root = Variable("XDG_DATA_HOME");
    if (!root.empty() && root.front() == '/')
        return WithoutTrailingSeparators(root);
    std::string home = HomeFolder();
    if (home.empty())
        return {};
    // A home of "/" is dropped first, giving "/.local/share" without a doubled separator.
    return (home == "/" ? std::string() : home) + "/.local/share";
}

std::string PluginFolder()
{
    const std::string data = MachineDataFolder();
    return (data == "/" ? std::string() : data) + "/Korvex/Plugin";
}

} // namespace Platform
