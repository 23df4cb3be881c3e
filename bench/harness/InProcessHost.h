#pragma once
// The host stand-in in a benchmark's process, with the test add-on loaded: its
// module token is the one this program calls the host with, so the tools
// add-on's objects linked in here run as that add-on. Every run gets a data
// folder of its own, and nothing that asks for an address outside the machine
// leaves it. The program defines KORVEX_HOST_ADDON_DIR, where the test add-on is
// built.
#include <filesystem>

#include "Project/Project.h"
#include "Runtime/AddonHost.h"
#include "Runtime/FunctionTable.h"

namespace korvex::bench {

class InProcessHost {
public:
    // Opens the project in the host; throws std::runtime_error when the data
    // folder cannot be made or the test add-on does not load.
    explicit InProcessHost(HostProject::Project project);
    ~InProcessHost();
    InProcessHost(const InProcessHost&) = delete;
    InProcessHost& operator=(const InProcessHost&) = delete;

    HostRuntime::AddonHost& Host() { return m_host; }

private:
    std::filesystem::path m_dataFolder;
    HostRuntime::AddonHost m_host;
    // The host's functions as the test add-on's; outlives every call.
    HostRuntime::FunctionTable m_table;
};

} // namespace korvex::bench
