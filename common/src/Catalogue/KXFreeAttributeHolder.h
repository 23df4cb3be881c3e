#pragma once
// The common first part of a building material and of a composite: the free
// attributes and property sets that the catalogue gives the item.
#include <string>
#include <vector>

#include "Catalogue/FreeAttributeValue.h"

struct KXFreeAttributeHolder {
    // In document order.
    std::vector<FreeAttributeValue> freeAttributes;
    // Every "Properties" element of the item, printed on one line without
    // indentation, appended in document order (UTF-8).
    std::string propertySetsXml;
};
