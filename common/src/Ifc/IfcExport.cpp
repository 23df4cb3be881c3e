/*
 * Turns host element data into IFC records. DecorateStepFile checks the loaded file, then runs one
 * phase per element kind: list the ids, find each id's record by Tag, read the element into an
 * info structure and hang quantity and property sets on the record's id. The helpers share one
 * pattern: open a record set, fill it, then assign it to one or more record ids. The file must
 * have passed its checks before the first set is added, and the building materials come last.
 * Along the way the class gathers material names, cloned user data and report rows, which the
 * report writers read afterwards, so a report asked for earlier has no rows.
 */
#include "Ifc/IfcExport.h"

#include <algorithm>
#include <limits>

#include <json/value.h>
#include <tinyxml.h>

#include "Addon/AttributeHandlerBase.h"
#include "Addon/ElementHandlerBase.h"
#include "Addon/MKXProgressListener.h"
#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "Elements/CreateElementInfo.h"
#include "Elements/TBeamInfo.h"
#include "Elements/TColumnInfo.h"
#include "Elements/TDoorInfo.h"
#include "Elements/TObjectInfo.h"
#include "Elements/TOpeningInfo.h"
#include "Elements/TRoofInfo.h"
#include "Elements/TShellInfo.h"
#include "Elements/TSkylightInfo.h"
#include "Elements/TSlabInfo.h"
#include "Elements/TWallInfo.h"
#include "Ifc/IfcStepFile.h"
#include "Ifc/QuantitiesReport.h"
#include "Ifc/StepCodes.h"
#include "Streams/FileBesideOutputStream.h"
#include "Text/TextConversions.h"
#include "UserData/IFCUserDataException.h"
#include "UserData/IFCUserDataProperty.h"
#include "UserData/IFCUserDataPropertySet.h"
#include "UserData/IFCUserDataValue.h"
#include "UserData/IFCUserDataValueType.h"
#include "UserData/KorvexXMLProperties.h"
#include "UserData/KorvexXMLPropertySets.h"

using RecordSet = IfcStepFile::IfcRecordSet;
using RecordIds = std::vector<int64_t>;

