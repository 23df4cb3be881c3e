/*
 * Exercises the property sets of a user-data document, Pset elements inside a Psets block, through
 * look-up, JSON export, JSON import and replacement from serialized XML. The fixture loads a block
 * into m_data, the tests act on it through GetPropertySets, and Psets cuts the block out of the
 * printed document for comparison. The object from GetPropertySets works on the elements of
 * m_data, so its changes show there at once. The Source attribute on the loaded block shows
 * whether an operation touches the block's own attributes or only its children.
 */
#include <gtest/gtest.h>

#include <string>

#include <json/value.h>

#include "Diagnostics/exceptions.h"
#include "Formats/KXTinyXml.h"
#include "UserData/KorvexUserData.h"
#include "UserData/KorvexXMLPropertySets.h"
#include "support/TinyXmlText.h"
#include "support/UserDataText.h"

namespace {

using korvex::test::DocumentWithBlocks;
using korvex::test::ExpectReadsBack;
using korvex::test::JsonOf;
using korvex::test::Printed;

// A document whose "Psets" block holds the given sets.
class PropertySets : public testing::Test {
protected:
    // Returns void because ASSERT_EQ cannot be used in a function with a result. A further call
    // replaces the former document, which the tests that load inside a loop rely on.
    void Load(const std::string& sets)
    {
        ASSERT_EQ(m_data.ReadFromMemory(DocumentWithBlocks("<Psets Source='catalogue'>" + sets + "</Psets>").c_str()), 0);
    }
    std::string Psets() const
    {
        // The cut runs from the block's start tag to the end of CustomProperties, so the block has
        // to be the last one in there. Without a block, substr throws std::out_of_range, as its
        // start would be npos.
        const std::string text = Printed(m_data);
        const size_t start = text.find("<Psets");
        return text.substr(start, text.find("</CustomProperties>") - start);
    }

    KorvexUserData m_data;
};

TEST_F(PropertySets, LookUpsByGuidAndByNameAppendWhatTheyDoNotFind)
{
    Load("<Pset Guid='g1' Name='One'/><Other Guid='g2'/><Pset Name='NoGuid'/>");
    KorvexXMLPropertySets sets = m_data.GetPropertySets();
    EXPECT_EQ(sets.GetFirstPset()->Attribute("Guid"), std::string("g1"));
    // Addresses are compared, because the look-ups must hand out the element in the document and
    // not a copy.
    EXPECT_EQ(&sets.GetPsetByGuid("g1"), sets.GetFirstPset());
    EXPECT_EQ(&sets.GetPsetByName(std::wstring(L"One")), sets.GetFirstPset());
    EXPECT_STREQ(sets.GetPsetByGuid("").Attribute("Name"), "NoGuid") << "a missing Guid counts as the empty text";

    // Only Pset elements are searched, so the Other element with the Guid "g2" is passed over and
    // a new Pset is appended.
    TiXmlElement& added = sets.GetPsetByGuid("g2");
    added.SetAttribute("Name", "Two");
    // The look-up by name compares the Name attribute alone. The set with the Guid "g2" is now
    // named "Two", so one more Pset is appended, with a Name and no Guid.
    TiXmlElement& byName = sets.GetPsetByName(std::string("g2"));
    EXPECT_NE(&byName, &added);
    EXPECT_EQ(Psets(), "<Psets Source=\"catalogue\"><Pset Guid=\"g1\" Name=\"One\" /><Other Guid=\"g2\" />"
                       "<Pset Name=\"NoGuid\" /><Pset Guid=\"g2\" Name=\"Two\" /><Pset Name=\"g2\" /></Psets>");
    // Clear removes the children, the Other element included, and keeps the attributes of the
    // block.
    sets.Clear();
    EXPECT_EQ(Psets(), "<Psets Source=\"catalogue\" />");
}

TEST_F(PropertySets, ToJsonLeavesOutSetsWithoutPropertiesAndMergesSharedKeys)
{
    Load("<Pset Guid='g1' Name='One' Description='d'><Property Guid='p1' Title='T'>v1</Property>"
         "<Anything Guid='p2'/></Pset><Pset Guid='empty' Name='None'/>"
         "<Pset Guid='g1' Extra='e'><Property Guid='p1' Standard='S'>v2</Property></Pset>"
         "<Pset Guid='odd' properties='attribute'><Property Guid='p'>x</Property></Pset>");
    Json::Value json;
    m_data.GetPropertySets().ToJson(json);
    // The two sets with the Guid "g1" end up under one key: the second adds Extra, and its "p1"
    // adds Standard and replaces v1 with v2 while Title stays. The name of a property element does
    // not matter, as Anything gives "p2". In "odd" the object of properties takes the place of the
    // attribute with the same key.
    EXPECT_EQ(json, JsonOf(R"({
        "g1": {"Guid": "g1", "Name": "One", "Description": "d", "Extra": "e",
               "properties": {"p1": {"Guid": "p1", "Title": "T", "Standard": "S", "Value": "v2"},
                              "p2": {"Guid": "p2", "Value": ""}}},
        "odd": {"Guid": "odd", "properties": {"p": {"Guid": "p", "Value": "x"}}}})"));
}

TEST_F(PropertySets, SetFromJsonCreatesSetsAndProperties)
{
    Load("<Pset Guid='g1' Name='One'><Property Guid='p1' Title='T'>old</Property></Pset>");
    KorvexXMLPropertySets sets = m_data.GetPropertySets();
    // Covers each treatment of a member: a number as attribute, null to remove one, a property as
    // object or as plain text, an empty properties object, none at all, and a set that is not an
    // object.
    const Json::Value in = JsonOf(R"({
        "g1": {"Name": "Renamed", "Number": 5, "properties": {
            "p1": {"Value": "new", "Title": null, "Unit": "m"},
            "fresh": {"Value": "f"},
            "plain": "text"}},
        "g2": {"Name": "Empty", "properties": {}},
        "skipped": {"Name": "no properties"},
        "alsoSkipped": "text"})");
    sets.SetFromJson(in);
    // "p1" is found by its Guid, so it is changed in place: new text, Title removed by null, Unit
    // added. "fresh" and "plain" are new, and their keys are not written as Guid. An empty
    // properties object is enough to create "g2".
    EXPECT_EQ(Psets(), "<Psets Source=\"catalogue\"><Pset Guid=\"g1\" Name=\"Renamed\" Number=\"5\">"
                       "<Property Guid=\"p1\" Unit=\"m\">new</Property><Property>f</Property><Property>text</Property>"
                       "</Pset><Pset Guid=\"g2\" Name=\"Empty\" /></Psets>");
    sets.SetFromJson(JsonOf(R"({"g1": {"properties": {"fresh": {"Value": "f"}}}})"));
    EXPECT_EQ(m_data.GetPropertySets().GetFirstPset()->FirstChildElement()->NextSiblingElement()->NextSiblingElement()
                  ->NextSiblingElement()->GetText(),
        std::string("f"))
        << "a property without Guid is appended again";
    ExpectReadsBack(m_data);

