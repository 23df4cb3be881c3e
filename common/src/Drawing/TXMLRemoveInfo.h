#pragma once
// One XML node to change in a cropped copy of a drawing.
#include <cstdint>
#include <string>

class TiXmlNode;

struct TXMLRemoveInfo {
    TiXmlNode* node = nullptr;
    // Empty: remove the whole node; else the decimal indices of the path's subpaths
    // to remove, each followed by ";".
    std::string subpaths;
    int32_t kind = 1;
};