namespace {

// The Tag of an IFC element record is its eighth argument.
constexpr size_t TagArgument = 7;
constexpr const char* ElementQuantity = "IFCELEMENTQUANTITY";
constexpr const char* PropertySet = "IFCPROPERTYSET";
constexpr const wchar_t* BaseQuantitiesName = L"BaseQuantities";
constexpr const wchar_t* BaseQuantitiesDescription = L"Korvex BIM Base Quantities";
constexpr const wchar_t* UnknownMaterial = L"Unknown";
const std::wstring NoConstraint;

std::wstring Wide(const std::string& utf8)
{
    return CTextConversions::StringUTF8ToWstring(utf8);
}

std::string Utf8(const std::wstring& text)
{
    return CTextConversions::WstringToStringUTF8(text);
}

// A string member of a host answer; empty when it is missing or not a string.
std::string TextMember(const Json::Value& object, const char* name)
{
    // JsonCpp's const member access accepts an object or null and raises an error on other kinds
    // such as an array or a string, so an odd host answer is turned away here first.
    if (!object.isObject())
        return std::string();
    // Const access answers a shared null value for a missing name and inserts nothing. The string
    // test below therefore covers a missing member, a null one and one of another type alike.
    const Json::Value& member = object[name];
    return member.isString() ? member.asString() : std::string();
}

// Opens the set that the functions below fill. It belongs to no element until the caller ends with
// AssignToRef, so every new kind of quantities needs that call as well.
RecordSet BaseQuantities(IfcStepFile& file)
{
    return file.AddRecordSet(ElementQuantity, BaseQuantitiesName, BaseQuantitiesDescription);
}

// The record keeps several measures for length, height and thickness; the set takes the maximum of
// each. A wall whose length.max is 5.0 is written with Length 5.0, whatever its other lengths are.
void AddWallBaseQuantities(IfcStepFile& file, const TWallQuantities& q, int64_t recordId)
{
    RecordSet set = BaseQuantities(file);
    set.AddQuantityLength(L"Length", q.length.max);
    set.AddQuantityLength(L"Height", q.height.max);
    set.AddQuantityLength(L"Width", q.thickness.max);
    set.AddQuantityArea(L"GrossFootprintArea", q.area);
    set.AddQuantityArea(L"NetFootprintArea", q.area);
    set.AddQuantityVolume(L"GrossVolume", q.volume.gross);
    set.AddQuantityVolume(L"NetVolume", q.volume.net);
    set.AssignToRef(recordId);
}

// Serves slabs, roofs and shells, whose quantities are all passed as
// THorizontalStructureQuantities. A change to a name or measure here shows in all three kinds.
void AddHorizontalBaseQuantities(IfcStepFile& file, const THorizontalStructureQuantities& q, int64_t recordId)
{
    RecordSet set = BaseQuantities(file);
    set.AddQuantityVolume(L"GrossVolume", q.volume.gross);
    set.AddQuantityVolume(L"NetVolume", q.volume.net);
    set.AddQuantityLength(L"Perimeter", q.perimeter);
    set.AddQuantityArea(L"Area", q.area);
    set.AddQuantityLength(L"Thickness", q.thickness);
    set.AddQuantityArea(L"Top Surface Area", q.interior_surface.net);
    set.AddQuantityArea(L"Bottom Surface Area", q.exterior_surface.net);
    set.AddQuantityArea(L"Edge Surface Area", q.edge_surface.net);
    set.AssignToRef(recordId);
}

// Serves doors, windows and plain openings. The quantity names are the text that readers of the
// IFC file see and search for, so rewording one changes the exported data.
void AddOpeningBaseQuantities(IfcStepFile& file, const TDoorQuantities& q, int64_t recordId)
{
    RecordSet set = BaseQuantities(file);
    set.AddQuantityLength(L"W/D Nominal Head Height", q.head_height.nominal);
    set.AddQuantityLength(L"W/D Head Height on the Reveal Side", q.head_height.reveal);
    set.AddQuantityLength(L"W/D Head Height on the Side Opposite to the Reveal Side", q.head_height.opposite);
    set.AddQuantityLength(L"W/D Nominal Sill Height", q.sill_height.nominal);
    set.AddQuantityLength(L"W/D Sill Height on the Reveal Side", q.sill_height.reveal);
    set.AddQuantityLength(L"W/D Sill Height on the Side Opposite to the Reveal Side", q.sill_height.opposite);
    set.AddQuantityLength(L"W/D Opening Width on the Reveal Side", q.reveal.width);
    set.AddQuantityLength(L"W/D Opening Height on the Reveal Side", q.reveal.height);
    set.AddQuantityLength(L"W/D Opening Width on the Side Opposite to the Reveal Side", q.opposite.width);
    set.AddQuantityLength(L"W/D Opening Height on the Side Opposite to the Reveal Side", q.opposite.height);
    set.AddQuantityLength(L"Nominal W/D Opening Width on the Reveal Side", q.nominal_reveal.width);
    set.AddQuantityLength(L"Nominal W/D Opening Height on the Reveal Side", q.nominal_reveal.height);
    set.AddQuantityLength(L"Nominal W/D Opening Width on the Side Opposite to the Reveal Side", q.nominal_opposite.width);
    set.AddQuantityLength(
        L"Nominal W/D Opening Height on the Side Opposite to the Reveal Side", q.nominal_opposite.height);
    set.AddQuantityVolume(L"Net Volume", q.volume.net);
    set.AddQuantityVolume(L"Gross Volume", q.volume.gross);
    set.AddQuantityArea(L"Surface Area", q.surface.net);
    set.AssignToRef(recordId);
}

// Skylights have flat fields where doors have nominal, reveal and opposite ones, hence a shorter
// set of their own with one height, one width and one volume.
void AddSkylightBaseQuantities(IfcStepFile& file, const TSkylightQuantities& q, int64_t recordId)
{
    RecordSet set = BaseQuantities(file);
    set.AddQuantityLength(L"W/D Nominal Head Height", q.header_height);
    set.AddQuantityLength(L"W/D Nominal Sill Height", q.sill_height);
    set.AddQuantityLength(L"W/D Opening Height", q.height);
    set.AddQuantityLength(L"W/D Opening Width", q.width);
    set.AddQuantityVolume(L"Net Volume", q.volume);
    set.AddQuantityArea(L"Surface Area", q.surface);
    set.AssignToRef(recordId);
}

void AddBeamBaseQuantities(IfcStepFile& file, const TBeamQuantities& q, int64_t recordId)
{
    RecordSet set = BaseQuantities(file);
    set.AddQuantityVolume(L"GrossVolume", q.volume.gross);
    set.AddQuantityVolume(L"NetVolume", q.volume.net);
    set.AddQuantityLength(L"Length", q.length.max);
    // The record has no total surface, so the five partial ones are added up: top 2, bottom 2,
    // left 3, right 3 and ends 1 give a Surface Area of 11.
    set.AddQuantityArea(
        L"Surface Area", q.top_surface + q.bottom_surface + q.left_surface + q.right_surface + q.ends_surface);
    set.AssignToRef(recordId);
}

void AddColumnBaseQuantities(IfcStepFile& file, const TColumnQuantities& q, int64_t recordId)
{
    RecordSet set = BaseQuantities(file);
    set.AddQuantityArea(L"Area", q.area);
    set.AddQuantityLength(L"Height", q.extent.max);
    set.AssignToRef(recordId);
}

void AddObjectBaseQuantities(IfcStepFile& file, const TObjectQuantities& q, int64_t recordId)
{
    RecordSet set = BaseQuantities(file);
    set.AddQuantityVolume(L"Net Volume", q.volume);
    set.AddQuantityArea(L"Surface Area", q.surface);
    set.AssignToRef(recordId);
}

// The kind's BaseQuantities set.
void AddBaseQuantities(IfcStepFile& file, TElementInfo& info, int64_t recordId)
{
    // The casts are unchecked: header.type must name the class that the record was created as.
    // Lamps need no case because their phase reads them as objects. A kind without a case throws,
    // which DecorateElement logs and counts as a failed element.
    switch (info.header.type) {
    case EElementWall: return AddWallBaseQuantities(file, static_cast<TWallInfo&>(info).quantities, recordId);
    case EElementSlab: return AddHorizontalBaseQuantities(file, static_cast<TSlabInfo&>(info).quantities, recordId);
    case EElementRoof: return AddHorizontalBaseQuantities(file, static_cast<TRoofInfo&>(info).quantities, recordId);
    case EElementShell: return AddHorizontalBaseQuantities(file, static_cast<TShellInfo&>(info).quantities, recordId);
    case EElementDoor:
    case EElementWindow:
        return AddOpeningBaseQuantities(file, static_cast<TDoorWindowInfo&>(info).quantities, recordId);
    case EElementOpening: return AddOpeningBaseQuantities(file, static_cast<TOpeningInfo&>(info).quantities, recordId);
    case EElementSkylight:
        return AddSkylightBaseQuantities(file, static_cast<TSkylightInfo&>(info).quantities, recordId);
    case EElementBeam: return AddBeamBaseQuantities(file, static_cast<TBeamInfo&>(info).quantities, recordId);
    case EElementColumn: return AddColumnBaseQuantities(file, static_cast<TColumnInfo&>(info).quantities, recordId);
    case EElementObject: return AddObjectBaseQuantities(file, static_cast<TObjectInfo&>(info).quantities, recordId);
    default: throw KXException(0, "Unsupported element type");
    }
}

// The layers holder of the record's quantities; null when it has none.
template <typename Info>
const TCompositeQuantities* LayersOf(TElementInfo& info)
{
    // The template works for any record class whose quantities have a layers_link. The cast is
    // unchecked, so the caller must have matched Info to header.type.
    return static_cast<Info&>(info).quantities.layers_link;
}

// Picks the record class for the template above. Unlike AddBaseQuantities, an unlisted kind is no
// error here: null makes AddComponentQuantities add nothing.
const TCompositeQuantities* LayersOf(TElementInfo& info)
{
    switch (info.header.type) {
    case EElementWall: return LayersOf<TWallInfo>(info);
    case EElementSlab: return LayersOf<TSlabInfo>(info);
    case EElementRoof: return LayersOf<TRoofInfo>(info);
    case EElementShell: return LayersOf<TShellInfo>(info);
    case EElementDoor:
    case EElementWindow: return LayersOf<TDoorWindowInfo>(info);
    case EElementOpening: return LayersOf<TOpeningInfo>(info);
    case EElementSkylight: return LayersOf<TSkylightInfo>(info);
    case EElementBeam: return LayersOf<TBeamInfo>(info);
    case EElementColumn: return LayersOf<TColumnInfo>(info);
    case EElementObject: return LayersOf<TObjectInfo>(info);
    default: return nullptr;
    }
}

// The structure of walls, slabs, roofs and shells; null for the other kinds.
const TStructureRef* StructureOf(TElementInfo& info)
{
    // The pointer leads into the record itself, so it is valid no longer than info is.
    switch (info.header.type) {
    case EElementWall: return &static_cast<TWallInfo&>(info).attributes.structure;
    case EElementSlab: return &static_cast<TSlabInfo&>(info).attributes.structure;
    case EElementRoof: return &static_cast<TRoofInfo&>(info).attributes.structure;
    case EElementShell: return &static_cast<TShellInfo&>(info).attributes.structure;
    default: return nullptr;
    }
}

// Both ids are written as label text, and the set is added even for an object without parameters.
void AddObjectInstance(IfcStepFile& file, const char* object, const char* objectType, int64_t recordId)
{
    RecordSet set = file.AddRecordSet(PropertySet, L"Object instance", nullptr);
    set.AddPropertySingleRecord(L"Object Id", Wide(object), L"IFCLABEL", NoConstraint);
    set.AddPropertySingleRecord(L"Object Type Id", Wide(objectType), L"IFCLABEL", NoConstraint);
    set.AssignToRef(recordId);
}

// The typed value of element `index` of an array parameter: a label from the text
// pool for string arrays, else a real.
StepArgument ArrayItem(const TParametersStorage& storage, const TParameterRecord& parameter, int64_t index)
{
    // The kind is a set of bit flags, and an array of strings carries the string bit beside the
    // array bit. The same index counts in the text pool or in the doubles, depending on that bit.
    // An index equal to the pool's size is already outside and throws, which fails the element.
    if (parameter.kind & TParameterRecord::EString) {
        if (index >= storage.GetStringCount())
            throw KXException(0, "Parameter array outside its storage");
        return RecordSet::TypedValue(L"IFCLABEL", StepArgument(storage.GetStringParam(static_cast<int>(index))));
    }
    if (index >= static_cast<int64_t>(storage.doubles.size()))
        throw KXException(0, "Parameter array outside its storage");
    return RecordSet::TypedValue(L"IFCREAL", StepArgument(storage.doubles[static_cast<size_t>(index)]));
}

// An array parameter as a list value, its elements row by row.
void AddArrayParameter(
    RecordSet& set, const TParametersStorage& storage, const TParameterRecord& parameter, const std::wstring& name)
{
    // The first dimension counts rows and the second columns. The list itself is flat, so a
    // description such as "cols 3" tells a reader where the rows break; a single column needs none
    // and gets null.
    const TParameterRecord::Dimensions dimensions = parameter.value.dimensions;
    const std::wstring description = L"cols " + std::to_wstring(dimensions.second);
    StepRecord& list = set.AddPropertyListRecord(name, dimensions.second > 1 ? &description : nullptr, NoConstraint);
    // Both factors are widened to 64 bits before they are multiplied, and a negative dimension
    // counts as 0, which leaves the list empty. With 2 rows, 3 columns and start 4 the count is 6
    // and the loop reads indexes 4 to 9; row 1, column 2 is at 4 + 1 * 3 + 2 = 9.
    const int64_t count = std::max<int64_t>(dimensions.first, 0) * std::max<int64_t>(dimensions.second, 0);
    for (int64_t k = 0; k < count; ++k)
        list.arguments[2].items.push_back(ArrayItem(storage, parameter, parameter.start + k));
}

void AddObjectParameters(IfcStepFile& file, const TParametersStorage& storage, int64_t recordId)
{
    RecordSet set = file.AddRecordSet(PropertySet, L"Object parameters", nullptr);
    // The array bit must be tested first: an array of strings has the string bit too and would
    // otherwise be taken for a single string. The kind also decides which member of value is read:
    // dimensions, stringIndex or number.
    for (const TParameterRecord& parameter : storage.records) {
        const std::wstring name = Wide(static_cast<const char*>(parameter.name));
        if (parameter.kind & TParameterRecord::EArray)
            AddArrayParameter(set, storage, parameter, name);
        else if (parameter.kind & TParameterRecord::EString)
            set.AddPropertySingleRecord(
                name, storage.GetStringParam(parameter.value.stringIndex), L"IFCLABEL", NoConstraint);
        else
            set.AddPropertySingleRecord(name, parameter.value.number, L"IFCREAL", NoConstraint);
    }
    set.AssignToRef(recordId);
}

// "Object instance", then "Object parameters" when the record has parameters: a
// property set must hold at least one property.
template <typename Attributes>
void AddObjectSets(IfcStepFile& file, const Attributes& attributes, int64_t recordId)
{
    // Works for any attributes with object, object_type and parameters_link, which here are those
    // of objects, doors, windows and skylights.
    AddObjectInstance(file, attributes.object, attributes.object_type, recordId);
    if (attributes.parameters_link != nullptr && !attributes.parameters_link->records.empty())
        AddObjectParameters(file, *attributes.parameters_link, recordId);
}

// The value as the typed value of its data type, its inner value by primitive type.
StepArgument TypedValueOf(const IFCUserDataValue& value)
{
    // The data type gives two things: its IFC name, written around the value, and its primitive
    // type, which chooses the getter. Types that are no integer, real or boolean are written as
    // strings.
    const IFCUserDataValueType type = value.GetDataType();
    switch (type.GetPrimitiveTypeAsEnum()) {
    case IFCPrimitiveType::EInteger:
        return RecordSet::TypedValue(type.GetIFCType(), StepArgument(static_cast<int64_t>(value.GetValueAsInt())));
    case IFCPrimitiveType::EReal: return RecordSet::TypedValue(type.GetIFCType(), StepArgument(value.GetValueAsReal()));
    case IFCPrimitiveType::EBoolean: return RecordSet::TypedValue(type.GetIFCType(), StepArgument(value.GetValueAsBool()));
    default: return RecordSet::TypedValue(type.GetIFCType(), StepArgument(value.GetValueAsString()));
    }
}

// A single value sits at position (0, 0). The branches match those of TypedValueOf, but the set's
// own calls build the record, and the boolean call takes no IFC type name. A new primitive type
// needs a branch in both places.
void AddSingleValue(RecordSet& set, const IFCUserDataProperty& property, const std::wstring& name)
{
    const IFCUserDataValue value = property.GetValue(0, 0);
    const IFCUserDataValueType type = value.GetDataType();
    switch (type.GetPrimitiveTypeAsEnum()) {
    case IFCPrimitiveType::EInteger:
        set.AddPropertySingleRecord(name, static_cast<int64_t>(value.GetValueAsInt()), type.GetIFCType(), NoConstraint);
        break;
    case IFCPrimitiveType::EReal:
        set.AddPropertySingleRecord(name, value.GetValueAsReal(), type.GetIFCType(), NoConstraint);
        break;
    case IFCPrimitiveType::EBoolean: set.AddPropertySingleBoolRecord(name, value.GetValueAsBool(), NoConstraint); break;
    default: set.AddPropertySingleRecord(name, value.GetValueAsString(), type.GetIFCType(), NoConstraint); break;
    }
}

// The record takes the upper bound first, as the IFC bounded value has it.
void AddBoundedValue(RecordSet& set, const IFCUserDataProperty& property, const std::wstring& name)
{
    // Entry 0 holds the lower bound and entry 1 the upper. For a range from 10 to 20 the record
    // call below gets 20 and then 10.
    const IFCUserDataValue lower = property.GetValue(0, 0);
    const IFCUserDataValue upper = property.GetValue(1, 0);
    // One type, taken from the property, is used for both bounds. A bound that is neither integer
    // nor real has no order to express and throws, so the element counts as failed.
    const IFCUserDataValueType type = property.GetValueType(0);
    switch (type.GetPrimitiveTypeAsEnum()) {
    case IFCPrimitiveType::EInteger:
        set.AddPropertyBoundedRecord(name, static_cast<int64_t>(upper.GetValueAsInt()),
            static_cast<int64_t>(lower.GetValueAsInt()), type.GetIFCType(), NoConstraint);
        break;
    case IFCPrimitiveType::EReal:
        set.AddPropertyBoundedRecord(
            name, upper.GetValueAsReal(), lower.GetValueAsReal(), type.GetIFCType(), NoConstraint);
        break;
    default: throw KXException(0, "Non numeric bounded value");
    }
}

void AddListValue(RecordSet& set, const IFCUserDataProperty& property, const std::wstring& name)
{
    // Argument 2 of an IFC list property holds the values, after the name and the description.
    // Each item carries its own type, so one list can mix types.
    StepRecord& list = set.AddPropertyListRecord(name, nullptr, NoConstraint);
    for (int k = 0; k < property.GetValuesCount(); ++k)
        list.arguments[2].items.push_back(TypedValueOf(property.GetValue(k, 0)));
}

// Writes two linked records: the enumeration with every possible value in its argument 1, and the
// property with the chosen values in its argument 2. For values A, B and C with B referenced, the
// enumeration lists A, B, C and the property holds B. With none referenced the property's list is
// empty.
void AddEnumeratedValue(RecordSet& set, const IFCUserDataProperty& property, const std::wstring& name)
{
    StepRecord& enumeration = set.AddPropertyEnumerationRecord();
    std::vector<StepArgument> chosen;
    for (int k = 0; k < property.GetValuesCount(); ++k) {
        const IFCUserDataValue value = property.GetValue(k, 0);
        enumeration.arguments[1].items.push_back(TypedValueOf(value));
        if (value.IsReferenced())
            chosen.push_back(enumeration.arguments[1].items.back());
    }
    set.AddPropertyEnumeratedValuesRecord(enumeration, name, std::wstring()).arguments[2].items = std::move(chosen);
}

// Each entry is one row of the table: column 0 goes to the defining values in argument 2, column 1
// to the defined values in argument 3. Both are pushed in the same pass because IFC pairs the two
// lists by position and they must stay equally long.
void AddTableValue(RecordSet& set, const IFCUserDataProperty& property, const std::wstring& name)
{
    StepRecord& table = set.AddPropertyTableRecord(name, NoConstraint);
    for (int k = 0; k < property.GetValuesCount(); ++k) {
        table.arguments[2].items.push_back(TypedValueOf(property.GetValue(k, 0)));
        table.arguments[3].items.push_back(TypedValueOf(property.GetValue(k, 1)));
    }
}

// Chooses the writer by property kind. A kind outside the five adds nothing and is not treated as
// a failure.
void AddIfcProperty(RecordSet& set, IFCUserDataProperty& property)
{
    const std::wstring name = property.GetPropertyDisplayName();
    switch (property.GetPropertyTypeEnum()) {
    case IFCPropertyType::ESingleValue: return AddSingleValue(set, property, name);
    case IFCPropertyType::EListValue: return AddListValue(set, property, name);
    case IFCPropertyType::EBoundedValue: return AddBoundedValue(set, property, name);
    case IFCPropertyType::EEnumeratedValue: return AddEnumeratedValue(set, property, name);
    case IFCPropertyType::ETableValue: return AddTableValue(set, property, name);
    default: return;
    }
}

// One property set per set of the IFC data, each assigned to the records.
void AddIfcPropertySets(IfcStepFile& file, IFCUserData& data, const RecordIds& recordIds)
{
    // The set is assigned once to the whole list of ids, so several records share one property set
    // instead of each getting a copy.
    for (IFCUserDataPropertySet& source : data.ListPropertySets()) {
        RecordSet set = file.AddRecordSet(PropertySet, source.GetPropertySetName(), nullptr);
        for (IFCUserDataProperty& property : source.ListProperties())
            AddIfcProperty(set, property);
        set.AssignToRef(recordIds);
    }
}

std::wstring AttributeText(const TiXmlElement& element, const char* name)
{
    // TinyXML answers null for an attribute that is missing, and a string must not be built from
    // null.
    const char* text = element.Attribute(name);
    return text != nullptr ? Wide(text) : std::wstring();
}

// A "Pset" with child elements as a property set of IFCTEXT values.
void AddPset(IfcStepFile& file, const TiXmlElement& pset, const RecordIds& recordIds)
{
    // Looked up before the set is opened, so that an element without children leaves no empty
    // property set behind. Text and comments are not child elements and do not count.
    const TiXmlElement* child = pset.FirstChildElement();
    if (child == nullptr)
        return;
    const std::wstring name = AttributeText(pset, "Name");
    RecordSet set = file.AddRecordSet(PropertySet, name.empty() ? L"Korvex Properties" : name, nullptr);
    for (; child != nullptr; child = child->NextSiblingElement()) {
        // Title wins over Name: a child with Title "Fire class" and Name "fc" becomes the property
        // "Fire class". Name is used when Title is missing or blank.
        std::wstring title = AttributeText(*child, "Title");
        if (title.empty())
            title = AttributeText(*child, "Name");
        // GetText answers null for a child without leading text. The property is still written,
        // with an empty value, so its title is not lost.
        const char* text = child->GetText();
        set.AddPropertySingleRecord(
            title, Wide(text != nullptr ? text : ""), L"IFCTEXT", AttributeText(*child, "Standard"));
    }
    set.AssignToRef(recordIds);
}

// Both properties are written even if the data has just one of them; the other falls back to an
// empty text. The attribute flag changes nothing but the set's name, so that data from a material
// or structure can be told from the element's own.
void AddUniqueProperties(IfcStepFile& file, KorvexXMLProperties properties, const RecordIds& recordIds, bool attribute)
{
    RecordSet set = file.AddRecordSet(
        PropertySet, attribute ? L"Korvex Attribute properties" : L"Korvex Custom properties", nullptr);
    for (const char* name : {"Manufacturer", "guid"})
        set.AddPropertySingleRecord(
            Wide(name), properties.GetUniquePropertyValue(name, std::wstring()), L"IFCLABEL", NoConstraint);
    set.AssignToRef(recordIds);
}

// The sets of a user-data document: its IFC data, its unique properties and its
// "Pset" property sets.
void AddUserDataPropertySets(IfcStepFile& file, KorvexUserData& data, const RecordIds& recordIds, bool attribute)
{
    // The three sources are independent, and any of them may be missing. The IFC data is parsed
    // from its stored document here, so unreadable data raises its exception before the other two
    // sources are written.
    if (data.HasData("IfcProperties")) {
        IFCUserData ifc(data.GetData("IfcProperties"));
        AddIfcPropertySets(file, ifc, recordIds);
    }
    if (!data.GetProperties().IsEmpty())
        AddUniqueProperties(file, data.GetProperties(), recordIds, attribute);
    // Asking for the next sibling by name steps over elements of other names between the property
    // sets.
    for (const TiXmlElement* pset = data.GetPropertySets().GetFirstPset(); pset != nullptr;
         pset = pset->NextSiblingElement("Pset"))
        AddPset(file, *pset, recordIds);
}

// The layer's building material: its id text in decimal, 0 when that is no index.
int32_t MaterialIndex(const TLayerQuantity& layer)
{
    // Read as 64 bits and then checked against the 32-bit range, so that a huge id becomes 0
    // instead of wrapping to another material. 4294967297, for example, would turn into 1 by a
    // plain cast.
    const long long index = CTextConversions::ToLongLong(static_cast<const char*>(layer.building_material), 10, 0);
    if (index < std::numeric_limits<int32_t>::min() || index > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(index);
}

// The IFCMATERIAL records of the file by name, each name's ids in file order.
std::map<std::wstring, RecordIds> MaterialRecords(IfcStepFile& file)
{
    std::map<std::wstring, RecordIds> groups;
    // A null start asks for the first record, and each answer is the start of the next search. IFC
    // files may hold several materials of one name, so a name maps to a list of ids.
    for (const StepRecord* record = file.NextRecord("IFCMATERIAL", nullptr); record != nullptr;
         record = file.NextRecord("IFCMATERIAL", record)) {
        // The name is the first argument. It is compared in unescaped form because the host gives
        // its names as plain text, not in STEP encoding.
        if (!record->arguments.empty())
            groups[record->arguments[0].GetUnescapedStringValue()].push_back(record->id);
    }
    return groups;
}

// The attribute kind of a structure's id; unknown for a structure type outside the three.
TAttributeType StructureAttributeType(int32_t structureType)
{
    // The structure's numbering is not that of the attributes, so it is mapped by name. An unknown
    // answer makes GetMaterialUserData return false without a look-up.
    switch (structureType) {
    case TStructureRef::EBasic: return EAttributeBuildingMaterial;
    case TStructureRef::EComposite: return EAttributeSandwich;
    case TStructureRef::EProfile: return EAttributeProfile;
    default: return EAttributeUnknown;
    }
}

} // namespace

// What one phase decorates: the kind listed, whether its handlers are there, and
// the kind of record its elements are read into.
struct IfcExport::Phase {
    TElementType listed;
    bool present;
    // Differs from the listed kind for lamps: they are listed as lamps but read as objects, so
    // they get the object's sets and quantities.
    TElementType recordType;
};

// Progress of the twelve phases; a false answer of the listener cancels.
class IfcExport::Progress {
public:
    explicit Progress(MKXProgressListener* listener) : m_listener(listener) {}

