/*
 * Copies catalogue surface and building materials into host attribute records and decides whether
 * an existing host attribute equals such a record. The FromRecord functions take the host indices
 * of fills and surface materials from the caller and write only to the attribute passed in. The
 * IsSame functions then compare two finished records field by field, so their answer rests on the
 * converted values and not on the catalogue's. No state is kept between calls.
 */
#include "CatalogueAttributes/MaterialRecords.h"

#include <algorithm>

#include "Api/AttributeTypes.h"
#include "Catalogue/BuildingMaterialStruct.h"
#include "Catalogue/MaterialStruct.h"
#include "Config/KXLogger.h"
#include "GS/UniString.h"

namespace MaterialRecords {

namespace {

Host::Color HostColor(const ColorRGB& color)
{
    return {color.red, color.green, color.blue};
}

bool SameColor(const Host::Color& a, const Host::Color& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// At most `limit` units of the text, one fewer when the cut would split a surrogate pair.
std::u16string CutUnits(const std::u16string& units, std::size_t limit)
{
    if (units.size() <= limit)
        return units;
    // units[limit] is the first unit to be dropped and exists because the text is longer than the
    // limit. If it is a low surrogate, its other half is the last kept unit and has to go too: a
    // pair at 127 and 128, cut at 128, leaves 127 units.
    const std::size_t length = limit > 0 && IsLowSurrogate(units[limit]) ? limit - 1 : limit;
    return units.substr(0, length);
}

// The names compared as the host compares texture names: unit by unit, at most
// 256, until the existing name ends. A difference ends the comparison as
// different, at a '.' of the new name too: re-using a material that only looks
// the same would put another texture on the user's elements.
bool SameTextureName(const char16_t* newName, const char16_t* existingName)
{
    for (std::size_t i = 0; i < kTextureBufferUnits && existingName[i] != u'\0'; ++i)
        if (newName[i] != existingName[i])
            return false;
    return true;
}

} // namespace

void SurfaceMaterialFromRecord(const MaterialStruct& record, Int32 fill, API_Attribute& attribute)
{
    Host::MaterialData& material = attribute.material;
    const MaterialStruct::ImageAttributes& image = record.imageAttributes;
    // The kind and the flag fields are set to 0 and not left alone, because IsSameSurfaceMaterial
    // compares them.
    material.kind = 0;
    material.kindFlags = 0;
    material.ambientReflection = static_cast<Int16>(image.ambientReflection);
    material.diffuseReflection = static_cast<Int16>(image.diffuseReflection);
    material.specularReflection = static_cast<Int16>(image.specularReflection);
    material.transparency = static_cast<Int16>(image.transparency);
    material.shine = static_cast<Int16>(image.shine);
    material.transparencyAttenuation = static_cast<Int16>(image.transparencyAttenuation);
    material.emissionAttenuation = static_cast<Int16>(image.emissionAttenuation);
    material.emissionFlags = 0;
    material.surface = HostColor(image.surfaceColor);
    material.specular = HostColor(image.specularColor);
    material.emission = HostColor(image.emissionColor);
    material.fill = static_cast<Int16>(fill);
    material.fillColor = static_cast<Int16>(record.fillColor);
    material.fillFlags = 0;
    material.textureStatus = static_cast<Int16>(record.textureStatus);
    material.textureSizeX = record.textureXSize;
    material.textureSizeY = record.textureYSize;
    material.textureRotation = record.textureRotation;
    // Without the bit the name buffer stays as the caller left it, and IsSameSurfaceMaterial reads
    // that buffer, so it has to be cleared beforehand.
    if ((record.textureStatus & kTextureNameBit) != 0)
        SetTextureName(record.textureLocation, attribute);
}

void SetTextureName(const std::string& utf8, API_Attribute& attribute)
{
    const GS::UniString name = GS::UniString::FromUtf8(utf8);
    // Going to the default 8-bit code page and back keeps just what that code page can express, so
    // the stored name may differ from the UTF-8 input.
    std::u16string buffer = GS::UniString(name.ToCStr(GS::CharCode::Default).c_str(), GS::CharCode::Default).Units();
    // Counted on the name before the conversion, while the cuts below work on the converted units.
    std::size_t length = name.GetLength();
    if (length >= kTextureBufferUnits) {
        KX_LOG(true, "TEXNAME_OOB3527: texture name char-len {0} >= buffer {1} - clamped (would have written past "
                     "tmpTexName / stack smash)",
            static_cast<unsigned long long>(length), static_cast<unsigned long long>(kTextureBufferUnits));
        length = kTextureBufferUnits - 1;
    }
    // The inner cut applies the logged limit and the outer one the part that is kept: 300 units go
    // to 255 and then to 128, or one fewer where a pair would be split. A name of 200 units also
    // ends at 128 but is not logged.
    buffer = CutUnits(CutUnits(buffer, length), kTextureNameUnits);
    // Clearing the whole array first removes the tail of a longer earlier name, which
    // SameTextureName could otherwise read.
    std::fill(std::begin(attribute.material.textureName), std::end(attribute.material.textureName), u'\0');
    std::copy(buffer.begin(), buffer.end(), attribute.material.textureName);
}

bool IsSameSurfaceMaterial(const API_Attribute& newMaterial, const API_Attribute& existing)
{
    const Host::MaterialData& a = newMaterial.material;
    const Host::MaterialData& b = existing.material;
    if (newMaterial.header.type != Host::MaterialAttribute ||
        GS::CHCompareTexts(newMaterial.header.name, existing.header.name, 1) != 0)
        return false;
    const bool sameValues = a.ambientReflection == b.ambientReflection && a.diffuseReflection == b.diffuseReflection &&
                            a.emissionAttenuation == b.emissionAttenuation && SameColor(a.emission, b.emission) &&
                            a.shine == b.shine && a.specularReflection == b.specularReflection &&
                            SameColor(a.specular, b.specular) && SameColor(a.surface, b.surface) &&
                            a.transparencyAttenuation == b.transparencyAttenuation && a.transparency == b.transparency &&
                            a.kind == b.kind && a.emissionFlags == b.emissionFlags && a.fillFlags == b.fillFlags &&
                            a.fillColor == b.fillColor && a.fill == b.fill && a.kindFlags == b.kindFlags &&
                            a.textureStatus == b.textureStatus;
    if (!sameValues)
        return false;
    // A new material without a texture name is settled here, without a look at the existing name;
    // the texture statuses have already matched.
    if (a.textureName[0] == u'\0')
        return newMaterial.header.type == existing.header.type;
    return SameTextureName(a.textureName, b.textureName);
}

void BuildingMaterialFromRecord(const BuildingMaterialStruct& record, Int32 cutFill, Int32 cutMaterial, API_Attribute& attribute)
{
    Host::BuildingMaterialData& material = attribute.buildingMaterial;
    material.connectionPriority = record.connPriority;
    // The indices are narrowed to 16 bits here and below, so the caller must pass ones that fit.
    material.fill = static_cast<Int16>(cutFill);
    material.cutPen = static_cast<Int16>(record.cutFillPen);
    material.cutBackgroundPen = static_cast<Int16>(record.cutFillBackgroundPen);
    material.material = static_cast<Int16>(cutMaterial);
    material.cutFillOrientation = CutFillOrientation(record.cutFillOrientation, record.name);
    material.thermalConductivity = record.thermalConductivity;
    material.density = record.density;
    material.heatCapacity = record.heatCapacity;
    material.embodiedEnergy = record.embodiedEnergy;
    material.embodiedCarbon = record.embodiedCarbon;
    material.showUncutLines = record.showUncutLines != 0;
    // The host field is the opposite of the catalogue's: collisionDetection 0 gives true and any
    // other value false.
    material.noCollisionDetection = record.collisionDetection == 0;
}

// The texts are matched whole and with case, so another spelling takes the logged path. The name
// serves the log line alone and does not affect the result.
Int32 CutFillOrientation(const std::string& text, const std::string& name)
{
    if (text == "BuildingMaterialElementOrigin")
        return kElementOrigin;
    if (text == "BuildingMaterialProjectOrigin")
        return kProjectOrigin;
    if (text == "BuildingMaterialFitToSkin")
        return kFitToSkin;
    KX_LOG(false, "ACAttrCreator Error while CreateBuildingMaterial {0}, as %s is Unknown cutFillOrientation\n", name);
    return kProjectOrigin;
}

// Numbers get no tolerance: densities of 2400 and 2400.5 make different materials. The name is
// compared as the host compares texts, and the other texts, which BuildingMaterialFromRecord does
// not fill, take no part.
bool IsSameBuildingMaterial(const API_Attribute& newMaterial, const API_Attribute& existing)
{
    const Host::BuildingMaterialData& a = newMaterial.buildingMaterial;
    const Host::BuildingMaterialData& b = existing.buildingMaterial;
    return newMaterial.header.type == Host::BuildingMaterialAttribute &&
           GS::CHCompareTexts(newMaterial.header.name, existing.header.name, 1) == 0 &&
           a.connectionPriority == b.connectionPriority && a.fill == b.fill && a.cutBackgroundPen == b.cutBackgroundPen &&
           a.cutFillOrientation == b.cutFillOrientation && a.cutPen == b.cutPen && a.material == b.material &&
           a.density == b.density && a.heatCapacity == b.heatCapacity && a.thermalConductivity == b.thermalConductivity &&
           a.embodiedEnergy == b.embodiedEnergy && a.showUncutLines == b.showUncutLines &&
           a.embodiedCarbon == b.embodiedCarbon && a.noCollisionDetection == b.noCollisionDetection;
}

} // namespace MaterialRecords
