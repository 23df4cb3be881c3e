#pragma once
// What the project remembers to answer look-ups fast: where an element stands in
// its list, by GUID, and the bodies the 3D model numbered last. Both are hints that
// the project checks on every use, since tests change the project directly; a
// copy of the project starts without them. Safe from any thread.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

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
    // The host makes its GUIDs from random bytes: their two halves mixed spread well.
    struct GuidHash {
        std::size_t operator()(const API_Guid& guid) const
        {
            std::uint64_t halves[2];
            std::memcpy(halves, &guid, sizeof halves);
            return static_cast<std::size_t>(halves[0] ^ (halves[1] * 0x9E3779B97F4A7C15ULL));
        }
    };

    mutable std::mutex m_mutex;
    std::unordered_map<API_Guid, std::size_t, GuidHash> m_positions;
    std::optional<NumberedBodies> m_lastNumbered;
};

} // namespace HostProject