    void Element(size_t position, size_t count)
    {
        // Every phase has an equal share of the bar, whatever its number of elements. Element 3 of
        // 4 in the second phase gives (0.75 + 1) / 12, about 0.146. The count cannot be 0, because
        // the call comes from inside the loop over the elements.
        Report((static_cast<double>(position) / static_cast<double>(count) + m_finished) / PhaseCount);
    }
    void FinishPhase()
    {
        // Called for phases without a handler too. Otherwise the bar would end short of 1 on a
        // host that lacks some kinds.
        ++m_finished;
        Report(static_cast<double>(m_finished) / PhaseCount);
    }

private:
    // RunPhase and DecorateStepFile call this outside the try block of DecorateElement. A cancel
    // therefore ends the whole run instead of being counted as one failed element.
    void Report(double value)
    {
        if (m_listener != nullptr && !m_listener->SetProgressValue(value, 1.0, 0.0))
            throw KXException(StepCodes::Aborted, "Aborted");
    }

    MKXProgressListener* m_listener;
    // Phases ended so far, from 0 to PhaseCount, including the skipped ones.
    int m_finished = 0;
};

IfcExport::IfcExport(ElementHandlerBase& elements, AttributeHandlerBase& attributes)
    : m_elements(elements), m_attributes(attributes)
{
}

// Defined here because the header merely declares KorvexUserData, and destroying the cache's
// unique_ptr members needs the complete class.
IfcExport::~IfcExport() = default;

int IfcExport::DecorateStepFile(IfcStepFile& file, MKXProgressListener* listener)
{
    // Both checks stand before the first change to the file. Decorating a truncated file would
    // hide that its tail is lost.
    if (!file.IsComplete())
        throw KXException(0, "The IFC file is truncated: it ends before END-ISO-10303-21;");
    // IFC4 made the owner history optional. Earlier schemas require it on property and quantity
    // sets, so without one the new records could not be valid.
    if (!file.IsIFC4() && !file.FindOwnerHistory())
        throw KXException(0, "IFCOWNERHISTORY record MUST be added to the file prior to guid element");
    ElementHandlerBase& e = m_elements;
    // Lamps are read through the object handler, so they need both.
    const Phase phases[PhaseCount] = {
        {EElementWall, e.GetWallHandler() != nullptr, EElementWall},
        {EElementWindow, e.GetWindowHandler() != nullptr, EElementWindow},
        {EElementDoor, e.GetDoorHandler() != nullptr, EElementDoor},
        {EElementOpening, e.GetOpeningHandler() != nullptr, EElementOpening},
        {EElementSkylight, e.GetSkylightHandler() != nullptr, EElementSkylight},
        {EElementSlab, e.GetSlabHandler() != nullptr, EElementSlab},
        {EElementBeam, e.GetBeamHandler() != nullptr, EElementBeam},
        {EElementColumn, e.GetColumnHandler() != nullptr, EElementColumn},
        {EElementRoof, e.GetRoofHandler() != nullptr, EElementRoof},
        {EElementShell, e.GetShellHandler() != nullptr, EElementShell},
        {EElementLamp, e.GetLampHandler() != nullptr && e.GetObjectHandler() != nullptr, EElementObject},
        {EElementObject, e.GetObjectHandler() != nullptr, EElementObject},
    };
    Progress progress(listener);
    int failed = 0;
    for (const Phase& phase : phases) {
        if (phase.present)
            failed += RunPhase(file, phase, progress);
        progress.FinishPhase();
    }
    // Runs once, after all elements, and takes no part in the progress or in the failure count.
    AddMaterialSets(file);
    return failed;
}

int IfcExport::DecorateStepFile(const std::wstring& path)
{
    // Failed elements do not stop the write; they are just counted in the answer. An exception
    // leaves before Write and the file on disk is untouched. Without a listener this form cannot
    // be cancelled.
    IfcStepFile file(path);
    const int failed = DecorateStepFile(file, nullptr);
    file.Write(nullptr);
    return failed;
}

int IfcExport::RunPhase(IfcStepFile& file, const Phase& phase, Progress& progress)
{
    std::vector<std::string> ids;
    m_elements.ListElements(phase.listed, ids);
    int failed = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        // The host's id is the Tag in the IFC file. An element that the export left out has no
        // record; it is passed over and is not a failure.
        const StepRecord* record = file.FindRecordByTag(ids[i]);
        if (record == nullptr)
            continue;
        // The Tag is read at index 7, so the record needs at least 8 arguments.
        const bool tagged = record->arguments.size() > TagArgument;
        if (tagged && !DecorateElement(file, phase.recordType, *record))
            ++failed;
        // Objects report a refused record too; the other kinds skip it silently.
        if (tagged || phase.recordType == EElementObject)
            progress.Element(i + 1, ids.size());
    }
    return failed;
}

