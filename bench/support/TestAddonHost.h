#pragma once
// The host stand-in in a benchmark's process, as the add-ons' benchmarks run it:
// the test add-on loaded (its module token is the one the program calls the host
// with), a data folder of the run's own, and nothing that leaves the machine.
// The program defines KORVEX_HOST_ADDON_DIR, where the test add-on is built.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "Binding/HostTable.h"
#include "Project/Project.h"
#include "Runtime/AddonHost.h"
#include "Runtime/FunctionTable.h"

namespace korvex::bench {

// Makes a fresh data folder the add-on's, and sends any outside address to a
// closed local port; the folder, empty when it could not be made.
inline std::string IsolateDataFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "korvex-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return std::string();
    setenv("KORVEX_PROGRAMDATA", pattern.c_str(), 1);
    for (const char* variable : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
        setenv(variable, "http://127.0.0.1:9", 1);
    for (const char* variable : {"no_proxy", "NO_PROXY"})
        setenv(variable, "127.0.0.1,localhost", 1);
    return pattern;
}

// Loads the test add-on, opens the project and hands this program the host's
// functions as the add-on's (the table must outlive the calls); false, said on
// standard error, when the add-on did not load.
inline bool StartWithTestAddon(HostRuntime::AddonHost& host, HostProject::Project project,
    HostRuntime::FunctionTable& table)
{
    const std::string loaded = host.Load(std::filesystem::path(KORVEX_HOST_ADDON_DIR) / "KorvexTestAddon.apx");
    if (!loaded.empty()) {
        std::fprintf(stderr, "the test add-on did not load: %s\n", loaded.c_str());
        return false;
    }
    host.Initialize();
    host.OpenProject(std::move(project));
    table = HostRuntime::BuildFunctionTable(host.Find("KorvexTestAddon")->Token(), {});
    Binding::HostTable::Receive(table.data());
    return true;
}

} // namespace korvex::bench
