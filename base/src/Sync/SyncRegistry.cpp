/*
 * Keeps follower records in a multimap keyed by the parent's GUID: a lookup by parent takes a key
 * range, while a lookup by follower scans the entries and parses each elementId. Equal keys keep
 * their insertion order, which is what makes the registry order hold.
 */
#include "Sync/SyncRegistry.h"

#include "Sync/SyncRecord.h"

namespace KorvexBase::Sync {

namespace {

bool IsFollower(const ElementSynchronisationInfo& record, const API_Guid& follower)
{
    // An elementId that is no GUID matches no follower, so such an entry goes only with its parent
    // or with Clear.
    const std::optional<API_Guid> own = GuidOf(record.elementId);
    return own && *own == follower;
}

} // namespace

bool SyncRegistry::Insert(const ElementSynchronisationInfo& record)
{
    const std::optional<API_Guid> parent = GuidOf(record.parent);
    if (!parent)
        return false;
    // A multimap adds even when the follower has an entry already; Overwrite is the way to replace
    // one.
    m_entries.emplace(*parent, record);
    return true;
}

bool SyncRegistry::Overwrite(const ElementSynchronisationInfo& record)
{
    const std::optional<API_Guid> follower = GuidOf(record.elementId);
    if (!follower)
        return false;
    for (auto& [parent, entry] : m_entries)
        if (IsFollower(entry, *follower)) {
            entry = record;
            return true;
        }
    return false;
}

void SyncRegistry::RemoveFollower(const API_Guid& follower)
{
    std::erase_if(m_entries, [&follower](const auto& entry) { return IsFollower(entry.second, follower); });
}

std::vector<ElementSynchronisationInfo> SyncRegistry::RemoveParent(const API_Guid& parent)
{
    // Copied first, because the erase destroys the records.
    std::vector<ElementSynchronisationInfo> removed = Followers(parent);
    m_entries.erase(parent);
    return removed;
}

std::vector<ElementSynchronisationInfo> SyncRegistry::Followers(const API_Guid& parent) const
{
    std::vector<ElementSynchronisationInfo> records;
    const auto [first, last] = m_entries.equal_range(parent);
    for (auto entry = first; entry != last; ++entry)
        records.push_back(entry->second);
    return records;
}

SyncRegistry& Registry()
{
    static SyncRegistry registry;
    return registry;
}

} // namespace KorvexBase::Sync
