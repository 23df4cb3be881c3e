/*
 * Loads a catalogue document, fills record lists from it, and converts items or records into
 * user-data blocks and properties. Parse has the base class load the file into m_document, and
 * ReadItems then gathers the elements of each kind and hands them to the reader functions.
 * GetUserData walks the same m_document, so it finds an item only after a successful load. The
 * static functions need no document: ProcessEtics and DumpEtics are counterparts for ETICS data,
 * and FillCompositeStructUserData writes a composite record into user data.
 */
#include "Catalogue/CMaterialXMLParser.h"

#include <set>
#include <string_view>

#include "Catalogue/CatalogueGraphicReaders.h"
#include "Catalogue/CatalogueMaterialReaders.h"
#include "Catalogue/CatalogueUserData.h"
#include "Catalogue/CatalogueXml.h"
#include "Formats/KXTinyXml.h"
#include "Formats/KXXMLUtils.h"
#include "Library/utils.h"
#include "Text/CLocaleNumbers.h"
#include "UserData/KorvexUserData.h"
#include "UserData/UserDataXml.h"

namespace {

// The elements of the document named so, depth first in document order.
std::vector<TiXmlElement*> ElementsNamed(TiXmlDocument& document, const char* name)
{
    // The search collects every match before a caller reads the first one. The pointers belong to
    // the document and are valid only as long as it is.
    std::vector<TiXmlNode*> nodes;
    CXMLParser::FindNodesByTagName(&document, name, nodes);
    std::vector<TiXmlElement*> elements;
    elements.reserve(nodes.size());
    for (TiXmlNode* node : nodes)
        elements.push_back(node->ToElement());
    return elements;
}

// An anchor attribute read as C's atof reads it: the leading number, 0 without one.
double LeadingNumber(const char* text)
{
    // A null text is replaced by an empty one first, so both end as 0.
    return LeadingDoubleC(text != nullptr ? text : "").value_or(0.0);
}

// Counterpart of AddAnchor. The guid is accepted in two spellings, of which AddAnchor writes the
// lower-case one. An attribute with no field of its own is kept in otherAttributes, so that
// writing the anchor again does not lose it.
void ReadAnchorAttribute(const TiXmlAttribute& attribute, SandwichAnchor& anchor)
{
    const std::string& name = attribute.NameTStr();
    if (name == "Guid" || name == "guid")
        anchor.guid = attribute.ValueStr();
    else if (name == "Name")
        anchor.name = KXXMLUtils::Utf8ToWchar(attribute.Value());
    else if (name == "Montage")
        anchor.montage = attribute.ValueStr();
    else if (name == "Rpanel")
        anchor.rpanel = LeadingNumber(attribute.Value());
    else if (name == "Rjoint")
        anchor.rjoint = LeadingNumber(attribute.Value());
    else if (name == "InSituForce")
        anchor.inSituForce = LeadingNumber(attribute.Value());
    else
        anchor.otherAttributes[name] = KXXMLUtils::Utf8ToWchar(attribute.Value());
}

// Appends to the list without clearing it; ProcessEtics empties it beforehand. Only direct
// "Anchor" children count.
void ReadAnchors(const TiXmlElement& anchors, std::vector<SandwichAnchor>& list)
{
    for (const TiXmlElement* element = KXXMLUtils::FirstChildElement(&anchors, "Anchor"); element != nullptr;
         element = KXXMLUtils::NextSiblingElement(element, "Anchor")) {
        // A new record for each element, so an attribute missing here cannot keep the value of the
        // anchor before.
        SandwichAnchor anchor;
        for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next())
            ReadAnchorAttribute(*attribute, anchor);
        list.push_back(std::move(anchor));
    }
}

// A number as TinyXML's double attributes print it ("%g"), in the C locale.
void SetNumberAttribute(TiXmlElement& element, const char* name, double value)
{
    // The number is turned into text here because the decimal point must not depend on the process
    // locale. With "%g" six significant digits remain: 0.12345678 is written as 0.123457.
    element.SetAttribute(name, CUtils::FromDouble(value));
}

