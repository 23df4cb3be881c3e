/*
 * Fills building material and composite records from catalogue XML elements. Each reader first
 * picks out the values it looks up in any case, then walks the child elements in document order: a
 * table maps an exact element name to a small function, and a child that no rule names goes to a
 * fallback that skips it or keeps it as a free attribute. Since the rules run in document order, a
 * repeated single value ends as its last occurrence, while skins, face lines, printed property
 * sets and free attributes accumulate. A composite hands its thermal child to
 * ReadThermalProperties and its "Etics" child to CMaterialXMLParser.
 */
#include "Catalogue/CatalogueMaterialReaders.h"

#include "Catalogue/CMaterialXMLParser.h"
#include "Catalogue/CatalogueXml.h"
#include "Formats/KXXMLUtils.h"
#include "Library/utils.h"

using namespace CatalogueXml;

namespace CatalogueMaterialReaders {

namespace {

// The "CutFillPen" element's attributes, matched in any case.
void ReadCutFillPenAttributes(const TiXmlElement& element, BuildingMaterialStruct& material)
{
    // An attribute that is missing leaves its field as it was, and other attribute names are
    // passed over.
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        const std::string& name = attribute->NameTStr();
        if (CUtils::StringsEqualsCaseInsensitive(name, std::string("LineType")))
            material.cutFillPenLineType = static_cast<int32_t>(CUtils::ToLongLong(attribute->Value(), 10, 0));
        else if (CUtils::StringsEqualsCaseInsensitive(name, std::string("LineThickness")))
            material.cutFillPenLineThickness = CUtils::ToDouble(attribute->Value(), false, 0.0);
        else if (CUtils::StringsEqualsCaseInsensitive(name, std::string("ColorRGB")))
            material.cutFillPenColor = ParseColorRGB(attribute->ValueStr());
    }
}

// Names match with their case, so "flags" is a rule here while "Flags" would fall through to
// ReadOtherMaterialChild and become a free attribute. The entries that use Short keep only 16
// bits: a text of 40000 is stored as -25536. "Properties" appends, so several such children end up
// printed one after the other.
const ChildRule<BuildingMaterialStruct> kBuildingMaterialRules[] = {
    {"Name", [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.name = Text(c); }},
    {"ID", [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.id = Short(c); }},
    {"Index", [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.index = Integer(c); }},
    {"ReplaceID", [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.replaceId = Integer(c); }},
    {"flags", [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.flags = Short(c); }},
    {"Version", [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.version = Text(c); }},
    {"Description", [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.description = Text(c); }},
    {"Manufacturer", [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.manufacturer = Text(c); }},
    {"Properties", [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.propertySetsXml += Printed(c); }},
    {"CutFill", [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.cutFill = static_cast<int16_t>(Short(c)); }},
    {"CutFillBackgroundPen",
        [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.cutFillBackgroundPen = Short(c); }},
    {"CutFillPen",
        [](const TiXmlElement& c, BuildingMaterialStruct& m) {
            // The pen number is the element's own text, while line type, thickness and colour sit
            // in its attributes, so this one child fills four fields.
            m.cutFillPen = Short(c);
            ReadCutFillPenAttributes(c, m);
        }},
    {"CutFillOrientation", [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.cutFillOrientation = Text(c); }},
    {"CutMaterial",
        [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.cutMaterial = static_cast<int16_t>(Short(c)); }},
    {"ConnPriority", [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.connPriority = Short(c); }},
    {"ThermalConductivity", [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.thermalConductivity = Real(c); }},
    {"Density", [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.density = Real(c); }},
    {"HeatCapacity", [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.heatCapacity = Real(c); }},
    {"EmbodiedEnergy", [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.embodiedEnergy = Real(c); }},
    {"EmbodiedCarbon", [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.embodiedCarbon = Real(c); }},
    {"ShowUncutLines", [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.showUncutLines = TrueTest(c); }},
    {"CollisionDetection",
        [](const TiXmlElement& c, BuildingMaterialStruct& m) { m.collisionDetection = TrueTest(c); }},
};

// A child of a building material that no literal rule names.
void ReadOtherMaterialChild(const TiXmlElement& child, BuildingMaterialStruct& material)
{
    // The identifier has already been taken by ReadBuildingMaterial; without this test it would be
    // stored a second time as a free attribute. The two hashed names are dropped for good.
    if (IsIdentifier(child) || HasNameHash(child, kIgnoredMaterialHash) || HasNameHash(child, kIgnoredItemHash))
        return;
    // This shares its field with the "Manufacturer" rule, so when a material has both elements the
    // one later in the document wins.
    if (HasNameHash(child, kManufacturerHash))
        material.manufacturer = Text(child);
    else
        AppendFreeAttribute(child, material);
}

// Applied through ApplyChildRules, which ignores whether a rule matched: unlike at the material or
// composite level, an unknown child of a skin is dropped and not kept as a free attribute.
const ChildRule<CompositeLayerStruct> kLayerRules[] = {
    {"BuildingMaterialIndex", [](const TiXmlElement& c, CompositeLayerStruct& l) { l.buildingMaterial = Short(c); }},
    {"EndFacePen", [](const TiXmlElement& c, CompositeLayerStruct& l) { l.endFacePen = static_cast<int16_t>(Short(c)); }},
    {"FillThickness", [](const TiXmlElement& c, CompositeLayerStruct& l) { l.thickness = static_cast<float>(Real(c)); }},
    {"FlagBits",
        [](const TiXmlElement& c, CompositeLayerStruct& l) {
            // The words are searched for anywhere in the text and with their case, so separators
            // do not matter: "SkinIsFinish SkinIsCore" gives kFinish | kCore, and a text with
            // neither word gives 0.
            static const WordBit kWords[] = {
                {"SkinIsFinish", CompositeLayerStruct::kFinish}, {"SkinIsCore", CompositeLayerStruct::kCore}};
            l.flagBits = static_cast<int16_t>(BitsOfWords(Text(c), kWords));
        }},
    {"AllpTrade", [](const TiXmlElement& c, CompositeLayerStruct& l) { l.allplanTradeId = Integer(c); }},
    {"AllpUnit", [](const TiXmlElement& c, CompositeLayerStruct& l) { l.allplanUnitId = Integer(c); }},
    {"AllpLayer", [](const TiXmlElement& c, CompositeLayerStruct& l) { l.allplanLayerId = Integer(c); }},
};

// As with the layers, children outside this table are dropped.
const ChildRule<CompositeLineStruct> kLineRules[] = {
    {"Pen", [](const TiXmlElement& c, CompositeLineStruct& l) { l.pen = static_cast<int16_t>(Short(c)); }},
    {"LineType", [](const TiXmlElement& c, CompositeLineStruct& l) { l.lineType = Short(c); }},
};

// The element's text decides the flag and its attributes are kept beside it by name. A second such
// element overwrites the flag but merges its attributes into the same map, replacing those of
// equal name.
void ReadFavorites(const TiXmlElement& element, CompositeStruct& composite)
{
    composite.addToFavorites = Flag(element);
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next())
        composite.favoriteAttributes[attribute->NameTStr()] = KXXMLUtils::Utf8ToWchar(attribute->Value());
}

