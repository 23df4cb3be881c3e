#pragma once
// Every member of the catalogue records as JSON, so that a whole read catalogue can
// be compared with a golden file. A profile's vector image is described by its
// elements' kinds (in list order), its block ids and its number of patterns.
#include <json/value.h>

#include "Catalogue/CMaterialXMLParser.h"

namespace korvex::test {

// "fills", "materials", "buildingMaterials", "composites" and "profiles" of the
// reader, and "hasData".
Json::Value CatalogueJson(const CMaterialXMLParser& reader);
Json::Value EticsJson(const EticsStruct& etics);

} // namespace korvex::test
