#pragma once
// The add-on's own items-version listener: finds the project's catalogue items
// among its composites and building materials through the attribute handler,
// records in each outdated item's user data the version that has been seen
// ("checked_version"), and offers the user the data-verification tool.
//
// The items found are cached: later checks reuse them until an outdated round
// or InvalidateCache (a long operation ended, a project was opened or closed)
// makes the next check gather afresh. All operations run on the main thread.
#include <vector>

#include "Addon/MProjectItemsVersionListener.h"
#include "Library/DLLExport.h"

class AddonBase;
class AttributeHandlerBase;
namespace Json {
class Value;
}

class DLLExport VersionedItemsHandler : public MProjectItemsVersionListener {
public:
    // The user-data marker of items that take no part in the check ("0" takes part).
    static constexpr const char* VersionedItemProperty = "VersionedItem";
    static constexpr const char* CheckedVersionProperty = "checked_version";
    static constexpr const char* VersionProperty = "version";
    static constexpr const char* GuidProperty = "guid";

    VersionedItemsHandler(AttributeHandlerBase* attributes, AddonBase* addon);
    VersionedItemsHandler(const VersionedItemsHandler&) = delete;
    VersionedItemsHandler& operator=(const VersionedItemsHandler&) = delete;

    int GatherVersionedItems(std::vector<VersionedItemRecord>& items) override;
    int GatherOutdatedItemsDetails(std::vector<VersionedItemEntry>& outdated) override;
    void OnOutdatedVersionedItems(std::vector<VersionedItemEntry>& outdated) override;

    void InvalidateCache() { m_cacheValid = false; }
    // A project was opened or closed: the cache goes, and a check that gathered
    // the items of the project before writes and reports nothing.
    void ProjectChanged()
    {
        m_cacheValid = false;
        ++m_project;
    }

private:
    void GatherType(TAttributeType type);
    // Appends the listed attribute unless its user data leaves it out.
    void GatherAttribute(TAttributeType type, const std::string& id, const Json::Value& attribute);
    void MarkChecked(const VersionedItemEntry& entry);
    // Whether the items of the running check were gathered in another project.
    bool GatheredInAnotherProject() const { return m_gatheredProject != m_project; }

    AttributeHandlerBase* m_attributes;
    AddonBase* m_addon;
    std::vector<VersionedItemRecord> m_cachedItems;
    bool m_cacheValid = false;
    unsigned m_project = 0;
    unsigned m_gatheredProject = 0;
};
