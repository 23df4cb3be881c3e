/*
 * Turns one host attribute, named by its kind and index, into JSON. ReadAttributeDetails picks the
 * reader by host type; the reader fetches the attribute record, writes its header and its scalar
 * fields, and for kinds with lists behind them fetches the host's definition and walks its arrays.
 * The Write functions and the small Json::Value builders fill the parts and are shared where kinds
 * have the same shape, as pens and pen tables do. Nothing is kept between calls: the state is in
 * locals and in the caller's JSON. Host codes are returned as they come, and what was written
 * before a failure stays in the output.
 */
#include "Attributes/AttributeDetailReaders.h"

#include <cmath>
#include <limits>
#include <string>

#include <json/value.h>

#include "ACUtils.h"
#include "Api/DrawingTypes.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Attributes/AttributeEnumTexts.h"
#include "Attributes/AttributeHeader.h"
#include "Attributes/HostHandleItems.h"
#include "Attributes/HostTexts.h"
#include "Attributes/ProfileDrawingReader.h"
#include "Catalogue/CatalogueValues.h"
#include "CatalogueAttributes/HostDefinitions.h"
#include "GS/UniString.h"
#include "HostUtils/FieldText.h"

using namespace AttributeEnumTexts;
using AttributeHeaders::ReadAttributeHeader;
using AttributeHeaders::WriteError;

