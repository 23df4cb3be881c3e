#include "Project/ProjectLookups.h"

namespace HostProject {

ProjectLookups& ProjectLookups::operator=(const ProjectLookups& other)
{
    if (this != &other) {
        const std::lock_guard lock(m_mutex);
        m_positions.clear();
        m_lastNumbered.reset();
    }
    return *this;
}

std::optional<std::size_t> ProjectLookups::Position(const API_Guid& guid) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_positions.find(guid);
    return found == m_positions.end() ? std::nullopt : std::optional<std::size_t>(found->second);
}

void ProjectLookups::SetPosition(const API_Guid& guid, std::size_t position)
{
    const std::lock_guard lock(m_mutex);
    m_positions[guid] = position;
}

std::optional<ProjectLookups::NumberedBodies> ProjectLookups::LastNumbered() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastNumbered;
}

void ProjectLookups::SetLastNumbered(const NumberedBodies& bodies)
{
    const std::lock_guard lock(m_mutex);
    m_lastNumbered = bodies;
}

} // namespace HostProject
