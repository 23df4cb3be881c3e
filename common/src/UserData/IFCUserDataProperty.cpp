/*
 * Reads and edits one property directly in its TinyXML element; the view caches nothing, so two
 * views of the same element see each other's changes. Most calls first turn the "Type" attribute
 * into an IFCPropertyType, which decides which child elements hold the values. GetValue checks the
 * column and leaves it to ValueElement to find or create the element; the joined texts and the
 * JSON are built on GetValue and GetValuesCount. The children are split into value elements and
 * definition, so that either half can be replaced alone. The element must outlive the view, and
 * const methods may still add missing children to it.
 */
#include "UserData/IFCUserDataProperty.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include <json/value.h>

#include "Formats/KXXMLUtils.h"
#include "UserData/IFCUserDataException.h"
#include "UserData/IFCUserDataPropertySet.h"
#include "UserData/UserDataNames.h"
#include "UserData/UserDataXml.h"

using namespace UserDataNames;

namespace {

constexpr char kType[] = "Type";

// The "Type" texts, by IFCPropertyType.
constexpr const char* kTypeTexts[] = {"SingleValue", "ListValue", "BoundedValue", "EnumeratedValue", "TableValue",
    "ReferenceValue"};

// The names of value elements; every other child of a property is definition.
constexpr const char* kValueElementNames[] = {kNominalValue, kListValue, kLowerBoundValue, kUpperBoundValue,
    kEnumerationValue, kTableValue, kReferenceValue};

// The position in kTypeTexts is the enum value, so both must keep the same order: "TableValue" is
// found at i = 4, which is ETableValue. The comparison is exact, including case; unknown text
// gives nullopt and leaves the reaction to the caller.
std::optional<IFCPropertyType> TypeOf(const char* text)
{
    if (text == nullptr || *text == '\0')
        return IFCPropertyType::ESingleValue;
    for (size_t i = 0; i < std::size(kTypeTexts); ++i)
        if (std::string_view(text) == kTypeTexts[i])
            return static_cast<IFCPropertyType>(i);
    return std::nullopt;
}

// Nodes that are not elements, such as comments and bare text, count as definition and are
// replaced together with it.
bool IsValueElement(const TiXmlNode& node)
{
    if (node.ToElement() == nullptr)
        return false;
    return std::any_of(std::begin(kValueElementNames), std::end(kValueElementNames),
        [&node](const char* name) { return node.ValueStr() == name; });
}

std::string PropertyText(const TiXmlElement* element)
{
    return KXXMLUtils::GetElementTextValue(element, "");
}

// The child's text, the child created empty when missing.
std::wstring CreatedChildText(TiXmlElement& parent, const char* name)
{
    return KXXMLUtils::GetElementValue(&UserDataXml::FindOrCreateChild(parent, name), L"");
}

// A snapshot of the child pointers, for loops that remove children. RemoveChild deletes the node,
// so stepping on with NextSibling from a removed child would read freed memory.
std::vector<TiXmlNode*> ChildNodes(TiXmlNode& parent)
{
    std::vector<TiXmlNode*> children;
    for (TiXmlNode* child = parent.FirstChild(); child != nullptr; child = child->NextSibling())
        children.push_back(child);
    return children;
}

} // namespace

IFCUserDataProperty::IFCUserDataProperty(TiXmlElement& element) : m_element(&element)
{
}

std::string IFCUserDataProperty::NameText() const
{
    return UserDataXml::NameOf(*m_element);
}

std::wstring IFCUserDataProperty::GetPropertyName() const
{
    return CreatedChildText(*m_element, kName);
}

// Looks for "DisplayName" without creating it; an empty one counts as missing. The fallback goes
// through GetPropertyName and so can add an empty "Name" to the element.
std::wstring IFCUserDataProperty::GetPropertyDisplayName() const
{
    const std::wstring displayName =
        KXXMLUtils::GetElementValue(KXXMLUtils::FirstChildElement(m_element, kDisplayName), L"");
    return !displayName.empty() ? displayName : GetPropertyName();
}

std::wstring IFCUserDataProperty::GetPropertyDescription() const
{
    return CreatedChildText(*m_element, kDescription);
}

std::wstring IFCUserDataProperty::GetPropertyType() const
{
    return KXXMLUtils::Utf8ToWchar(m_element->Attribute(kType));
}

