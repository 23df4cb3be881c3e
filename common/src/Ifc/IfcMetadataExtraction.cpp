#include "Ifc/IfcMetadataExtraction.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "Files/NativePath.h"
#include "Formats/KXTinyXml.h"
#include "Formats/KXXMLUtils.h"
#include "Ifc/StepFile.h"
#include "Library/utils.h"
#include "Platform/FileReplace.h"

namespace {

constexpr char XlinkNamespace[] = "http://www.w3.org/1999/xlink";
constexpr char XmlnsXlink[] = "xmlns:xlink";
constexpr char Href[] = "xlink:href";
constexpr char Id[] = "id";
constexpr char Name[] = "Name";

constexpr char PropertySetElement[] = "IfcPropertySet";
constexpr char ElementQuantityElement[] = "IfcElementQuantity";
constexpr char MaterialElement[] = "IfcMaterial";
constexpr char OpeningElement[] = "IfcOpeningElement";

// Arguments by position (0 is the first) of the entities read.
constexpr size_t RelatedObjects = 4;    // IfcRelDefines..., IfcRelAssociates...
constexpr size_t RelatingObject = 5;    // the set, the type, the material
constexpr size_t RelationArguments = 6; // IfcRelDefinesByType has exactly these
constexpr size_t SetName = 2;
constexpr size_t SetProperties = 4;
constexpr size_t MethodOfMeasurement = 4;
constexpr size_t SetQuantities = 5;
constexpr size_t PropertyDescription = 1;
constexpr size_t NominalValue = 2;
constexpr size_t QuantityValue = 3;
constexpr size_t ComplexMembers = 2;
constexpr size_t Discrimination = 3;

struct QuantityKind {
    const char* entity;
    const char* element;
    const char* valueAttribute;
};
constexpr QuantityKind QuantityKinds[] = {
    {"IFCQUANTITYLENGTH", "IfcQuantityLength", "LengthValue"},
    {"IFCQUANTITYAREA", "IfcQuantityArea", "AreaValue"},
    {"IFCQUANTITYVOLUME", "IfcQuantityVolume", "VolumeValue"},
    {"IFCQUANTITYWEIGHT", "IfcQuantityWeight", "WeightValue"},
    {"IFCQUANTITYTIME", "IfcQuantityTime", "TimeValue"},
    {"IFCQUANTITYCOUNT", "IfcQuantityCount", "CountValue"},
    {"IFCPHYSICALCOMPLEXQUANTITY", "IfcPhysicalComplexQuantity", "Discrimination"},
};
constexpr char ComplexQuantity[] = "IFCPHYSICALCOMPLEXQUANTITY";

const StepArgument* ArgumentAt(const StepRecord& record, size_t position)
{
    return position < record.arguments.size() ? &record.arguments[position] : nullptr;
}

// The text up to its first NUL: an XML document cannot hold one, so a GUID or
// name compares with what the saved file gives back on the next run.
std::string XmlText(std::string text)
{
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

// The argument's text as it stands in the file (a GUID); empty when it is missing.
std::string StoredText(const StepRecord& record, size_t position)
{
    const StepArgument* argument = ArgumentAt(record, position);
    return argument != nullptr ? XmlText(argument->text) : std::string();
}

std::string Decoded(const StepArgument& argument)
{
    return XmlText(CUtils::WstringToStringUTF8(argument.GetUnescapedStringValue()));
}

std::string Decoded(const StepRecord& record, size_t position)
{
    const StepArgument* argument = ArgumentAt(record, position);
    return argument != nullptr ? Decoded(*argument) : std::string();
}

// The items of a list argument; none for a missing argument or one of another kind.
const std::vector<StepArgument>& ListItems(const StepRecord& record, size_t position)
{
    static const std::vector<StepArgument> none;
    const StepArgument* argument = ArgumentAt(record, position);
    return argument != nullptr && argument->kind == StepArgument::EList ? argument->items : none;
}

const StepRecord* Referenced(StepFile& model, const StepArgument& argument)
{
    return argument.kind == StepArgument::EReference ? model.FindRecordByRef(argument.integer) : nullptr;
}

template <typename Visit>
void ForEachRecord(StepFile& model, const char* entity, Visit visit)
{
    for (const StepRecord* record = model.NextRecord(entity, nullptr); record != nullptr;
         record = model.NextRecord(entity, record))
        visit(*record);
}

template <typename Visit>
void ForEachChild(TiXmlElement& parent, const char* name, Visit visit)
{
    for (TiXmlElement* child = KXXMLUtils::FirstChildElement(&parent, name); child != nullptr;
         child = KXXMLUtils::NextSiblingElement(child, name))
        visit(*child);
}

TiXmlElement& FirstOrNewChild(TiXmlNode& parent, const char* name)
{
    return *KXXMLUtils::FindChildElementByName(&parent, name, 0, true);
}

TiXmlElement& NewChild(TiXmlNode& parent, const char* name)
{
    return *KXXMLUtils::NewChildElementByName(parent, name);
}

std::string AttributeString(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value != nullptr ? value : std::string();
}

TiXmlElement Reference(const char* name, const std::string& target)
{
    TiXmlElement reference(name);
    reference.SetAttribute(Href, target);
    return reference;
}

} // namespace

// The four sections of the document and the look-ups the extraction needs, built
// once: objects of the decomposition by GUID (the first in search order),
// materials by name, and the ids of the definitions already there.
struct IfcMetadataExtraction::Sections {
    explicit Sections(TiXmlDocument& document);

