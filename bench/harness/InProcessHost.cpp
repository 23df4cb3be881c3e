/*
 * Prepares a data folder and the environment, then loads the test add-on, opens the project and
 * hands the host's function table to the binding layer. The destructor withdraws the table before
 * the host shuts down and deletes the folder last.
 */
#include "harness/InProcessHost.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "Binding/HostTable.h"

namespace korvex::bench {

namespace {

std::filesystem::path IsolatedDataFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "korvex-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the folder's real name.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no data folder for the run");
    // m_dataFolder is initialised before m_host, so the host is constructed with these variables
    // already set.
    setenv("KORVEX_PROGRAMDATA", pattern.c_str(), 1);
    for (const char* variable : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
        setenv(variable, "http://127.0.0.1:9", 1);
    for (const char* variable : {"no_proxy", "NO_PROXY"})
        setenv(variable, "127.0.0.1,localhost", 1);
    return pattern;
}

// As korvex-host runs: without the call journals, which only tests read.
HostRuntime::HostOptions InProcessHostOptions()
{
    HostRuntime::HostOptions options;
    options.journalCalls = false;
    return options;
}

} // namespace

InProcessHost::InProcessHost(HostProject::Project project)
    : m_dataFolder(IsolatedDataFolder())
    , m_host(InProcessHostOptions())
{
    const std::string loaded = m_host.Load(std::filesystem::path(KORVEX_HOST_ADDON_DIR) / "test" / "KorvexTestAddon.apx");
    if (!loaded.empty()) {
        // A constructor that throws gets no destructor call, so the folder is removed here.
        std::error_code ignored;
        std::filesystem::remove_all(m_dataFolder, ignored);
        throw std::runtime_error("the test add-on did not load: " + loaded);
    }
    m_host.Initialize();
    m_host.OpenProject(std::move(project));
    m_table = HostRuntime::BuildFunctionTable(m_host.Find("KorvexTestAddon")->Token(), {});
    Binding::HostTable::Receive(m_table.data());
}

InProcessHost::~InProcessHost()
{
    Binding::HostTable::Forget();
    m_host.Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(m_dataFolder, ignored);
}

} // namespace korvex::bench
