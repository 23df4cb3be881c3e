#pragma once
// What the catalogue reader writes into user-data documents and shares between its
// writers: free attributes as unique properties, the thermal block, and data
// blocks emptied before they are written. Internal to the library.
#include <vector>

#include <tinyxml.h>

#include "Catalogue/FreeAttributeValue.h"
#include "Catalogue/ThermalPropertiesStruct.h"

class KorvexUserData;

namespace CatalogueUserData {

// The data block of that name, created when missing, with its attributes and
// children removed.
TiXmlElement& EmptiedBlock(KorvexUserData& data, const char* name);
// Each free attribute in order: type "remove" removes the unique property of its
// name, any other type sets it to the value; with guids, a non-empty GUID is set
// as the property's "Guid" attribute.
void WriteFreeAttributes(KorvexUserData& data, const std::vector<FreeAttributeValue>& attributes, bool guids);
// The block "ThermalProperties" emptied, then the attributes (in key order) and
// the children "InteriorCondition" and "ExteriorCondition".
void WriteThermalBlock(KorvexUserData& data, const ThermalPropertiesStruct& thermal);
// Replaces the block's children by deep copies of the element's child elements.
// Like AppendCopy, a child too deep to stand there is left out.
void CopyChildElements(const TiXmlElement& source, TiXmlElement& block);
// Appends a deep copy of the element to the block, unless the copy would nest the
// document deeper than its parser reads back; false then.
bool AppendCopy(const TiXmlElement& element, TiXmlElement& block);

} // namespace CatalogueUserData