IFCPropertyType IFCUserDataProperty::GetPropertyTypeEnum() const
{
    if (const std::optional<IFCPropertyType> type = TypeOf(m_element->Attribute(kType)))
        return *type;
    throw IFCUserDataException("Property has invalid type");
}

bool IFCUserDataProperty::IsSingleValue() const
{
    return GetPropertyTypeEnum() == IFCPropertyType::ESingleValue;
}

bool IFCUserDataProperty::IsListValue() const
{
    return GetPropertyTypeEnum() == IFCPropertyType::EListValue;
}

bool IFCUserDataProperty::IsBoundedValue() const
{
    return GetPropertyTypeEnum() == IFCPropertyType::EBoundedValue;
}

bool IFCUserDataProperty::IsEnumeratedValue() const
{
    return GetPropertyTypeEnum() == IFCPropertyType::EEnumeratedValue;
}

bool IFCUserDataProperty::IsTableValue() const
{
    return GetPropertyTypeEnum() == IFCPropertyType::ETableValue;
}

// The cast to size_t turns a negative enum value into a huge index, so one comparison rejects both
// ends of the range. An unknown stored text never equals the requested type and is overwritten. A
// missing "Type" already counts as ESingleValue, so asking for that type returns false and writes
// no attribute.
bool IFCUserDataProperty::SetPropertyType(IFCPropertyType type)
{
    const auto index = static_cast<size_t>(type);
    if (index >= std::size(kTypeTexts))
        throw IFCUserDataException("Property has invalid type");
    if (TypeOf(m_element->Attribute(kType)) == type)
        return false;
    m_element->SetAttribute(kType, kTypeTexts[index]);
    return true;
}

bool IFCUserDataProperty::IsCustom() const
{
    return KXXMLUtils::GetAttributeBoolValue(m_element, kCustom, false);
}

bool IFCUserDataProperty::HasDefinition() const
{
    return KXXMLUtils::FirstChildElement(m_element, kDefinition) != nullptr;
}

bool IFCUserDataProperty::SetPropertyDefinition(const std::wstring& definition)
{
    return KXXMLUtils::SetElementTextValue(&UserDataXml::FindOrCreateChild(*m_element, kDefinition), definition);
}

bool IFCUserDataProperty::HasValuesDefinition() const
{
    if (GetPropertyTypeEnum() != IFCPropertyType::EEnumeratedValue)
        return false;
    // One value with a non-empty "Definition" text is enough; an empty "Definition" element does
    // not count.
    for (const TiXmlElement* value = KXXMLUtils::FirstChildElement(m_element, kEnumerationValue); value != nullptr;
         value = KXXMLUtils::NextSiblingElement(value, kEnumerationValue))
        if (!PropertyText(KXXMLUtils::FirstChildElement(value, kDefinition)).empty())
            return true;
    return false;
}

IFCUserDataPropertySet IFCUserDataProperty::GetPropertySet() const
{
    // Walks up through all ancestors, so the set is found even when other elements stand between
    // it and the property. A detached property reaches the end of the parent chain and throws.
    for (TiXmlNode* node = m_element->Parent(); node != nullptr; node = node->Parent())
        if (node->ToElement() != nullptr && node->ValueStr() == kIFCPropertySet)
            return IFCUserDataPropertySet(*node);
    throw IFCUserDataException("Orphaned property. Parent propert set not found");
}

int IFCUserDataProperty::GetValuesCount() const
{
    switch (GetPropertyTypeEnum()) {
    case IFCPropertyType::EListValue:
        return KXXMLUtils::CountChildElementsByName(m_element, kListValue);
    // Always two, even when the bound elements are missing, because ValueElement creates them on
    // access: index 0 is the lower bound, index 1 the upper.
    case IFCPropertyType::EBoundedValue:
        return 2;
    case IFCPropertyType::EEnumeratedValue:
        return KXXMLUtils::CountChildElementsByName(m_element, kEnumerationValue);
    case IFCPropertyType::ETableValue:
        return KXXMLUtils::CountChildElementsByName(m_element, kTableValue);
    default:
        return 1;
    }
}

