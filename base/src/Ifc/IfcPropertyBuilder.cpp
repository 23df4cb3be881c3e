/*
 * Translates the property model of an "IFC" block into host records. BuildHostProperties walks the
 * sets and their properties, BuildHostProperty fills the head and then the value fields that
 * belong to the property's type, and HostValue converts one value. A value is addressed by two
 * indices: its position, and a second one that is 1 only for the defined side of a table.
 */
#include "Ifc/IfcPropertyBuilder.h"

#include <string>

#include "Formats/KXXMLUtils.h"
#include "Ifc/IFCUserDataPropertySetAC.h"
#include "UserData/IFCUserData.h"
#include "UserData/IFCUserDataProperty.h"
#include "UserData/KorvexUserData.h"

namespace KorvexBase {

namespace {

constexpr char kIfcBlock[] = "IFC";

GS::UniString Uni(const std::wstring& text)
{
    return GS::UniString::FromUtf8(KXXMLUtils::WcharToUtf8(text));
}

// Text, boolean, integer and real are all filled whatever the type; primitiveType tells which of
// them counts, and EqualValues compares only that one.
API_IFCPropertyValue HostValue(const IFCUserDataValue& value)
{
    const IFCUserDataValueType type = value.GetDataType();
    API_IFCPropertyValue host;
    // A complex type is handed over as a string. For the others the cast relies on the model's
    // enumeration and the host's constants having the same numbers.
    host.primitiveType = type.IsComplex() ? Host::IfcString : static_cast<Int32>(type.GetPrimitiveTypeAsEnum());
    host.valueType = Uni(type.GetIFCType());
    host.text = Uni(value.GetValueAsString());
    host.boolean = value.GetValueAsBool();
    // Logicals share the host's integer field but have a getter of their own.
    host.integer = host.primitiveType == Host::IfcLogical ? value.GetValueAsLogical() : value.GetValueAsInt();
    host.real = value.GetValueAsReal();
    return host;
}

} // namespace

API_IFCProperty BuildHostProperty(const IFCUserDataProperty& property)
{
    API_IFCProperty host;
    host.head.propertySetName = Uni(property.GetPropertySet().GetPropertySetName());
    host.head.propertyName = Uni(property.GetPropertyName());
    host.head.description = Uni(property.GetPropertyDescription());
    host.head.propertyType = static_cast<Int32>(property.GetPropertyTypeEnum());
    switch (property.GetPropertyTypeEnum()) {
    case IFCPropertyType::ESingleValue:
        host.nominalValue = HostValue(property.GetValue(0, 0));
        break;
    case IFCPropertyType::EListValue:
        for (int i = 0; i < property.GetValuesCount(); ++i)
            host.listValues.push_back(HostValue(property.GetValue(i, 0)));
        break;
    // Position 0 is the lower bound and position 1 the upper.
    case IFCPropertyType::EBoundedValue:
        host.lowerBound = HostValue(property.GetValue(0, 0));
        host.upperBound = HostValue(property.GetValue(1, 0));
        break;
    case IFCPropertyType::ETableValue:
        // Each row adds one value to both lists, so they stay equally long and paired by position:
        // three rows give three defining and three defined values.
        for (int i = 0; i < property.GetValuesCount(); ++i) {
            host.definingValues.push_back(HostValue(property.GetValue(i, 0)));
            host.definedValues.push_back(HostValue(property.GetValue(i, 1)));
        }
        break;
    case IFCPropertyType::EReferenceValue:
        host.reference = Uni(property.GetValue(0, 0).GetValueAsString());
        break;
    // A type not listed above yields a record with only its head filled.
    default:
        break;
    }
    return host;
}

std::vector<API_IFCProperty> BuildHostProperties(KorvexUserData& data)
{
    std::vector<API_IFCProperty> properties;
    if (!data.HasData(kIfcBlock))
        return properties;
    IFCUserData ifc(data.GetData(kIfcBlock));
    for (const IFCUserDataPropertySet& listed : ifc.ListPropertySets()) {
        IFCUserDataPropertySetAC set(listed);
        for (const IFCUserDataProperty& property : set.ListProperties())
            properties.push_back(BuildHostProperty(property));
    }
    return properties;
}

} // namespace KorvexBase
