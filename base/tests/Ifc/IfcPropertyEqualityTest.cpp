// When two host IFC property records count as equal, by property type and by the
// primitive type of their values.
#include <functional>

#include <gtest/gtest.h>

#include "Ifc/IfcPropertyEquality.h"

using namespace KorvexBase;

namespace {

// Sets just the two types and leaves the integer, real, boolean and text at their defaults, so a
// row's change is the one difference between two values.
API_IFCPropertyValue Value(Int32 primitive, const char* type = "IfcLabel")
{
    API_IFCPropertyValue value;
    value.primitiveType = primitive;
    value.valueType = GS::UniString::FromUtf8(type);
    return value;
}

// All properties made here share one set and one name, so comparisons turn on the type and the
// values.
API_IFCProperty Property(Int32 type)
{
    API_IFCProperty property;
    property.head.propertySetName = GS::UniString::FromUtf8("Pset_WallCommon");
    property.head.propertyName = GS::UniString::FromUtf8("FireRating");
    property.head.propertyType = type;
    return property;
}

} // namespace

TEST(IfcPropertyEquality, ValuesCompareTheFieldOfTheirPrimitiveType)
{
    struct Row {
        const char* name;
        Int32 primitive;
        std::function<void(API_IFCPropertyValue&)> change;
        bool equal;
    };
    // Rows that change the field belonging to the primitive type expect a difference, and rows
    // that change another field expect none. Logical values use the integer field. The 1e-300 row
    // shows that reals are compared without a tolerance. For the unknown type 9 no value field
    // counts, so a changed text stays equal.
    const Row rows[] = {
        {"integer differs", Host::IfcInteger, [](API_IFCPropertyValue& v) { v.integer = 2; }, false},
        {"integer ignores the text", Host::IfcInteger, [](API_IFCPropertyValue& v) { v.text = GS::UniString::FromUtf8("x"); }, true},
        {"logical compares the integer", Host::IfcLogical, [](API_IFCPropertyValue& v) { v.integer = 1; }, false},
        {"real exactly", Host::IfcReal, [](API_IFCPropertyValue& v) { v.real = 1e-300; }, false},
        {"real ignores the boolean", Host::IfcReal, [](API_IFCPropertyValue& v) { v.boolean = true; }, true},
        {"boolean", Host::IfcBoolean, [](API_IFCPropertyValue& v) { v.boolean = true; }, false},
        {"string", Host::IfcString, [](API_IFCPropertyValue& v) { v.text = GS::UniString::FromUtf8("REI 60"); }, false},
        {"string ignores the real", Host::IfcString, [](API_IFCPropertyValue& v) { v.real = 3.0; }, true},
        {"value type name", Host::IfcString, [](API_IFCPropertyValue& v) { v.valueType = GS::UniString::FromUtf8("IfcText"); }, false},
        {"primitive type", Host::IfcString, [](API_IFCPropertyValue& v) { v.primitiveType = Host::IfcInteger; }, false},
        {"unknown primitive type", 9, [](API_IFCPropertyValue& v) { v.text = GS::UniString::FromUtf8("x"); }, true},
    };
    for (const Row& row : rows) {
        API_IFCPropertyValue left = Value(row.primitive);
        API_IFCPropertyValue right = left;
        row.change(right);
        EXPECT_EQ(EqualValues(left, right), row.equal) << row.name;
        // A value must equal itself whatever its primitive type, the unknown one included.
        EXPECT_TRUE(EqualValues(left, left)) << row.name;
    }
}

