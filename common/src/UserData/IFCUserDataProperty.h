#pragma once
// The view of one IFC property ("IFCProperty"): attribute "Type" (its property
// type) and "Custom"; "Name" (its key within the set), "DisplayName",
// "Description" and "Definition"; its value type or types; and its value elements
// by type: "NominalValue" (single), "ListValue" (list, repeated),
// "LowerBoundValue" and "UpperBoundValue" (bounded), "EnumerationValue"
// (enumerated, repeated, "Referenced" marking the chosen), "TableValue" (table,
// repeated, each with "DefiningValue" and "DefinedValue") and "ReferenceValue".
// Every other child belongs to the definition.
//
// Failures throw IFCUserDataException by value; a "Type" that names no property
// type gives "Property has invalid type" wherever the type is needed. The view
// owns nothing.
#include <string>

#include <tinyxml.h>

#include "Diagnostics/KXHookedObject.h"
#include "Library/DLLExport.h"
#include "UserData/IFCUserDataValue.h"
#include "UserData/IFCUserDataValueType.h"

namespace Json {
class Value;
}
class IFCUserDataPropertySet;

enum class IFCPropertyType {
    ESingleValue = 0,
    EListValue = 1,
    EBoundedValue = 2,
    EEnumeratedValue = 3,
    ETableValue = 4,
    EReferenceValue = 5,
};

class DLLExport IFCUserDataProperty : public KXHookedObject {
public:
    explicit IFCUserDataProperty(TiXmlElement& element);

    // "Name", created empty when missing.
    std::wstring GetPropertyName() const;
    // "DisplayName", else the name.
    std::wstring GetPropertyDisplayName() const;
    // "Description", created empty when missing.
    std::wstring GetPropertyDescription() const;
    // The stored "Type" text.
    std::wstring GetPropertyType() const;
    // The empty or missing "Type" is a single value.
    IFCPropertyType GetPropertyTypeEnum() const;
    bool IsSingleValue() const;
    bool IsListValue() const;
    bool IsBoundedValue() const;
    bool IsEnumeratedValue() const;
    bool IsTableValue() const;
    // Writes the type's text; false when the property already has that type.
    // Existing values stay.
    bool SetPropertyType(IFCPropertyType type);
    bool IsCustom() const;

    bool HasDefinition() const;
    // True when the "Definition" text (created when missing) changed.
    bool SetPropertyDefinition(const std::wstring& definition);
    // An enumerated property with a value that has a "Definition".
    bool HasValuesDefinition() const;
    // The nearest enclosing set; throws when there is none.
    IFCUserDataPropertySet GetPropertySet() const;

    // 1 for single and reference values, 2 for bounded ones, the number of values
    // for lists, enumerations and tables.
    int GetValuesCount() const;
    // The value at index (and column, for bounded and table values; a bounded
    // value ignores it); single, bounded, table and reference values are created
    // when missing.
    IFCUserDataValue GetValue(int index, int column) const;
    // Column 0 (and for tables 1) of the value types, created when missing.
    IFCUserDataValueType GetValueType(int column) const;
    // Appends an empty value to a list, enumeration or table.
    void AddValue();
    // Removes the values (a reference value stays); true when any was removed.
    bool RemoveValues();
    // With the same type as the other property: this property's value elements are
    // replaced by copies of the other's. Otherwise nothing happens.
    void CopyValues(IFCUserDataProperty& other);
    // Marks the enumeration value at index as the only referenced one, or clears
    // its mark.
    void SetValueReferenced(int index, bool referenced, int column) const;

    // The values joined with ", ": table rows as "(defining => defined)", an
    // enumeration by its first referenced value, else its first value.
    std::wstring GetValueAsString() const;
    std::wstring GetValueDisplayString() const;

    // Replaces this property's children by the incoming ones (copied, or moved
    // when copy is not set) and sets the incoming attributes on it.
    void ProcessNewData(const IFCUserDataProperty& incoming, bool copy);
    // With the same type as the incoming property: the definition (every child that
    // is not a value element) is replaced by copies of the incoming definition,
    // placed before the values. Values stay.
    void ProcessNewDefinition(IFCUserDataProperty& incoming);

    // "name", "display_name", "type", the value types, "custom" when set, "value",
    // "display_value" and the values by type.
    void ToJSON(Json::Value& out) const;

    TiXmlElement& GetElement() const { return *m_element; }
    // The UTF-8 "Name" text, creating nothing.
    std::string NameText() const;

private:
    std::string JoinedValues(bool display) const;
    TiXmlElement& ValueElement(IFCPropertyType type, int index, int column) const;
    TiXmlElement& ChildAt(const char* name, int index, const char* rangeMessage) const;
    void RemoveValueElements();
    void WriteValuesJson(IFCPropertyType type, Json::Value& out) const;

    TiXmlElement* m_element;
};