TiXmlElement& IFCUserDataProperty::ChildAt(const char* name, int index, const char* rangeMessage) const
{
    // Negative indexes are stopped before the lookup; an index past the last child comes back as
    // null and throws the caller's message.
    TiXmlElement* child = index >= 0 ? KXXMLUtils::FindChildElementByName(m_element, name, index, false) : nullptr;
    if (child == nullptr)
        throw IFCUserDataException(rangeMessage);
    return *child;
}

// Repeated values (list, enumeration, table row) must already exist and throw when out of range,
// while elements that occur once are created on demand. In a table, index picks the row and column
// the cell: index 2, column 1 is the "DefinedValue" of the third row.
TiXmlElement& IFCUserDataProperty::ValueElement(IFCPropertyType type, int index, int column) const
{
    switch (type) {
    case IFCPropertyType::ESingleValue:
        if (index != 0)
            throw IFCUserDataException("Invalid nonzero value index for SingleValue Property");
        return UserDataXml::FindOrCreateChild(*m_element, kNominalValue);
    case IFCPropertyType::EListValue:
        return ChildAt(kListValue, index, "Out of range index for ListValue Property");
    case IFCPropertyType::EBoundedValue:
        if (index != 0 && index != 1)
            throw IFCUserDataException("Invalid value index for BoundedValue Property");
        return UserDataXml::FindOrCreateChild(*m_element, index == 0 ? kLowerBoundValue : kUpperBoundValue);
    case IFCPropertyType::EEnumeratedValue:
        return ChildAt(kEnumerationValue, index, "Out of range index for EnumeratedValue Property");
    case IFCPropertyType::ETableValue:
        return UserDataXml::FindOrCreateChild(ChildAt(kTableValue, index, "Out of range index for TableValue Property"),
            column == 0 ? kDefiningValue : kDefinedValue);
    // Leaves the switch so that the reference case is handled below and every path ends in a
    // return or a throw.
    case IFCPropertyType::EReferenceValue:
        break;
    }
    if (index != 0)
        throw IFCUserDataException("Invalid nonzero value index for ReferenceValue Property");
    return UserDataXml::FindOrCreateChild(*m_element, kReferenceValue);
}

IFCUserDataValue IFCUserDataProperty::GetValue(int index, int column) const
{
    const IFCPropertyType type = GetPropertyTypeEnum();
    // Bounded values pass with any column because ValueElement ignores it for them; callers choose
    // the bound by index.
    if (column != 0 && type != IFCPropertyType::EBoundedValue && type != IFCPropertyType::ETableValue)
        throw IFCUserDataException("Invalid nonzero columnt for Property which is not TableValue");
    return IFCUserDataValue(ValueElement(type, index, column));
}

IFCUserDataValueType IFCUserDataProperty::GetValueType(int column) const
{
    // Tables keep a separate value type for each column. Every other type has a single one, so
    // column 1 is refused even for a bounded value, whose two bounds share it.
    if (GetPropertyTypeEnum() == IFCPropertyType::ETableValue) {
        if (column != 0 && column != 1)
            throw IFCUserDataException("Illegal column for table property");
        return IFCUserDataValueType(
            UserDataXml::FindOrCreateChild(*m_element, column == 0 ? kIFCDefiningValueType : kIFCDefinedValueType));
    }
    if (column != 0)
        throw IFCUserDataException("Illegal non-zero column for non table property");
    return IFCUserDataValueType(UserDataXml::FindOrCreateChild(*m_element, kIFCValueType));
}

void IFCUserDataProperty::AddValue()
{
    switch (GetPropertyTypeEnum()) {
    case IFCPropertyType::EListValue:
        KXXMLUtils::NewChildElementByName(*m_element, kListValue);
        break;
    case IFCPropertyType::EEnumeratedValue:
        KXXMLUtils::NewChildElementByName(*m_element, kEnumerationValue);
        break;
    // A new row gets both cells at once, so it is complete before GetValue first touches it.
    case IFCPropertyType::ETableValue: {
        TiXmlElement* row = KXXMLUtils::NewChildElementByName(*m_element, kTableValue);
        KXXMLUtils::NewChildElementByName(*row, kDefiningValue);
        KXXMLUtils::NewChildElementByName(*row, kDefinedValue);
        break;
    }
    default:
        throw IFCUserDataException("Illegal item add to non listed type");
    }
}