TEST(IfcPropertyEquality, PropertiesCompareTheValuesOfTheirType)
{
    const API_IFCPropertyValue one = Value(Host::IfcInteger);
    // Differs from the first value in the integer alone, and as both are of the integer type, that
    // is enough to make them unequal.
    API_IFCPropertyValue two = one;
    two.integer = 2;
    struct Row {
        const char* name;
        Int32 type;
        std::function<void(API_IFCProperty&)> change;
        bool equal;
    };
    // Each row touches one member, which counts just when it belongs to the property type: a list
    // in a single value is ignored. A reference is unequal even to its unchanged copy, so equality
    // is not reflexive there. For the unknown type 8 the values are ignored, and equal heads
    // suffice.
    const Row rows[] = {
        {"single: nominal value", Host::IfcSingleValue, [&](API_IFCProperty& p) { p.nominalValue = two; }, false},
        {"single ignores lists", Host::IfcSingleValue, [&](API_IFCProperty& p) { p.listValues = {two}; }, true},
        {"list: a value", Host::IfcListValue, [&](API_IFCProperty& p) { p.listValues = {one, two}; }, false},
        {"list: the count", Host::IfcListValue, [&](API_IFCProperty& p) { p.listValues = {one, one, one}; }, false},
        {"bounded: upper", Host::IfcBoundedValue, [&](API_IFCProperty& p) { p.upperBound = two; }, false},
        {"bounded: lower", Host::IfcBoundedValue, [&](API_IFCProperty& p) { p.lowerBound = two; }, false},
        {"enumerated: chosen", Host::IfcEnumeratedValue, [&](API_IFCProperty& p) { p.nominalValues = {two}; }, false},
        {"enumerated: possible", Host::IfcEnumeratedValue, [&](API_IFCProperty& p) { p.enumerationValues.clear(); }, false},
        {"table: defined", Host::IfcTableValue, [&](API_IFCProperty& p) { p.definedValues = {two}; }, false},
        {"table: rows", Host::IfcTableValue, [&](API_IFCProperty& p) { p.definingValues.push_back(one); }, false},
        {"reference: never equal", Host::IfcReferenceValue, [](API_IFCProperty&) {}, false},
        {"unknown type", 8, [&](API_IFCProperty& p) { p.nominalValue = two; }, true},
        {"property type", Host::IfcSingleValue, [](API_IFCProperty& p) { p.head.propertyType = Host::IfcListValue; }, false},
        {"description does not count", Host::IfcSingleValue,
            [](API_IFCProperty& p) { p.head.description = GS::UniString::FromUtf8("d"); }, true},
    };
    for (const Row& row : rows) {
        API_IFCProperty left = Property(row.type);
        // The starting lists are chosen so that a row changes one thing. Against {one, one}, the
        // list {one, two} has the same count and another value, while {one, one, one} has the same
        // values and another count.
        left.listValues = {one, one};
        left.enumerationValues = {one, two};
        left.nominalValues = {one};
        left.definingValues = {one};
        left.definedValues = {one};
        // The copy is taken after the lists are filled, so both sides are alike until the row's
        // change.
        API_IFCProperty right = left;
        row.change(right);
        EXPECT_EQ(EqualProperties(left, right), row.equal) << row.name;
    }
}

TEST(IfcPropertyEquality, TheSamePropertyIsTheSameSetAndName)
{
    const API_IFCProperty wall = Property(Host::IfcSingleValue);
    API_IFCProperty other = wall;
    // A changed value leaves it the same property, which is what tells SameProperty from
    // EqualProperties.
    other.nominalValue.text = GS::UniString::FromUtf8("changed");
    EXPECT_TRUE(SameProperty(wall, other));
    other.head.propertySetName = GS::UniString::FromUtf8("Pset_SlabCommon");
    EXPECT_FALSE(SameProperty(wall, other));
    const std::vector<API_IFCProperty> list = {other, wall};
    // The match is the second entry, so the search has to pass over one with the same name in
    // another set. The result points into the caller's list and is valid no longer than that list.
    EXPECT_EQ(FindSame(list, wall), &list[1]);
    // The list is a temporary, which does no harm here because the expected result is null and
    // nothing is read through it.
    EXPECT_EQ(FindSame({other}, wall), nullptr);
}
