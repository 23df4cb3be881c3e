/*
 * Turns the records held by a catalogue reader into one tree of JSON values. CatalogueJson is the
 * root: it runs each record list through ListJson with the writer for that record type, and those
 * writers call smaller helpers for points, colours, maps and shared attribute holders. Control
 * only goes downwards, and the writers share no state: each builds a local value and returns it.
 * List order is kept in JSON arrays, while struct members become object keys, which jsoncpp keeps
 * sorted, so the order of the assignments does not show in the result.
 */
#include "support/CatalogueRecordJson.h"

#include "Drawing/CACBlock.h"
#include "Drawing/CACCircle.h"
#include "Drawing/CACGroup.h"
#include "Drawing/CACGroupEnd.h"
#include "Drawing/CACImage.h"
#include "Drawing/CACLine.h"
#include "Drawing/CACPath.h"
#include "Drawing/CACPolyline.h"
#include "Drawing/CACText.h"
#include "Drawing/CACUse.h"
#include "Catalogue/SymbolFillArc.h"
#include "Catalogue/SymbolFillLine.h"
#include "Formats/KXXMLUtils.h"

namespace korvex::test {

namespace {

// Json::Value has no constructor for wide strings, so wide members pass through here and become
// UTF-8. Members already held as narrow strings are assigned directly.
std::string Narrow(const std::wstring& text)
{
    return KXXMLUtils::WcharToUtf8(text);
}

// A colour becomes an array in the fixed order red, green, blue: {0.5, 0.25, 0} gives [0.5, 0.25,
// 0]. The position is the only label, so changing the order changes the meaning of stored output.
Json::Value ColorJson(const ColorRGB& color)
{
    Json::Value value(Json::arrayValue);
    value.append(color.red);
    value.append(color.green);
    value.append(color.blue);
    return value;
}

// A point becomes the pair [x, y], again identified by position alone.
Json::Value PointJson(const Point2D& point)
{
    Json::Value value(Json::arrayValue);
    value.append(point.x);
    value.append(point.y);
    return value;
}

// Writes a map with string keys as a JSON object, one member per entry. An empty map gives an
// empty object and not null, because the value starts out as objectValue.
template <typename Map>
Json::Value MapJson(const Map& map)
{
    Json::Value value(Json::objectValue);
    for (const auto& [key, item] : map) {
        // The test has to be made at compile time: with a plain if, the direct assignment would
        // also be compiled for std::wstring, which Json::Value cannot take.
        if constexpr (std::is_same_v<typename Map::mapped_type, std::wstring>)
            value[key] = Narrow(item);
        else
            value[key] = item;
    }
    return value;
}

// Writes the part that building materials and composites have in common. Both writers start from
// this object and add their own keys to it, so a new key here must not clash with one of theirs.
Json::Value HolderJson(const KXFreeAttributeHolder& holder)
{
    Json::Value value(Json::objectValue);
    // The chained assignment stores the empty array first and then binds the reference to the
    // stored member, so appending through it changes value itself. It stays valid while other keys
    // are added, since jsoncpp keeps members in a std::map. The same pattern is used for the
    // nested lists below.
    Json::Value& attributes = value["freeAttributes"] = Json::Value(Json::arrayValue);
    for (const FreeAttributeValue& attribute : holder.freeAttributes) {
        Json::Value& item = attributes.append(Json::Value(Json::objectValue));
        item["name"] = Narrow(attribute.name);
        item["type"] = attribute.type;
        item["guid"] = attribute.guid;
        item["archicadId"] = attribute.archicadId;
        item["allplanId"] = attribute.allplanId;
        item["value"] = Narrow(attribute.value);
    }
    value["propertySetsXml"] = holder.propertySetsXml;
    return value;
}

// Writes the scalar members of a fill together with its two nested lists, the vector lines and the
// symbol items. Both arrays are created before their loops, so a fill without lines or symbols
// shows [] and not a missing key.
Json::Value FillJson(const FillStruct& fill)
{
    Json::Value value(Json::objectValue);
    value["index"] = fill.index;
    value["flags"] = fill.flags;
    value["c1"] = PointJson(fill.c1);
    value["c2"] = PointJson(fill.c2);
    value["xSpacing"] = fill.xSpacing;
    value["ySpacing"] = fill.ySpacing;
    value["angle"] = fill.angle;
    value["percent"] = fill.percent;
    value["textureRotation"] = fill.textureRotation;
    value["textureXSize"] = fill.textureXSize;
    value["textureYSize"] = fill.textureYSize;
    value["textureStatus"] = fill.textureStatus;
    Json::Value& lines = value["vectorLines"] = Json::Value(Json::arrayValue);
    for (const FillLineStruct& line : fill.vectorLines) {
        Json::Value& item = lines.append(Json::Value(Json::objectValue));
        item["frequency"] = line.frequency;
        item["angle"] = line.angle;
        item["offsetLine"] = line.offsetLine;
        item["offset"] = PointJson(line.offset);
        // Set before the loop so that a line with no part lengths still has the key, with an empty
        // array.
        item["partLengths"] = Json::Value(Json::arrayValue);
        for (double length : line.partLengths)
            item["partLengths"].append(length);
    }
    Json::Value& symbols = value["symbolItems"] = Json::Value(Json::arrayValue);
    for (const auto& symbol : fill.symbolItems) {
        Json::Value& item = symbols.append(Json::Value(Json::objectValue));
        // The items are polymorphic, so the concrete type decides the key. A line gives {"line":
        // [[x, y], [x, y]]} with begin and end; an arc gives {"arc": [[x, y], [x, y], angle]} with
        // begin, origin and angle. An item of another type stays {}, which keeps the array as long
        // as symbolItems and the later items at their own index.
        if (const auto* line = dynamic_cast<const SymbolFillLine*>(symbol.get())) {
            item["line"] = Json::Value(Json::arrayValue);
            item["line"].append(PointJson(line->begin));
            item["line"].append(PointJson(line->end));
        } else if (const auto* arc = dynamic_cast<const SymbolFillArc*>(symbol.get())) {
            item["arc"] = Json::Value(Json::arrayValue);
            item["arc"].append(PointJson(arc->begin));
            item["arc"].append(PointJson(arc->origin));
            item["arc"].append(arc->angle);
        }
    }
    value["bitPattern"] = fill.bitPattern;
    value["name"] = fill.name;
    value["textureName"] = fill.textureName;
    value["category"] = fill.category;
    value["kind"] = fill.kind;
    return value;
}

// Keeps the nesting of the struct: the members of imageAttributes go into an object of their own,
// so its "type" cannot collide with a key of the material. fillColor is written as the plain value
// it holds, whereas the ColorRGB members become arrays.
Json::Value SurfaceMaterialJson(const MaterialStruct& material)
{
    Json::Value value(Json::objectValue);
    value["index"] = material.index;
    value["category"] = material.category;
    value["fillIndex"] = material.fillIndex;
    value["textureStatus"] = material.textureStatus;
    value["fillColor"] = material.fillColor;
    value["textureXSize"] = material.textureXSize;
    value["textureYSize"] = material.textureYSize;
    value["textureRotation"] = material.textureRotation;
    value["name"] = material.name;
    value["textureLocation"] = material.textureLocation;
    const MaterialStruct::ImageAttributes& image = material.imageAttributes;
    Json::Value& attributes = value["imageAttributes"] = Json::Value(Json::objectValue);
    attributes["type"] = image.type;
    attributes["surfaceColor"] = ColorJson(image.surfaceColor);
    attributes["ambientReflection"] = image.ambientReflection;
    attributes["diffuseReflection"] = image.diffuseReflection;
    attributes["specularReflection"] = image.specularReflection;
    attributes["transparency"] = image.transparency;
    attributes["shine"] = image.shine;
    attributes["transparencyAttenuation"] = image.transparencyAttenuation;
    attributes["emissionAttenuation"] = image.emissionAttenuation;
    attributes["specularColor"] = ColorJson(image.specularColor);
    attributes["emissionColor"] = ColorJson(image.emissionColor);
    return value;
}

// Starts from the holder's object, so "freeAttributes" and "propertySetsXml" stand beside the
// material's own keys. The "name" set here is the material's; the names of free attributes sit one
// level deeper, inside their array items.
Json::Value BuildingMaterialJson(const BuildingMaterialStruct& material)
{
    Json::Value value = HolderJson(material);
    value["name"] = material.name;
    value["category"] = material.category;
    value["description"] = material.description;
    value["manufacturer"] = material.manufacturer;
    value["index"] = material.index;
    value["replaceId"] = material.replaceId;
    value["flags"] = material.flags;
    value["id"] = material.id;
    value["korvexId"] = material.korvexId;
    value["version"] = material.version;
    value["connPriority"] = material.connPriority;
    value["cutFillPen"] = material.cutFillPen;
    value["cutFillPenLineType"] = material.cutFillPenLineType;
    value["cutFillPenLineThickness"] = material.cutFillPenLineThickness;
    value["cutFillPenColor"] = ColorJson(material.cutFillPenColor);
    value["cutFill"] = material.cutFill;
    value["cutFillBackgroundPen"] = material.cutFillBackgroundPen;
    value["cutMaterial"] = material.cutMaterial;
    value["cutFillOrientation"] = material.cutFillOrientation;
    value["thermalConductivity"] = material.thermalConductivity;
    value["density"] = material.density;
    value["heatCapacity"] = material.heatCapacity;
    value["embodiedEnergy"] = material.embodiedEnergy;
    value["embodiedCarbon"] = material.embodiedCarbon;
    value["showUncutLines"] = material.showUncutLines;
    value["collisionDetection"] = material.collisionDetection;
    return value;
}

// The values form a map of maps, written as an object of objects: an inner map stored under a name
// appears as values[name], with its own keys below that.
Json::Value ConditionJson(const BoundaryCondition& condition)
{
    Json::Value value(Json::objectValue);
    value["safetyRhMargin"] = condition.safetyRhMargin;
    value["rhsicr"] = condition.rhsicr;
    Json::Value& values = value["values"] = Json::Value(Json::objectValue);
    for (const auto& [name, inner] : condition.values)
        values[name] = MapJson(inner);
    return value;
}

// Extends the holder's object as BuildingMaterialJson does, then nests layers, lines, thermal data
// and the etics record. "ifcPropertiesXml" is a separate member from the holder's
// "propertySetsXml", and both are written.
Json::Value CompositeJson(const CompositeStruct& composite)
{
    Json::Value value = HolderJson(composite);
    value["index"] = composite.index;
    value["replaceId"] = composite.replaceId;
    value["flags"] = composite.flags;
    value["totalThickness"] = composite.totalThickness;
    value["korvexId"] = composite.korvexId;
    value["version"] = composite.version;
    value["applyOnSelection"] = composite.applyOnSelection;
    value["windLoad"] = composite.windLoad;
    value["addToFavorites"] = composite.addToFavorites;
    value["favoriteAttributes"] = MapJson(composite.favoriteAttributes);
    value["name"] = composite.name;
    value["category"] = composite.category;
    // Layers and lines are two independent arrays, each in the order of its own list; nothing here
    // pairs a line with a layer.
    Json::Value& layers = value["layers"] = Json::Value(Json::arrayValue);
    for (const CompositeLayerStruct& layer : composite.layers) {
        Json::Value& item = layers.append(Json::Value(Json::objectValue));
        item["layerId"] = layer.layerId;
        item["buildingMaterial"] = layer.buildingMaterial;
        item["endFacePen"] = layer.endFacePen;
        item["thickness"] = layer.thickness;
        item["flagBits"] = layer.flagBits;
        item["allplanTradeId"] = layer.allplanTradeId;
        item["allplanUnitId"] = layer.allplanUnitId;
        item["allplanLayerId"] = layer.allplanLayerId;
    }
    Json::Value& lines = value["lines"] = Json::Value(Json::arrayValue);
    for (const CompositeLineStruct& line : composite.lines) {
        Json::Value& item = lines.append(Json::Value(Json::objectValue));
        item["lineType"] = line.lineType;
        item["pen"] = line.pen;
        item["color"] = ColorJson(line.color);
    }
    Json::Value& thermal = value["thermalProperties"] = Json::Value(Json::objectValue);
    thermal["attributes"] = MapJson(composite.thermalProperties.attributes);
    thermal["interior"] = ConditionJson(composite.thermalProperties.interior);
    thermal["exterior"] = ConditionJson(composite.thermalProperties.exterior);
    // EticsJson is defined further down, outside the unnamed namespace; its declaration in the
    // header makes the call possible here.
    value["etics"] = EticsJson(composite.etics);
    value["ifcPropertiesXml"] = composite.ifcPropertiesXml;
    return value;
}

// Names the concrete class of a drawing element. The first cast that succeeds wins, so a class
// derived from another one in this chain has to be tested before its base, or it would be reported
// under the base's name. A null pointer fails the casts and gives "other", as does a class not
// listed here.
const char* ElementKind(const CACDocumentElement* element)
{
    if (dynamic_cast<const CACBlock*>(element) != nullptr)
        return "block";
    if (dynamic_cast<const CACUse*>(element) != nullptr)
        return "use";
    if (dynamic_cast<const CACGroupEnd*>(element) != nullptr)
        return "groupEnd";
    if (dynamic_cast<const CACGroup*>(element) != nullptr)
        return "group";
    if (dynamic_cast<const CACLine*>(element) != nullptr)
        return "line";
    if (dynamic_cast<const CACPolyline*>(element) != nullptr)
        return "polyline";
    if (dynamic_cast<const CACCircle*>(element) != nullptr)
        return "circle";
    if (dynamic_cast<const CACPath*>(element) != nullptr)
        return "path";
    if (dynamic_cast<const CACText*>(element) != nullptr)
        return "text";
    if (dynamic_cast<const CACImage*>(element) != nullptr)
        return "image";
    return "other";
}

// Summarises a drawing instead of copying its geometry: a moved point inside an element does not
// change the result, whereas an added, removed or reordered element does. The number of owned
// elements is written as well.
Json::Value ImageJson(const CACDocument& image)
{
    Json::Value value(Json::objectValue);
    value["name"] = Narrow(image.name);
    Json::Value& elements = value["elements"] = Json::Value(Json::arrayValue);
    for (const CACDocumentElement* element : image.elements)
        elements.append(ElementKind(element));
    Json::Value& blocks = value["blocks"] = Json::Value(Json::arrayValue);
    // Only the key of each entry is written; the block's content is left out.
    for (const auto& [id, block] : image.blocks)
        blocks.append(id);
    // The explicit cast picks one Json::Value constructor, since size_t can be ambiguous between
    // the integer overloads on some platforms.
    value["patterns"] = static_cast<Json::UInt64>(image.patterns.size());
    value["ownedElements"] = static_cast<Json::UInt64>(image.ownedElements.size());
    return value;
}

Json::Value ProfileJson(const ProfileStruct& profile)
{
    Json::Value value(Json::objectValue);
    value["name"] = profile.name;
    value["index"] = profile.index;
    value["flags"] = profile.flags;
    value["typeBit0"] = profile.typeBit0;
    value["typeBit2"] = profile.typeBit2;
    value["typeBit1"] = profile.typeBit1;
    value["imageAttributes"] = MapJson(profile.imageAttributes);
    // A profile without an image gets an explicit null, which differs both from a missing key and
    // from an image with no elements.
    value["image"] = profile.image != nullptr ? ImageJson(*profile.image) : Json::Value();
    return value;
}

// Applies write to the items in list order and collects the results, so an empty list gives [].
// Any callable that takes an item and returns a Json::Value fits, a plain function as well as a
// lambda.
template <typename List, typename Write>
Json::Value ListJson(const List& list, Write write)
{
    Json::Value value(Json::arrayValue);
    for (const auto& item : list)
        value.append(write(item));
    return value;
}

} // namespace

// Has external linkage because it is also declared in the header; CompositeJson uses it for the
// etics member. The three category texts and the anchor names are wide and get converted, and the
// anchors keep their list order.
Json::Value EticsJson(const EticsStruct& etics)
{
    Json::Value value(Json::objectValue);
    value["usageCategory"] = Narrow(etics.usageCategory);
    value["insulationType"] = Narrow(etics.insulationType);
    value["montageType"] = Narrow(etics.montageType);
    value["panelWidth"] = etics.panelWidth;
    value["panelHeight"] = etics.panelHeight;
    value["selectedAnchor"] = etics.selectedAnchor;
    Json::Value& anchors = value["anchors"] = Json::Value(Json::arrayValue);
    for (const SandwichAnchor& anchor : etics.anchors) {
        Json::Value& item = anchors.append(Json::Value(Json::objectValue));
        item["name"] = Narrow(anchor.name);
        item["montage"] = anchor.montage;
        item["guid"] = anchor.guid;
        item["rpanel"] = anchor.rpanel;
        item["rjoint"] = anchor.rjoint;
        item["inSituForce"] = anchor.inSituForce;
        item["otherAttributes"] = MapJson(anchor.otherAttributes);
    }
    return value;
}

Json::Value CatalogueJson(const CMaterialXMLParser& reader)
{
    Json::Value value(Json::objectValue);
    value["hasData"] = reader.HasData();
    // The fills are held through pointers, so a lambda dereferences them before FillJson; the
    // other lists hold items that their writers take directly.
    value["fills"] = ListJson(reader.GetFills(), [](const auto& fill) { return FillJson(*fill); });
    value["materials"] = ListJson(reader.GetMaterials(), SurfaceMaterialJson);
    value["buildingMaterials"] = ListJson(reader.GetBuildingMaterials(), BuildingMaterialJson);
    value["composites"] = ListJson(reader.GetComposites(), CompositeJson);
    value["profiles"] = ListJson(reader.GetProfiles(), ProfileJson);
    return value;
}

} // namespace korvex::test