bool IFCUserDataProperty::RemoveValues()
{
    bool removed = false;
    // Goes through all names whatever the current type, so values left over from an earlier "Type"
    // are removed too. The removal call must stand to the left of ||: the other way round, the
    // first success would skip the remaining names.
    for (const char* name : kValueElementNames)
        if (std::string_view(name) != kReferenceValue)
            removed = KXXMLUtils::RemoveChildElementsByName(m_element, name) || removed;
    return removed;
}

// Unlike RemoveValues, this also takes out "ReferenceValue", so CopyValues can replace a reference
// as well.
void IFCUserDataProperty::RemoveValueElements()
{
    for (TiXmlNode* child : ChildNodes(*m_element))
        if (IsValueElement(*child))
            m_element->RemoveChild(child);
}

void IFCUserDataProperty::CopyValues(IFCUserDataProperty& other)
{
    // The test for the same element matters because the removal below would otherwise delete the
    // very values about to be copied.
    if (GetPropertyTypeEnum() != other.GetPropertyTypeEnum() || &other.GetElement() == m_element)
        return;
    RemoveValueElements();
    // InsertEndChild adds a clone, so the other property keeps its values, and the copies land
    // behind the definition children in their original order.
    for (const TiXmlNode* child = other.m_element->FirstChild(); child != nullptr; child = child->NextSibling())
        if (IsValueElement(*child))
            m_element->InsertEndChild(*child);
}

void IFCUserDataProperty::SetValueReferenced(int index, bool referenced, int column) const
{
    if (GetPropertyTypeEnum() != IFCPropertyType::EEnumeratedValue)
        throw IFCUserDataException("Only enumeration values can be referenced");
    if (column != 0)
        throw IFCUserDataException("Illegal column for enumeration reference");
    // Resolving the index first means that an index out of range throws before any mark has
    // changed.
    TiXmlElement& chosen = ValueElement(IFCPropertyType::EEnumeratedValue, index, 0);
    if (!referenced) {
        IFCUserDataValue(chosen).SetReferenced(false);
        return;
    }
    // Visits every value and compares element addresses, so setting one mark clears all the
    // others. With three values and index 1, the marks become false, true, false.
    for (TiXmlElement* value = KXXMLUtils::FirstChildElement(m_element, kEnumerationValue); value != nullptr;
         value = KXXMLUtils::NextSiblingElement(value, kEnumerationValue))
        IFCUserDataValue(*value).SetReferenced(value == &chosen);
}

std::string IFCUserDataProperty::JoinedValues(bool display) const
{
    const auto form = [display](const IFCUserDataValue& value) {
        return display ? value.DisplayForm() : value.StringForm();
    };
    const IFCPropertyType type = GetPropertyTypeEnum();
    const int count = GetValuesCount();
    // An enumeration yields one value, not a list: the first referenced, else the value at index
    // 0. With no values at all, that last GetValue throws, so callers have to check the count
    // first, as ToJSON does.
    if (type == IFCPropertyType::EEnumeratedValue) {
        for (int i = 0; i < count; ++i)
            if (GetValue(i, 0).IsReferenced())
                return form(GetValue(i, 0));
        return form(GetValue(0, 0));
    }
    std::string joined;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            joined += ", ";
        // Two rows with the forms 1, 10 and 2, 20 become "(1 => 10), (2 => 20)".
        if (type == IFCPropertyType::ETableValue)
            joined += "(" + form(GetValue(i, 0)) + " => " + form(GetValue(i, 1)) + ")";
        else
            joined += form(GetValue(i, 0));
    }
    return joined;
}

std::wstring IFCUserDataProperty::GetValueAsString() const
{
    return KXXMLUtils::Utf8ToWchar(JoinedValues(false).c_str());
}

std::wstring IFCUserDataProperty::GetValueDisplayString() const
{
    return KXXMLUtils::Utf8ToWchar(JoinedValues(true).c_str());
}

void IFCUserDataProperty::ProcessNewData(const IFCUserDataProperty& incoming, bool copy)
{
    // The const covers only the incoming view, not its element: without copy, its children are
    // moved away, so do not read values through it afterwards.
    if (copy)
        KXXMLUtils::CloneNodeTree(*m_element, *incoming.m_element);
    else
        KXXMLUtils::MergeNodeTrees(*m_element, *incoming.m_element);
}