    Json::Value json;
    sets.ToJson(json);
    EXPECT_FALSE(json.isMember("g2")) << "a set without properties";
}

TEST_F(PropertySets, SetFromJsonTakesAGuidMemberAndRefusesOtherValueTypes)
{
    Load("");
    KorvexXMLPropertySets sets = m_data.GetPropertySets();
    // With a Guid member in the value the property can be found again, so the next call changes v
    // to w in place and appends nothing.
    sets.SetFromJson(JsonOf(R"({"g": {"properties": {"k": {"Guid": "k", "Value": "v"}}}})"));
    EXPECT_EQ(Psets(), "<Psets Source=\"catalogue\"><Pset Guid=\"g\"><Property Guid=\"k\">v</Property></Pset></Psets>");
    sets.SetFromJson(JsonOf(R"({"g": {"properties": {"k": {"Value": "w"}}}})"));
    EXPECT_EQ(Psets(), "<Psets Source=\"catalogue\"><Pset Guid=\"g\"><Property Guid=\"k\">w</Property></Pset></Psets>");

    // A try block is used because the message is checked too: the exception comes from JsonCpp
    // when a number is asked for its C string.
    try {
        sets.SetFromJson(JsonOf(R"({"g": {"properties": {"k": {"Value": 5}}}})"));
        FAIL() << "a number where a string is expected";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "in Json::Value::asCString(): requires stringValue");
    }
    EXPECT_THROW(sets.SetFromJson(JsonOf(R"({"g": {"bad name": "x", "properties": {}}})")), KXException);
    ExpectReadsBack(m_data);
}

TEST_F(PropertySets, SetFromSerializedDataReplacesTheSets)
{
    struct Case {
        const char* name;
        const char* text;
        const char* psets;
    };
    // The root of the text may have any name; its attributes are laid over those of the block and
    // its children replace the old sets. In the third case the closing Psets tag does not match
    // the open Pset "b", and the two sets read up to there are kept.
    const Case cases[] = {
        {"an element lends attributes and children",
            "<Anything Guid='root' Source='text'><Pset Guid='n'><Property Guid='p'>v</Property></Pset></Anything>",
            "<Psets Source=\"text\" Guid=\"root\"><Pset Guid=\"n\"><Property Guid=\"p\">v</Property></Pset></Psets>"},
        {"the empty text empties the block", "", "<Psets Source=\"catalogue\" />"},
        {"what parsed before an error stays", "<Psets><Pset Guid='a'/><Pset Guid='b'></Psets>",
            "<Psets Source=\"catalogue\"><Pset Guid=\"a\" /><Pset Guid=\"b\" /></Psets>"},
        {"text that is no element takes nothing", "just text", "<Psets Source=\"catalogue\" />"},
        {"text after the element is ignored", "<P><Pset Guid='x'/></P><More/>",
            "<Psets Source=\"catalogue\"><Pset Guid=\"x\" /></Psets>"},
    };
    for (const Case& c : cases) {
        Load("<Pset Guid='old'/>");
        m_data.GetPropertySets().SetFromSerializedData(c.text);
        EXPECT_EQ(Psets(), c.psets) << c.name;
        // An error in the given text is not recorded as a parse error of the document.
        EXPECT_STREQ(m_data.GetLastParseErrorMsg(), "") << c.name;
        ExpectReadsBack(m_data);
    }
}

TEST_F(PropertySets, SetFromSerializedDataTakesNothingThatWouldNestTooDeep)
{
    // The "Psets" block is the third level of the document.
    const int allowed = KXTinyXml::kMaxNestingDepth - 2;
    // The outermost P gives way to the block on level 3, so the deepest remaining P lies on level
    // 3 + allowed - 1, which is exactly kMaxNestingDepth.
    Load("");
    m_data.GetPropertySets().SetFromSerializedData(korvex::test::NestedElements("P", allowed));
    EXPECT_EQ(Psets().find("<Psets Source=\"catalogue\"><P>"), 0u);
    ExpectReadsBack(m_data);

    // One level too many is treated like 100000: nothing of the text is taken, yet the old set is
    // gone afterwards.
    for (int depth : {allowed + 1, 100000}) {
        Load("<Pset Guid='old'/>");
        m_data.GetPropertySets().SetFromSerializedData(korvex::test::NestedElements("P", depth));
        EXPECT_EQ(Psets(), "<Psets Source=\"catalogue\" />") << depth;
        ExpectReadsBack(m_data);
    }
}

} // namespace