    // Appends a copy of the reference to the object with the GUID unless it holds
    // an equal one; false when no object has the GUID.
    bool Place(const TiXmlElement& reference, const std::string& guid);
    // The material of that name, appended when missing.
    TiXmlElement& Material(const std::string& name);
    // True the first time a definition of the kind and GUID is asked for when the
    // document did not hold one yet.
    bool IsNewDefinition(bool quantities, const std::string& guid);

    TiXmlElement* root = nullptr;
    TiXmlElement* properties = nullptr;
    TiXmlElement* quantities = nullptr;
    TiXmlElement* materials = nullptr;
    TiXmlElement* project = nullptr;

private:
    void IndexObjects();
    void IndexObject(TiXmlElement& object);

    std::unordered_map<std::string, TiXmlElement*> m_objects;
    std::unordered_map<std::string, TiXmlElement*> m_materials;
    std::unordered_set<std::string> m_propertySets;
    std::unordered_set<std::string> m_elementQuantities;
};

IfcMetadataExtraction::Sections::Sections(TiXmlDocument& document)
{
    root = &FirstOrNewChild(document, "ifc");
    if (root->Attribute(XmlnsXlink) == nullptr)
        root->SetAttribute(XmlnsXlink, XlinkNamespace);
    properties = &FirstOrNewChild(*root, "properties");
    quantities = &FirstOrNewChild(*root, "quantities");
    materials = &FirstOrNewChild(*root, "materials");
    project = &FirstOrNewChild(FirstOrNewChild(*root, "decomposition"), "IfcProject");
    IndexObjects();
    ForEachChild(*materials, MaterialElement,
        [this](TiXmlElement& material) { m_materials.emplace(AttributeString(material, Name), &material); });
    ForEachChild(*properties, PropertySetElement,
        [this](TiXmlElement& set) { m_propertySets.insert(AttributeString(set, Id)); });
    ForEachChild(*quantities, ElementQuantityElement,
        [this](TiXmlElement& set) { m_elementQuantities.insert(AttributeString(set, Id)); });
}

void IfcMetadataExtraction::Sections::IndexObjects()
{
    ForEachChild(*project, "IfcSite", [this](TiXmlElement& site) {
        ForEachChild(site, "IfcBuilding", [this](TiXmlElement& building) {
            ForEachChild(building, "IfcBuildingStorey", [this](TiXmlElement& storey) {
                for (TiXmlElement* object = storey.FirstChildElement(); object != nullptr;
                     object = object->NextSiblingElement())
                    IndexObject(*object);
            });
        });
    });
}

// The object itself, then the objects that fill its openings: the order in which
// a search through the tree meets them. The first object of a GUID wins.
void IfcMetadataExtraction::Sections::IndexObject(TiXmlElement& object)
{
    if (const char* guid = object.Attribute(Id))
        m_objects.emplace(guid, &object);
    ForEachChild(object, OpeningElement, [this](TiXmlElement& opening) {
        TiXmlElement* filling = opening.FirstChildElement();
        if (filling != nullptr && filling->Attribute(Id) != nullptr)
            m_objects.emplace(filling->Attribute(Id), filling);
    });
}

bool IfcMetadataExtraction::Sections::Place(const TiXmlElement& reference, const std::string& guid)
{
    const auto found = m_objects.find(guid);
    if (found == m_objects.end())
        return false;
    TiXmlElement& object = *found->second;
    const std::string target = AttributeString(reference, Href);
    const char* name = reference.Value();
    for (TiXmlElement* child = KXXMLUtils::FirstChildElement(&object, name); child != nullptr;
         child = KXXMLUtils::NextSiblingElement(child, name))
        if (AttributeString(*child, Href) == target)
            return true;
    object.InsertEndChild(reference);
    return true;
}

TiXmlElement& IfcMetadataExtraction::Sections::Material(const std::string& name)
{
    TiXmlElement*& material = m_materials[name];
    if (material == nullptr) {
        material = &NewChild(*materials, MaterialElement);
        material->SetAttribute(Name, name);
    }
    return *material;
}

bool IfcMetadataExtraction::Sections::IsNewDefinition(bool elementQuantity, const std::string& guid)
{
    return (elementQuantity ? m_elementQuantities : m_propertySets).insert(guid).second;
}

namespace {

// Writes the quantities of one definition. A complex quantity's members are
// written inside it; a complex quantity that is being expanded already (a cycle)
// or that would nest deeper than the limit is left out, and so is everything
// beyond the budget.
class QuantityWriter {
public:
    QuantityWriter(StepFile& model, size_t budget) : m_model(model), m_budget(budget) {}

