/*
 * Checks how IFC properties, their values and their value types are read from and written to XML.
 * Each test builds a small TinyXML document or element, calls the user data objects on it, and
 * compares the answers, the thrown messages or the XML printed afterwards. Those objects work
 * directly on the elements, so edits show up in the printed text, and some getters append elements
 * that they miss. The fixtures build on one another: the first loads a property, the next narrows
 * it to one value, the last adds Czech display words. Loading again replaces the document, so
 * objects from an earlier load must not be used after a later one.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>
#include <tinyxml.h>

#include "Config/LocalizationManager.h"
#include "Formats/KXTinyXml.h"
#include "Library/utils.h"
#include "Platform/UiLanguage.h"
#include "UserData/IFCUserDataException.h"
#include "UserData/IFCUserDataProperty.h"
#include "UserData/IFCUserDataPropertySet.h"
#include "support/LocalizationTestDb.h"
#include "support/ScopedConfigFile.h"
#include "support/ScopedDecimalCommaLocale.h"
#include "support/TempDir.h"
#include "support/TinyXmlText.h"
#include "support/UserDataText.h"

namespace {

using korvex::test::TinyXmlPrinted;

using korvex::test::JsonOf;

// The message of the IFCUserDataException that the call throws, caught by
// reference; "(none)" when it throws nothing.
template <typename Call>
std::string ThrownMessage(Call&& call)
{
    // Only IFCUserDataException is turned into a message; an exception of another type passes
    // through to the test framework and fails the test instead of being compared.
    try {
        call();
    } catch (const IFCUserDataException& error) {
        // The text is copied into the returned string here, because the exception object and its
        // what() buffer end with the handler.
        return error.what();
    }
    return "(none)";
}

// One property of a set, parsed from text.
class IfcProperty : public testing::Test {
protected:
    // Wraps the children in a property inside a set named S and returns an object on that element.
    // The type "(missing)" leaves the Type attribute out, while "" writes an empty one, so both
    // forms can be tested. The attribute stands in single quotes, so neither the type nor
    // attributes in the children may contain a stray apostrophe.
    IFCUserDataProperty Load(const std::string& type, const std::string& children)
    {
        m_document = std::make_unique<TiXmlDocument>();
        const std::string typeAttribute = type == "(missing)" ? "" : " Type='" + type + "'";
        const std::string text =
            "<IFC><IFCPropertySet><Name>S</Name><IFCProperty" + typeAttribute + ">" + children + "</IFCProperty>"
            "</IFCPropertySet></IFC>";
        EXPECT_TRUE(KXTinyXml::ParseText(*m_document, text, TIXML_ENCODING_UTF8)) << text;
        // The first child of the root is the property set. Looking up IFCProperty by name inside
        // it steps over the Name element that comes first.
        return IFCUserDataProperty(*m_document->RootElement()->FirstChildElement()->FirstChildElement("IFCProperty"));
    }
    // Prints the property as it stands in the document now, including elements that were added by
    // earlier getters and setters.
    std::string PropertyText() const
    {
        return TinyXmlPrinted(*m_document->RootElement()->FirstChildElement()->FirstChildElement("IFCProperty"));
    }

    // Owns the elements behind the loaded property and its values, so it has to outlive their use.
    std::unique_ptr<TiXmlDocument> m_document;
};

// Runs each property type through good and bad index and column pairs. The column matters only for
// a table among the types that accept it: BoundedValue ignores column 5, and a table takes column
// 7 as its DefinedValue, whereas SingleValue and ListValue refuse a nonzero column.
TEST_F(IfcProperty, ValuesCountAndGetValueByTypeWithEachMessage)
{
    struct Case {
        const char* type;
        const char* children;
        int count;
        int index;
        int column;
        // One field serves both outcomes: if a throw was expected but none came, the marked
        // element's name is compared with the message and the case still fails.
        const char* result; // the value element's name, or the message
    };
    const char* const lists = "<ListValue>a</ListValue><ListValue>b</ListValue>";
    const char* const rows = "<TableValue><DefiningValue>1</DefiningValue><DefinedValue>x</DefinedValue></TableValue>";
    const Case cases[] = {
        {"(missing)", "", 1, 0, 0, "NominalValue"},
        {"", "", 1, 0, 0, "NominalValue"},
        {"SingleValue", "", 1, 1, 0, "Invalid nonzero value index for SingleValue Property"},
        {"SingleValue", "", 1, 0, 1, "Invalid nonzero columnt for Property which is not TableValue"},
        {"ListValue", lists, 2, 1, 0, "ListValue"},
        {"ListValue", lists, 2, 2, 0, "Out of range index for ListValue Property"},
        {"ListValue", lists, 2, -1, 0, "Out of range index for ListValue Property"},
        {"ListValue", lists, 2, 0, 1, "Invalid nonzero columnt for Property which is not TableValue"},
        {"BoundedValue", "", 2, 0, 5, "LowerBoundValue"},
        {"BoundedValue", "", 2, 1, 0, "UpperBoundValue"},
        {"BoundedValue", "", 2, 2, 0, "Invalid value index for BoundedValue Property"},
        {"EnumeratedValue", "<EnumerationValue>A</EnumerationValue>", 1, 0, 0, "EnumerationValue"},
        {"EnumeratedValue", "", 0, 0, 0, "Out of range index for EnumeratedValue Property"},
        {"TableValue", rows, 1, 0, 0, "DefiningValue"},
        {"TableValue", rows, 1, 0, 7, "DefinedValue"},
        {"TableValue", rows, 1, 1, 0, "Out of range index for TableValue Property"},
        {"ReferenceValue", "", 1, 0, 0, "ReferenceValue"},
        {"ReferenceValue", "", 1, 1, 0, "Invalid nonzero value index for ReferenceValue Property"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.index) + "," + std::to_string(c.column));
        const IFCUserDataProperty property = Load(c.type, c.children);
        // The count is read before GetValue, which creates elements that are not there yet. A
        // single or bounded value has its fixed count of 1 or 2 even without children, whereas an
        // enumeration without values counts 0.
        EXPECT_EQ(property.GetValuesCount(), c.count);
        // Setting the mark serves as a probe: it leaves a trace in the XML that tells which
        // element was answered. The expected names also show that sub-value 3 of these values
        // still addresses the value element itself.
        const std::string message =
            ThrownMessage([&] { property.GetValue(c.index, c.column).GetSubValue(3).SetReferenced(true); });
        if (message != "(none)") {
            EXPECT_EQ(message, c.result);
            continue;
        }
        // The marked element is the one that GetValue answered.
        const std::string text = PropertyText();
        // ASSERT rather than EXPECT, because the substring search below needs a valid position; a
        // failure here ends the whole test, not just this case.
        const size_t mark = text.find("Referenced=\"1\"");
        ASSERT_NE(mark, std::string::npos) << text;
        // Searches back from the attribute to the start of its tag, then takes the name up to the
        // first space. For <ListValue Referenced="1"> the space lies 10 characters after the
        // bracket, so 10 - 1 = 9 characters are taken: ListValue.
        const size_t open = text.rfind('<', mark);
        EXPECT_EQ(text.substr(open + 1, text.find(' ', open) - open - 1), c.result) << text;
    }
}

// Type names are matched with case, so "listvalue" is not ListValue. The raw text can still be
// read; it is refused only once an operation has to know which type it is.
TEST_F(IfcProperty, ATypeThatNamesNoPropertyTypeIsRefusedWhereverItIsNeeded)
{
    const IFCUserDataProperty property = Load("listvalue", "<ListValue/>");
    EXPECT_EQ(property.GetPropertyType(), L"listvalue");
    const auto expectRefused = [](auto&& call) { EXPECT_EQ(ThrownMessage(call), "Property has invalid type"); };
    expectRefused([&] { property.GetPropertyTypeEnum(); });
    expectRefused([&] { property.GetValuesCount(); });
    expectRefused([&] { property.GetValue(0, 0); });
    expectRefused([&] { property.GetValueType(0); });
    expectRefused([&] { property.GetValueAsString(); });
    expectRefused([&] { property.IsListValue(); });
    // The loaded object is const, so the calls that change it need a copy. The copy works on the
    // same element.
    IFCUserDataProperty writable = property;
    expectRefused([&] { writable.AddValue(); });
    // Setting a type does not need the old one to be valid, so this is the way out of the refused
    // state. The existing ListValue child then counts as the one value.
    EXPECT_TRUE(writable.SetPropertyType(IFCPropertyType::EListValue));
    EXPECT_EQ(writable.GetValuesCount(), 1);
    // The number 6 is forced into the enumeration and matches no property type, so the setter
    // refuses it with the same message as an unknown name.
    EXPECT_EQ(ThrownMessage([&] { writable.SetPropertyType(static_cast<IFCPropertyType>(6)); }),
        "Property has invalid type");
}

// Setters return true only when something changed, which is why the same call is made twice in
// several places. A missing Type already means a single value, so setting that type changes
// nothing.
TEST_F(IfcProperty, TypesNamesAndDefinitions)
{
    IFCUserDataProperty property = Load("(missing)", "<DisplayName>Shown</DisplayName>");
    EXPECT_TRUE(property.IsSingleValue());
    EXPECT_FALSE(property.SetPropertyType(IFCPropertyType::ESingleValue)) << "no Type is a single value";
    EXPECT_TRUE(property.SetPropertyType(IFCPropertyType::EEnumeratedValue));
    EXPECT_FALSE(property.SetPropertyType(IFCPropertyType::EEnumeratedValue));
    EXPECT_TRUE(property.IsEnumeratedValue());
    // Asking for the name and the description looks harmless but adds empty Name and Description
    // elements, in the order of these calls. Reordering the getters would change the XML expected
    // further down.
    EXPECT_EQ(property.GetPropertyName(), L"");
    EXPECT_EQ(property.GetPropertyDisplayName(), L"Shown");
    EXPECT_EQ(property.GetPropertyDescription(), L"");
    EXPECT_FALSE(property.IsCustom());
    EXPECT_FALSE(property.HasDefinition());
    EXPECT_TRUE(property.SetPropertyDefinition(L"Def"));
    EXPECT_FALSE(property.SetPropertyDefinition(L"Def"));
    EXPECT_TRUE(property.HasDefinition());
    EXPECT_FALSE(property.HasValuesDefinition());
    property.AddValue();
    property.AddValue();
    property.GetValue(1, 0).SetValue(std::wstring(L"B"));
    // Giving a value text does not count as defining it; only a Definition inside a value does, as
    // the property loaded further down shows.
    EXPECT_FALSE(property.HasValuesDefinition());
    property.GetValue(1, 0).SetReferenced(true);
    // The elements stand in the order in which the calls above created them, after the DisplayName
    // that was loaded. The value type comes last because it was first needed after both values had
    // been added.
    EXPECT_EQ(PropertyText(), "<IFCProperty Type=\"EnumeratedValue\"><DisplayName>Shown</DisplayName><Name />"
                              "<Description /><Definition>Def</Definition><EnumerationValue />"
                              "<EnumerationValue Referenced=\"1\">B</EnumerationValue><IFCValueType /></IFCProperty>");
    // The set is found through the parent of the property's element. This has to be asked before
    // the next Load, which destroys the document that the element belongs to.
    EXPECT_EQ(property.GetPropertySet().GetPropertySetName(), L"S");

    IFCUserDataProperty defined = Load("EnumeratedValue", "<EnumerationValue><Definition>d</Definition></EnumerationValue>");
    EXPECT_TRUE(defined.HasValuesDefinition());
    EXPECT_TRUE(Load("SingleValue", "").SetPropertyType(IFCPropertyType::ETableValue));

    // An element on the stack has no parent, so whatever is looked up through the parent throws:
    // the set for a property, and the data type for a value.
    TiXmlElement orphan("IFCProperty");
    EXPECT_EQ(ThrownMessage([&] { IFCUserDataProperty(orphan).GetPropertySet(); }),
        "Orphaned property. Parent propert set not found");
    EXPECT_EQ(ThrownMessage([&] { IFCUserDataValue(orphan).GetDataType(); }),
        "Orphaned data value. (Not under IFCproperty element)");

    TiXmlElement custom("IFCProperty");
    custom.SetAttribute("Custom", "true");
    EXPECT_TRUE(IFCUserDataProperty(custom).IsCustom());
}

// Adding works only for types that hold a list of values: table, list and enumeration. The three
// types with a fixed number of values refuse it, and they also refuse a second value type column.
TEST_F(IfcProperty, AddValueRemoveValuesAndValueTypes)
{
    // The ReferenceValue does not belong to a table. It is there to show that RemoveValues takes
    // away only the elements of the current property type.
    IFCUserDataProperty table = Load("TableValue", "<ReferenceValue>r</ReferenceValue>");
    table.AddValue();
    EXPECT_EQ(table.GetValuesCount(), 1);
    EXPECT_EQ(ThrownMessage([&] { table.GetValueType(2); }), "Illegal column for table property");
    // Column 1 is asked for before column 0 on purpose: each call appends its missing value type
    // element, so IFCDefinedValueType comes first in the text below. The refused column 2 added
    // nothing.
    table.GetValueType(1);
    table.GetValueType(0);
    EXPECT_EQ(PropertyText(), "<IFCProperty Type=\"TableValue\"><ReferenceValue>r</ReferenceValue>"
                              "<TableValue><DefiningValue /><DefinedValue /></TableValue><IFCDefinedValueType />"
                              "<IFCDefiningValueType /></IFCProperty>");
    // The first call removes the row and reports a change; the second finds nothing left to
    // remove. The value type elements stay in place.
    EXPECT_TRUE(table.RemoveValues());
    EXPECT_FALSE(table.RemoveValues());
    EXPECT_EQ(PropertyText(), "<IFCProperty Type=\"TableValue\"><ReferenceValue>r</ReferenceValue>"
                              "<IFCDefinedValueType /><IFCDefiningValueType /></IFCProperty>");

    for (const char* type : {"SingleValue", "BoundedValue", "ReferenceValue"}) {
        IFCUserDataProperty property = Load(type, "");
        EXPECT_EQ(ThrownMessage([&] { property.AddValue(); }), "Illegal item add to non listed type") << type;
        EXPECT_EQ(ThrownMessage([&] { property.GetValueType(1); }), "Illegal non-zero column for non table property");
    }
    IFCUserDataProperty list = Load("ListValue", "");
    list.AddValue();
    EXPECT_EQ(PropertyText(), "<IFCProperty Type=\"ListValue\"><ListValue /></IFCProperty>");
}

// An enumeration keeps one chosen value at most. Marking a value rewrites the other marks to "0"
// rather than removing the attribute, and B, which came marked with 'true', is cleared in the same
// way as A.
TEST_F(IfcProperty, SetValueReferencedKeepsOneMark)
{
    IFCUserDataProperty property = Load("EnumeratedValue",
        "<EnumerationValue Referenced='1'>A</EnumerationValue><EnumerationValue Referenced='true'>B</EnumerationValue>"
        "<EnumerationValue>C</EnumerationValue>");
    EXPECT_EQ(property.GetValueAsString(), L"A") << "the first referenced value";
    // The arguments are index, new state and column; 2 is the third value, C. The column must be 0
    // for an enumeration.
    property.SetValueReferenced(2, true, 0);
    EXPECT_EQ(PropertyText(), "<IFCProperty Type=\"EnumeratedValue\"><EnumerationValue Referenced=\"0\">A"
                              "</EnumerationValue><EnumerationValue Referenced=\"0\">B</EnumerationValue>"
                              "<EnumerationValue Referenced=\"1\">C</EnumerationValue><IFCValueType /></IFCProperty>");
    EXPECT_EQ(property.GetValueAsString(), L"C");
    // Clearing the mark of C does not bring back the earlier mark of A. With nothing marked, the
    // string falls back to the first value, which happens to be A again.
    property.SetValueReferenced(2, false, 0);
    EXPECT_EQ(property.GetValueAsString(), L"A") << "none referenced: the first value";
    EXPECT_EQ(ThrownMessage([&] { property.SetValueReferenced(0, true, 1); }), "Illegal column for enumeration reference");
    EXPECT_EQ(ThrownMessage([&] { property.SetValueReferenced(5, true, 0); }),
        "Out of range index for EnumeratedValue Property");
    IFCUserDataProperty list = Load("ListValue", "<ListValue/>");
    EXPECT_EQ(ThrownMessage([&] { list.SetValueReferenced(0, true, 0); }), "Only enumeration values can be referenced");
}

// Lists and bounds are joined with ", ", table rows become "(1 => one)", and an enumeration gives
// only its referenced value. An absent integer reads as "0", so a bounded value with only an upper
// bound of 9 gives "0, 9". A list value with a Name child is read from that name.
TEST_F(IfcProperty, PropertyStringsJoinTheValues)
{
    struct Case {
        const char* type;
        const char* children;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"SingleValue", "<IFCValueType PrimitiveType='real'/><NominalValue>2.5</NominalValue>", L"2.5"},
        {"SingleValue", "<IFCValueType PrimitiveType='integer'/>", L"0"},
        {"ListValue", "<IFCValueType PrimitiveType='string'/><ListValue>a</ListValue><ListValue><Name>b</Name></ListValue>",
            L"a, b"},
        {"BoundedValue", "<IFCValueType PrimitiveType='int'/><UpperBoundValue>9</UpperBoundValue>", L"0, 9"},
        {"TableValue",
            "<IFCDefiningValueType PrimitiveType='int'/><IFCDefinedValueType PrimitiveType='string'/>"
            "<TableValue><DefiningValue>1</DefiningValue><DefinedValue>one</DefinedValue></TableValue>"
            "<TableValue><DefiningValue>2</DefiningValue><DefinedValue>two</DefinedValue></TableValue>",
            L"(1 => one), (2 => two)"},
        {"ReferenceValue", "<ReferenceValue>ref</ReferenceValue>", L"ref"},
        {"EnumeratedValue", "<EnumerationValue>A</EnumerationValue><EnumerationValue Referenced='1'>B</EnumerationValue>",
            L"B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Load(c.type, c.children).GetValueAsString(), c.text) << c.type << " " << c.children;
}

// A value type whose PrimitiveType is not one of the known words is derived, and takes what it
// lacks from the IFCValueType nested in it. Here IfcPositiveLength gets its primitive type,
// maximum, unit and allowed values from IfcLength.
TEST(IfcValueType, PrimitiveAndDerivedTypesWithTheirBasesAndLimits)
{
    TiXmlDocument document;
    ASSERT_TRUE(KXTinyXml::ParseText(document,
        "<T PrimitiveType='IfcLengthMeasure'><Name>IfcPositiveLength</Name><DisplayName>Length</DisplayName>"
        "<IFCValueType PrimitiveType='real' Max='100'><Name>IfcLength</Name><ValueUnit Unit='m'>metre</ValueUnit>"
        "<AllowedValues><Value>1</Value><Value>2</Value></AllowedValues>"
        "<IFCValueType PrimitiveType='double' Min='-5'>IfcReal</IFCValueType></IFCValueType></T>",
        TIXML_ENCODING_UTF8));
    const IFCUserDataValueType type(*document.RootElement());
    // IfcLengthMeasure is no known primitive word, so this type is derived. Its base says 'real',
    // which ends the search even though another type is nested inside.
    EXPECT_TRUE(type.IsDerived());
    EXPECT_TRUE(type.HasBaseType());
    EXPECT_EQ(type.GetIFCType(), L"IfcPositiveLength");
    EXPECT_EQ(type.GetDisplayName(), L"Length");
    EXPECT_EQ(type.GetPrimitiveType(), L"IfcLengthMeasure");
    EXPECT_EQ(type.GetPrimitiveTypeAsEnum(), IFCPrimitiveType::EReal);
    EXPECT_FALSE(type.IsComplex());
    EXPECT_EQ(type.GetRealMaxValue(), 100.0) << "from the base";
    // The search goes from the type, which has no Min, to its base, which has none either and is
    // not derived. It stops there and gives the lowest double; the -5 one level deeper is never
    // reached.
    EXPECT_EQ(type.GetRealMinValue(), -DBL_MAX) << "the base is not derived, its base is not asked";
    EXPECT_EQ(type.GetValueUnitName(), L"metre");
    EXPECT_EQ(type.GetValueUnitUnit(), L"m");
    // The stale entry proves that the output vector is replaced and not appended to.
    std::vector<std::wstring> values{L"stale"};
    type.GetPossibleStringValues(values);
    EXPECT_EQ(values, (std::vector<std::wstring>{L"1", L"2"}));

    const IFCUserDataValueType base = type.GetBaseType();
    EXPECT_EQ(base.GetIFCType(), L"IfcLength");
    EXPECT_EQ(base.GetBaseType().GetIFCType(), L"IfcReal") << "a type without children names itself by its text";
    // GetBaseType on the innermost type answers that type itself, so a loop that follows the bases
    // has to stop on HasBaseType and cannot wait for an empty result.
    EXPECT_EQ(base.GetBaseType().GetBaseType().GetIFCType(), L"IfcReal") << "no base: the type itself";
    EXPECT_EQ(base.GetPrimitiveTypeAsEnum(), IFCPrimitiveType::EReal);
    EXPECT_FALSE(base.IsDerived());

    struct Case {
        const char* primitive;
        IFCPrimitiveType type;
        bool derived;
    };
    const Case cases[] = {
        {"int", IFCPrimitiveType::EInteger, false}, {"integer", IFCPrimitiveType::EInteger, false},
        {"real", IFCPrimitiveType::EReal, false}, {"double", IFCPrimitiveType::EReal, false},
        {"bool", IFCPrimitiveType::EBoolean, false}, {"boolean", IFCPrimitiveType::EBoolean, false},
        {"logical", IFCPrimitiveType::ELogical, false}, {"complex", IFCPrimitiveType::EComplex, false},
        {"string", IFCPrimitiveType::EString, false}, {"", IFCPrimitiveType::EString, false},
    };
    // Without limit attributes each getter gives the widest value of its C++ type, whatever the
    // primitive type is. An empty PrimitiveType counts as a string and is not derived.
    for (const Case& c : cases) {
        TiXmlElement element("T");
        element.SetAttribute("PrimitiveType", c.primitive);
        const IFCUserDataValueType primitive(element);
        EXPECT_EQ(primitive.GetPrimitiveTypeAsEnum(), c.type) << c.primitive;
        EXPECT_EQ(primitive.IsDerived(), c.derived) << c.primitive;
        EXPECT_EQ(primitive.GetIntMinValue(), LLONG_MIN);
        EXPECT_EQ(primitive.GetIntMaxValue(), LLONG_MAX);
        EXPECT_EQ(primitive.GetRealMaxValue(), DBL_MAX);
        EXPECT_EQ(primitive.GetMaxLength(), INT_MAX);
        EXPECT_EQ(primitive.GetValueUnitName(), L"");
    }
    // Case matters here as well: "Integer" is not "integer", so it counts as derived. Having no
    // nested base to resolve it, asking for the primitive type throws.
    TiXmlElement orphanDerived("T");
    orphanDerived.SetAttribute("PrimitiveType", "Integer");
    EXPECT_TRUE(IFCUserDataValueType(orphanDerived).IsDerived());
    EXPECT_EQ(ThrownMessage([&] { IFCUserDataValueType(orphanDerived).GetPrimitiveTypeAsEnum(); }),
        "Value primitive base type not found");

    // Limits are read from the attributes regardless of the primitive type, so a string type
    // answers an integer minimum too.
    TiXmlElement limited("T");
    limited.SetAttribute("PrimitiveType", "string");
    limited.SetAttribute("MaxLength", "12");
    limited.SetAttribute("Min", "-3");
    EXPECT_EQ(IFCUserDataValueType(limited).GetMaxLength(), 12);
    EXPECT_EQ(IFCUserDataValueType(limited).GetIntMinValue(), -3);
}

// The name goes into the element's own text while it has no child elements, and into a Name
// element once it has some, matching how GetIFCType reads it.
TEST(IfcValueType, SetTypeWritesTheNameWhereItIsRead)
{
    TiXmlElement plain("IFCValueType");
    IFCUserDataValueType type(plain);
    EXPECT_TRUE(type.SetType(L"IfcLabel", L"string"));
    // The result speaks only for the name: it is false here because the name is unchanged,
    // although the printed element shows that the primitive type did change from string to
    // complex.
    EXPECT_FALSE(type.SetType(L"IfcLabel", L"complex"));
    EXPECT_EQ(TinyXmlPrinted(plain), "<IFCValueType PrimitiveType=\"complex\">IfcLabel</IFCValueType>");

    TiXmlElement withChildren("IFCValueType");
    withChildren.InsertEndChild(TiXmlElement("DisplayName"));
    EXPECT_TRUE(IFCUserDataValueType(withChildren).SetType(L"IfcText", L""));
    EXPECT_EQ(TinyXmlPrinted(withChildren), "<IFCValueType PrimitiveType=\"\"><DisplayName /><Name>IfcText</Name></IFCValueType>");
}

// A property with one value of the given primitive type.
class IfcValue : public IfcProperty {
protected:
    // Puts the value type in front of the value, which ValueText depends on, and returns the
    // single value. Both the document and m_property are replaced, so a test must finish with one
    // value before it asks for the next.
    IFCUserDataValue Value(const std::string& primitive, const std::string& value)
    {
        m_property = std::make_unique<IFCUserDataProperty>(
            Load("SingleValue", "<IFCValueType PrimitiveType='" + primitive + "'/>" + value));
        return m_property->GetValue(0, 0);
    }
    // Cuts from the NominalValue tag to the end of the property, so the value has to be the last
    // child; elements after it would end up in the result. The element has to exist, because
    // substr throws when the start was not found.
    std::string ValueText() const
    {
        const std::string text = PropertyText();
        const size_t start = text.find("<NominalValue");
        return text.substr(start, text.find("</IFCProperty>") - start);
    }
    std::unique_ptr<IFCUserDataProperty> m_property;
};

// Applies every reader to the same text, whatever type is declared. The type decides mainly what
// an empty value reads as: "0" for an integer, "FALSE" for a boolean or logical, nothing for a
// string.
TEST_F(IfcValue, ReadingTheValueByItsType)
{
    struct Case {
        const char* primitive;
        const char* value;
        const wchar_t* text;
        long long integer;
        double real;
        bool boolean;
        // 0 is false, 1 is true and 2 is unknown. An empty logical is 2 although its string is
        // "FALSE", 5 is also 2, while -3 reads as 0. Only the lower-case word counts, so "TRUE"
        // gives false and 2.
        int logical;
    };
    // The number readers differ on odd text: "12abc" gives the integer 12 but the real 0.0, and
    // "2,5" gives 2 and 2.5, since the comma is accepted as a decimal sign. With a Name child, a
    // string takes the name but a complex value keeps its own text.
    const Case cases[] = {
        {"integer", "<NominalValue/>", L"0", 0, 0.0, false, 2},
        {"integer", "<NominalValue>12abc</NominalValue>", L"12abc", 12, 0.0, false, 2},
        {"real", "<NominalValue>2,5</NominalValue>", L"2,5", 2, 2.5, false, 2},
        {"boolean", "<NominalValue/>", L"FALSE", 0, 0.0, false, 2},
        {"boolean", "<NominalValue>true</NominalValue>", L"true", 0, 0.0, true, 1},
        {"boolean", "<NominalValue>TRUE</NominalValue>", L"TRUE", 0, 0.0, false, 2},
        {"bool", "<NominalValue>1</NominalValue>", L"1", 1, 1.0, true, 1},
        {"logical", "<NominalValue>5</NominalValue>", L"5", 5, 5.0, false, 2},
        {"logical", "<NominalValue>-3</NominalValue>", L"-3", -3, -3.0, false, 0},
        {"logical", "<NominalValue>false</NominalValue>", L"false", 0, 0.0, false, 0},
        {"logical", "<NominalValue/>", L"FALSE", 0, 0.0, false, 2},
        {"string", "<NominalValue/>", L"", 0, 0.0, false, 2},
        {"string", "<NominalValue>own<Name>named</Name></NominalValue>", L"named", 0, 0.0, false, 2},
        {"complex", "<NominalValue>raw<Name>named</Name></NominalValue>", L"raw", 0, 0.0, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.primitive) + " " + c.value);
        const IFCUserDataValue value = Value(c.primitive, c.value);
        EXPECT_EQ(value.GetValueAsString(), c.text);
        EXPECT_EQ(value.GetValueAsInt(), c.integer);
        EXPECT_EQ(value.GetValueAsReal(), c.real);
        EXPECT_EQ(value.GetValueAsBool(), c.boolean);
        EXPECT_EQ(value.GetValueAsLogical(), c.logical);
    }
}

TEST_F(IfcValue, SettersWriteTheirTextsAndRefuseComplexValues)
{
    // Has to be in force before the setters run: the expected texts below hold a decimal point
    // even under a locale that writes a comma.
    korvex::test::ScopedDecimalCommaLocale commaLocale;
    IFCUserDataValue real = Value("real", "<NominalValue/>");
    // Reals are written with 17 decimals, so 0.1 shows its nearest double, 0.10000000000000001.
    // Setting the same number again produces the same text and therefore returns false.
    EXPECT_TRUE(real.SetValue(0.1));
    EXPECT_EQ(ValueText(), "<NominalValue>0.10000000000000001</NominalValue>");
    EXPECT_FALSE(real.SetValue(0.1));
    EXPECT_TRUE(real.SetValue(1.5));
    EXPECT_EQ(ValueText(), "<NominalValue>1.50000000000000000</NominalValue>");
    // The LL suffix selects the integer setter, which writes plain digits even though the value
    // type is real.
    EXPECT_TRUE(real.SetValue(-2LL));
    EXPECT_EQ(ValueText(), "<NominalValue>-2</NominalValue>");

    IFCUserDataValue logical = Value("logical", "<NominalValue/>");
    // Everything except 0 and 1 is written as "unknown", negative numbers included. That differs
    // from reading, where the text -3 counts as 0.
    const std::pair<int, const char*> logicals[] = {{0, "false"}, {1, "true"}, {7, "unknown"}, {2, "unknown"}, {-1, "unknown"}};
    for (const auto& [input, text] : logicals) {
        logical.SetLogicalValue(input);
        EXPECT_EQ(ValueText(), std::string("<NominalValue>") + text + "</NominalValue>") << input;
    }
    IFCUserDataValue boolean = Value("boolean", "<NominalValue>x</NominalValue>");
    EXPECT_TRUE(boolean.SetBoolValue(false));
    EXPECT_EQ(ValueText(), "<NominalValue>false</NominalValue>");
    // Text is stored as given, without a check against the boolean type, and is written to the
    // document as UTF-8.
    EXPECT_TRUE(boolean.SetValue(std::wstring(L"Ž")));
    EXPECT_EQ(ValueText(), "<NominalValue>Ž</NominalValue>");

    // A complex value refuses every kind of setter by returning false rather than throwing, and
    // its text stays untouched.
    IFCUserDataValue complex = Value("complex", "<NominalValue>kept</NominalValue>");
    EXPECT_FALSE(complex.SetValue(std::wstring(L"x")));
    EXPECT_FALSE(complex.SetValue(1.0));
    EXPECT_FALSE(complex.SetValue(1LL));
    EXPECT_FALSE(complex.SetBoolValue(true));
    EXPECT_FALSE(complex.SetLogicalValue(1));
    EXPECT_EQ(ValueText(), "<NominalValue>kept</NominalValue>");

    IFCUserDataValue marked = Value("string", "<NominalValue/>");
    EXPECT_FALSE(marked.IsReferenced());
    // A missing Referenced attribute already means false, so clearing it reports no change.
    EXPECT_FALSE(marked.SetReferenced(false));
    EXPECT_TRUE(marked.SetReferenced(true));
    EXPECT_TRUE(marked.IsReferenced());
}

TEST_F(IfcValue, LimitsComeFromTheDataType)
{
    // The property here is a temporary, but the value remains usable because the document, not the
    // property, owns the element.
    const IFCUserDataValue value = Load("TableValue",
        "<IFCDefiningValueType PrimitiveType='integer' Min='1' Max='9'/><IFCDefinedValueType PrimitiveType='string' "
        "MaxLength='4'/><TableValue><DefiningValue>3</DefiningValue><DefinedValue>abc</DefinedValue></TableValue>")
                                       .GetValue(0, 1);
    EXPECT_EQ(value.GetMaxLength(), 4) << "a defined value takes the second column's type";
    // The minimum of 1 belongs to the defining column, so the defined value does not see it and
    // gives the widest range.
    EXPECT_EQ(value.GetIntMinValue(), LLONG_MIN);
    // Builds a second property on the same element instead of calling Load, which would destroy
    // the document under the value above.
    const IFCUserDataProperty property(*m_document->RootElement()->FirstChildElement()->FirstChildElement("IFCProperty"));
    EXPECT_EQ(property.GetValue(0, 0).GetIntMinValue(), 1);
    EXPECT_EQ(property.GetValue(0, 0).GetIntMaxValue(), 9);
    // One Max attribute serves both kinds of limit: '9' is read as the integer 9 and as the real
    // 9.0.
    EXPECT_EQ(property.GetValue(0, 0).GetRealMaxValue(), 9.0);
    EXPECT_EQ(property.GetValue(0, 0).GetRealMinValue(), 1.0);
}

// Display strings in Czech from a localisation database of the test's own.
class IfcDisplay : public IfcValue {
protected:
    // The database and the language setting are in place before the manager is reset to the
    // folder, so the words it then gives come from them. The 1 in each string row refers to the
    // language row with that number.
    void SetUp() override
    {
        korvex::test::CreateLocalizationDb(m_folder / "korvextools_loc.db", {{1, "cs-CZ", "cs", "Čeština", 5, "cs-CZ"}},
            {{"STR_YES", 1, "Ano"}, {"STR_NO", 1, "Ne"}, {"STR_UNDEFINED", 1, "Nedefinováno"}});
        m_config = std::make_unique<korvex::test::ScopedConfigFile>("lang=cs");
        LocalizationManager::ResetForTests(CUtils::StringUTF8ToWstring(m_folder.Path().string()), nullptr);
    }
    // The language setting goes first, so the manager is reset without lang=cs in force. The
    // folder still exists at this point, because members are destroyed only after TearDown.
    void TearDown() override
    {
        m_config.reset();
        LocalizationManager::ResetForTests(CUtils::StringUTF8ToWstring(m_folder.Path().string()), nullptr);
    }

    korvex::test::TempDir m_folder{"korvex-ifc-loc"};
    std::unique_ptr<korvex::test::ScopedConfigFile> m_config;
};

// Booleans and logicals are shown as localised words, other types as their text. A DisplayName
// wins over the word for a logical, but a complex value keeps its own text "c". A boolean such as
// "no" counts as false, while a logical such as "perhaps" counts as undefined.
TEST_F(IfcDisplay, DisplayStringsUseTheDisplayNameOrTheLocalisedWords)
{
    struct Case {
        const char* primitive;
        const char* value;
        const wchar_t* display;
    };
    const Case cases[] = {
        {"boolean", "<NominalValue>true</NominalValue>", L"Ano"},
        {"boolean", "<NominalValue>no</NominalValue>", L"Ne"},
        {"logical", "<NominalValue>0</NominalValue>", L"Ne"},
        {"logical", "<NominalValue>true</NominalValue>", L"Ano"},
        {"logical", "<NominalValue>perhaps</NominalValue>", L"Nedefinováno"},
        {"logical", "<NominalValue>1<DisplayName>Own</DisplayName></NominalValue>", L"Own"},
        {"real", "<NominalValue>2.5</NominalValue>", L"2.5"},
        {"complex", "<NominalValue>c<DisplayName>Own</DisplayName></NominalValue>", L"c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(c.primitive, c.value).GetValueDisplayString(), c.display) << c.primitive << c.value;

    const IFCUserDataProperty property = Load("BoundedValue",
        "<IFCValueType PrimitiveType='bool'/><LowerBoundValue>1</LowerBoundValue><UpperBoundValue>0</UpperBoundValue>");
    // Each bound is turned into its word before joining, so 1 and 0 give "Ano, Ne"; the plain
    // string of the same property keeps the stored digits.
    EXPECT_EQ(property.GetValueDisplayString(), L"Ano, Ne");
    EXPECT_EQ(property.GetValueAsString(), L"1, 0");
}

// Uses handlers written out in full, so that the type under which the exception can be caught is
// itself tested: as its own class and as std::exception.
TEST(IfcUserDataException, IsThrownByValueAndCaughtByReference)
{
    TiXmlElement property("IFCProperty");
    property.SetAttribute("Type", "SingleValue");
    IFCUserDataProperty view(property);
    try {
        view.AddValue();
        // Reached only when AddValue did not throw. Without it the test would pass silently in
        // that case.
        FAIL() << "no exception";
    } catch (const IFCUserDataException& error) {
        EXPECT_STREQ(error.what(), "Illegal item add to non listed type");
    }
    // Thrown as an object, so a handler of std::exception sees it as well.
    EXPECT_THROW(IFCUserDataProperty(property).GetValue(3, 0), std::exception);
    EXPECT_THROW(IFCUserDataProperty(property).GetValueType(1), IFCUserDataException);
}

} // namespace
