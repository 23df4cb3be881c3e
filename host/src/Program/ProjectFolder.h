#pragma once
// Where korvex-host's project may lie. The tools add-on writes the files of the
// route "project_data" (type "file") beside the open project, named like it with
// the module in place of its extension: a project in the add-ons' folder or in
// the machine's plug-in folder would let any page of the web interface write a
// library there that the host then loads (an ".apx") or the plug-in check loads (a
// name holding "Plugin_"). Such a project is refused; and the files that such
// writes beside the sample project could have made when it lay beside the
// add-ons are named, so that a person removes them.
#include <filesystem>
#include <string>
#include <vector>

namespace HostProgram {

// Why the project may not be opened, as korvex-host's line says it: its folder is
// the add-ons' folder or the plug-in folder, compared by their real paths (links,
// "." and ".." resolved). Empty when it may.
std::string WhyProjectFolderIsRefused(const std::filesystem::path& project, const std::filesystem::path& addons);

// The files of the add-ons' folder that a "project_data" write beside the sample
// project could have made while the sample lay there: "SampleProject." followed by
// any module but the sample's own extension "json".
std::vector<std::filesystem::path> FilesWrittenBesideTheAddons(const std::filesystem::path& addons);

} // namespace HostProgram
