#include "harness/InProcessTools.h"

#include <stdlib.h>

#include <stdexcept>

#include "Addon.h"
#include "Binding/HostTable.h"
#include "Runtime/FunctionTable.h"

namespace korvex::bench {

namespace {

std::filesystem::path IsolatedDataFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "korvex-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no data folder for the run");
    setenv("KORVEX_PROGRAMDATA", pattern.c_str(), 1);
    for (const char* variable : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
        setenv(variable, "http://127.0.0.1:9", 1);
    for (const char* variable : {"no_proxy", "NO_PROXY"})
        setenv(variable, "127.0.0.1,localhost", 1);
    return pattern;
}

} // namespace

InProcessTools::InProcessTools(HostProject::Project project)
    : m_dataFolder(IsolatedDataFolder())
    , m_host(std::make_unique<HostRuntime::AddonHost>())
{
    const std::string loaded = m_host->Load(std::filesystem::path(KORVEX_HOST_ADDON_DIR) / "KorvexTestAddon.apx");
    if (!loaded.empty())
        throw std::runtime_error("the test add-on did not load: " + loaded);
    m_host->Initialize();
    m_host->OpenProject(std::move(project));
    HostRuntime::FunctionTable table = HostRuntime::BuildFunctionTable(m_host->Find("KorvexTestAddon")->Token(), {});
    Binding::HostTable::Receive(table.data());
    m_addon = std::make_unique<Addon>();
    m_addon->Start();
}

InProcessTools::~InProcessTools()
{
    m_addon.reset();
    Binding::HostTable::Forget();
    m_host->Shutdown();
    m_host.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_dataFolder, ignored);
}

int InProcessTools::Port() const
{
    return m_addon->GetPorts().at(0);
}

std::string InProcessTools::Token()
{
    return m_addon->GenerateCEFAccessToken();
}

} // namespace korvex::bench
