#pragma once
// The host's attribute records: the header every attribute has, one block of data
// per kind, the attribute record (API_Attribute), the definition of a fill
// (API_AttributeDef, also a line type's items and a zone category's stamp
// parameters), the extended definition of a composite, profile, pen table or
// layer combination (API_AttributeDefExt) and attribute user data. Attribute indices
// start at 1; an index past the last gives APIERR_BADINDEX and the index of a
// deleted attribute APIERR_DELETED.
#include "Api/ApiGuid.h"
#include "Api/Geometry.h"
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
    char description[128] = {}; // in the host's default code page
};

struct LayerData {
    Int32 connectionClass = 0;
};

struct LineTypeData {
    Int32 kind = 0; // 0 solid, 1 dashed, 2 symbol
    double period = 0.0;
    double defineScale = 0.0;
    double height = 0.0;  // of a symbol line
    UInt16 itemCount = 0; // dash items of a dashed type, line items of a symbol type
};

struct DashItem;
struct LineItem;

struct FillData {
    Int32 kind = 0; // 0 vector, 1 symbol, 2 solid, 3 empty
    Int32 kindFlags = 0;
    UInt8 bitPattern[8] = {};
    double spacingX = 0.0;
    double spacingY = 0.0;
    double angle = 0.0;
    double percent = 0.0;
    UInt8 percentFill = 0;
    // Counted from the definition: lines of a vector fill or symbol lines, symbol arcs.
    Int32 lineCount = 0;
    Int32 lineFlags = 0;
    Int32 arcCount = 0;
    Int32 arcFlags = 0;
    Coord firstCoordinate;
    Coord secondCoordinate;
    char16_t textureName[256] = {};
    Int16 textureStatus = 0;
    double textureSizeX = 0.0;
    double textureSizeY = 0.0;
    double textureRotation = 0.0;
};

struct CompositeData {
    Int16 skinCount = 0;
    UInt16 usage = 0;
    Int32 skinFlags = 0;
    double totalThickness = 0.0;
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
    // The rendering values, as the host keeps them (reflections and transparency
    // in hundredths, the attenuations in their own units).
    Int32 kind = 0;
    Int32 kindFlags = 0;
    Int16 ambientReflection = 0;
    Int16 diffuseReflection = 0;
    Int16 specularReflection = 0;
    Int16 transparency = 0;
    Int16 shine = 0;
    Int16 transparencyAttenuation = 0;
    Int16 emissionAttenuation = 0;
    Int16 emissionFlags = 0;
    Color specular;
    Color emission;
    Int16 fillColor = 0;
    Int32 fillFlags = 0;
    Int16 textureStatus = 0;
    // The texture's picture file cannot be found.
    bool texturePictureMissing = false;
};

struct ZoneCategoryData {
    char16_t code[32] = {};
    char16_t stampName[64] = {};
    Color color;
};

struct ProfileData {
    Int32 usage = 0;
    // The three flags of where the profile may be used, in the host's order
    // (walls, columns, beams), then handrails and library parts.
    bool use[3] = {};
    bool useHandrail = false;
    bool useGdl = false;
};

struct PenTableData {
    bool activeForModel = false;
    bool activeForLayout = false;
};

struct BuildingMaterialData {
    Int16 fill = 0;
    Int16 material = 0;
    Int16 cutPen = 0;
    Int32 connectionPriority = 0;
    double density = 0.0;
    double heatCapacity = 0.0;
    double thermalConductivity = 0.0;
    Int16 cutBackgroundPen = 0;
    Int32 cutFillOrientation = 0; // 0 project origin, 1 element origin, 2 fit to skin
    double embodiedEnergy = 0.0;
    double embodiedCarbon = 0.0;
    bool showUncutLines = false;
    bool noCollisionDetection = false;
    // Read and written as host strings through these when not null.
    GS::UniString* manufacturer = nullptr;
    GS::UniString* description = nullptr;
    GS::UniString* identifier = nullptr;
};

// A location: latitude and longitude in minutes.
struct CityData {
    Int16 latitude = 0;
    Int16 longitude = 0;
    Int16 timezoneOffset = 0;
};

struct LayerCombinationData {
    bool active = false;
};

struct FontData {
    Int32 ascent = 0;
    Int32 descent = 0;
    Int32 maxCharWidth = 0;
    Int32 externalLeading = 0;
    Int32 substituteFont = 0;
    Int32 charCode = 0; // the host's character-code number
};

