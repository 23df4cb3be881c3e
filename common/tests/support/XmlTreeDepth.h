#pragma once
// The deepest element nesting under a TinyXML node (a lone element counts 1),
// walked without recursion so that it works on any tree.
#include <algorithm>

#include <tinyxml.h>

namespace korvex::test {

inline int XmlTreeDepth(const TiXmlNode& root)
{
    int deepest = 0;
    int depth = 0;
    const TiXmlNode* node = root.FirstChild();
    while (node != nullptr) {
        const int nodeDepth = depth + (node->ToElement() != nullptr ? 1 : 0);
        deepest = std::max(deepest, nodeDepth);
        if (node->FirstChild() != nullptr) {
            depth = nodeDepth;
            node = node->FirstChild();
            continue;
        }
        while (node != &root && node->NextSibling() == nullptr) {
            node = node->Parent();
            if (node != &root && node->ToElement() != nullptr)
                --depth;
        }
        node = node != &root ? node->NextSibling() : nullptr;
    }
    return deepest;
}

} // namespace korvex::test
