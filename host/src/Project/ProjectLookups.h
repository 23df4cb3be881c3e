#pragma once
// What the project remembers to answer look-ups fast: where an element stands in
// its list, by GUID, and the bodies the 3D model numbered last. Both are hints that
// the project checks on every use, since tests change the project directly; a
// copy of the project starts without them. Safe from any thread.
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>

#include "Api/ApiGuid.h"
#include "GS/GSTypes.h"

namespace HostProject {

class ProjectLookups {
public:
    // The bodies of one element in the 3D model's numbering.
    struct NumberedBodies {
        API_Guid element;
        Int32 first = 0;
        Int32 count = 0;
    };

    ProjectLookups() = default;
    ProjectLookups(const ProjectLookups&) {}
    ProjectLookups& operator=(const ProjectLookups&);

    std::optional<std::size_t> Position(const API_Guid& guid) const;
    void SetPosition(const API_Guid& guid, std::size_t position);

    std::optional<NumberedBodies> LastNumbered() const;
    void SetLastNumbered(const NumberedBodies& bodies);

private:
    mutable std::mutex m_mutex;
    std::map<API_Guid, std::size_t> m_positions;
    std::optional<NumberedBodies> m_lastNumbered;
};

} // namespace HostProject