// The "Name" rule does nothing on purpose: the composite's name comes from the attribute of that
// name, and without the rule the child would reach ReadOtherCompositeChild and become a free
// attribute. "Properties" and "IFCProperties" append their printed elements, and only the latter
// are given a common root later, in ReadComposite.
const ChildRule<CompositeStruct> kCompositeRules[] = {
    {"Index", [](const TiXmlElement& c, CompositeStruct& s) { s.index = Integer(c); }},
    {"ReplaceID", [](const TiXmlElement& c, CompositeStruct& s) { s.replaceId = Integer(c); }},
    {"Flags",
        [](const TiXmlElement& c, CompositeStruct& s) {
            // One composite can serve several uses: a text with "CompositeWall" and
            // "CompositeRoof" sets kWall | kRoof. The result replaces the earlier flags, it is not
            // added to them.
            static const WordBit kWords[] = {{"CompositeWall", CompositeStruct::kWall},
                {"CompositeSlab", CompositeStruct::kSlab}, {"CompositeRoof", CompositeStruct::kRoof},
                {"CompositeShell", CompositeStruct::kShell}};
            s.flags = static_cast<int16_t>(BitsOfWords(Text(c), kWords));
        }},
    {"TotalThickness", [](const TiXmlElement& c, CompositeStruct& s) { s.totalThickness = Real(c); }},
    {"Version", [](const TiXmlElement& c, CompositeStruct& s) { s.version = Text(c); }},
    {"ApplyOnSelection", [](const TiXmlElement& c, CompositeStruct& s) { s.applyOnSelection = Flag(c); }},
    {"WindLoad", [](const TiXmlElement& c, CompositeStruct& s) { s.windLoad = Flag(c); }},
    {"AddToFavorites", ReadFavorites},
    {"Skin",
        [](const TiXmlElement& c, CompositeStruct& s) {
            // A new record for each skin keeps values of the previous one from carrying over where
            // a child is missing. The layers stand in document order, and a skin without a single
            // known child still adds a layer, which counts for the test at the end of
            // ReadComposite.
            CompositeLayerStruct layer;
            ApplyChildRules(kLayerRules, c, layer);
            s.layers.push_back(layer);
        }},
    {"SkinFaceLine",
        [](const TiXmlElement& c, CompositeStruct& s) {
            // Lines are collected in their own list, in document order. They are not tied to a
            // layer here and do not count as one when ReadComposite decides whether to keep the
            // composite.
            CompositeLineStruct line;
            ApplyChildRules(kLineRules, c, line);
            s.lines.push_back(line);
        }},
    {"ThermalProperties",
        [](const TiXmlElement& c, CompositeStruct& s) { ReadThermalProperties(c, s.thermalProperties); }},
    {"Etics", [](const TiXmlElement& c, CompositeStruct& s) { CMaterialXMLParser::ProcessEtics(&c, s.etics); }},
    {"Properties", [](const TiXmlElement& c, CompositeStruct& s) { s.propertySetsXml += Printed(c); }},
    {"IFCProperties", [](const TiXmlElement& c, CompositeStruct& s) { s.ifcPropertiesXml += Printed(c); }},
    {"Name", [](const TiXmlElement&, CompositeStruct&) {}},
};