    void Write(TiXmlElement& parent, const StepRecord& quantity)
    {
        const bool complex = quantity.name == ComplexQuantity;
        if (m_budget == 0 || !KXTinyXml::IsReadableName(quantity.name) || (complex && !MayExpand(quantity)))
            return;
        --m_budget;
        const QuantityKind* kind = KindOf(quantity.name);
        TiXmlElement& element = NewChild(parent, kind != nullptr ? kind->element : quantity.name.c_str());
        element.SetAttribute(Name, Decoded(quantity, 0));
        if (complex) {
            element.SetAttribute(kind->valueAttribute, Decoded(quantity, Discrimination));
            WriteMembers(element, quantity);
        } else if (kind != nullptr) {
            element.SetAttribute(kind->valueAttribute, CUtils::FromDouble(Value(quantity)));
        }
    }

private:
    static const QuantityKind* KindOf(const std::string& entity)
    {
        for (const QuantityKind& kind : QuantityKinds)
            if (entity == kind.entity)
                return &kind;
        return nullptr;
    }

    // The number of the fourth argument in the file's units; 0 when it is none.
    static double Value(const StepRecord& quantity)
    {
        const StepArgument* value = ArgumentAt(quantity, QuantityValue);
        if (value == nullptr)
            return 0;
        if (value->kind == StepArgument::EReal)
            return value->real;
        return value->kind == StepArgument::EInteger ? static_cast<double>(value->integer) : 0;
    }

    bool MayExpand(const StepRecord& complex) const
    {
        return m_expanding.size() < static_cast<size_t>(IfcMetadataExtraction::MaxComplexQuantityDepth)
            && std::find(m_expanding.begin(), m_expanding.end(), complex.id) == m_expanding.end();
    }

    void WriteMembers(TiXmlElement& element, const StepRecord& complex)
    {
        m_expanding.push_back(complex.id);
        for (const StepArgument& item : ListItems(complex, ComplexMembers))
            if (const StepRecord* member = Referenced(m_model, item))
                Write(element, *member);
        m_expanding.pop_back();
    }

