/*
 * Caches where elements stand in the project and which body numbers they own, under one mutex.
 * Body numbers are counted on demand through the caller's count function; changes are merely
 * noted, and the next query recounts from the first element whose count differs.
 */
#include "Project/ProjectLookups.h"

#include <algorithm>

namespace HostProject {

// Copies nothing: the cached values described the project held before the assignment, so they are
// dropped and filled again on demand.
ProjectLookups& ProjectLookups::operator=(const ProjectLookups& other)
{
    if (this != &other) {
        const std::lock_guard lock(m_mutex);
        m_positions.clear();
        m_everyPosition = false;
        m_firstBodies.clear();
        m_mayHaveChanged.clear();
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

bool ProjectLookups::KnowsEveryPosition() const
{
    const std::lock_guard lock(m_mutex);
    return m_everyPosition;
}

void ProjectLookups::SetEveryPosition(const std::vector<API_Guid>& guids)
{
    const std::lock_guard lock(m_mutex);
    m_positions.clear();
    m_positions.reserve(guids.size());
    for (std::size_t position = 0; position < guids.size(); ++position)
        m_positions.emplace(guids[position], position);
    m_everyPosition = true;
}

// Entry i is the first body number of element i, and a final entry holds the number after the last
// body. Counts 2, 0, 3 give 1, 3, 3, 6. The caller must hold the mutex while it uses the
// reference.
const std::vector<Int32>& ProjectLookups::FirstNumbers(std::size_t elements, const BodyCount& count) const
{
    if (m_firstBodies.size() != elements + 1) {
        m_firstBodies.assign(1, 1);
        CountFrom(0, elements, count);
    } else if (!m_mayHaveChanged.empty()) {
        // Sorting makes the first hit the lowest changed position; the numbers before it remain
        // valid.
        std::sort(m_mayHaveChanged.begin(), m_mayHaveChanged.end());
        const auto changed = std::find_if(m_mayHaveChanged.begin(), m_mayHaveChanged.end(), [&](std::size_t position) {
            return position < elements && count(position) != m_firstBodies[position + 1] - m_firstBodies[position];
        });
        if (changed != m_mayHaveChanged.end())
            CountFrom(*changed, elements, count);
    }
    m_mayHaveChanged.clear();
    return m_firstBodies;
}

void ProjectLookups::CountFrom(std::size_t position, std::size_t elements, const BodyCount& count) const
{
    // Keeps the entries up to this element's own first number, which depends on earlier elements
    // alone.
    m_firstBodies.resize(position + 1);
    m_firstBodies.reserve(elements + 1);
    for (; position < elements; ++position)
        m_firstBodies.push_back(m_firstBodies.back() + count(position));
}

std::pair<Int32, Int32> ProjectLookups::NumberedBodies(std::size_t position, std::size_t elements,
    const BodyCount& count) const
{
    const std::lock_guard lock(m_mutex);
    const std::vector<Int32>& first = FirstNumbers(elements, count);
    return {first[position], first[position + 1] - first[position]};
}

std::optional<std::size_t> ProjectLookups::BodyOwner(Int32 number, std::size_t elements, const BodyCount& count) const
{
    const std::lock_guard lock(m_mutex);
    const std::vector<Int32>& first = FirstNumbers(elements, count);
    // With 1, 3, 3, 6, numbers 1 to 5 have an owner; number 3 belongs to element 2, not to the
    // empty element 1.
    if (number < first.front() || number >= first.back())
        return std::nullopt;
    // The last element that starts at or before the number; elements without
    // bodies start where the next one does and are passed over.
    const auto after = std::upper_bound(first.begin(), first.end(), number);
    return static_cast<std::size_t>(after - first.begin()) - 1;
}

void ProjectLookups::ForgetBodyNumbers()
{
    const std::lock_guard lock(m_mutex);
    m_firstBodies.clear();
    m_mayHaveChanged.clear();
}

void ProjectLookups::MayChangeBodies(std::size_t position)
{
    const std::lock_guard lock(m_mutex);
    if (m_firstBodies.empty())
        return;
    // Once the list is full, a complete recount replaces the notes, which bounds their memory.
    if (m_mayHaveChanged.size() == MostNoted) {
        m_firstBodies.clear();
        m_mayHaveChanged.clear();
        return;
    }
    m_mayHaveChanged.push_back(position);
}

} // namespace HostProject
