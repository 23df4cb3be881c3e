/*
 * Collects nodes in first-seen order, with a map from node to list position so that a repeated
 * node updates its existing record.
 */
#include "Drawing/RemovalList.h"

#include <set>

#include "Library/utils.h"

namespace {

// The union of two lists of subpath indices, in ascending order, each followed by ";".
std::string JoinSubpaths(const std::string& first, const std::string& second)
{
    // The set drops duplicates and sorts by number, not text: "10;2;" with "2;" gives "2;10;".
    std::set<long long> indices;
    for (const std::string* list : {&first, &second})
        for (const std::string& part : CUtils::Split(*list, ';', true, false))
            indices.insert(CUtils::ToLongLong(part.c_str(), 10, 0));
    std::string joined;
    for (long long index : indices)
        joined += std::to_string(index) + ";";
    return joined;
}

} // namespace

void RemovalList::Add(TiXmlNode* node, const std::string& subpaths)
{
    if (node == nullptr)
        return;
    // The current size is the index the new record gets, so it must be appended right after a
    // successful insertion.
    const auto [found, added] = m_index.emplace(node, m_items.size());
    if (added) {
        m_items.push_back(TXMLRemoveInfo{node, subpaths, 1});
        return;
    }
    TXMLRemoveInfo& item = m_items[found->second];
    // Empty already means the whole node; adding subpaths would narrow the removal.
    if (item.subpaths.empty())
        return;
    item.subpaths = subpaths.empty() ? std::string() : JoinSubpaths(item.subpaths, subpaths);
}

void RemovalList::Merge(const std::vector<TXMLRemoveInfo>& records)
{
    for (const TXMLRemoveInfo& record : records)
        Add(record.node, record.subpaths);
}

void RemovalList::Clear()
{
    m_items.clear();
    m_index.clear();
}
