#pragma once
// The kinds of host attributes and their lower-case names, as they travel in the
// web API's routes and between the add-ons. Names match as element type names do:
// on the whole text after lowering its case.
#include <cstdint>
#include <string>

#include "Library/DLLExport.h"

enum TAttributeType : int32_t {
    EAttributeUnknown = 0,
    EAttributePen = 1,
    EAttributeLayer = 2,
    EAttributeLine = 3,
    EAttributeFill = 4,
    // The composite structure.
    EAttributeSandwich = 5,
    EAttributeSurfaceMaterial = 6,
    EAttributeCity = 7,
    EAttributeLayerCombination = 8,
    EAttributeZoneCategory = 9,
    EAttributeFont = 10,
    EAttributeProfile = 11,
    EAttributePenTable = 12,
    EAttributeDimensionPreference = 13,
    EAttributeBuildingMaterial = 14,
    EAttributeTexture = 15,
    EAttributeStory = 16,
    EAttributeObject = 17,
    EAttributeDesignOption = 18,
    EAttributeDesignOptionCombination = 19,
    EAttributeDesignOptionSet = 20,
};

// The name of the kind ("unknown" for 0); "error" for a value outside the kinds.
DLLExport const char* AttributeTypeToString(TAttributeType type);
// The kind of that name; 0 for any other text.
DLLExport TAttributeType AttributeTypeFromString(const std::string& name);
