#pragma once
// Readers of the catalogue items that carry free attributes (building materials and
// composites) and of a composite's thermal data. Internal to the library.
#include <tinyxml.h>

#include "Catalogue/BuildingMaterialStruct.h"
#include "Catalogue/CompositeStruct.h"
#include "Catalogue/ThermalPropertiesStruct.h"

namespace CatalogueMaterialReaders {

// A "BuildingMaterial" element.
BuildingMaterialStruct ReadBuildingMaterial(const TiXmlElement& element);
// A "CompositeWall" element; false when the composite is to be dropped (no skin, or
// a total thickness that is not positive).
bool ReadComposite(const TiXmlElement& element, CompositeStruct& composite);
// A "ThermalProperties" element: its attributes replace the record's, and each
// "BoundaryCondition" child fills the exterior condition when its "IsInternal" is
// exactly "False", else the interior one.
void ReadThermalProperties(const TiXmlElement& element, ThermalPropertiesStruct& thermal);

} // namespace CatalogueMaterialReaders
