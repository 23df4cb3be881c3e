#pragma once
// One catalogue through the attribute creator in the order that lets later records
// find what earlier ones made: every fill, surface material, building material,
// profile and composite (first attempt), then the assignment of each composite
// that asks for it to the selection. What each step answered is kept, in order.
#include <string>
#include <vector>

#include "GS/GSTypes.h"

class ACAttributeCreator;
class CMaterialXMLParser;

struct CatalogueRunStep {
    std::string kind; // "fill", "material", "buildingMaterial", "profile", "composite", "assign"
    std::wstring name;
    GSErrCode result = 0;
};

// Warnings for the user are appended to `report`. The assignment may throw KXException.
std::vector<CatalogueRunStep> RunCatalogue(ACAttributeCreator& creator, const CMaterialXMLParser& catalogue,
    std::wstring& report);