// The element at the path part "name" or "name[index]" under the parent; null
// when there is none.
TiXmlElement* StepTo(TiXmlElement& parent, const std::string& part)
{
    const size_t open = part.find('[');
    // A part without an index means the first child of that name. The final false keeps the lookup
    // from creating the element, since the catalogue document must stay as loaded.
    if (open == std::string::npos)
        return KXXMLUtils::FindChildElementByName(&parent, part.c_str(), 0, false);
    const std::string name = part.substr(0, open);
    const size_t last = part.size() - 1;
    // For "Fill[2]", open is 4 and last is 6, so one character from position 5 is taken: "2". A
    // part ending in "[" has last equal to open; the test then gives an empty text, hence index 0,
    // and keeps the unsigned length from wrapping.
    const std::string indexText = last > open ? part.substr(open + 1, last - open - 1) : std::string();
    const int index = static_cast<int>(CUtils::ToLongLong(indexText.c_str(), 10, 0));
    // A part such as "[2]" has no name and counts as not found.
    if (name.empty())
        return nullptr;
    return KXXMLUtils::FindChildElementByName(&parent, name.c_str(), index, false);
}

// Children of an item that GetUserData does not write.
bool IsUnwrittenChild(const TiXmlElement& child)
{
    // Built once, at the first call; the views point at string literals and so stay valid. The
    // comparison is case-sensitive, which is why "Flags" and "flags" are both listed.
    static const std::set<std::string_view> kNames = {"SandwichType", "Model", "Files", "Flags", "Index", "ID",
        "Xml", "Guid", "Name", "Class", "Skin", "SkinFaceLine", "Layers", "Parameters", "KorvexUserData",
        "ReplaceID", "flags", "TotalThickness", "ApplyOnSelection", "AddToFavorites", "Density", "HeatCapacity",
        "ThermalConductivity", "EmbodiedEnergy", "EmbodiedCarbon", "CutFill", "CutFillPen", "CutFillBackgroundPen",
        "CutFillOrientation", "CutMaterial", "ConnPriority", "ShowUncutLines", "CollisionDetection", "Description",
        "Manufacturer", "Transparency"};
    return kNames.count(child.ValueStr()) != 0 || CatalogueXml::HasNameHash(child, CatalogueXml::kManufacturerHash)
        || CatalogueXml::HasNameHash(child, CatalogueXml::kIgnoredMaterialHash)
        || CatalogueXml::HasNameHash(child, CatalogueXml::kIgnoredItemHash);
}

// Writes one child of the item into the user data; what becomes a free attribute
// is collected instead.
void WriteItemChild(const TiXmlElement& child, KorvexUserData& data, KXFreeAttributeHolder& collected)
{
    using namespace CatalogueUserData;
    // The order of the tests matters: IsUnwrittenChild comes last, so a name it lists is still
    // written when an earlier test accepts it. "Etics" and "Properties" empty their block first,
    // so a repeated element replaces the earlier content, while "IFCProperties" adds a copy to
    // what the block "IFC" already holds.
    const std::string& name = child.ValueStr();
    KorvexXMLProperties properties = data.GetProperties();
    if (CatalogueXml::IsIdentifier(child))
        properties.SetUniquePropertyValue("guid", CatalogueXml::Text(child));
    else if (name == "Version")
        properties.SetUniquePropertyValue("version", CatalogueXml::Text(child));
    else if (name == "Comments")
        properties.SetUniquePropertyValue("full_description", CatalogueXml::Text(child));
    else if (name == "WindLoad")
        properties.SetUniquePropertyValue("wind_load", CatalogueXml::Flag(child) ? 1 : 0);
    else if (name == "Etics")
        CopyChildElements(child, EmptiedBlock(data, "Etics"));
    else if (name == "Properties")
        CopyChildElements(child, EmptiedBlock(data, "Psets"));
    else if (name == "IFCProperties")
        AppendCopy(child, data.GetData("IFC"));
    else if (name == "ThermalProperties") {
        ThermalPropertiesStruct thermal;
        CatalogueMaterialReaders::ReadThermalProperties(child, thermal);
        // Without thermal attributes the block is left as it was.
        if (!thermal.attributes.empty())
            WriteThermalBlock(data, thermal);
    } else if (!IsUnwrittenChild(child))
        CatalogueXml::AppendFreeAttribute(child, collected);
}

// The block "IFC" holds the content of the composite's "<IFC>" text.
void WriteIfcBlock(const std::string& ifcPropertiesXml, KorvexUserData& data)
{
    // Emptied before the text is tested, so a composite without IFC text does not keep the content
    // of an earlier write.
    TiXmlElement& block = CatalogueUserData::EmptiedBlock(data, "IFC");
    if (ifcPropertiesXml.empty())
        return;
    // The text is parsed into a separate element and merged afterwards. The nesting limit is taken
    // from the place of the target block, because that is where the content ends up.
    TiXmlElement parsed("IFC");
    KXTinyXml::ParseElement(parsed, ifcPropertiesXml, TIXML_ENCODING_UTF8, UserDataXml::NestingAllowedAt(block));
    KXXMLUtils::MergeNodeTrees(block, parsed);
}

} // namespace