namespace AttributeReaders {

namespace {

// Returns the point as an object of its own, so callers can assign it to a member or build it from
// loose coordinates, as the vector fill does with its offset.
Json::Value Point(const Host::Coord& point)
{
    Json::Value json(Json::objectValue);
    CACUtils::PointToJson(point, json);
    return json;
}

// The header under "header" with the kind's own table (line types and fills) or none.
GSErrCode ReadHeader(Int16 index, Int32 hostType, Json::Value& out, API_Attribute& record,
    const std::string& defaultName = std::string())
{
    // The null stands where line types and fills pass their flag table, so kinds read through here
    // have no flag table of their own. The record is filled for the caller, who reads the kind's
    // own fields from it next.
    return ReadAttributeHeader(index, out["header"], record, hostType, nullptr, defaultName);
}

// Shared by the single pen and the pen table, so both give the same members. The colour's r, g and
// b go beside id, name and width, not into an object of their own.
void WritePenItem(Int16 index, const std::string& description, const Host::Color& color, double width, Json::Value& out)
{
    out["id"] = index;
    out["name"] = description;
    out["width"] = width;
    WriteColor(color, out);
}

// A pen has neither "header" nor "details": its members go straight into the output. On a host
// error the output stays untouched and only the code is returned.
GSErrCode ReadPenDetails(Int16 index, Json::Value& out)
{
    API_Attribute record;
    record.header.type = Host::PenAttribute;
    record.header.index = index;
    if (const GSErrCode error = ACAPI_Attribute_Get(&record); error != NoError)
        return error;
    WritePenItem(index, DefaultCodePageText(record.pen.description), record.pen.color, record.pen.width, out);
    return NoError;
}

// Each entry names a layer and carries the flags and connection class that layer has in this
// combination; ReadLayerDetails puts them in place of the layer's current ones.
void WriteLayerCombinationLayers(const API_AttributeDefExt& definition, Json::Value& out)
{
    // The empty array is assigned first, so a combination without entries gives [] and not null;
    // the reference then points at the member inside the output.
    Json::Value& layers = out["layers"] = Json::Value(Json::arrayValue);
    const std::size_t count = HandleItemCount(definition.layerEntries);
    for (std::size_t i = 0; i < count; ++i) {
        const Host::LayerCombinationEntry& entry = (*definition.layerEntries)[i];
        // The result is not checked: a layer that can't be read leaves its error text in its own
        // array item, and the other layers are still read.
        ReadLayerDetails(entry.layer, layers.append(Json::Value(Json::objectValue)), &entry);
    }
}

GSErrCode ReadLayerCombinationDetails(Int16 index, Json::Value& out, bool definitions)
{
    API_Attribute record;
    if (const GSErrCode error = ReadHeader(index, Host::LayerCombinationAttribute, out, record); error != NoError)
        return error;
    out["details"]["active"] = record.layerCombination.active;
    // Without definitions the output ends with the header and "active", and the host isn't asked
    // for the layer list.
    if (!definitions)
        return NoError;
    ScopedDefinitionExt definition;
    if (const GSErrCode error = ACAPI_Attribute_GetDefExt(Host::LayerCombinationAttribute, index, &definition);
        error != NoError) {
        // The error takes the place of the list under "layers"; the header and details written
        // above stay valid.
        WriteError(out["layers"], error, "Failed to get layers extended definition");
        return error;
    }
    WriteLayerCombinationLayers(definition, out);
    return NoError;
}

// One drawing item of a symbol line type. The optional members depend on the values, not on the
// item's kind, so a reader of the JSON must allow for their absence.
Json::Value LineItem(const Host::LineItem& item)
{
    Json::Value json(Json::objectValue);
    json["type"] = LineItemTypeToString(item.kind);
    // Equal angles span no arc, so both are left out: 0 and 0 gives neither member, 0 and 1.57
    // gives both.
    if (item.beginAngle != item.endAngle) {
        json["beg_angle"] = item.beginAngle;
        json["end_angle"] = item.endAngle;
    }
    json["beg"] = Point(item.begin);
    json["end"] = Point(item.end);
    json["center_offset"] = item.centreOffset;
    json["length"] = item.length;
    if (item.radius != 0.0)
        json["radius"] = item.radius;
    return json;
}

// Dashes and gaps share this shape; the type text alone tells them apart.
Json::Value Dash(const char* type, double length)
{
    Json::Value json(Json::objectValue);
    json["type"] = type;
    json["length"] = length;
    return json;
}

// A dashed type's items are its dashes with their gaps, a symbol type's its drawing items.
GSErrCode WriteLineItems(const API_Attribute& record, const API_AttributeDef& definition, Json::Value& details)
{
    // The count comes from the record and the arrays from the definition, two separate host calls,
    // so the handle is checked against the count before it is indexed.
    const Int32 count = record.lineType.itemCount;
    if (record.lineType.kind == 1) {
        // A missing handle is no error: "items" is then absent, while a handle with no dashes to
        // show gives an empty array.
        if (definition.dashItems == nullptr)
            return NoError;
        if (!HandleHolds(definition.dashItems, count))
            return APIERR_BADPARS;
        Json::Value& items = details["items"] = Json::Value(Json::arrayValue);
        // Each stored item becomes two entries, the dash before its gap, so order matters to
        // whoever redraws the line: 2 items give dash, gap, dash, gap.
        for (Int32 i = 0; i < count; ++i) {
            items.append(Dash("dash", (*definition.dashItems)[i].dash));
            items.append(Dash("gap", (*definition.dashItems)[i].gap));
        }
        return NoError;
    }
    if (definition.lineItems == nullptr)
        return NoError;
    if (!HandleHolds(definition.lineItems, count))
        return APIERR_BADPARS;
    Json::Value& items = details["items"] = Json::Value(Json::arrayValue);
    for (Int32 i = 0; i < count; ++i)
        items.append(LineItem((*definition.lineItems)[i]));
    return NoError;
}

// Any kind other than 0 and 1 is called a symbol, in line with WriteLineItems, which reads drawing
// items for everything but kind 1.
const char* LineTypeKindText(Int32 kind)
{
    return kind == 0 ? "solid" : kind == 1 ? "dashed" : "symbol";
}

GSErrCode ReadLineTypeDetails(Int16 index, Json::Value& out, bool definitions)
{
    API_Attribute record;
    if (const GSErrCode error = ReadAttributeHeader(index, out["header"], record, Host::LineTypeAttribute,
            &AttributeFlags::LineType(), std::string());
        error != NoError)
        return error;
    Json::Value& details = out["details"];
    details["scale"] = record.lineType.defineScale;
    details["type"] = LineTypeKindText(record.lineType.kind);
    // Height is written for symbol types alone; solid and dashed types have no "height" member.
    if (record.lineType.kind == 2)
        details["height"] = record.lineType.height;
    details["period"] = record.lineType.period;
    // A solid line has no items, so its definition is never requested, even when the caller wants
    // definitions.
    if (!definitions || record.lineType.kind == 0)
        return NoError;
    ScopedDefinition definition;
    if (const GSErrCode error = ACAPI_Attribute_GetDef(Host::LineTypeAttribute, index, &definition); error != NoError) {
        WriteError(out, error, "Failed to get line type definition");
        return error;
    }
    return WriteLineItems(record, definition, details);
}

void WriteFillTexture(const Host::FillData& fill, Json::Value& details)
{
    // An empty name means the fill has no texture. Returning before the member is touched matters,
    // since details["texture"] would create it as null.
    if (fill.textureName[0] == u'\0')
        return;
    Json::Value& texture = details["texture"];
    texture["name"] = Utf8Of(fill.textureName);
    texture["width"] = fill.textureSizeX;
    texture["height"] = fill.textureSizeY;
    texture["rotation"] = fill.textureRotation;
    // Each mirror direction is one bit of the status, tested on its own: 0x400 gives only
    // mirror_x, 0xC00 gives both.
    texture["mirror_x"] = (fill.textureStatus & 0x400) != 0;
    texture["mirror_y"] = (fill.textureStatus & 0x800) != 0;
}

// Each fill line owns a run of the one shared length array, given by its offset and count; the run
// is copied out as the line's "segments". Lines are appended as they pass, so a bad line leaves
// the earlier ones in the output beside the error code.
GSErrCode WriteVectorFillItems(const API_Attribute& record, const API_AttributeDef& definition, Json::Value& items)
{
    if (!HandleHolds(definition.fillLines, record.fill.lineCount))
        return APIERR_BADPARS;
    const std::size_t lengths = HandleItemCount(definition.lineLengths);
    for (Int32 i = 0; i < record.fill.lineCount; ++i) {
        const Host::FillLine& line = (*definition.fillLines)[i];
        // Keeps the run inside the shared array. With 6 lengths, offset 4 and count 2 pass, while
        // offset 4 and count 3 would need a seventh and is refused. The sign is tested first
        // because a negative offset would turn into a huge number in the cast.
        if (line.partOffset < 0 || static_cast<std::size_t>(line.partOffset) + line.partCount > lengths)
            return APIERR_BADPARS;
        Json::Value json(Json::objectValue);
        json["freq"] = line.frequency;
        json["offset"] = Point(Host::Coord {line.offsetX, line.offsetY});
        json["angle"] = line.direction;
        json["parallel_offset"] = line.offset;
        Json::Value& segments = json["segments"] = Json::Value(Json::arrayValue);
        for (UInt16 k = 0; k < line.partCount; ++k)
            segments.append((*definition.lineLengths)[line.partOffset + k]);
        items.append(json);
    }
    return NoError;
}

// Arcs and lines end up in one array, arcs first, told apart by "type". Both handles are checked
// before anything is appended, so a refusal here leaves no partial list.
GSErrCode WriteSymbolFillItems(const API_Attribute& record, const API_AttributeDef& definition, Json::Value& items)
{
    if (!HandleHolds(definition.symbolArcs, record.fill.arcCount) ||
        !HandleHolds(definition.symbolLines, record.fill.lineCount))
        return APIERR_BADPARS;
    for (Int32 i = 0; i < record.fill.arcCount; ++i) {
        const Host::SymbolArc& arc = (*definition.symbolArcs)[i];
        Json::Value json(Json::objectValue);
        json["beg"] = Point(arc.begin);
        json["center"] = Point(arc.origin);
        json["angle"] = arc.angle;
        json["type"] = "arc";
        items.append(json);
    }
    for (Int32 i = 0; i < record.fill.lineCount; ++i) {
        const Host::SymbolLine& line = (*definition.symbolLines)[i];
        Json::Value json(Json::objectValue);
        json["beg"] = Point(line.begin);
        json["end"] = Point(line.end);
        json["type"] = "line";
        items.append(json);
    }
    return NoError;
}

void WriteFillData(const Host::FillData& fill, Json::Value& details)
{
    details["type"] = FillTypeToString(fill.kind);
    details["bit_pattern"] = BitPatternToString(fill.bitPattern);
    details["c1"] = Point(fill.firstCoordinate);
    details["c2"] = Point(fill.secondCoordinate);
    details["hatch_x_space"] = fill.spacingX;
    details["hatch_y_space"] = fill.spacingY;
    details["hatch_angle"] = fill.angle;
    details["percent_fill"] = fill.percentFill;
    details["percent"] = fill.percent;
    WriteFillTexture(fill, details);
}

// The scalar data is written whether or not definitions are wanted; only the item list depends on
// the flag. The error of a failed definition call goes into the output itself, beside the header
// and details.
GSErrCode ReadFillDetails(Int16 index, Json::Value& out, bool definitions)
{
    API_Attribute record;
    if (const GSErrCode error = ReadAttributeHeader(index, out["header"], record, Host::FillAttribute,
            &AttributeFlags::Fill(), std::string());
        error != NoError)
        return error;
    Json::Value& details = out["details"];
    WriteFillData(record.fill, details);
    if (!definitions)
        return NoError;
    ScopedDefinition definition;
    if (const GSErrCode error = ACAPI_Attribute_GetDef(Host::FillAttribute, index, &definition); error != NoError) {
        WriteError(out, error, "Failed to get fill definintion");
        return error;
    }
    // Taking the reference creates the member as null, and the first append turns it into an
    // array. A fill with no lines, or of a kind other than 0 and 1, therefore gives null here, not
    // [].
    Json::Value& items = details["items"];
    if (record.fill.kind == 0)
        return WriteVectorFillItems(record, definition, items);
    if (record.fill.kind == 1)
        return WriteSymbolFillItems(record, definition, items);
    return NoError;
}

GSErrCode WriteCompositeParts(Int16 skinCount, const API_AttributeDefExt& definition, Json::Value& details)
{
    // Lines lie between and around the skins, so there is one more line than skins: 3 skins need 4
    // lines. Both arrays are checked before either list is created.
    if (!HandleHolds(definition.skins, skinCount) || !HandleHolds(definition.skinLines, skinCount + 1))
        return APIERR_BADPARS;
    Json::Value& layers = details["layers"] = Json::Value(Json::arrayValue);
    for (Int16 i = 0; i < skinCount; ++i) {
        const Host::CompositeSkin& skin = (*definition.skins)[i];
        Json::Value& json = layers.append(Json::Value(Json::objectValue));
        json["building_material"] = skin.buildingMaterial;
        json["frame_pen"] = skin.framePen;
        json["flag_bits"] = skin.flags;
        json["thickness"] = skin.thickness;
    }
    Json::Value& lines = details["lines"] = Json::Value(Json::arrayValue);
    // The bound is inclusive on purpose, for the extra line after the last skin. A composite with
    // 0 skins still has 1 line.
    for (Int32 i = 0; i <= skinCount; ++i) {
        const Host::CompositeLine& line = (*definition.skinLines)[i];
        Json::Value& json = lines.append(Json::Value(Json::objectValue));
        json["type"] = "type";
        json["line_type"] = line.lineType;
        json["pen"] = line.linePen;
    }
    return NoError;
}

// Takes no definitions flag: the skins and lines are read every time. A failed definition call
// returns the code without an error text, and the header and thickness stay in the output.
GSErrCode ReadCompositeDetails(Int16 index, Json::Value& out)
{
    API_Attribute record;
    if (const GSErrCode error = ReadHeader(index, Host::CompositeAttribute, out, record); error != NoError)
        return error;
    Json::Value& details = out["details"];
    details["thickness"] = record.composite.totalThickness;
    ScopedDefinitionExt definition;
    if (const GSErrCode error = ACAPI_Attribute_GetDefExt(Host::CompositeAttribute, index, &definition); error != NoError)
        return error;
    return WriteCompositeParts(record.composite.skinCount, definition, details);
}

// The host's surface-material record of the attribute.
Host::SurfaceMaterial SurfaceMaterialOf(const API_Attribute& record)
{
    const Host::MaterialData& data = record.material;
    Host::SurfaceMaterial material;
    material.index = record.header.index;
    material.type = data.kind;
    material.ambientReflection = data.ambientReflection;
    material.diffuseReflection = data.diffuseReflection;
    material.specularReflection = data.specularReflection;
    material.transparency = data.transparency;
    material.shine = data.shine;
    material.transparencyAttenuation = data.transparencyAttenuation;
    material.emissionAttenuation = data.emissionAttenuation;
    material.surfaceColor = data.surface;
    material.specularColor = data.specular;
    material.emissionColor = data.emission;
    material.fill = data.fill;
    material.fillPen = data.fillColor;
    material.textureStatus = data.textureStatus;
    material.textureSizeX = data.textureSizeX;
    material.textureSizeY = data.textureSizeY;
    material.textureRotation = data.textureRotation;
    CopyToField(GS::UniString(FieldText(record.header.name).c_str(), GS::CharCode::Default), material.name);
    // The path is copied up to its terminating zero into a string first, then into the target's
    // own field, so the returned record doesn't point into the attribute record.
    CopyToField(GS::UniString(std::u16string(data.texturePath)), material.texturePath);
    return material;
}

// Goes through two records: the attribute becomes the host's surface material, which CACUtils
// turns into the add-on's MaterialStruct, and that one writes the JSON. A new field has to be
// carried through each of these steps to reach the output.
GSErrCode ReadSurfaceMaterialDetails(Int16 index, Json::Value& out)
{
    API_Attribute record;
    if (const GSErrCode error = ReadHeader(index, Host::MaterialAttribute, out, record); error != NoError)
        return error;
    MaterialStruct material;
    CACUtils::FillMaterialStruct(material, SurfaceMaterialOf(record)).ToJson(out["details"]);
    return NoError;
}

GSErrCode ReadLocationDetails(Int16 index, Json::Value& out)
{
    API_Attribute record;
    if (const GSErrCode error = ReadHeader(index, Host::CityAttribute, out, record); error != NoError)
        return error;
    Json::Value& details = out["details"];
    // The record holds sixtieths of the unit written here: a stored 2850 comes out as 47.5.
    // Dividing by 60.0 keeps the fraction.
    details["latitude"] = record.city.latitude / 60.0;
    details["longitude"] = record.city.longitude / 60.0;
    details["timezone_offset"] = record.city.timezoneOffset;
    return NoError;
}

// A whole-number parameter's value, truncated: a JSON integer when it fits 32
// bits, else the truncated number as a real (null, or an infinity, for a value
// that is not a finite number), never a value the conversion made up.
Json::Value WholeNumber(double value)
{
    // Cuts toward zero, so 3.9 gives 3 and -3.9 gives -3. Truncating before the range test lets
    // 2147483647.5 pass as 2147483647.
    const double whole = std::trunc(value);
    // Casting a double outside the 32-bit range is undefined, so the test must come first. Not a
    // number fails both comparisons and takes the path for reals, as does 3000000000.
    if (whole >= std::numeric_limits<Int32>::min() && whole <= std::numeric_limits<Int32>::max())
        return static_cast<Int32>(whole);
    return whole;
}

// Chooses the JSON type by the parameter's type number: whole number, real, text or boolean. Types
// outside the cases leave "value" out.
void WriteParameterValue(const Host::ZoneParameter& parameter, Json::Value& json)
{
    // A parameter with a dimension is an array, which the single value field can't stand for. It
    // gets no "value", and its "dim1" and "dim2" show why.
    if (parameter.dimension1 != 0 || parameter.dimension2 != 0)
        return;
    switch (parameter.type) {
    case 1: case 5: case 7: case 8: case 9: case 10: case 11:
        json["value"] = WholeNumber(parameter.value);
        break;
    case 2: case 3: case 4: case 6:
        json["value"] = parameter.value;
        break;
    case 12: case 15:
        json["value"] = Utf8Of(parameter.text);
        break;
    case 13:
        // The truncated value is not 0; not a number is false.
        json["value"] = std::fabs(parameter.value) >= 1.0;
        break;
    default:
        break;
    }
}

Json::Value ZoneParameterJson(const Host::ZoneParameter& parameter)
{
    Json::Value json(Json::objectValue);
    json["type"] = ParameterTypeToString(parameter.type);
    json["id"] = parameter.id;
    json["type_modifier"] = parameter.typeModifier;
    json["name"] = DefaultCodePageText(parameter.name);
    json["description"] = Utf8Of(parameter.description);
    json["value_description"] = Utf8Of(parameter.valueDescription);
    json["dim1"] = parameter.dimension1;
    json["dim2"] = parameter.dimension2;
    // The cast picks the unsigned JSON number, so a set top bit can't make the flags negative.
    json["flags"] = static_cast<UInt32>(parameter.flags);
    WriteParameterValue(parameter, json);
    return json;
}

// The parameters are part of the result on every call, as there is no definitions flag. If their
// definition can't be read, colour, code and stamp are already written and the error text goes
// beside them.
GSErrCode ReadZoneCategoryDetails(Int16 index, Json::Value& out)
{
    API_Attribute record;
    if (const GSErrCode error = ReadHeader(index, Host::ZoneCategoryAttribute, out, record); error != NoError)
        return error;
    Json::Value& details = out["details"];
    WriteColor(record.zoneCategory.color, details["color"]);
    details["code"] = Utf8Of(record.zoneCategory.code);
    details["stamp"] = Utf8Of(record.zoneCategory.stampName);
    ScopedDefinition definition;
    if (const GSErrCode error = ACAPI_Attribute_GetDef(Host::ZoneCategoryAttribute, index, &definition);
        error != NoError) {
        WriteError(out, error, "Failed to get zone category definition");
        return error;
    }
    // Created before the count is known, so a category without parameters has an empty array.
    Json::Value& parameters = details["parameters"] = Json::Value(Json::arrayValue);
    const std::size_t count = HandleItemCount(definition.zoneParameters);
    for (std::size_t i = 0; i < count; ++i)
        parameters.append(ZoneParameterJson((*definition.zoneParameters)[i]));
    return NoError;
}

GSErrCode ReadFontDetails(Int16 index, Json::Value& out)
{
    API_Attribute record;
    if (const GSErrCode error = ReadHeader(index, Host::FontAttribute, out, record); error != NoError)
        return error;
    const Host::FontData& font = record.font;
    Json::Value& details = out["details"];
    details["ascent"] = font.ascent;
    details["descent"] = font.descent;
    details["max_char_width"] = font.maxCharWidth;
    details["external_leading"] = font.externalLeading;
    details["substitute_font"] = font.substituteFont;
    details["char_code"] = CharCodeToString(font.charCode);
    return NoError;
}

// Used for six of the dimension formats, so a change here shows in each of them.
void WriteLinearFormat(const Host::LinearFormat& format, Json::Value& out)
{
    out["unit"] = format.unit;
    out["fractional_inches"] = format.fractionalInches;
    out["decimals"] = format.decimals;
    out["whole_zeros"] = format.wholeZeros;
    out["whole_zeros_inches"] = format.wholeZerosInches;
    out["rounding"] = RoundingToString(format.rounding);
    // Written as the number 1 or 0, where the angle and area formats pass the field on as it is.
    out["hide_fract_zeros"] = format.hideFractionZeros ? 1 : 0;
}

void WriteAngleFormat(const Host::AngleFormat& format, Json::Value& out)
{
    out["unit"] = format.unit;
    out["decimals"] = format.decimals;
    out["accuracy"] = format.accuracy;
    out["hide_fract_zeros"] = format.hideFractionZeros;
}

void WriteAreaFormat(const Host::AreaFormat& format, Json::Value& out)
{
    out["unit"] = format.unit;
    out["decimals"] = format.decimals;
    out["hide_fract_zeros"] = format.hideFractionZeros;
}

GSErrCode ReadDimensionPreferenceDetails(Int16 index, Json::Value& out)
{
    API_Attribute record;
    if (const GSErrCode error = ReadHeader(index, Host::DimensionPreferenceAttribute, out, record); error != NoError)
        return error;
    const Host::DimensionPreferenceData& data = record.dimensionPreference;
    Json::Value& details = out["details"];
    WriteLinearFormat(data.linear, details["linear"]);
    WriteLinearFormat(data.radial, details["radial"]);
    WriteLinearFormat(data.level, details["level"]);
    WriteLinearFormat(data.elevation, details["elevation"]);
    WriteLinearFormat(data.doorWindow, details["door_window"]);
    WriteLinearFormat(data.parapet, details["parapet"]);
    WriteAngleFormat(data.angle, details["angle"]);
    WriteAreaFormat(data.area, details["area"]);
    return NoError;
}

// Leaves the member out for an empty text, so its absence, not "", tells that nothing was entered.
void WriteOptionalText(const GS::UniString& text, const char* member, Json::Value& details)
{
    if (!text.IsEmpty())
        details[member] = text.ToUtf8();
}

void WriteBuildingMaterialData(const Host::BuildingMaterialData& data, Json::Value& details)
{
    details["connection_priority"] = data.connectionPriority;
    // The record stores the opposite, so the value is turned round: noCollisionDetection true
    // gives false here.
    details["participate_in_collision"] = !data.noCollisionDetection;
    details["show_uncut_lines"] = data.showUncutLines;
    Json::Value& cut = details["cut"];
    cut["fill"] = data.fill;
    cut["fill_background_pen"] = data.cutBackgroundPen;
    cut["fill_orientation"] = FillOrientationToString(data.cutFillOrientation);
    cut["fill_pen"] = data.cutPen;
    cut["material"] = data.material;
    Json::Value& physical = details["physical_properties"];
    // These names start with capitals, unlike the rest of the output. JSON names are
    // case-sensitive, so evening them out would break whoever reads them.
    physical["Density"] = data.density;
    physical["EmbodiedCarbon"] = data.embodiedCarbon;
    physical["EmbodiedEnergy"] = data.embodiedEnergy;
    physical["HeatCapacity"] = data.heatCapacity;
    physical["ThermalConductivity"] = data.thermalConductivity;
}

GSErrCode ReadBuildingMaterialDetails(Int16 index, Json::Value& out)
{
    API_Attribute record;
    GS::UniString identifier;
    GS::UniString manufacturer;
    GS::UniString description;
    // The record holds only pointers to these texts, so they must be set before the header is
    // read, which fetches the record. The strings are locals declared in the same scope and stay
    // alive until their contents are written below.
    record.buildingMaterial.identifier = &identifier;
    record.buildingMaterial.manufacturer = &manufacturer;
    record.buildingMaterial.description = &description;
    if (const GSErrCode error = ReadHeader(index, Host::BuildingMaterialAttribute, out, record); error != NoError)
        return error;
    Json::Value& details = out["details"];
    WriteBuildingMaterialData(record.buildingMaterial, details);
    WriteOptionalText(identifier, "id", details);
    WriteOptionalText(description, "description", details);
    WriteOptionalText(manufacturer, "manufacturer", details);
    return NoError;
}

// The table's pen slots 0 to 254.
constexpr std::size_t PenTableSlots = 255;

// The two "active" members are written on every successful read; the pens follow only when
// definitions are wanted.
GSErrCode ReadPenTableDetails(Int16 index, Json::Value& out, bool definitions)
{
    API_Attribute record;
    if (const GSErrCode error =
            ReadHeader(index, Host::PenTableAttribute, out, record, AttributeHeaders::PenTableDefaultName);
        error != NoError)
        return error;
    Json::Value& details = out["details"];
    details["active_for_layout"] = record.penTable.activeForLayout;
    details["active_for_model"] = record.penTable.activeForModel;
    if (!definitions)
        return NoError;
    ScopedDefinitionExt definition;
    if (const GSErrCode error = ACAPI_Attribute_GetDefExt(Host::PenTableAttribute, index, &definition); error != NoError) {
        // The error stands where the pen list would be, so "pens" is an array only when the
        // definition could be read.
        WriteError(details["pens"], error, "Failed to get pens definition");
        return error;
    }
    // The loop below indexes a fixed 255 slots, so a shorter table, or an empty one, is refused
    // whole and "pens" isn't created. Slots beyond the 255th are not written.
    if (HandleItemCount(definition.pens) < PenTableSlots)
        return APIERR_BADPARS;
    Json::Value& pens = details["pens"] = Json::Value(Json::arrayValue);
    for (std::size_t i = 0; i < PenTableSlots; ++i) {
        const Host::PenRecord& pen = (*definition.pens)[i];
        // The id is the one the pen record carries, not the slot number i.
        WritePenItem(pen.index, DefaultCodePageText(pen.description), pen.color, pen.width,
            pens.append(Json::Value(Json::objectValue)));
    }
    return NoError;
}

GSErrCode ReadProfileDetails(Int16 index, Json::Value& out, bool definitions)
{
    API_Attribute record;
    if (const GSErrCode error = ReadHeader(index, Host::ProfileAttribute, out, record); error != NoError)
        return error;
    Json::Value& details = out["details"];
    details["is_wall"] = record.profile.use[0];
    details["is_column"] = record.profile.use[1];
    details["is_beam"] = record.profile.use[2];
    details["is_handrail"] = record.profile.useHandrail;
    details["is_gdl"] = record.profile.useGdl;
    // Fetched even when definitions is false, unlike for line types or fills: ReadProfileDrawing
    // gets the flag and the drawing, and its result is this reader's result.
    ScopedDefinitionExt definition;
    if (const GSErrCode error = ACAPI_Attribute_GetDefExt(Host::ProfileAttribute, index, &definition); error != NoError)
        return error;
    return ReadProfileDrawing(definition.profileVectorImage, definitions, details);
}

} // namespace

// Adds three members and leaves others in place, which lets a pen carry its colour beside its
// name. Callers that want a separate object pass a member, as the zone category does with "color".
void WriteColor(const Host::Color& color, Json::Value& out)
{
    out["r"] = ColorComponentByte(color.red);
    out["g"] = ColorComponentByte(color.green);
    out["b"] = ColorComponentByte(color.blue);
}

// Serves a layer by itself (entry null) and a layer inside a combination. It writes into the
// output without a "header" or "details" level, and on failure puts the error text there as well
// as returning the code.
GSErrCode ReadLayerDetails(Int16 index, Json::Value& out, const Host::LayerCombinationEntry* entry)
{
    API_Attribute record;
    record.header.type = Host::LayerAttribute;
    record.header.index = index;
    if (const GSErrCode error = ACAPI_Attribute_Get(&record); error != NoError) {
        WriteError(out, error, AttributeHeaders::GetDataFailed);
        return error;
    }
    // Must come before the header is written, since the header's flags are taken from the record.
    // Only this local copy changes; the layer in the host keeps its own flags.
    if (entry != nullptr)
        record.header.flags = entry->flags;
    AttributeHeaders::WriteAttributeHeader(record, record.header.uniName, out, &AttributeFlags::Layer(),
        AttributeHeaders::LayerDefaultName);
    out["connection_class"] = entry != nullptr ? entry->connectionClass : record.layer.connectionClass;
    return NoError;
}

// The way in for every kind. The definitions flag reaches only line types, fills, layer
// combinations, profiles and pen tables; composites and zone categories read their lists
// regardless, and the other kinds have none here.
GSErrCode ReadAttributeDetails(Int16 index, Int32 hostType, Json::Value& out, bool definitions)
{
    switch (hostType) {
    case Host::PenAttribute: return ReadPenDetails(index, out);
    case Host::LayerAttribute: return ReadLayerDetails(index, out, nullptr);
    case Host::LineTypeAttribute: return ReadLineTypeDetails(index, out, definitions);
    case Host::FillAttribute: return ReadFillDetails(index, out, definitions);
    case Host::CompositeAttribute: return ReadCompositeDetails(index, out);
    case Host::MaterialAttribute: return ReadSurfaceMaterialDetails(index, out);
    case Host::CityAttribute: return ReadLocationDetails(index, out);
    case Host::LayerCombinationAttribute: return ReadLayerCombinationDetails(index, out, definitions);
    case Host::ZoneCategoryAttribute: return ReadZoneCategoryDetails(index, out);
    case Host::FontAttribute: return ReadFontDetails(index, out);
    case Host::ProfileAttribute: return ReadProfileDetails(index, out, definitions);
    case Host::PenTableAttribute: return ReadPenTableDetails(index, out, definitions);
    case Host::DimensionPreferenceAttribute: return ReadDimensionPreferenceDetails(index, out);
    case Host::BuildingMaterialAttribute: return ReadBuildingMaterialDetails(index, out);
    // An unknown kind is refused before the output is touched. A new kind needs its case here and
    // a reader that takes the same index and output.
    default: return APIERR_BADELEMENTTYPE;
    }
}

} // namespace AttributeReaders
