/*
 * Collects an element's IFC properties and attributes from the host into a user data record.
 * ReadElementIfcData asks the host for both lists; a property goes to its named set, where its
 * former values are removed and the host's are appended according to the property's kind. Values
 * sit in a grid of row and column: column 0 holds ordinary values, and tables also use column 1.
 * The copying functions report whether they changed anything, and they combine those reports so
 * that no copying step is skipped.
 */
#include "Handlers/IFCUserDataAC.h"

#include <cmath>
#include <vector>

#include "Api/HostFunctionList.h"
#include "Config/KXLogger.h"
#include "UserData/IFCUserDataValue.h"
#include "UserData/IFCUserDataValueType.h"

namespace {

// The primitive type text of a host primitive type code.
const wchar_t* PrimitiveText(Int32 primitive)
{
    // The default matches the one in SetHostValue: a code not listed here is labelled as a string
    // and its text is what gets stored.
    switch (primitive) {
    case Host::IfcInteger: return L"integer";
    case Host::IfcReal: return L"real";
    case Host::IfcBoolean: return L"boolean";
    case Host::IfcLogical: return L"logical";
    default: return L"string";
    }
}

// Sets the value from the host value, by its primitive type.
bool SetHostValue(IFCUserDataValue value, const API_IFCPropertyValue& host)
{
    switch (host.primitiveType) {
    case Host::IfcInteger: return value.SetValue(static_cast<long long>(host.integer));
    case Host::IfcReal: return value.SetValue(host.real);
    case Host::IfcBoolean: return value.SetBoolValue(host.boolean);
    // A logical value travels in the host's integer field, not the boolean one, as it can have
    // more than two states.
    case Host::IfcLogical: return value.SetLogicalValue(static_cast<int>(host.integer));
    default: return value.SetValue(host.text.ToWide());
    }
}

bool SameValue(const API_IFCPropertyValue& a, const API_IFCPropertyValue& b)
{
    // Both types must agree before the values are compared, so an integer 1 and a real 1.0 are
    // different.
    if (a.valueType != b.valueType || a.primitiveType != b.primitiveType)
        return false;
    switch (a.primitiveType) {
    // Reals are compared exactly, without a tolerance: 0.3 and the sum of 0.1 and 0.2 do not
    // match.
    case Host::IfcReal: return a.real == b.real;
    case Host::IfcBoolean: return a.boolean == b.boolean;
    case Host::IfcInteger:
    case Host::IfcLogical: return a.integer == b.integer;
    default: return a.text == b.text;
    }
}

// Appends one value per host value, each from it; false when there are none,
// which is logged.
bool CopyValueList(IFCUserDataProperty& target, const API_IFCProperty& property,
    const std::vector<API_IFCPropertyValue>& values, const char* what, bool& changed)
{
    if (values.empty()) {
        KX_LOG(true, "IFC property {0} of {1}: Illegal empty {2} value, its values are left out",
            property.head.propertyName.ToUtf8(), property.head.propertySetName.ToUtf8(), what);
        return false;
    }
    // The type is set once for the column, from the first value, while the values below are stored
    // by their own primitive types.
    IFCUserDataValueType type = target.GetValueType(0);
    changed |= SetHostValueType(type, values.front());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The row must exist before it is filled. Index i matches the new row only because the
        // caller emptied the property first.
        target.AddValue();
        changed |= SetHostValue(target.GetValue(static_cast<int>(i), 0), values[i]);
    }
    return true;
}

bool CopyEnumeration(IFCUserDataProperty& target, const API_IFCProperty& property)
{
    bool changed = false;
    // An empty list leaves nothing to mark, so the selection below is skipped.
    if (!CopyValueList(target, property, property.enumerationValues, "enumeration", changed))
        return changed;
    // A second pass marks the chosen values: with A, B and C possible and B chosen, only row 1 is
    // marked as referenced.
    for (std::size_t i = 0; i < property.enumerationValues.size(); ++i)
        changed |= target.GetValue(static_cast<int>(i), 0).SetReferenced(IsSelectedEnumerationValue(property, i));
    return changed;
}

bool CopyTable(IFCUserDataProperty& target, const API_IFCProperty& property)
{
    // A row needs both halves, so the shorter list decides: three defining and two defined values
    // give two rows, and the third defining value is dropped.
    const std::size_t rows = std::min(property.definingValues.size(), property.definedValues.size());
    if (rows == 0) {
        KX_LOG(true, "IFC property {0} of {1}: Illegal empty table value, its values are left out",
            property.head.propertyName.ToUtf8(), property.head.propertySetName.ToUtf8());
        return false;
    }
    // Column 0 holds the defining values and column 1 the defined ones, each column with its own
    // type.
    IFCUserDataValueType defining = target.GetValueType(0);
    IFCUserDataValueType defined = target.GetValueType(1);
    bool changed = SetHostValueType(defining, property.definingValues.front());
    changed |= SetHostValueType(defined, property.definedValues.front());
    for (std::size_t i = 0; i < rows; ++i) {
        target.AddValue();
        changed |= SetHostValue(target.GetValue(static_cast<int>(i), 0), property.definingValues[i]);
        changed |= SetHostValue(target.GetValue(static_cast<int>(i), 1), property.definedValues[i]);
    }
    return changed;
}