CMaterialXMLParser::CMaterialXMLParser() = default;

CMaterialXMLParser::~CMaterialXMLParser() = default;

TiXmlDocument* CMaterialXMLParser::Parse(const std::wstring& path, MKXProgressListener& listener)
{
    // Reset before loading, so that a failed load leaves HasData false.
    m_hasData = false;
    if (CXMLParser::Parse(path) == nullptr)
        return nullptr;
    ReadItems(listener);
    m_hasData = !m_fills.empty() || !m_materials.empty() || !m_buildingMaterials.empty() || !m_composites.empty()
        || !m_profiles.empty();
    return m_document;
}

// One pass over the whole document for each kind, so a list keeps document order within its kind,
// but the order between kinds is lost. Fills, surface materials and building materials are all
// kept; composites and profiles must pass a test first.
void CMaterialXMLParser::ReadItems(MKXProgressListener& listener)
{
    using namespace CatalogueGraphicReaders;
    for (TiXmlElement* element : ElementsNamed(*m_document, "Fill"))
        m_fills.push_back(ReadFill(*element));
    for (TiXmlElement* element : ElementsNamed(*m_document, "Material"))
        m_materials.push_back(ReadSurfaceMaterial(*element));
    for (TiXmlElement* element : ElementsNamed(*m_document, "BuildingMaterial"))
        m_buildingMaterials.push_back(CatalogueMaterialReaders::ReadBuildingMaterial(*element));
    for (TiXmlElement* element : ElementsNamed(*m_document, "CompositeWall")) {
        CompositeStruct composite;
        // A composite that ReadComposite turns down is dropped together with whatever was read
        // into it.
        if (CatalogueMaterialReaders::ReadComposite(*element, composite))
            m_composites.push_back(std::move(composite));
    }
    for (TiXmlElement* element : ElementsNamed(*m_document, "Profile")) {
        ProfileStruct profile = ReadProfile(*element, listener);
        // The image is created only by a "VectorImage" child, so a profile without one is left out
        // of the list.
        if (profile.image != nullptr)
            m_profiles.push_back(std::move(profile));
    }
}

