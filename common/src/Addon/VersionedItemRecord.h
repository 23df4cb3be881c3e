#pragma once
// One catalogue item of the project (a composite or a building material that
// came from the maker's catalogue), as the items-version service sees it.
#include <string>

#include "Elements/TAttributeType.h"

struct VersionedItemRecord {
    // The attribute's name.
    std::wstring name;
    // The attribute's id as the attribute handler names it.
    std::string internal_id;
    // The catalogue item's guid.
    std::string guid;
    // EAttributeSandwich or EAttributeBuildingMaterial.
    TAttributeType type = EAttributeUnknown;
    // The version the project holds: "checked_version" when present, else "version".
    std::string version;
};
