// The host's IFC properties and attributes copied into an element record's IFC
// data: chosen enumeration values, tables, kept descriptions, repeated reads,
// empty lists (kept without values, logged) and failing attribute queries.
#include <gmock/gmock.h>

#include <tinyxml.h>

#include "Api/ErrorCodes.h"
#include "Config/KXLogger.h"
#include "Handlers/IFCUserDataAC.h"
#include "src/Handlers/ElementRouteFixture.h"
#include "UserData/IFCUserDataValue.h"
#include "UserData/IFCUserDataValueType.h"
#include "Library/utils.h"

using namespace korvex::test;
using testing::HasSubstr;

namespace {

// Checks the copy on two levels: the first tests hand values straight to AddHostIfcProperty or
// IsSelectedEnumerationValue and read the record back, while the ElementIfc tests plant such
// values on a project element and read them through the route. The hand-built properties share the
// set Pset_Test, which Copied relies on to find its result. Within a test the IFCUserData object
// carries state from one copy to the next, so a repeated Copied call works on what the earlier one
// left.
API_IFCPropertyValue Text(const char* text, const char* type = "IfcLabel")
{
    API_IFCPropertyValue value;
    value.primitiveType = Host::IfcString;
    value.valueType = GS::UniString::FromUtf8(type);
    value.text = GS::UniString::FromUtf8(text);
    return value;
}

// The type name is fixed to IfcLengthMeasure, so a Real differs from a Text in both primitive type
// and value type; the matching and table tests tell the two apart by this.
API_IFCPropertyValue Real(double number)
{
    API_IFCPropertyValue value;
    value.primitiveType = Host::IfcReal;
    value.valueType = GS::UniString::FromUtf8("IfcLengthMeasure");
    value.real = number;
    return value;
}

// Leaves the value lists empty, so a list, enumeration or table property used as it comes is the
// empty case; a test fills the member that belongs to the type it passed. The fixed description is
// the text DefinitionOf is later expected to return.
API_IFCProperty Property(const char* name, Int32 type)
{
    API_IFCProperty property;
    property.head.propertySetName = GS::UniString::FromUtf8("Pset_Test");
    property.head.propertyName = GS::UniString::FromUtf8(name);
    property.head.description = GS::UniString::FromUtf8("from the host");
    property.head.propertyType = type;
    return property;
}

// The result is looked up in data and not in the view, so it shows what the copy really wrote to
// the record. The lookup goes by set and property name, so copying the same name twice into the
// same data reaches the same property.
IFCUserDataProperty Copied(IFCUserData& data, const API_IFCProperty& property)
{
    IFCUserDataAC view(data);
    AddHostIfcProperty(view, property);
    return data.GetPropertySet(L"Pset_Test").GetProperty(property.head.propertyName.ToWide());
}

TEST(IfcCopy, AnEnumerationMarksOnlyItsChosenValue)
{
    API_IFCProperty property = Property("Colour", Host::IfcEnumeratedValue);
    // The enumeration values are all the permitted ones and the nominal values the chosen ones;
    // the copy keeps all three and carries the choice in IsReferenced.
    property.enumerationValues = {Text("red"), Text("green"), Text("blue")};
    property.nominalValues = {Text("green")};
    IFCUserData data;
    const IFCUserDataProperty copied = Copied(data, property);
    // The count must hold before the loop reads values 0 to 2, hence an assertion that stops the
    // test.
    ASSERT_EQ(copied.GetValuesCount(), 3);
    const bool referenced[] = {false, true, false};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(copied.GetValue(i, 0).IsReferenced(), referenced[i]) << i;
    EXPECT_EQ(copied.GetValue(1, 0).GetValueAsString(), L"green");
}

TEST(IfcCopy, ChosenValuesMatchByTypeAndValue)
{
    API_IFCProperty property = Property("Width", Host::IfcEnumeratedValue);
    // Index 0 is the real 0.5 while the chosen 0.5 is a text, and index 2 is "x" as IfcText while
    // the chosen "x" is an IfcLabel. Index 1 alone agrees in type and value with a chosen one,
    // which the loop states as i == 1.
    property.enumerationValues = {Real(0.5), Text("0.5"), Text("x", "IfcText")};
    property.nominalValues = {Text("0.5"), Text("x", "IfcLabel"), Real(std::nan(""))};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(IsSelectedEnumerationValue(property, i), i == 1) << i;
    // The chosen list already holds a NaN of the same type, so type and kind agree here and the
    // comparison of the numbers decides: NaN is unequal even to itself.
    property.enumerationValues.push_back(Real(std::nan("")));
    EXPECT_FALSE(IsSelectedEnumerationValue(property, 3)) << "NaN never matches";
}

TEST(IfcCopy, ATableGivesTwoValueTypesAndRowsOfTwoValues)
{
    API_IFCProperty property = Property("Loads", Host::IfcTableValue);
    // Defining values become column 0 and defined values column 1. The count of 2 is therefore one
    // of rows, not of the four single values, and row 1 reads "b" and 2.5.
    property.definingValues = {Text("a"), Text("b")};
    property.definedValues = {Real(1.5), Real(2.5)};
    IFCUserData data;
    const IFCUserDataProperty copied = Copied(data, property);
    ASSERT_EQ(copied.GetValuesCount(), 2);
    // The value types are held by column, so index 0 is the type of the defining values and index
    // 1 that of the defined ones.
    EXPECT_EQ(copied.GetValueType(0).GetIFCType(), L"IfcLabel");
    EXPECT_EQ(copied.GetValueType(1).GetIFCType(), L"IfcLengthMeasure");
    EXPECT_EQ(copied.GetValue(1, 0).GetValueAsString(), L"b");
    EXPECT_DOUBLE_EQ(copied.GetValue(1, 1).GetValueAsReal(), 2.5);
}

// The definition text the copy gave the property, or null.
const char* DefinitionOf(const IFCUserDataProperty& property)
{
    // GetText also answers null for an element without text, so null covers both a missing and an
    // empty Definition. The text belongs to the XML element and must not be used after it is gone.
    const TiXmlElement* definition = property.GetElement().FirstChildElement("Definition");
    return definition == nullptr ? nullptr : definition->GetText();
}

TEST(IfcCopy, AKeptDescriptionLeavesTheDefinitionAloneAndValuesAreReplaced)
{
    API_IFCProperty property = Property("Mark", Host::IfcSingleValue);
    property.nominalValue = Text("first");
    IFCUserData data;
    // A property without a Description comes first and gets the host's text as its Definition.
    // Without this check the null expected for "Mark" could also mean that the copy writes no
    // Definition at all.
    const IFCUserDataProperty fresh = Copied(data, Property("Fresh", Host::IfcSingleValue));
    ASSERT_NE(DefinitionOf(fresh), nullptr);
    EXPECT_STREQ(DefinitionOf(fresh), "from the host");
    TiXmlElement description("Description");
    // LinkEndChild takes over the new text node, so it is deleted with its parent.
    description.LinkEndChild(new TiXmlText("mine"));
    // The description is planted before "Mark" is copied for the first time. InsertEndChild stores
    // a clone, so the local element can go out of scope without harm to the record.
    data.GetPropertySet(L"Pset_Test").GetProperty(L"Mark").GetElement().InsertEndChild(description);
    // Puts "first" in the record, so that the next copy has a value to replace; value 0 must then
    // read "second".
    Copied(data, property);
    property.nominalValue = Text("second");
    const IFCUserDataProperty copied = Copied(data, property);
    EXPECT_EQ(copied.GetPropertyDescription(), L"mine");
    EXPECT_EQ(DefinitionOf(copied), nullptr);
    EXPECT_EQ(copied.GetValue(0, 0).GetValueAsString(), L"second");
}

TEST(IfcCopy, AnEmptyListKeepsItsDefinitionWithoutValuesAndIsLogged)
{
    const API_IFCProperty empties[] = {Property("List", Host::IfcListValue), Property("Enum", Host::IfcEnumeratedValue),
        Property("Table", Host::IfcTableValue)};
    const char* words[] = {"list", "enumeration", "table"};
    for (std::size_t i = 0; i < std::size(empties); ++i) {
        IFCUserData data;
        const IFCUserDataProperty copied = Copied(data, empties[i]);
        EXPECT_EQ(copied.GetValuesCount(), 0) << words[i];
        // The property type is written even when there is no value to go with it.
        EXPECT_FALSE(copied.GetPropertyType().empty()) << words[i];
        EXPECT_STREQ(DefinitionOf(copied), "from the host") << words[i];
        // Each case looks for its own word, so a message logged for an earlier case cannot satisfy
        // it.
        EXPECT_THAT(CUtils::WstringToStringUTF8(CKXLogger::GetConsoleText()),
            HasSubstr(std::string("Illegal empty ") + words[i] + " value"));
    }
}

class ElementIfc : public ElementRouteTest {};

TEST_F(ElementIfc, AnElementReadTwiceAnswersTheSameIfcDataAndAnEmptyListDoesNotStopIt)
{
    const API_Guid guid = builder.AddWall({});
    Open();
    API_IFCProperty single = Property("Mark", Host::IfcSingleValue);
    single.nominalValue = Text("W1");
    // The empty list stands before the single value, so finding W1 in the answer shows that the
    // copy went on past it.
    Element(guid).ifcPropertyRecords = {{Property("Empty", Host::IfcListValue), true}, {single, true}};
    Element(guid).ifcAttributes = {{"Tag", "T-1", "IfcIdentifier"}};
    const Json::Value first = GetElement("wall", guid, "ifc=1&user_data=0&attributes=0")["ifc"];
    const Json::Value second = GetElement("wall", guid, "ifc=1&user_data=0&attributes=0")["ifc"];
    // The answers are compared whole, so values or attributes added once more by the second read
    // would show as a difference.
    EXPECT_EQ(first, second);
    const std::string text = first.toStyledString();
    EXPECT_THAT(text, HasSubstr("W1"));
    EXPECT_THAT(text, HasSubstr("T-1"));
    EXPECT_THAT(text, HasSubstr("Empty"));
}

TEST_F(ElementIfc, AFailedAttributeQueryFailsAWallButNotAnObject)
{
    const API_Guid wall = builder.AddWall({});
    const API_Guid object = builder.AddElement(Host::ObjectElement, {});
    Open();
    API_IFCProperty single = Property("Mark", Host::IfcSingleValue);
    single.nominalValue = Text("O1");
    // Only the object gets a property: O1 in its answer shows that its properties are still copied
    // when its attribute query fails.
    Element(object).ifcPropertyRecords = {{single, true}};
    // Both elements get the same failure, so the different outcome comes from the kind alone.
    for (const API_Guid& guid : {wall, object})
        Element(guid).failingCalls["ACAPI_Element_GetIFCAttributes"] = APIERR_GENERAL;
    const Json::Value failed = GetElement("wall", wall, "ifc=1&user_data=0", 500);
    EXPECT_EQ(failed["error"].asInt(), APIERR_GENERAL);
    EXPECT_THAT(failed["exception"].asString(), HasSubstr("Failed to gather element IFC parameters"));
    EXPECT_THAT(GetElement("object", object, "ifc=1&user_data=0")["ifc"].toStyledString(), HasSubstr("O1"));
}

} // namespace
