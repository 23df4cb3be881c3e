#pragma once
// The element's IFC properties and IFC attributes as the host keeps them, copied
// into the IFC data of an element record. Each host property lands in the set
// and property of its names (made when missing): its definition and type when
// the property has none yet, then its value types and values, which replace the
// ones it had. An enumeration marks its chosen values as referenced.
//
// A list, enumeration or table without values keeps its definition and type
// with no values; a warning is logged and the copy goes on with the next
// property.
#include <string>

#include "UserData/IFCUserData.h"

struct API_IFCProperty;
struct API_IFCPropertyValue;
namespace Host {
struct ElementHeader;
}

// The record's IFC data seen through the host's records: a view over the same
// XML, so changes land in the record.
class IFCUserDataAC : public IFCUserData {
public:
    explicit IFCUserDataAC(IFCUserData& data) : IFCUserData(data) {}
};

// Copies the element's host properties (a failed query leaves none) and
// attributes; the attribute query's host code, 0 for objects whatever it was.
int ReadElementIfcData(const Host::ElementHeader& element, IFCUserData& data);

void AddHostIfcProperty(IFCUserDataAC& data, const API_IFCProperty& property);
// Whether anything changed.
bool CopyHostIfcPropertyValues(IFCUserDataProperty& target, const API_IFCProperty& property);
bool SetHostValueType(IFCUserDataValueType& type, const API_IFCPropertyValue& value);
// Whether the possible value at the index is one of the chosen values.
bool IsSelectedEnumerationValue(const API_IFCProperty& property, std::size_t index);
void AddHostIfcAttribute(IFCUserDataAC& data, const std::string& name, const std::string& value,
    const std::string& type);