bool IfcExport::DecorateElement(IfcStepFile& file, TElementType type, const StepRecord& record)
{
    // The id and the tag are taken before any set is added, and nothing below goes back to the
    // record while the file grows.
    const int64_t recordId = record.id;
    const std::string tag = Utf8(record.arguments[TagArgument].GetUnescapedStringValue());
    std::string message;
    try {
        // The type decides the record's class, which the unchecked casts further on rely on.
        // FillElementInfo then fills it through the element handler.
        const std::unique_ptr<TElementInfo> info = CreateElementInfo(type, TStringId(tag), 0.0);
        m_elements.FillElementInfo(*info, ElementFlags);
        AddElementSets(file, *info, recordId);
        return true;
    } catch (const KXException& error) {
        message = error.what();
    } catch (const IFCUserDataException& error) {
        message = error.what();
    }
    // Reached from the two handlers above, since success has already returned. Other exception
    // types are not caught and end the decoration.
    KX_LOG(true, "IFC decoration of {0} {1} (#{2}) failed: {3}", ElementTypeToString(type), tag,
        static_cast<long long>(recordId), message);
    return false;
}

void IfcExport::AddElementSets(IfcStepFile& file, TElementInfo& info, int64_t recordId)
{
    // Objects get their instance and parameter sets before the quantities, while doors, windows
    // and skylights get them after. Moving these calls changes the order of records in the written
    // file.
    const TElementType type = info.header.type;
    if (type == EElementObject)
        AddObjectSets(file, static_cast<TObjectInfo&>(info).attributes, recordId);
    AddBaseQuantities(file, info, recordId);
    AddComponentQuantities(file, LayersOf(info), recordId, static_cast<const char*>(info.header.id));
    if (type == EElementDoor || type == EElementWindow)
        AddObjectSets(file, static_cast<TDoorWindowInfo&>(info).attributes, recordId);
    else if (type == EElementSkylight)
        AddObjectSets(file, static_cast<TSkylightInfo&>(info).attributes, recordId);
    AddIfcPropertySets(file, info.ifc, {recordId});
    AddUserDataPropertySets(file, info.user_data, {recordId}, false);
    if (const TStructureRef* structure = StructureOf(info))
        AddStructureSets(file, *structure, recordId);
}