void IFCUserDataProperty::ProcessNewDefinition(IFCUserDataProperty& incoming)
{
    // Without the test for the same element, the loop below would delete the definition before it
    // could be copied.
    if (GetPropertyTypeEnum() != incoming.GetPropertyTypeEnum() || &incoming.GetElement() == m_element)
        return;
    for (TiXmlNode* child : ChildNodes(*m_element))
        if (!IsValueElement(*child))
            m_element->RemoveChild(child);
    // Only value elements are left at this point, so the first child is the first value, or null
    // when there are none.
    TiXmlNode* firstValue = m_element->FirstChild();
    for (const TiXmlNode* child = incoming.m_element->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (IsValueElement(*child))
            continue;
        // The anchor stays the same for each insertion, which keeps the incoming order: with
        // definitions A, B and value V, the children go from V to A V to A B V.
        if (firstValue != nullptr)
            m_element->InsertBeforeChild(firstValue, *child);
        else
            m_element->InsertEndChild(*child);
    }
}

void IFCUserDataProperty::WriteValuesJson(IFCPropertyType type, Json::Value& out) const
{
    const int count = GetValuesCount();
    switch (type) {
    case IFCPropertyType::ESingleValue:
        GetValue(0, 0).ToJSON(out["nominal_value"]);
        break;
    case IFCPropertyType::EListValue: {
        // Assigning an empty array first makes a list without values appear as an empty array
        // instead of null.
        Json::Value& list = out["list_value"] = Json::Value(Json::arrayValue);
        for (int i = 0; i < count; ++i)
            GetValue(i, 0).ToJSON(list.append(Json::Value()));
        break;
    }
    case IFCPropertyType::EBoundedValue:
        GetValue(0, 0).ToJSON(out["lower_bound_value"]);
        GetValue(1, 0).ToJSON(out["upper_bound_value"]);
        break;
    case IFCPropertyType::EEnumeratedValue: {
        Json::Value& values = out["enumeration_value"] = Json::Value(Json::arrayValue);
        for (int i = 0; i < count; ++i) {
            Json::Value& entry = values.append(Json::Value(Json::objectValue));
            const IFCUserDataValue value = GetValue(i, 0);
            value.ToJSON(entry["value"]);
            entry["referenced"] = value.IsReferenced();
        }
        break;
    }
    case IFCPropertyType::ETableValue: {
        Json::Value& rows = out["enumeration_value"] = Json::Value(Json::arrayValue);
        for (int i = 0; i < count; ++i) {
            Json::Value& row = rows.append(Json::Value(Json::objectValue));
            GetValue(i, 0).ToJSON(row["defining"]);
            GetValue(i, 1).ToJSON(row["defined"]);
        }
        break;
    }
    // A reference adds no entry of its own here; its text appears only in the "value" and
    // "display_value" that ToJSON writes.
    case IFCPropertyType::EReferenceValue:
        break;
    }
}

void IFCUserDataProperty::ToJSON(Json::Value& out) const
{
    // Writing JSON can change the document: a missing "Name" is created here, and missing value
    // types and single values further down.
    const std::string name = PropertyText(&UserDataXml::FindOrCreateChild(*m_element, kName));
    const std::string displayName = PropertyText(KXXMLUtils::FirstChildElement(m_element, kDisplayName));
    const char* typeText = m_element->Attribute(kType);
    out["name"] = name;
    out["display_name"] = displayName.empty() ? name : displayName;
    // This is the stored text, so a property without "Type" shows an empty string although it is
    // handled as a single value below.
    out["type"] = typeText != nullptr ? typeText : "";
    const IFCPropertyType type = GetPropertyTypeEnum();
    if (type == IFCPropertyType::ETableValue) {
        GetValueType(0).ToJSON(out["defining_value_type"]);
        GetValueType(1).ToJSON(out["defined_value_type"]);
    } else {
        GetValueType(0).ToJSON(out["value_type"]);
    }
    if (IsCustom())
        out["custom"] = true;
    // An enumerated property without values has no value to show; the rest of
    // the document is written all the same.
    const bool noValues = type == IFCPropertyType::EEnumeratedValue && GetValuesCount() == 0;
    out["value"] = noValues ? std::string() : JoinedValues(false);
    out["display_value"] = noValues ? std::string() : JoinedValues(true);
    WriteValuesJson(type, out);
}
