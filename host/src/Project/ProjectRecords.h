#pragma once
// The records the in-memory project keeps besides its elements and attributes:
// data blocks that add-ons store (user data, module data), library parts,
// favourites and worksheet databases.
#include <map>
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

// An element related to another (a wall's connections, a zone's bounding
// elements): the kind of relation, as the reading add-on numbers it, and the other
// element.
struct Relation {
    Int32 kind = 0;
    API_Guid element;
    bool operator==(const Relation& other) const = default;
};

// A solid-element link: the operator element cuts the target with the operation
// ('SSUB', 'SSUU', 'SSUD', 'SINT' or 'SADD') and the link flags.
struct SolidLink {
    API_Guid target;
    API_Guid operatorElement;
    GSType operation = 0;
    GSFlags flags = 0;
    bool operator==(const SolidLink& other) const = default;
};

// An IFC property of an element: its set, its name, the property type and the
// primitive type of its values (the host's codes), and its values as texts.
struct IfcProperty {
    std::string propertySet;
    std::string name;
    Int32 type = 0;
    Int32 primitiveType = 0;
    std::vector<std::string> values;
    bool operator==(const IfcProperty& other) const = default;
};

// An IFC attribute of an element (its name and value).
struct IfcAttribute {
    std::string name;
    std::string value;
    std::string type;
    bool operator==(const IfcAttribute& other) const = default;
};

// An element's 3D body: vertices and polygons of vertex indices (from 0).
struct Body {
    std::vector<Host::Coord3> vertices;
    std::vector<std::vector<Int32>> polygons;
    bool operator==(const Body& other) const = default;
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
    // Host calls that fail on this part, by the call's name, with their code (ACAPI_LibPart_Get).
    std::map<std::string, GSErrCode> failingCalls;
    bool operator==(const LibraryPart& other) const = default;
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