bool CopyValues(IFCUserDataProperty& target, const API_IFCProperty& property)
{
    bool changed = false;
    switch (property.head.propertyType) {
    case Host::IfcSingleValue: {
        IFCUserDataValueType type = target.GetValueType(0);
        changed = SetHostValueType(type, property.nominalValue);
        // The call stands before the operator because a true left side would skip the right one,
        // and the value would not be set.
        return SetHostValue(target.GetValue(0, 0), property.nominalValue) || changed;
    }
    case Host::IfcListValue:
        // The returned success is not needed here; an empty list has been logged and leaves the
        // change flag as it was.
        CopyValueList(target, property, property.listValues, "list", changed);
        return changed;
    case Host::IfcBoundedValue: {
        // The lower bound goes to row 0 and the upper bound to row 1. One type serves both and is
        // taken from the lower bound.
        IFCUserDataValueType type = target.GetValueType(0);
        changed = SetHostValueType(type, property.lowerBound);
        changed |= SetHostValue(target.GetValue(0, 0), property.lowerBound);
        return SetHostValue(target.GetValue(1, 0), property.upperBound) || changed;
    }
    case Host::IfcEnumeratedValue: return CopyEnumeration(target, property);
    case Host::IfcTableValue: return CopyTable(target, property);
    default: return false;
    }
}

} // namespace

bool SetHostValueType(IFCUserDataValueType& type, const API_IFCPropertyValue& value)
{
    return type.SetType(value.valueType.ToWide(), PrimitiveText(value.primitiveType));
}

bool IsSelectedEnumerationValue(const API_IFCProperty& property, std::size_t index)
{
    if (index >= property.enumerationValues.size())
        return false;
    const API_IFCPropertyValue& possible = property.enumerationValues[index];
    // The host lists the chosen values apart from the possible ones, so selection is found by
    // comparing values. Equal entries among the possible values all count as selected.
    for (const API_IFCPropertyValue& chosen : property.nominalValues)
        if (SameValue(possible, chosen))
            return true;
    return false;
}

bool CopyHostIfcPropertyValues(IFCUserDataProperty& target, const API_IFCProperty& property)
{
    bool changed = false;
    // Description and type are only filled in when empty, so what the record already says is kept,
    // unlike the values, which are replaced.
    if (target.GetPropertyDescription().empty())
        changed |= target.SetPropertyDefinition(property.head.description.ToWide());
    if (target.GetPropertyType().empty())
        changed |= target.SetPropertyType(static_cast<IFCPropertyType>(property.head.propertyType));
    // Must come before the copying, which appends rows counted from 0. A property of an unhandled
    // kind therefore ends without values.
    changed |= target.RemoveValues();
    return CopyValues(target, property) || changed;
}

void AddHostIfcProperty(IFCUserDataAC& data, const API_IFCProperty& property)
{
    IFCUserDataPropertySet set = data.GetPropertySet(property.head.propertySetName.ToWide());
    IFCUserDataProperty target = set.GetProperty(property.head.propertyName.ToWide());
    // The change report is dropped, as filling a record from the host has no use for it.
    CopyHostIfcPropertyValues(target, property);
}

void AddHostIfcAttribute(IFCUserDataAC& data, const std::string& name, const std::string& value,
    const std::string& type)
{
    data.AddAttribute(name, value, type);
}

int ReadElementIfcData(const Host::ElementHeader& element, IFCUserData& record)
{
    IFCUserDataAC data(record);
    GS::Array<API_IFCProperty> properties;
    // A failure here is passed over: the properties are left out and the attributes are still
    // read.
    if (ACAPI_Element_GetIFCProperties(element.guid, false, &properties) == NoError)
        for (const API_IFCProperty& property : properties)
            AddHostIfcProperty(data, property);
    GS::Array<API_IFCAttribute> attributes;
    const GSErrCode error = ACAPI_Element_GetIFCAttributes(element.guid, false, &attributes);
    if (error == NoError)
        for (const API_IFCAttribute& attribute : attributes)
            AddHostIfcAttribute(data, attribute.attributeName.ToUtf8(), attribute.attributeValue.ToUtf8(),
                attribute.attributeType.ToUtf8());
    // Only the attribute request decides the code, and for object elements even its failure is
    // reported as success.
    return element.type == Host::ObjectElement ? NoError : error;
}
