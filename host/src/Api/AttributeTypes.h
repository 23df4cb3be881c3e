#pragma once
// The host's attribute records: the header every attribute has, one block of data
// per kind, the attribute record (API_Attribute), the extended definition of a
// composite (API_AttributeDefExt) and attribute user data. Attribute indices
// start at 1; an index past the last gives APIERR_BADINDEX and the index of a
// deleted attribute APIERR_DELETED.
#include "Api/ApiGuid.h"
#include "GS/GSTypes.h"

namespace GS {
class UniString;
}

namespace Host {

enum AttributeType : Int32 {
    NoAttribute = 0,
    PenAttribute = 1,
    LayerAttribute = 2,
    LineTypeAttribute = 3,
    FillAttribute = 4,
    CompositeAttribute = 5,
    MaterialAttribute = 6,
    CityAttribute = 7,
    LayerCombinationAttribute = 8,
    ZoneCategoryAttribute = 9,
    FontAttribute = 10,
    ProfileAttribute = 11,
    PenTableAttribute = 12,
    DimensionPreferenceAttribute = 13,
    BuildingMaterialAttribute = 17,
};

// Layer flags of the header.
enum LayerFlag : UInt16 { LayerHidden = 0x1, LayerLocked = 0x2 };

struct AttributeHeader {
    Int32 type = NoAttribute; // AttributeType
    Int16 index = 0;
    UInt16 flags = 0;
    char name[256] = {}; // in the host's default code page
    API_Guid guid;
    UInt64 modificationTime = 0; // seconds since 1970, 0 for none
    // When not null, a read also fills it with the name as the host keeps it.
    GS::UniString* uniName = nullptr;
};

struct Color {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};

struct PenData {
    Color color;
    double width = 0.0;
};

struct LayerData {
    Int32 connectionClass = 0;
};

struct LineTypeData {
    Int32 kind = 0; // 0 solid, 1 dashed, 2 symbol
    double period = 0.0;
};

struct FillData {
    Int32 kind = 0; // 0 vector, 1 symbol, 2 solid, 3 empty
    UInt64 pattern = 0;
};

struct CompositeData {
    Int16 skinCount = 0;
    UInt16 usage = 0;
};

struct MaterialData {
    Color surface;
    Int16 fill = 0;
    char16_t textureName[256] = {};
    char16_t texturePath[512] = {}; // the texture's picture file, empty for none
    UInt8 textureFlags = 0;         // set: the texture is the host's own to place
    double textureSizeX = 0.0;      // model units one picture covers
    double textureSizeY = 0.0;
    double textureRotation = 0.0;   // degrees
};

struct ZoneCategoryData {
    char16_t code[32] = {};
    char16_t stampName[64] = {};
    Color color;
};

struct ProfileData {
    Int32 usage = 0;
};

struct BuildingMaterialData {
    Int16 fill = 0;
    Int16 material = 0;
    Int16 cutPen = 0;
    Int32 connectionPriority = 0;
    double density = 0.0;
    double heatCapacity = 0.0;
    double thermalConductivity = 0.0;
};

// One skin of a composite, outside first.
struct CompositeSkin {
    Int16 buildingMaterial = 0;
    double thickness = 0.0;
    UInt16 flags = 0;
    Int16 framePen = 0;
};

} // namespace Host

struct API_Attribute {
    Host::AttributeHeader header;
    Host::PenData pen;
    Host::LayerData layer;
    Host::LineTypeData lineType;
    Host::FillData fill;
    Host::CompositeData composite;
    Host::MaterialData material;
    Host::ZoneCategoryData zoneCategory;
    Host::ProfileData profile;
    Host::BuildingMaterialData buildingMaterial;
};

// The extended definition of an attribute; for a composite, its skins. Handles
// belong to the caller: release them with ACAPI_DisposeAttrDefsHdlsExt.
struct API_AttributeDefExt {
    Host::CompositeSkin** skins = nullptr;
};

struct API_AttributeUserData {
    Int32 dataVersion = 0;
    UInt16 platformSign = 0;
    GSFlags flags = 0;
    GSHandle dataHdl = nullptr;
};
