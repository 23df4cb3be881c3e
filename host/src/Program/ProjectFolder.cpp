/*
 * Checks that look at folders and file names alone: one compares the project's folder with the two
 * folders libraries are loaded from, the other lists leftovers in the add-ons' folder. Neither
 * changes anything on disk; both hand their findings back for the caller to print.
 */
#include "Program/ProjectFolder.h"

#include <system_error>

#include "Platform/DataFolders.h"
#include "Platform/RealFolder.h"

namespace HostProgram {
namespace {

// The sample project's name, and its file, which lay beside the add-ons before it
// got a folder of its own.
constexpr const char* SampleStem = "SampleProject.";
constexpr const char* SampleFile = "SampleProject.json";

} // namespace

std::string WhyProjectFolderIsRefused(const std::filesystem::path& project, const std::filesystem::path& addons)
{
    std::error_code error;
    // Made absolute first, since a bare "plan.json" has an empty parent path; this way its parent
    // is the current folder.
    const std::string folder = Platform::RealFolder(std::filesystem::absolute(project, error).parent_path().string());
    const struct {
        const char* what;
        std::string folder;
    } loaded[] = {{"the add-ons' folder", Platform::RealFolder(addons.string())},
        {"the plug-in folder", Platform::RealFolder(Platform::PluginFolder())}};
    for (const auto& [what, loadedFolder] : loaded) {
        // An empty real path matches nothing, so two empty results do not count as the same
        // folder.
        if (!folder.empty() && folder == loadedFolder)
            return project.string() + " lies in " + what + " " + loadedFolder +
                ", where the web API writes beside the project what the host would then load; open a project from a "
                "folder of its own";
    }
    return {};
}

std::vector<std::filesystem::path> FilesWrittenBesideTheAddons(const std::filesystem::path& addons)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // With the error code, a folder that cannot be read ends the loop instead of throwing; what
    // was found until then is returned.
    for (std::filesystem::directory_iterator it(addons, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(SampleStem, 0) == 0 && name != SampleFile && name.size() > std::string(SampleStem).size())
            found.push_back(it->path());
    }
    return found;
}

} // namespace HostProgram