struct LinearFormat {
    Int32 unit = 0;
    Int32 fractionalInches = 0;
    Int32 decimals = 0;
    Int32 wholeZeros = 0;
    Int32 wholeZerosInches = 0;
    Int32 rounding = 0; // 0 no fractional .. 4 to hundredth, 10 none
    bool hideFractionZeros = false;
};

struct AngleFormat {
    Int32 unit = 0;
    Int32 decimals = 0;
    Int32 accuracy = 0;
    bool hideFractionZeros = false;
};

struct AreaFormat {
    Int32 unit = 0;
    Int32 decimals = 0;
    bool hideFractionZeros = false;
};

struct DimensionPreferenceData {
    LinearFormat linear;
    LinearFormat radial;
    LinearFormat level;
    LinearFormat elevation;
    LinearFormat doorWindow;
    LinearFormat parapet;
    AngleFormat angle;
    AreaFormat area;
};

// One parameter of a zone category's stamp, a record of 1600 bytes.
struct ZoneParameter {
    Int32 type = 0; // 1 integer .. 15 title
    Int32 id = 0;
    Int32 typeModifier = 0;
    char name[32] = {}; // the variable name, in the host's default code page
    char16_t description[256] = {};
    char16_t valueDescription[256] = {};
    Int32 dimension1 = 0;
    Int32 dimension2 = 0;
    UInt16 flags = 0;
    double value = 0.0;
    char16_t text[256] = {};
};
static_assert(sizeof(ZoneParameter) == 1600, "a zone parameter record is 1600 bytes");

// One layer of a layer combination: the flags and connection class it gives the layer.
struct LayerCombinationEntry {
    Int16 layer = 0;
    UInt16 flags = 0;
    Int32 connectionClass = 0;
};

// One skin of a composite, outside first.
struct CompositeSkin {
    Int16 buildingMaterial = 0;
    double thickness = 0.0;
    UInt16 flags = 0;
    Int16 framePen = 0;
};

// One line of a composite's skin faces: the outside face first, one more than skins.
struct CompositeLine {
    Int16 lineType = 0;
    Int16 linePen = 0;
};

// One line family of a vector fill; its part lengths stand in the definition's
// list of lengths from partOffset on.
struct FillLine {
    double frequency = 0.0;
    double direction = 0.0;
    double offset = 0.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    UInt16 partCount = 0;
    Int32 partOffset = 0;
};

struct SymbolLine {
    Coord begin;
    Coord end;
};

struct SymbolArc {
    Coord begin;
    Coord origin;
    double angle = 0.0;
};

// One pen of a pen table: index 1 to 255 for a pen, else an empty record.
struct PenRecord {
    Int16 index = 0;
    Color color;
    double width = 0.0;
    char description[128] = {}; // in the system's ANSI code page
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
    Host::PenTableData penTable;
    Host::CityData city;
    Host::LayerCombinationData layerCombination;
    Host::FontData font;
    Host::DimensionPreferenceData dimensionPreference;
};

// The definition of a fill: a vector fill's lines and their part lengths, a
// symbol fill's lines and arcs (and three further symbol lists, empty here).
// Handles belong to the caller: release them with ACAPI_DisposeAttrDefsHdls.
struct API_AttributeDef {
    Host::FillLine** fillLines = nullptr;
    double** lineLengths = nullptr;
    Host::SymbolLine** symbolLines = nullptr;
    Host::SymbolArc** symbolArcs = nullptr;
    GSHandle symbolHotspots = nullptr;
    GSHandle symbolFills = nullptr;
    GSHandle symbolPolygons = nullptr;
    // A line type's dash items (dashed) or line items (symbol), Api/DrawingTypes.h;
    // a zone category's stamp parameters.
    Host::DashItem** dashItems = nullptr;
    Host::LineItem** lineItems = nullptr;
    Host::ZoneParameter** zoneParameters = nullptr;
};

// The extended definition of an attribute: a composite's skins and skin lines, a
// profile's vector image (as VectorImage::Export writes it), a pen table's 256
// pens. Handles belong to the caller: release them with ACAPI_DisposeAttrDefsHdlsExt.
struct API_AttributeDefExt {
    Host::CompositeSkin** skins = nullptr;
    Host::CompositeLine** skinLines = nullptr;
    GSHandle profileVectorImage = nullptr;
    Host::PenRecord** pens = nullptr;
    Host::LayerCombinationEntry** layerEntries = nullptr;
};

struct API_AttributeUserData {
    Int32 dataVersion = 0;
    UInt16 platformSign = 0;
    GSFlags flags = 0;
    GSHandle dataHdl = nullptr;
};
