#pragma once
// The records the in-memory project keeps besides its elements and attributes:
// data blocks that add-ons store (user data, module data), library parts,
// favourites and worksheet databases.
#include <optional>
#include <string>
#include <vector>

#include "Api/ElementTypes.h"
#include "Api/ProjectTypes.h"
#include "GS/GSTypes.h"
#include "GS/UniString.h"

namespace HostProject {

// A block of data that one add-on stored: its version, platform sign, flags and
// bytes; no bytes is a stored record without data.
struct StoredData {
    Int32 version = 0;
    UInt16 platformSign = 0;
    GSFlags flags = 0;
    std::optional<std::string> bytes;
    bool operator==(const StoredData& other) const = default;
};

struct LibraryPart {
    Int32 index = 0; // from 1
    std::string uniqueId; // the part's own unique id text
    std::string parentId; // its parent's unique id text
    GS::UniString documentName;
    std::string fileName;
    std::string location; // file path, empty for none
    bool isTemplate = false;
    bool isPlaceable = true;
    bool missingDefinition = false;
    Int32 version = 0;
    bool operator==(const LibraryPart& other) const = default;
};

struct Favourite {
    GS::UniString name;
    API_Element element;
};

struct Worksheet {
    Host::DatabaseInfo info;
};

// A connected library (the library list of the project).
struct Library {
    std::string location;
    GS::UniString name;
    Int32 type = 1;
    bool readOnly = true;
    bool builtIn = false;
    bool operator==(const Library& other) const = default;
};

} // namespace HostProject
