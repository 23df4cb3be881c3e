#pragma once
// How two host IFC property records compare: equal values and properties, and
// which records are the same property.
#include <vector>

#include "Api/IfcTypes.h"

namespace KorvexBase {

// The same value type name and primitive type, then the field of that primitive
// type (integers and logicals the integer, reals exactly, booleans, strings the
// text); values of other primitive types are equal.
bool EqualValues(const API_IFCPropertyValue& left, const API_IFCPropertyValue& right);
// The same property type and pairwise equal values of that type; a reference
// value is never equal, properties of unknown types always.
bool EqualProperties(const API_IFCProperty& left, const API_IFCProperty& right);
// The same property: the same set name and property name.
bool SameProperty(const API_IFCProperty& left, const API_IFCProperty& right);
// The property of `properties` that is the same as `property`; null when none.
const API_IFCProperty* FindSame(const std::vector<API_IFCProperty>& properties, const API_IFCProperty& property);

} // namespace KorvexBase
