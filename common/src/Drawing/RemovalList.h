#pragma once
// The XML nodes to change in a cropped copy of a drawing, each node once: a node
// listed for removal as a whole stays so, and the subpaths listed for one path
// node add up.
#include <string>
#include <unordered_map>
#include <vector>

#include "Drawing/TXMLRemoveInfo.h"
#include "Library/DLLExport.h"

class DLLExport RemovalList {
public:
    // Lists the node: as a whole when `subpaths` is empty, else those subpaths
    // (decimal indices, each followed by ";"). A null node is passed over.
    void Add(TiXmlNode* node, const std::string& subpaths);
    // Adds every record of the other list.
    void Merge(const std::vector<TXMLRemoveInfo>& records);
    void Clear();
    // In the order in which the nodes were first listed.
    const std::vector<TXMLRemoveInfo>& Items() const { return m_items; }

private:
    std::vector<TXMLRemoveInfo> m_items;
    // Node to its index in m_items.
    std::unordered_map<const TiXmlNode*, size_t> m_index;
};
