/*
 * Answers two separate questions about host property records: whether they name the same property,
 * and whether they hold the same value. SameProperty looks only at the two names, and FindSame
 * searches with it; EqualProperties looks at type and values but not at names or description.
 * Records therefore have to be paired by name before their values are compared.
 */
#include "Ifc/IfcPropertyEquality.h"

#include <algorithm>

namespace KorvexBase {

namespace {

bool PairwiseEqual(const std::vector<API_IFCPropertyValue>& left, const std::vector<API_IFCPropertyValue>& right)
{
    // Given both ends, std::equal also finds lists of different length unequal. Order counts: (A,
    // B) differs from (B, A).
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), EqualValues);
}

} // namespace

bool EqualValues(const API_IFCPropertyValue& left, const API_IFCPropertyValue& right)
{
    // An integer 5 and a real 5.0 differ here already. Past this test both sides share one
    // primitive type, so switching on the left one is enough.
    if (left.valueType != right.valueType || left.primitiveType != right.primitiveType)
        return false;
    switch (left.primitiveType) {
    case Host::IfcInteger:
    case Host::IfcLogical:
        return left.integer == right.integer;
    case Host::IfcReal:
        // Exact, without a tolerance: 0.1 + 0.2 does not equal 0.3.
        return left.real == right.real;
    case Host::IfcBoolean:
        return left.boolean == right.boolean;
    case Host::IfcString:
        return left.text == right.text;
    default:
        // For other primitive types only the type names and numbers compared above decide.
        return true;
    }
}

bool EqualProperties(const API_IFCProperty& left, const API_IFCProperty& right)
{
    if (left.head.propertyType != right.head.propertyType)
        return false;
    switch (left.head.propertyType) {
    case Host::IfcSingleValue:
        return EqualValues(left.nominalValue, right.nominalValue);
    case Host::IfcListValue:
        return PairwiseEqual(left.listValues, right.listValues);
    case Host::IfcBoundedValue:
        return EqualValues(left.lowerBound, right.lowerBound) && EqualValues(left.upperBound, right.upperBound);
    case Host::IfcEnumeratedValue:
        return PairwiseEqual(left.enumerationValues, right.enumerationValues) &&
               PairwiseEqual(left.nominalValues, right.nominalValues);
    case Host::IfcTableValue:
        return PairwiseEqual(left.definingValues, right.definingValues) &&
               PairwiseEqual(left.definedValues, right.definedValues);
    case Host::IfcReferenceValue:
        // A reference value is never reported equal, not even to an identical one.
        return false;
    default:
        return true;
    }
}

bool SameProperty(const API_IFCProperty& left, const API_IFCProperty& right)
{
    return left.head.propertyName == right.head.propertyName && left.head.propertySetName == right.head.propertySetName;
}

const API_IFCProperty* FindSame(const std::vector<API_IFCProperty>& properties, const API_IFCProperty& property)
{
    auto found = std::find_if(properties.begin(), properties.end(),
        [&property](const API_IFCProperty& other) { return SameProperty(other, property); });
    // Points into the caller's vector, so it holds only until that vector changes. Among
    // duplicates the first wins.
    return found == properties.end() ? nullptr : &*found;
}

} // namespace KorvexBase
