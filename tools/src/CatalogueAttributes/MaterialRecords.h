#pragma once
// Catalogue surface materials and building materials as host records, and the
// checks that tell whether an existing host attribute is the same as a new one.
#include <cstdint>
#include <string>

#include "GS/GSTypes.h"

struct API_Attribute;
struct MaterialStruct;
struct BuildingMaterialStruct;
namespace GS {
class UniString;
}

namespace MaterialRecords {

// Texture status bit that says the material carries a texture name.
constexpr Int32 kTextureNameBit = 0x1000;
// The host's texture-name buffer and the part of it a material keeps, in UTF-16 units.
constexpr std::size_t kTextureBufferUnits = 256;
constexpr std::size_t kTextureNameUnits = 128;
// Cut fill orientations by their catalogue texts.
constexpr Int32 kProjectOrigin = 0;
constexpr Int32 kElementOrigin = 1;
constexpr Int32 kFitToSkin = 2;

// The record's fields into the host material (name and header index aside), with
// the host index of its fill.
void SurfaceMaterialFromRecord(const MaterialStruct& record, Int32 fill, API_Attribute& attribute);
// The texture name as the host keeps it: through its 8-bit code page, at most
// 255 units (a longer one is logged and cut), its first 128 units kept; never
// split inside a surrogate pair.
void SetTextureName(const std::string& utf8, API_Attribute& attribute);
bool IsSameSurfaceMaterial(const API_Attribute& newMaterial, const API_Attribute& existing);

// The record's fields into the host building material (name, header index and
// texts aside), with the host indices of its cut fill and cut surface material.
void BuildingMaterialFromRecord(const BuildingMaterialStruct& record, Int32 cutFill, Int32 cutMaterial, API_Attribute& attribute);
// The orientation of the catalogue text; unknown texts log an error line with the
// material's name and give kProjectOrigin.
Int32 CutFillOrientation(const std::string& text, const std::string& name);
bool IsSameBuildingMaterial(const API_Attribute& newMaterial, const API_Attribute& existing);

} // namespace MaterialRecords