// A child of a composite that no literal rule names.
void ReadOtherCompositeChild(const TiXmlElement& child, CompositeStruct& composite)
{
    // The hashes for a manufacturer and for the ignored material element have no special meaning
    // in a composite, so elements with those names are kept as free attributes.
    if (IsIdentifier(child) || HasNameHash(child, kIgnoredItemHash))
        return;
    // A child without text adds nothing; the result is ignored because there is no further
    // fallback.
    AppendFreeAttribute(child, composite);
}

// When the same side is described twice, the second element overwrites both numbers, with 0 for a
// missing one, but merges into the values already collected.
void ReadBoundaryCondition(const TiXmlElement& element, BoundaryCondition& condition)
{
    condition.safetyRhMargin = KXXMLUtils::GetAttributeDoubleValue(&element, "safetyRhMargin", 0.0);
    condition.rhsicr = KXXMLUtils::GetAttributeDoubleValue(&element, "Rhsicr", 0.0);
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        // Indexing creates the entry, so a child without attributes still leaves an empty map
        // under its name. Children of the same name share one map, where a later attribute
        // replaces an earlier one of equal name.
        std::map<std::string, double>& values = condition.values[child->ValueStr()];
        for (const TiXmlAttribute* attribute = child->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next())
            values[attribute->NameTStr()] = CUtils::ToDouble(attribute->Value(), true, 0.0);
    }
}

} // namespace

BuildingMaterialStruct ReadBuildingMaterial(const TiXmlElement& element)
{
    BuildingMaterialStruct material;
    // "korvexID" wins over "RefID" wherever the two stand in the element. The choice depends on
    // the child being there, not on its text: an empty "korvexID" still keeps "RefID" from being
    // used.
    const TiXmlElement* identifier = FirstChildIgnoringCase(element, "korvexID");
    if (identifier == nullptr)
        identifier = FirstChildIgnoringCase(element, "RefID");
    if (identifier != nullptr)
        material.korvexId = Text(*identifier);
    material.category = AttributeIgnoringCase(element, "Category", "");
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        if (!ApplyChildRule(kBuildingMaterialRules, *child, material))
            ReadOtherMaterialChild(*child, material);
    return material;
}

// The record is added to and not reset, so it should come in fresh: layers, lines and printed
// properties of an earlier read would otherwise stay in front of the new ones. It is filled even
// when the result is false.
bool ReadComposite(const TiXmlElement& element, CompositeStruct& composite)
{
    if (const TiXmlElement* identifier = FirstChildIgnoringCase(element, "korvexID"))
        composite.korvexId = Text(*identifier);
    // "Sandwich" stands in only for a missing attribute; one that is present but empty gives an
    // empty name.
    composite.name = AttributeIgnoringCase(element, "Name", "Sandwich");
    composite.category = AttributeIgnoringCase(element, "Category", "");
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        if (!ApplyChildRule(kCompositeRules, *child, composite))
            ReadOtherCompositeChild(*child, composite);
    // Must follow the loop, because each "IFCProperties" child only appends its own printed
    // element. Two of them would be siblings without a parent; the wrapper gives them a single
    // root. An empty string stays empty and gets no bare root.
    if (!composite.ifcPropertiesXml.empty())
        composite.ifcPropertiesXml = "<IFC>" + composite.ifcPropertiesXml + "</IFC>";
    // The thickness is the one the element states, not a sum over the layers. Three skins with a
    // missing "TotalThickness" therefore depend on the record's initial value, and a text that is
    // not a number reads as 0 and drops the composite.
    return !composite.layers.empty() && composite.totalThickness > 0;
}

void ReadThermalProperties(const TiXmlElement& element, ThermalPropertiesStruct& thermal)
{
    // Only the attributes start afresh. The interior and exterior conditions are not cleared, so
    // values already in the record stay unless a child below replaces them.
    thermal.attributes.clear();
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next())
        thermal.attributes[attribute->NameTStr()] = KXXMLUtils::Utf8ToWchar(attribute->Value());
    for (const TiXmlElement* child = KXXMLUtils::FirstChildElement(&element, "BoundaryCondition"); child != nullptr;
         child = KXXMLUtils::NextSiblingElement(child, "BoundaryCondition")) {
        // The null test has to come first, since a string_view cannot be built from a null
        // pointer. A missing "IsInternal", and also "false" in lower case, selects the interior
        // condition.
        const char* internal = child->Attribute("IsInternal");
        const bool exterior = internal != nullptr && std::string_view(internal) == "False";
        ReadBoundaryCondition(*child, exterior ? thermal.exterior : thermal.interior);
    }
}

} // namespace CatalogueMaterialReaders
