#pragma once
// The host's IFC property records (ACAPI_Element_GetIFCProperties and its kin): a
// property is its head (set, name, description, property type) and the values
// its type uses. Value primitive types: 0 integer, 1 real, 2 boolean, 3 logical,
// 4 string.
#include <vector>

#include "GS/GSTypes.h"
#include "GS/UniString.h"

namespace Host {

enum IfcPropertyKind : Int32 {
    IfcSingleValue = 0,
    IfcListValue = 1,
    IfcBoundedValue = 2,
    IfcEnumeratedValue = 3,
    IfcTableValue = 4,
    IfcReferenceValue = 5,
};

enum IfcPrimitive : Int32 { IfcInteger = 0, IfcReal = 1, IfcBoolean = 2, IfcLogical = 3, IfcString = 4 };

} // namespace Host

struct API_IFCPropertyValue {
    Int32 primitiveType = Host::IfcString;
    GS::UniString valueType; // the IFC type name ("IfcLabel", ...)
    GS::UniString text;
    bool boolean = false;
    Int64 integer = 0; // also a logical's value
    double real = 0.0;
    bool operator==(const API_IFCPropertyValue& other) const = default;
};

struct API_IFCPropertyHead {
    GS::UniString propertySetName;
    GS::UniString propertyName;
    GS::UniString description;
    Int32 propertyType = Host::IfcSingleValue;
    bool operator==(const API_IFCPropertyHead& other) const = default;
};

struct API_IFCProperty {
    API_IFCPropertyHead head;
    API_IFCPropertyValue nominalValue;                   // single value
    std::vector<API_IFCPropertyValue> listValues;        // list value
    API_IFCPropertyValue lowerBound;                     // bounded value
    API_IFCPropertyValue upperBound;
    std::vector<API_IFCPropertyValue> enumerationValues; // enumerated value: the possible values
    std::vector<API_IFCPropertyValue> nominalValues;     // and the chosen ones
    std::vector<API_IFCPropertyValue> definingValues;    // table value, row by row
    std::vector<API_IFCPropertyValue> definedValues;
    GS::UniString reference;                             // reference value
    bool operator==(const API_IFCProperty& other) const = default;
};