bool CMaterialXMLParser::GetUserData(const std::wstring& path, KorvexUserData& data)
{
    // A file that failed to load leaves what the parser built; that is no catalogue.
    TiXmlElement* item = m_document != nullptr && !m_document->Error() ? m_document->RootElement() : nullptr;
    // Each part moves one level down. "Group/Item[1]" goes from the root to its first "Group"
    // child and from there to the second "Item" child of that group.
    for (const std::string& part : CUtils::Split(CUtils::WstringToStringUTF8(path), '/', true, true)) {
        // Stops at the first part that finds nothing, as StepTo needs an existing parent.
        if (item == nullptr)
            break;
        item = StepTo(*item, part);
    }
    // Decided before the first write, which is what leaves data untouched on failure.
    if (item == nullptr)
        return false;
    KXFreeAttributeHolder collected;
    for (const TiXmlElement* child = item->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        WriteItemChild(*child, data, collected);
    // WriteItemChild only gathers the free attributes; they are written here in one go, after all
    // children have been visited.
    CatalogueUserData::WriteFreeAttributes(data, collected.freeAttributes, true);
    return true;
}

void CMaterialXMLParser::ProcessEtics(const TiXmlElement* element, EticsStruct& etics)
{
    using namespace KXXMLUtils;
    // ReadAnchors appends, so the anchors of an earlier read must go first. The other fields are
    // overwritten below with the value found or the default, so etics may be reused.
    etics.anchors.clear();
    etics.usageCategory = GetElementValue(FirstChildElement(element, "UsageCategory"), L"A");
    etics.insulationType = GetElementValue(FirstChildElement(element, "InsulationType"), L"");
    etics.montageType = GetElementValue(FirstChildElement(element, "MontageType"), L"A");
    etics.selectedAnchor = GetElementIntValue(FirstChildElement(element, "SelectedAnchor"), 0);
    etics.panelWidth = GetElementDoubleValue(FirstChildElement(element, "PanelWidth"), 0.0);
    etics.panelHeight = GetElementDoubleValue(FirstChildElement(element, "PanelHeight"), 0.0);
    if (const TiXmlElement* anchors = FirstChildElement(element, "Anchors"))
        ReadAnchors(*anchors, etics.anchors);
}

// Expects an element without older ETICS content: a size of 0 is skipped, not removed, and a
// second call on the same element would list the anchors twice.
void CMaterialXMLParser::DumpEtics(const EticsStruct& etics, TiXmlElement& element)
{
    using namespace KXXMLUtils;
    // The final true creates the child when it is missing, which is also why the "Anchors" result
    // below can be dereferenced.
    SetElementTextValue(FindChildElementByName(&element, "UsageCategory", 0, true), etics.usageCategory);
    SetElementTextValue(FindChildElementByName(&element, "InsulationType", 0, true), etics.insulationType);
    SetElementTextValue(FindChildElementByName(&element, "MontageType", 0, true), etics.montageType);
    SetElementIntValue(FindChildElementByName(&element, "SelectedAnchor", 0, true), etics.selectedAnchor);
    // A width of 0 needs no element, because ProcessEtics reads a missing one as 0.
    if (etics.panelWidth != 0)
        SetElementDoubleValue(FindChildElementByName(&element, "PanelWidth", 0, true), etics.panelWidth);
    if (etics.panelHeight != 0)
        SetElementDoubleValue(FindChildElementByName(&element, "PanelHeight", 0, true), etics.panelHeight);
    TiXmlElement& anchors = *FindChildElementByName(&element, "Anchors", 0, true);
    for (const SandwichAnchor& anchor : etics.anchors)
        AddAnchor(anchors, anchor);
}

void CMaterialXMLParser::DumpBoundaryConditions(const BoundaryCondition& condition, TiXmlElement& element)
{
    element.Clear();
    SetNumberAttribute(element, "safetyRhMargin", condition.safetyRhMargin);
    SetNumberAttribute(element, "Rhsicr", condition.rhsicr);
    // Each entry becomes a child element named by its key, and its inner pairs become number
    // attributes of that child.
    for (const auto& [name, values] : condition.values) {
        TiXmlElement& child = *KXXMLUtils::FindChildElementByName(&element, name.c_str(), 0, true);
        for (const auto& [attribute, value] : values)
            SetNumberAttribute(child, attribute.c_str(), value);
    }
}

void CMaterialXMLParser::AddAnchor(TiXmlElement& parent, const SandwichAnchor& anchor)
{
    // A new element for each anchor; finding one by name would write all anchors into the same
    // element.
    TiXmlElement& element = *KXXMLUtils::NewChildElementByName(parent, "Anchor");
    element.SetAttribute("Name", KXXMLUtils::WcharToUtf8(anchor.name));
    element.SetAttribute("guid", anchor.guid);
    element.SetAttribute("Montage", anchor.montage);
    SetNumberAttribute(element, "Rpanel", anchor.rpanel);
    SetNumberAttribute(element, "Rjoint", anchor.rjoint);
    SetNumberAttribute(element, "InSituForce", anchor.inSituForce);
    // ReadAnchorAttribute puts only names without a field here, so for anchors it has read these
    // do not overwrite the attributes set above.
    for (const auto& [name, value] : anchor.otherAttributes)
        element.SetAttribute(name, KXXMLUtils::WcharToUtf8(value));
}

void CMaterialXMLParser::FillCompositeStructUserData(const CompositeStruct& composite, KorvexUserData& data)
{
    WriteIfcBlock(composite.ifcPropertiesXml, data);
    CatalogueUserData::WriteThermalBlock(data, composite.thermalProperties);
    SetPropertiesUserData(composite, data);
    KorvexXMLProperties properties = data.GetProperties();
    // Set after the free attributes, so that the composite's own id, version and wind load win
    // over free attributes of the same names.
    properties.SetUniquePropertyValue("guid", composite.korvexId);
    properties.SetUniquePropertyValue("version", composite.version);
    properties.SetUniquePropertyValue("wind_load", composite.windLoad ? 1 : 0);
    // Removed so that a value from an earlier state of the data does not stand beside the new
    // version.
    properties.ClearUniqueProperty("checked_version");
    // The anchors alone decide: without them the whole block goes, even when a panel size or usage
    // category is set.
    if (composite.etics.anchors.empty()) {
        data.ClearData("Etics");
        return;
    }
    // The emptied block is what DumpEtics needs, so no older size or anchor survives.
    DumpEtics(composite.etics, CatalogueUserData::EmptiedBlock(data, "Etics"));
}

void CMaterialXMLParser::SetPropertiesUserData(const KXFreeAttributeHolder& holder, KorvexUserData& data)
{
    // A composite can be passed as the holder, as FillCompositeStructUserData does.
    CatalogueUserData::WriteFreeAttributes(data, holder.freeAttributes, false);
    data.GetPropertySets().SetFromSerializedData(holder.propertySetsXml);
}
