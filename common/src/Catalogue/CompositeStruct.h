#pragma once
// A composite structure (a sandwich in the material database): its skins, skin face
// lines, thermal and ETICS data. Strings are UTF-8 unless wide.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Catalogue/CompositeLayerStruct.h"
#include "Catalogue/CompositeLineStruct.h"
#include "Catalogue/EticsStruct.h"
#include "Catalogue/KXFreeAttributeHolder.h"
#include "Catalogue/ThermalPropertiesStruct.h"

struct CompositeStruct : public KXFreeAttributeHolder {
    // The element kinds that may use the composite, combined by OR.
    static constexpr int16_t kWall = 1;
    static constexpr int16_t kSlab = 2;
    static constexpr int16_t kRoof = 4;
    static constexpr int16_t kShell = 8;

    // In the database: the sandwich's row id.
    int32_t index = -1;
    // The index of a composite that this one replaces.
    int32_t replaceId = 0;
    int16_t flags = 0;
    double totalThickness = 0.0;
    std::string korvexId;
    std::string version;
    // The tools add-on assigns the composite to the selection after creating it.
    bool applyOnSelection = false;
    bool windLoad = false;
    // The tools add-on adds the composite to the host's favourites.
    bool addToFavorites = false;
    // The attributes of the catalogue's "AddToFavorites" element, the favourite
    // folders among them.
    std::map<std::string, std::wstring> favoriteAttributes;
    std::string name;
    std::string category;
    // In document order.
    std::vector<CompositeLayerStruct> layers;
    std::vector<CompositeLineStruct> lines;
    ThermalPropertiesStruct thermalProperties;
    EticsStruct etics;
    // "<IFC>", the printed "IFCProperties" elements, "</IFC>"; empty without any.
    std::string ifcPropertiesXml;
};
