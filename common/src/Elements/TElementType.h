#pragma once
// The kinds of host elements and their lower-case names, as they travel in the web
// API's routes, in element headers and between the add-ons. Names match on the
// whole text after lowering its case: "Wall" is a wall, "walls" and " wall" are not.
#include <cstdint>
#include <string>

#include "Library/DLLExport.h"

enum TElementType : int32_t {
    EElementUnknown = 0,
    EElementWall = 1,
    EElementSlab = 2,
    EElementColumn = 3,
    EElementBeam = 4,
    EElementRoof = 5,
    EElementShell = 6,
    EElementDoor = 7,
    EElementWindow = 8,
    EElementSkylight = 9,
    EElementLamp = 10,
    EElementObject = 11,
    EElementOpening = 12,
    EElementMesh = 13,
    EElementMorph = 14,
    EElementCurtainWall = 15,
    EElementStair = 16,
    EElementRailing = 17,
    EElementZone = 18,
};

// The name of the kind ("unknown" for 0); "error" for a value outside the kinds.
DLLExport const char* ElementTypeToString(TElementType type);
// The kind of that name; 0 for any other text, the empty text included.
DLLExport TElementType ElementTypeFromString(const std::string& name);