// Having no structure data is normal: nothing is added and the element still counts as decorated.
// The last argument marks the data as an attribute's, which selects the set name.
void IfcExport::AddStructureSets(IfcStepFile& file, const TStructureRef& structure, int64_t recordId)
{
    KorvexUserData data;
    if (GetMaterialUserData(structure, data))
        AddUserDataPropertySets(file, data, {recordId}, true);
}

void IfcExport::AddComponentQuantities(
    IfcStepFile& file, const TCompositeQuantities* holder, int64_t recordId, const std::string& elementId)
{
    // Checked before the set is opened, so that an element without layers gets no empty quantity
    // set.
    if (holder == nullptr || holder->layers.empty())
        return;
    RecordSet set = file.AddRecordSet(ElementQuantity, L"Component Quantities", L"Korvex BIM Components Quantities");
    // Each layer gives one complex quantity, named after its material, and one report row. Layers
    // of the same material are not merged: two layers of one material with volumes 0.2 and 0.3
    // stay two entries and two rows.
    for (const TLayerQuantity& layer : holder->layers) {
        const int32_t material = MaterialIndex(layer);
        IfcStepFile::IfcComplexRecord component = set.AddComplexQuantityRefRecord(GetMaterialName(material));
        component().AddQuantityArea(L"Projected Component/Skin Area", layer.surface);
        component().AddQuantityVolume(L"Skin/Component Volume", layer.volume);
        // The row keeps the material's index, not its name. GetMaterialName has just put that
        // index into m_materialNames, which the report writer is given to find the name. Rows pile
        // up over all files decorated with this object.
        m_reportRows.push_back({elementId, recordId, material, layer.surface, layer.volume});
    }
    set.AssignToRef(recordId);
}

