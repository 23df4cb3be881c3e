#pragma once
// The registry of followers: for every parent element, the synchronisation
// records of the elements that follow it (each record carries its follower's
// own id), in the order they were registered. Process-wide, main thread only.
#include <map>
#include <vector>

#include "Api/ApiGuid.h"
#include "UserData/ElementSynchronisationInfo.h"

namespace KorvexBase::Sync {

class SyncRegistry {
public:
    void Clear() { m_entries.clear(); }
    bool Empty() const { return m_entries.empty(); }
    // Registers the record under its parent; false when its Parent is no GUID.
    bool Insert(const ElementSynchronisationInfo& record);
    // The follower's entry takes the record (its parent key stays); false when
    // the follower has no entry.
    bool Overwrite(const ElementSynchronisationInfo& record);
    // Removes the entries whose follower is the element.
    void RemoveFollower(const API_Guid& follower);
    // Removes the parent's entries and answers them.
    std::vector<ElementSynchronisationInfo> RemoveParent(const API_Guid& parent);
    // The records under the parent, in registry order.
    std::vector<ElementSynchronisationInfo> Followers(const API_Guid& parent) const;
    std::size_t Size() const { return m_entries.size(); }

private:
    std::multimap<API_Guid, ElementSynchronisationInfo> m_entries;
};

SyncRegistry& Registry();

} // namespace KorvexBase::Sync
