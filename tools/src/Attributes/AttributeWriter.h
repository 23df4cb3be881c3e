#pragma once
// Creating and changing a host attribute from the catalogue's JSON: the header's
// "name" and "flags", a layer's or building material's "details", and the
// attribute's "user_data" (kept by the base add-on), which is applied to the
// stored document as an element's is. A member absent from the JSON keeps the
// attribute's value; the writer reads the members under the names the readers
// write them and under the names the catalogue has always posted. User data that
// the base add-on keeps in a newer version is never replaced.
#include <string>

#include "Api/AttributeTypes.h"

namespace Json {
class Value;
}

namespace AttributeWriter {

// "details" for a kind other than layers and building materials.
constexpr GSErrCode DetailsNotSupported = -2;

// An attribute id: a decimal number from 1 to 32767 and nothing else.
bool ParseAttributeIndex(const std::string& id, Int16& index);
// Creates (index 0; the new index is left in `index`) or changes the attribute.
GSErrCode SetAttribute(Int32 hostType, Int16& index, const Json::Value& data);
void ApplyBuildingMaterialDetails(API_Attribute& record, const Json::Value& details);

} // namespace AttributeWriter
