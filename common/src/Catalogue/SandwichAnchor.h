#pragma once
// One ETICS anchor offered for a composite structure.
#include <map>
#include <string>

struct SandwichAnchor {
    std::wstring name;
    // UTF-8.
    std::string montage;
    std::string guid;
    double rpanel = 0.0;
    double rjoint = 0.0;
    double inSituForce = 0.0;
    // Every further attribute of the catalogue's anchor element, name (UTF-8) to value.
    std::map<std::string, std::wstring> otherAttributes;
};
