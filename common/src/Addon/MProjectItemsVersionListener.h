#pragma once
// What the items-version checker asks of the project, always on the host's main
// thread: the project's catalogue items, the handling of the items the service
// reports as outdated, and the report to the user.
#include <vector>

#include "Addon/VersionedItemEntry.h"
#include "Addon/VersionedItemRecord.h"

class MProjectItemsVersionListener {
public:
    virtual ~MProjectItemsVersionListener() = default;

    // Fills the list with the project's catalogue items; the result is not used.
    virtual int GatherVersionedItems(std::vector<VersionedItemRecord>& items) = 0;
    // Reads the outdated items' details and records their versions as seen; 0
    // keeps the list, anything else empties it.
    virtual int GatherOutdatedItemsDetails(std::vector<VersionedItemEntry>& outdated) = 0;
    // Tells the user of the outdated items.
    virtual void OnOutdatedVersionedItems(std::vector<VersionedItemEntry>& outdated) = 0;
};