void IfcExport::AddMaterialSets(IfcStepFile& file)
{
    // Grouped first, so that the loop below needs one look-up per host material rather than a
    // search through the file.
    const std::map<std::wstring, RecordIds> groups = MaterialRecords(file);
    Json::Value materials;
    // A nonzero answer is a failure of the host. The materials then go without sets, and the
    // element sets already added stay.
    if (m_attributes.GetAttributes(EAttributeBuildingMaterial, 0, materials) != 0 || !materials.isObject())
        return;
    // This access is not const, so a missing member is created as null; the array test below then
    // rejects it.
    const Json::Value& list = materials["attributes"];
    if (!list.isArray())
        return;
    for (const Json::Value& entry : list) {
        const auto group = groups.find(Wide(TextMember(entry, "name")));
        KorvexUserData data;
        // The name is tested first, so user data is fetched just for materials that occur in the
        // file. If a name belongs to records 12 and 40, both are assigned the same sets.
        if (group != groups.end() && GetAttributeUserData(EAttributeBuildingMaterial, TextMember(entry, "id"), data))
            AddUserDataPropertySets(file, data, group->second, true);
    }
}

bool IfcExport::GetMaterialUserData(const TStructureRef& structure, KorvexUserData& out)
{
    // A structure without an id names no attribute: the host is not asked.
    const TAttributeType type = StructureAttributeType(structure.structure_type);
    return type != EAttributeUnknown && structure.id &&
        GetAttributeUserData(type, static_cast<const char*>(structure.id), out);
}

