#pragma once
// What the project remembers to answer look-ups fast: where an element stands in
// its list, by GUID, and the 3D model's body numbers of every element. Positions
// are hints that the project checks on every use. The body numbers are counted
// anew after an element is added or removed; an element handed out to change is
// noted, and at the next use of the numbers, when its body count has changed, the
// numbers are counted anew from it on (a change of user data or of a record
// leaves them as they are). A copy of the project starts without either. Safe from
// any thread.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Api/ApiGuid.h"
#include "GS/GSTypes.h"

namespace HostProject {

class ProjectLookups {
public:
    // How many bodies the element at a position has.
    using BodyCount = std::function<Int32(std::size_t position)>;

    ProjectLookups() = default;
    ProjectLookups(const ProjectLookups&) : m_everyPosition(false) {}
    ProjectLookups& operator=(const ProjectLookups&);

    std::optional<std::size_t> Position(const API_Guid& guid) const;
    void SetPosition(const API_Guid& guid, std::size_t position);
    // Whether every element has its position here (true from an empty project on,
    // while elements are only added; a copy starts without positions): then a
    // GUID without one belongs to no element.
    bool KnowsEveryPosition() const;
    // Takes the position of every element, `guids` in the list's order.
    void SetEveryPosition(const std::vector<API_Guid>& guids);

    // The first body number of the element at the position (of `elements`) and
    // its body count; the numbers are counted once, element after element from 1,
    // when they are not known.
    std::pair<Int32, Int32> NumberedBodies(std::size_t position, std::size_t elements, const BodyCount& count) const;
    // The position of the element whose bodies include that number; none when no
    // element has it.
    std::optional<std::size_t> BodyOwner(Int32 number, std::size_t elements, const BodyCount& count) const;
    void ForgetBodyNumbers();
    // The element at the position may change its bodies.
    void MayChangeBodies(std::size_t position);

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

    // Counts the numbers when they are not known, and anew from the first noted
    // element whose body count has changed; with the mutex held.
    const std::vector<Int32>& FirstNumbers(std::size_t elements, const BodyCount& count) const;
    // Counts the numbers from the position on.
    void CountFrom(std::size_t position, std::size_t elements, const BodyCount& count) const;

    mutable std::mutex m_mutex;
    std::unordered_map<API_Guid, std::size_t, GuidHash> m_positions;
    bool m_everyPosition = true;
    // The first body number by position, and one more entry: the number after the
    // last body. Empty while not known.
    mutable std::vector<Int32> m_firstBodies;
    // Positions handed out to change since the numbers were counted; past
    // MostNoted of them the numbers are forgotten instead.
    mutable std::vector<std::size_t> m_mayHaveChanged;
    static constexpr std::size_t MostNoted = 64;
};

} // namespace HostProject