    StepFile& m_model;
    size_t m_budget;
    std::vector<int64_t> m_expanding; // the complex quantities being expanded, outermost first
};

// The "NominalValue" text of a single value: the first item of the typed value.
std::string NominalValueText(const StepArgument& typed)
{
    const StepArgument& value = typed.items.front();
    if (typed.text == "IFCBOOLEAN")
        return value.text == "T" ? "true" : "false";
    if (value.kind == StepArgument::EReal)
        return CUtils::FromDouble(value.real);
    if (value.kind == StepArgument::EInteger)
        return std::to_string(value.integer);
    return Decoded(value);
}

void WriteProperty(TiXmlElement& parent, const StepRecord& property)
{
    if (property.name != "IFCPROPERTYSINGLEVALUE" || property.arguments.size() <= NominalValue)
        return;
    TiXmlElement& element = NewChild(parent, "IfcPropertySingleValue");
    element.SetAttribute(Name, Decoded(property, 0));
    if (property.arguments[PropertyDescription].kind == StepArgument::EString)
        element.SetAttribute("Description", Decoded(property, PropertyDescription));
    const StepArgument& value = property.arguments[NominalValue];
    if (!value.items.empty())
        element.SetAttribute("NominalValue", NominalValueText(value));
}

} // namespace

IfcMetadataExtraction::IfcMetadataExtraction(StepFile& model, TiXmlDocument& document)
    : m_model(model), m_sections(std::make_unique<Sections>(document))
{
}

IfcMetadataExtraction::~IfcMetadataExtraction() = default;

void IfcMetadataExtraction::Run()
{
    ForEachRecord(m_model, "IFCRELDEFINESBYPROPERTIES", [this](const StepRecord& relation) { AddSetRelation(relation); });
    AddTypeMaterials();
}

// One relation of a set to its objects: a reference to the set under each object
// that stands in the tree and under each material, and the set's definition when
// the reference went anywhere.
void IfcMetadataExtraction::AddSetRelation(const StepRecord& relation)
{
    if (relation.arguments.size() < RelationArguments)
        return;
    const StepRecord* set = Referenced(m_model, relation.arguments[RelatingObject]);
    if (set == nullptr)
        return;
    const bool elementQuantity = set->name == "IFCELEMENTQUANTITY";
    const std::string guid = StoredText(*set, 0);
    const TiXmlElement reference = Reference(elementQuantity ? ElementQuantityElement : PropertySetElement, "#" + guid);
    bool used = false;
    for (const StepArgument& item : ListItems(relation, RelatedObjects)) {
        const StepRecord* object = Referenced(m_model, item);
        if (object == nullptr)
            continue;
        if (object->name == "IFCMATERIAL") {
            m_sections->Material(Decoded(*object, 0)).InsertEndChild(reference);
            used = true;
        } else {
            used = m_sections->Place(reference, StoredText(*object, 0)) || used;
        }
    }
    if (used && m_sections->IsNewDefinition(elementQuantity, guid))
        AddDefinition(*set, elementQuantity, guid);
}

void IfcMetadataExtraction::AddDefinition(const StepRecord& set, bool elementQuantity, const std::string& guid)
{
    TiXmlElement& definition = NewChild(elementQuantity ? *m_sections->quantities : *m_sections->properties,
        elementQuantity ? ElementQuantityElement : PropertySetElement);
    definition.SetAttribute(Id, guid);
    definition.SetAttribute(Name, Decoded(set, SetName));
    if (!elementQuantity) {
        for (const StepArgument& item : ListItems(set, SetProperties))
            if (const StepRecord* property = Referenced(m_model, item))
                WriteProperty(definition, *property);
        return;
    }
    definition.SetAttribute("MethodOfMeasurement", Decoded(set, MethodOfMeasurement));
    QuantityWriter writer(m_model, m_model.GetRecordCount());
    for (const StepArgument& item : ListItems(set, SetQuantities))
        if (const StepRecord* quantity = Referenced(m_model, item))
            writer.Write(definition, *quantity);
}

// The first typing relation of each type, in file order.
std::unordered_map<int64_t, const StepRecord*> IfcMetadataExtraction::TypingsByType()
{
    std::unordered_map<int64_t, const StepRecord*> typings;
    ForEachRecord(m_model, "IFCRELDEFINESBYTYPE", [&typings](const StepRecord& typing) {
        if (typing.arguments.size() == RelationArguments
            && typing.arguments[RelatingObject].kind == StepArgument::EReference)
            typings.emplace(typing.arguments[RelatingObject].integer, &typing);
    });
    return typings;
}

// The materials that objects get through their types: every object of a type
// with a material gets a reference to it, unless the object has a material of
// its own. A later association replaces an earlier one.
void IfcMetadataExtraction::AddTypeMaterials()
{
    const std::unordered_map<int64_t, const StepRecord*> typings = TypingsByType();
    std::map<int64_t, int64_t> materialOfObject;
    std::unordered_set<int64_t> ownMaterial;
    ForEachRecord(m_model, "IFCRELASSOCIATESMATERIAL", [&](const StepRecord& association) {
        if (association.arguments.size() < RelationArguments
            || Referenced(m_model, association.arguments[RelatingObject]) == nullptr
            || association.arguments[RelatedObjects].kind != StepArgument::EList)
            return;
        for (const StepArgument& item : association.arguments[RelatedObjects].items) {
            if (item.kind != StepArgument::EReference)
                continue;
            const StepRecord* related = m_model.FindRecordByRef(item.integer);
            if (related == nullptr || !related->name.ends_with("TYPE")) {
                ownMaterial.insert(item.integer);
                continue;
            }
            const auto typing = typings.find(item.integer);
            if (typing == typings.end())
                continue;
            for (const StepArgument& object : ListItems(*typing->second, RelatedObjects))
                if (object.kind == StepArgument::EReference)
                    materialOfObject[object.integer] = association.arguments[RelatingObject].integer;
        }
    });
    for (const auto& [objectId, materialId] : materialOfObject)
        if (ownMaterial.count(objectId) == 0)
            PlaceTypeMaterial(objectId, materialId);
}

// A reference to the material (a layer set, else a layer set usage) under the
// object, when the object exists and has a GUID.
void IfcMetadataExtraction::PlaceTypeMaterial(int64_t objectId, int64_t materialId)
{
    const StepRecord* object = m_model.FindRecordByRef(objectId);
    if (object == nullptr || object->arguments.empty() || object->arguments[0].kind != StepArgument::EString)
        return;
    const bool layerSet = m_model.FindRecordByRef(materialId)->name == "IFCMATERIALLAYERSET";
    const std::string name = layerSet ? "IfcMaterialLayerSet" : "IfcMaterialLayerSetUsage";
    m_sections->Place(Reference(name.c_str(), "#" + name + "_" + std::to_string(materialId)), StoredText(*object, 0));
}

namespace {

// Loads the file; only a missing one starts afresh.
void LoadMetadataFile(TiXmlDocument& document, const std::string& path)
{
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found) {
        document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
        return;
    }
    if (KXTinyXml::LoadFile(document, path))
        return;
    KX_LOG(true, "IFC metadata file {0} not loaded: {1} (line {2}, column {3}); it stays as it is", path,
        document.ErrorDesc(), document.ErrorRow(), document.ErrorCol());
    throw KXException(document.ErrorId(), document.ErrorDesc());
}

void SaveMetadataFile(const TiXmlDocument& document, const std::string& path)
{
    int error = 0;
    if (Platform::WriteWholeFile(path, KXTinyXml::PrintIndented(document), {}, error))
        return;
    KX_LOG(true, "IFC metadata file {0} not saved: {1}", path, std::strerror(error));
    throw KXException(TiXmlBase::TIXML_ERROR_OPENING_FILE, "Failed to open file");
}

} // namespace

void IfcMetadataExtraction::ExtendFile(StepFile& model, const std::wstring& path)
{
    const std::string nativePath = NativePath(path);
    TiXmlDocument document;
    LoadMetadataFile(document, nativePath);
    IfcMetadataExtraction(model, document).Run();
    SaveMetadataFile(document, nativePath);
}
