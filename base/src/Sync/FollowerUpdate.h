#pragma once
// What a follower takes from its parent, as its record asks: heading,
// inclination, floor, length, height and position (with its offset, plain or
// turned into the parent's plane). Each field is set only where the follower's
// type has it; the answer says which parts of the record changed (the host's
// change mask) and whether a size changed, which asks for a rebuild.
#include <optional>

#include "Sync/ParentMeasures.h"

namespace KorvexBase::Sync {

struct FollowerChange {
    UInt32 mask = 0;
    bool rebuild = false;
};

// The parent's position moved by the record's offset: as it is ("cartesian"),
// or turned about the x axis by the inclination and then about the z axis by
// the heading ("plane"); unchanged without position synchronisation.
Host::Coord3 OffsetPosition(const ElementSynchronisationInfo& record, const Measures& measures, Host::Coord3 position);

// Applies the record to the follower. `owner` is the follower's owner when it is
// a window or door; `storyLevel` answers the level of a story.
FollowerChange UpdateFollower(API_Element& follower, const std::optional<API_Element>& owner,
    const ElementSynchronisationInfo& record, const API_Element& parent, const Measures& measures,
    const Host::Coord3& position, double (*storyLevel)(Int16));

} // namespace KorvexBase::Sync