// Fetches user data through the cache. The kind is part of the key because the same id text can
// occur under two kinds. Something fetched once is answered from memory, but a failed fetch stores
// nothing, so the next call asks the host again.
bool IfcExport::GetAttributeUserData(TAttributeType type, const std::string& id, KorvexUserData& out)
{
    const std::string key = std::to_string(static_cast<int>(type)) + "_" + id;
    auto found = m_userDataCache.find(key);
    if (found == m_userDataCache.end()) {
        auto data = std::make_unique<KorvexUserData>();
        if (m_attributes.GetAttributeUserData(type, id, *data) != 0)
            return false;
        found = m_userDataCache.emplace(key, std::move(data)).first;
    }
    // The caller gets a clone and can work on it without touching the cached data. A failed clone
    // is reported like a missing attribute.
    return found->second->CloneTo(out);
}

// The reference stays valid while more names are added, since a std::map does not move its entries
// on insertion.
const std::wstring& IfcExport::GetMaterialName(int32_t index)
{
    const auto found = m_materialNames.find(index);
    if (found != m_materialNames.end())
        return found->second;
    Json::Value attribute;
    // Kept when the host call fails, and stored below, so that a missing material is asked for
    // once and not for each of its layers.
    std::wstring name = UnknownMaterial;
    if (m_attributes.GetAttribute(EAttributeBuildingMaterial, std::to_string(index), 0, attribute) == 0)
        name = Wide(TextMember(attribute, "name"));
    return m_materialNames.emplace(index, std::move(name)).first->second;
}

// The leading colons choose the free function; without them the member of the same name would hide
// it. Rows and names go together, as a row has nothing but the material's index.
void IfcExport::WriteQuantitiesReport(OutputStream& out) const
{
    ::WriteQuantitiesReport(m_reportRows, m_materialNames, out);
}

void IfcExport::WriteQuantitiesReportFile(const std::wstring& path) const
{
    // The lambda hands the opened stream to the stream version, so both ways of writing give the
    // same report.
    WriteFileBeside(path, [this](OutputStream& out) { WriteQuantitiesReport(out); });
}
