/*
 * Starts the add-on once the host has the project open, and gives out its port and access token.
 */
#include "harness/InProcessTools.h"

#include <utility>

#include "Addon.h"

namespace korvex::bench {

InProcessTools::InProcessTools(HostProject::Project project)
    : m_host(std::move(project))
    , m_addon(std::make_unique<Addon>())
{
    m_addon->Start();
}

// Defined where Addon is complete, as unique_ptr needs to delete it.
InProcessTools::~InProcessTools() = default;

int InProcessTools::Port() const
{
    return m_addon->GetPorts().at(0);
}

std::string InProcessTools::Token()
{
    return m_addon->GenerateCEFAccessToken();
}

} // namespace korvex::bench
