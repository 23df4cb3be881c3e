/*
 * Exercises IFCUserData on the IfcProperties block of a user-data document: normalising, merging
 * parsed text, lookups and conversion to JSON. The fixture loads XML text into its own document
 * and a test wraps the block in an IFCUserData, which edits the document's elements in place, so
 * results can be read by printing the document again. Constructing the wrapper already rewrites
 * the block, so the expected texts describe the normalised state and not the text that was loaded.
 * The last two tests use no document and cover a standalone object and the time format.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

#include <json/value.h>
#include <tinyxml.h>

#include "Diagnostics/exceptions.h"
#include "Formats/KXTinyXml.h"
#include "UserData/IFCUserData.h"
#include "UserData/IFCUserDataException.h"
#include "UserData/KorvexUserData.h"
#include "support/ScopedEnvironment.h"
#include "support/TinyXmlText.h"
#include "support/UserDataText.h"

namespace {

using korvex::test::ExpectReadsBack;
using korvex::test::NestedElements;
using korvex::test::JsonOf;
using korvex::test::Printed;

// A user-data document whose "IfcProperties" block holds the given content.
class IfcBlock : public testing::Test {
protected:
    // A second Load replaces the earlier content, so a reference from Block, or an IFCUserData
    // built on it, must be taken again afterwards. A failed ASSERT leaves only this helper, and
    // the calling test goes on.
    void Load(const std::string& content)
    {
        const std::string text = "<KorvexUserData version=\"1.0\"><Properties /><CustomProperties><IfcProperties>" +
            content + "</IfcProperties></CustomProperties></KorvexUserData>";
        ASSERT_EQ(m_data.ReadFromMemory(text.c_str()), 0) << text;
    }
    TiXmlElement& Block() { return m_data.GetData("IfcProperties"); }
    // The printed content of the block.
    std::string Content() const
    {
        const std::string text = Printed(m_data);
        const std::string open = "<IfcProperties>";
        const size_t start = text.find(open);
        // An empty block prints as one self-closing element, so the opening tag is not found.
        // Without this check npos plus 15 would wrap round to 14 and the cut would start inside
        // unrelated text.
        if (start == std::string::npos)
            return "(empty block)";
        // The length is what lies between the two tags: with the opening tag at 0 and the closing
        // tag found at 20, it is 20 - 0 - 15 = 5 characters.
        return text.substr(start + open.size(), text.find("</IfcProperties>") - start - open.size());
    }

    KorvexUserData m_data;
};

// Normalising lifts the content out of an IFCProperties wrapper, leaves the emptied wrapper in
// place and gathers the Updated elements into a single one at the end of the block.
TEST_F(IfcBlock, PostProcessKeepsOneUpdatedWithTheLatestTime)
{
    struct Case {
        const char* name;
        const char* content;
        const char* normalised;
    };
    // The first two cases swap which of the two times sits in the wrapper, and 2019 survives both
    // times. Plain text such as the t moves out along with the elements. Where there is no Updated
    // an empty one is added, and an empty one does not displace 2018.
    const Case cases[] = {
        {"2018 inside, 2019 in the wrapper",
            "<Updated>2018-05-01 10:00:00</Updated><IFCProperties><Updated>2019-01-02 03:04:05</Updated>"
            "<IFCPropertySet><Name>A</Name></IFCPropertySet>t</IFCProperties>",
            "<IFCProperties /><IFCPropertySet><Name>A</Name></IFCPropertySet>t<Updated>2019-01-02 03:04:05</Updated>"},
        {"2019 inside, 2018 in the wrapper",
            "<IFCProperties><Updated>2018-05-01 10:00:00</Updated></IFCProperties><Updated>2019-01-02 03:04:05</Updated>",
            "<IFCProperties /><Updated>2019-01-02 03:04:05</Updated>"},
        {"nothing there", "<IFCPropertySet/>", "<IFCPropertySet /><Updated />"},
        {"several Updated", "<Updated>2017</Updated><X/><Updated>2018</Updated><Updated/>", "<X /><Updated>2018</Updated>"},
        {"nested wrappers", "<IFCProperties><IFCProperties><Updated>2020</Updated><Attributes/></IFCProperties></IFCProperties>",
            "<IFCProperties /><IFCProperties /><Attributes /><Updated>2020</Updated>"},
    };
    for (const Case& c : cases) {
        Load(c.content);
        IFCUserData ifc(Block());
        EXPECT_EQ(Content(), c.normalised) << c.name;
        // Blocks are normalised whenever they are opened, so the second pass meets the emptied
        // wrapper and the single Updated left by the first and must not change or multiply them.
        IFCUserData again(Block());
        EXPECT_EQ(Content(), c.normalised) << c.name << " (normalised twice)";
        ExpectReadsBack(m_data);
    }
}

TEST_F(IfcBlock, ParseMergesTheFirstElementOfADocument)
{
    Load("<IFCPropertySet><Name>Pset_A</Name><IFCProperty Type='SingleValue' Custom='1' Keep='k'><Name>P</Name>"
         "<NominalValue>old</NominalValue><Description>d</Description></IFCProperty>"
         "<DisplayName>Old</DisplayName></IFCPropertySet><Attributes><Tag type='IfcLabel'>t</Tag></Attributes>");
    IFCUserData ifc(Block());
    // The name of the root, here Anything, does not matter, since only its children are merged.
    // Second lies outside the first element and is ignored.
    EXPECT_EQ(ifc.Parse("<?xml version='1.0'?>\n<Anything><IFCPropertySet><Name>Pset_A</Name>"
                        "<IFCProperty Type='ListValue'><Name>P</Name><ListValue>new</ListValue></IFCProperty>"
                        "<DisplayName Lang='en'>New</DisplayName></IFCPropertySet>"
                        "<IFCPropertySet><Name>Pset_B</Name></IFCPropertySet>"
                        "<Attributes><Tag type='IfcLabel'>u</Tag></Attributes><Updated>2021</Updated></Anything>"
                        "<Second/>"),
        0);
    // Pset_A and its property P are found by name and updated in place: P keeps Custom and Keep,
    // takes the new Type, and its old value and Description give way to the new children. Pset_B
    // has no match and is appended. Attributes and Updated are appended without matching, behind
    // the empty Updated that the constructor had added.
    EXPECT_EQ(Content(),
        "<IFCPropertySet><Name>Pset_A</Name><IFCProperty Type=\"ListValue\" Custom=\"1\" Keep=\"k\"><Name>P</Name>"
        "<ListValue>new</ListValue></IFCProperty><DisplayName Lang=\"en\">New</DisplayName></IFCPropertySet>"
        "<Attributes><Tag type=\"IfcLabel\">t</Tag></Attributes><Updated />"
        "<IFCPropertySet><Name>Pset_B</Name></IFCPropertySet><Attributes><Tag type=\"IfcLabel\">u</Tag></Attributes>"
        "<Updated>2021</Updated>");
    ExpectReadsBack(m_data);

    Json::Value json;
    ifc.ToJSON(json);
    // The two Attributes blocks become one JSON object, where Tag, present in both, collects its
    // values in document order. Updated is not gathered that way: the empty one from the
    // constructor comes first and wins over 2021.
    EXPECT_EQ(json["attributes"], JsonOf(R"({"Tag": {"name": "Tag", "type": "IfcLabel", "value": ["t", "u"]}})"));
    EXPECT_EQ(json["updated"], Json::Value("")) << "the first Updated";
}

TEST_F(IfcBlock, ParseResults)
{
    struct Case {
        const char* name;
        const char* text;
        int result;
    };
    // Parse returns TinyXML's own error number, without the 123000 that ReadFromMemory adds. Text
    // behind the root element gives -1, and a document holding just a comment succeeds with
    // nothing to merge.
    const Case cases[] = {
        {"the empty text", "", TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY},
        {"a null text", nullptr, TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY},
        {"not well-formed", "<IFC><IFCPropertySet><Name>X</Name></IFC>", TiXmlBase::TIXML_ERROR_READING_END_TAG},
        {"text after the document", "<IFC><IFCPropertySet><Name>X</Name></IFCPropertySet></IFC> trailing", -1},
        {"nested too deep", nullptr, TiXmlBase::TIXML_ERROR},
        {"a document without element", "<!-- only a comment -->", 0},
    };
    for (const Case& c : cases) {
        Load("<Updated>2020</Updated>");
        IFCUserData ifc(Block());
        const std::string before = Content();
        // The string needs a name because the pointer from c_str has to stay valid until Parse has
        // returned; a temporary inside the conditional expression below would be gone by then.
        const std::string deep = NestedElements("N", 100000);
        const char* text = std::string(c.name) == "nested too deep" ? deep.c_str() : c.text;
        EXPECT_EQ(ifc.Parse(text), c.result) << c.name;
        EXPECT_EQ(Content(), before) << c.name << ": nothing is merged";
    }
}

TEST_F(IfcBlock, ParseTakesTheDeepestTextThatKeepsTheDocumentReadable)
{
    // The block is the third level of the document; the merged root's children
    // take its place one level down.
    const int allowed = KXTinyXml::kMaxNestingDepth - 2;
    Load("");
    IFCUserData ifc(Block());
    // With the limit at 1000, allowed is 998. Level k of the text lands on level k + 2 of the
    // document, so 998 levels reach exactly 1000. A text of 999 levels is within the limit by
    // itself but would reach 1001 once merged, and the document could no longer be read back.
    EXPECT_EQ(ifc.Parse(NestedElements("N", allowed + 1).c_str()), TiXmlBase::TIXML_ERROR);
    EXPECT_EQ(ifc.Parse(NestedElements("N", allowed).c_str()), 0);
    ExpectReadsBack(m_data);

    IFCUserData standalone;
    EXPECT_EQ(standalone.Parse(NestedElements("N", KXTinyXml::kMaxNestingDepth).c_str()), 0);
    EXPECT_EQ(standalone.Parse(NestedElements("N", KXTinyXml::kMaxNestingDepth + 1).c_str()), TiXmlBase::TIXML_ERROR);
}

TEST_F(IfcBlock, SetsPropertiesAndAttributes)
{
    Load("<IFCPropertySet><Name>A</Name><IFCProperty><Name>P</Name></IFCProperty></IFCPropertySet>"
         "<IFCPropertySet/><IFCPropertySet><Name>A</Name><IFCProperty><Name>Q</Name></IFCProperty></IFCPropertySet>");
    IFCUserData ifc(Block());
    EXPECT_EQ(ifc.GetPropertySetsCount(), 3);
    EXPECT_TRUE(ifc.HasPropertySets());
    EXPECT_TRUE(ifc.HasProperty(L"A", L"P"));
    EXPECT_FALSE(ifc.HasProperty(L"A", L"Q")) << "only the first set of the name";
    EXPECT_FALSE(ifc.HasProperty(L"Missing", L"P"));
    EXPECT_EQ(ifc.GetPropertySetsCount(), 3) << "HasProperty creates nothing";
    EXPECT_EQ(ifc.GetPropertySet(1).GetPropertySetName(), L"");
    EXPECT_EQ(ifc.GetPropertySet(2).GetPropertySetDisplayName(), L"A");
    // The list walks over the sets themselves, so it counts P and also Q of the second set named
    // A, which the lookup by name above does not reach.
    EXPECT_EQ(ifc.ListProperties().size(), 2u);
    EXPECT_EQ(ifc.ListPropertySets().size(), 3u);
    for (int index : {-1, 3})
        try {
            ifc.GetPropertySet(index);
            FAIL() << index;
        } catch (const IFCUserDataException& error) {
            EXPECT_STREQ(error.what(), "Property set index out of bounds");
        }

    // Asking for a set by name creates it when it is missing, unlike HasProperty and the lookup by
    // index, so the count rises from 3 to 4. GetProperty by name does the same for R.
    IFCUserDataPropertySet added = ifc.GetPropertySet(L"New");
    EXPECT_EQ(ifc.GetPropertySetsCount(), 4);
    IFCUserDataProperty property = added.GetProperty(L"R");
    EXPECT_TRUE(ifc.HasProperty(property));
    EXPECT_TRUE(added.HasProperty(L"R"));
    EXPECT_EQ(added.GetPropertiesCount(), 1);
    EXPECT_EQ(added.GetProperty(0).GetPropertyName(), L"R");
    try {
        added.GetProperty(1);
        FAIL();
    } catch (const IFCUserDataException& error) {
        EXPECT_STREQ(error.what(), "GetProperty index out of range.");
    }
    added.SetPropertySetName(L"Renamed");
    EXPECT_EQ(added.GetPropertySetDisplayName(), L"Renamed");
    EXPECT_FALSE(added.IsApplicableOnEntity(L"IfcWall"));

    ifc.AddAttribute(std::string("GlobalId"), std::string("0abc"), std::string("IfcGloballyUniqueId"));
    ifc.AddAttribute(L"Name", L"Zeď", L"IfcLabel");
    ifc.AddAttribute(L"Name", L"Second", L"IfcLabel");
    // SetAttribute replaces the value of the GlobalId added above, whereas AddAttribute put a
    // second Name beside the first. ClearAttribute then removes both.
    ifc.SetAttribute(L"GlobalId", L"1def", L"IfcGloballyUniqueId");
    ifc.ClearAttribute(L"Name");
    // The attribute's name becomes an element name, so one with a space is refused; the comparison
    // below shows that nothing of it was left behind.
    EXPECT_THROW(ifc.AddAttribute(L"two words", L"v", L"t"), KXException);
    EXPECT_EQ(Content().substr(Content().find("<Attributes>")),
        "<Attributes><GlobalId type=\"IfcGloballyUniqueId\">1def</GlobalId></Attributes>");
    ExpectReadsBack(m_data);
}

TEST_F(IfcBlock, SetsApplyToTheirEntities)
{
    Load("<IFCPropertySet><Name>S</Name><IFCEntities><IFCEntity>IfcWall</IFCEntity><IFCEntity>IfcSlab</IFCEntity>"
         "</IFCEntities></IFCPropertySet>");
    IFCUserData ifc(Block());
    IFCUserDataPropertySet set = ifc.GetPropertySet(0);
    EXPECT_TRUE(set.IsApplicableOnEntity(L"IfcSlab"));
    // Entity names are compared whole and with their case, so the listed IfcWall covers neither
    // IfcWallStandardCase, which begins with it, nor ifcwall.
    EXPECT_FALSE(set.IsApplicableOnEntity(L"IfcWallStandardCase"));
    EXPECT_FALSE(set.IsApplicableOnEntity(L"ifcwall"));
}

TEST_F(IfcBlock, MergesOfPropertiesAndDefinitions)
{
    Load("<IFCPropertySet><Name>S</Name>"
         "<IFCProperty Type='ListValue' A='1'><Name>Target</Name><Definition>old</Definition><ListValue>1</ListValue>"
         "<DisplayName>Old</DisplayName><ListValue>2</ListValue></IFCProperty>"
         "<IFCProperty Type='ListValue' B='2'><Name>Source</Name><IFCValueType PrimitiveType='int'/>"
         "<Definition>new</Definition><ListValue>9</ListValue></IFCProperty>"
         "<IFCProperty Type='SingleValue'><Name>Other</Name><Definition>other</Definition><NominalValue>5</NominalValue>"
         "</IFCProperty></IFCPropertySet>");
    IFCUserData ifc(Block());
    IFCUserDataPropertySet set = ifc.GetPropertySet(0);
    IFCUserDataProperty target = set.GetProperty(L"Target");
    IFCUserDataProperty source = set.GetProperty(L"Source");
    IFCUserDataProperty other = set.GetProperty(L"Other");
    // Searches by the attribute A because the name changes during the test. It works only while
    // the type stays ListValue; otherwise find gives npos and substr throws. The 14 is the length
    // of the closing IFCProperty tag, which is kept in the result.
    const auto targetText = [&] {
        const std::string text = Content();
        const size_t start = text.find("<IFCProperty Type=\"ListValue\" A");
        return text.substr(start, text.find("</IFCProperty>", start) + 14 - start);
    };

    const std::string before = targetText();
    target.ProcessNewDefinition(other);
    target.CopyValues(other);
    EXPECT_EQ(targetText(), before) << "another type changes nothing";

    // Name, value type and definition come from the source, and the old DisplayName goes because
    // the source has none. The target keeps its own attribute A, does not take B, and keeps its
    // list values until CopyValues replaces them.
    target.ProcessNewDefinition(source);
    EXPECT_EQ(targetText(), "<IFCProperty Type=\"ListValue\" A=\"1\"><Name>Source</Name><IFCValueType PrimitiveType=\"int\" />"
                            "<Definition>new</Definition><ListValue>1</ListValue><ListValue>2</ListValue></IFCProperty>");
    target.CopyValues(source);
    EXPECT_EQ(targetText(), "<IFCProperty Type=\"ListValue\" A=\"1\"><Name>Source</Name><IFCValueType PrimitiveType=\"int\" />"
                            "<Definition>new</Definition><ListValue>9</ListValue></IFCProperty>");
    EXPECT_EQ(source.GetValuesCount(), 1) << "the source keeps its values";

    // Unlike the two calls above, this one does not need equal types and takes over the Type
    // attribute too. The second argument decides whether the children are copied (true) or moved
    // (false).
    target.ProcessNewData(other, true);
    EXPECT_EQ(target.GetPropertyTypeEnum(), IFCPropertyType::ESingleValue) << "incoming attributes are set";
    EXPECT_EQ(target.GetValueAsString(), L"5");
    EXPECT_EQ(other.GetValueAsString(), L"5") << "copied, not moved";
    IFCUserDataProperty moved = set.GetProperty(L"Source");
    moved.ProcessNewData(other, false);
    // Moving takes the children of other but leaves its element and Type attribute behind, and a
    // SingleValue emptied this way still counts one value.
    EXPECT_EQ(other.GetValuesCount(), 1);
    EXPECT_NE(Printed(m_data).find("<IFCProperty Type=\"SingleValue\" />"), std::string::npos) << "moved, not copied";
    ExpectReadsBack(m_data);
}

TEST_F(IfcBlock, ToJsonOfEveryPropertyType)
{
    Load("<Updated>2019-02-03 04:05:06</Updated>"
         "<IFCPropertySet><Name>Pset_Test</Name><DisplayName>Test</DisplayName>"
         "<IFCEntities><IFCEntity>IfcWall</IFCEntity></IFCEntities>"
         "<IFCProperty Type='SingleValue' Custom='1'><Name>Single</Name><DisplayName>One</DisplayName>"
         "<IFCValueType PrimitiveType='IfcPositiveLengthMeasure'><Name>IfcPositiveLength</Name>"
         "<Definition>d</Definition><IFCValueType PrimitiveType='real' Min='0'><Name>IfcReal</Name>"
         "<ValueUnit Unit='m'>metre</ValueUnit></IFCValueType></IFCValueType><NominalValue>2.5</NominalValue>"
         "</IFCProperty>"
         "<IFCProperty Type='ListValue'><Name>List</Name><IFCValueType PrimitiveType='integer' Max='9'/>"
         "<ListValue>1</ListValue><ListValue>x2</ListValue></IFCProperty>"
         "<IFCProperty Type='BoundedValue'><Name>Bounded</Name><IFCValueType PrimitiveType='logical'/>"
         "<LowerBoundValue>0<DisplayName>no</DisplayName></LowerBoundValue>"
         "<UpperBoundValue>7<DisplayName>?</DisplayName></UpperBoundValue></IFCProperty>"
         "<IFCProperty Type='EnumeratedValue'><Name>Enumerated</Name><IFCValueType PrimitiveType='string' "
         "MaxLength='8'><AllowedValues><Value>A</Value><Value>B</Value></AllowedValues></IFCValueType>"
         "<EnumerationValue>A</EnumerationValue><EnumerationValue Referenced='1'><Name>B</Name>"
         "<DisplayName>Bee</DisplayName></EnumerationValue></IFCProperty>"
         "<IFCProperty Type='TableValue'><Name>Table</Name><IFCDefiningValueType PrimitiveType='bool'/>"
         "<IFCDefinedValueType PrimitiveType='complex'/><TableValue>"
         "<DefiningValue>true<DisplayName>yes</DisplayName></DefiningValue>"
         "<DefinedValue>c<Name>n</Name></DefinedValue></TableValue></IFCProperty>"
         "<IFCProperty Type='ReferenceValue'><Name>Reference</Name><ReferenceValue>r</ReferenceValue></IFCProperty>"
         "</IFCPropertySet>");
    Json::Value json;
    IFCUserData(Block()).ToJSON(json);
    // Typed values can differ from the text. In the list x2 is no integer and becomes 0 but stays
    // x2 in value; for a logical, 0 gives false and 7 gives unknown. The enumeration's value names
    // just the referenced B, while enumeration_value lists A as well. IfcPositiveLength has no
    // unit or minimum of its own and reports metre, m and 0.0 from its base IfcReal.
    EXPECT_EQ(json, JsonOf(R"json({
      "updated": "2019-02-03 04:05:06",
      "attributes": {},
      "psets": {"Pset_Test": {"name": "Pset_Test", "display_name": "Test", "entities": ["IfcWall"], "properties": {
        "Single": {"name": "Single", "display_name": "One", "type": "SingleValue", "custom": true,
          "value": "2.5", "display_value": "2.5", "nominal_value": 2.5,
          "value_type": {"primitive_type": "IfcPositiveLengthMeasure", "type": "IfcPositiveLength",
            "display_name": "IfcPositiveLength", "definition": "d", "unit_name": "metre", "unit": "m", "min_value": 0.0,
            "base": {"primitive_type": "real", "type": "IfcReal", "display_name": "IfcReal", "unit_name": "metre",
              "unit": "m", "min_value": 0.0}}},
        "List": {"name": "List", "display_name": "List", "type": "ListValue", "value": "1, x2", "display_value": "1, x2",
          "list_value": [1, 0], "value_type": {"primitive_type": "integer", "type": "", "display_name": "",
          "max_value": 9}},
        "Bounded": {"name": "Bounded", "display_name": "Bounded", "type": "BoundedValue", "value": "0, 7",
          "display_value": "no, ?", "lower_bound_value": "false", "upper_bound_value": "unknown",
          "value_type": {"primitive_type": "logical", "type": "", "display_name": ""}},
        "Enumerated": {"name": "Enumerated", "display_name": "Enumerated", "type": "EnumeratedValue", "value": "B",
          "display_value": "Bee", "enumeration_value": [{"value": "A", "referenced": false},
          {"value": "B", "referenced": true}], "value_type": {"primitive_type": "string", "type": "", "display_name": "",
          "possible_values": ["A", "B"], "max_length": 8}},
        "Table": {"name": "Table", "display_name": "Table", "type": "TableValue", "value": "(true => c)",
          "display_value": "(yes => c)", "enumeration_value": [{"defining": true, "defined": "c"}],
          "defining_value_type": {"primitive_type": "bool", "type": "", "display_name": ""},
          "defined_value_type": {"primitive_type": "complex", "type": "", "display_name": ""}},
        "Reference": {"name": "Reference", "display_name": "Reference", "type": "ReferenceValue", "value": "r",
          "display_value": "r", "value_type": {"primitive_type": "", "type": "", "display_name": ""}}}}}})json"));
    ExpectReadsBack(m_data);
}

TEST_F(IfcBlock, AnEnumeratedPropertyWithoutValuesIsWrittenWithoutValuesAndTheRestAsAlways)
{
    Load("<IFCPropertySet><Name>Pset_Test</Name>"
         "<IFCProperty Type='EnumeratedValue'><Name>Empty</Name><IFCValueType PrimitiveType='string'/></IFCProperty>"
         "<IFCProperty Type='SingleValue'><Name>Single</Name><NominalValue>x</NominalValue></IFCProperty>"
         "</IFCPropertySet>");
    // This block is created after IfcProperties and so follows it in the document. If converting
    // the empty enumeration threw or stopped early, it would be absent from the JSON.
    m_data.GetData("Etics").SetAttribute("kind", "1");
    Json::Value json;
    ASSERT_NO_THROW(m_data.ToJson(json));
    const Json::Value& properties = json["ifc_properties"]["psets"]["Pset_Test"]["properties"];
    EXPECT_EQ(properties["Empty"]["value"], "");
    EXPECT_EQ(properties["Empty"]["display_value"], "");
    EXPECT_EQ(properties["Empty"]["enumeration_value"], Json::Value(Json::arrayValue));
    EXPECT_EQ(properties["Single"]["value"], "x");
    EXPECT_TRUE(json.isMember("etics")) << "the blocks after it are written too";
    EXPECT_THROW(IFCUserData(Block()).GetPropertySet(0).GetProperty(0).GetValueAsString(), IFCUserDataException)
        << "reading the missing first value stays an error";
}

TEST(IfcUserData, AStandaloneObjectOwnsItsRootAndCopiesShareIt)
{
    auto owner = std::make_unique<IFCUserData>();
    owner->GetPropertySet(L"S").GetProperty(L"P");
    const IFCUserData shared(*owner);
    EXPECT_TRUE(shared.HasProperty(L"S", L"P"));
    Json::Value json;
    shared.ToJSON(json);
    // There is no updated key, since a standalone object is not given the Updated element that a
    // block receives. A property without a Type is written like a single value, with an empty
    // nominal_value.
    EXPECT_EQ(json, JsonOf(R"({"psets": {"S": {"name": "S", "display_name": "S", "properties": {"P": {
        "name": "P", "display_name": "P", "type": "", "value": "", "display_value": "", "nominal_value": "",
        "value_type": {"primitive_type": "", "type": "", "display_name": ""}}}}}, "attributes": {}})"));
}

TEST(IfcUserData, FormatNowGivesTheLocalTime)
{
    std::time_t before = 0;
    std::time_t after = 0;
    std::string now;
    {
        // Under UTC the local time equals what gmtime_r yields, so the expected text does not
        // depend on the machine's zone. The tzset call makes the C library take up the changed TZ.
        korvex::test::ScopedEnvironment zone("TZ", "UTC");
        tzset();
        // The clock may tick between the readings, so the second before and the second after are
        // both accepted.
        before = std::time(nullptr);
        now = IFCUserData::FormatNow();
        after = std::time(nullptr);
    }
    // TZ changes again when the scope ends, so the C library has to reload it for later code. The
    // comparison below is unaffected, because gmtime_r ignores the zone.
    tzset();
    const auto format = [](std::time_t time) {
        std::tm utc{};
        gmtime_r(&time, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
        return std::string(text);
    };
    EXPECT_TRUE(now == format(before) || now == format(after)) << now;
    EXPECT_EQ(now.size(), 19u);
}

} // namespace
