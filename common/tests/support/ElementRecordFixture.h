#pragma once
// Fills element records from JSON fixture files, as the host side would fill them,
// so that tests of the IFC decoration describe their elements in data. An element
// of the fixture:
//
//   {"id": "W1", "attributes": {...}, "quantities": {...}, "user_data": "<KorvexUserData ...>"}
//
// "attributes" in the element JSON's form (read with the holder's FromJson);
// "quantities" in the element JSON's form for the members that the decoration
// reads ("volume": {"gross", "net"}, "length": {"min", "max"}, "reveal":
// {"width", "height"}, "sill_height": {"nominal", ...}, plain numbers, and
// "layers": [{"volume", "surface", "building_material"}]); "user_data" as the
// document's XML text; "ifc" as the XML text of the IFC data (property sets under
// one root element). Members left out keep the record's defaults.
#include <json/value.h>

#include "Elements/TElementInfo.h"
#include "support/ElementHandlerDouble.h"

namespace korvex::test {

// Fills the parts the flags ask for (attributes 4, quantities 8, user data 16, IFC data 32)
// from the fixture element; the record's kind says how its quantities read.
void FillFromFixture(const Json::Value& element, int flags, TElementInfo& info);

// Has the double list the fixture's kinds ({"wall": [elements], ...}, ids in
// order) and fill each listed record from its fixture element.
void LoadFixture(ElementHandlerDouble& handler, const Json::Value& fixture);

} // namespace korvex::test
