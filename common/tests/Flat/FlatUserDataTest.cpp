/*
 * Checks the flat user data functions on a document that the fixture creates for each test and
 * deletes after it. A typical test writes XML or JSON through one function, reads it back through
 * another and compares the serialized text before and after to see whether the document changed.
 * Refused input is expected to leave the document as it was and to appear in Reports. The property
 * and property set views are separate handles on the same document, so a test deletes them itself
 * before the fixture deletes the document.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Flat/FlatHostFixture.h"

namespace korvex::test {
namespace {

class FlatUserDataTest : public FlatHostFixture {
protected:
    FlatUserDataTest() : data(KorvexUserData_Create()) {}
    ~FlatUserDataTest() override { KorvexUserData_Delete(data); }

    // Gets the text in two calls: the first, without a buffer, only asks for the length, and the
    // second copies into a string of exactly that size. No room is added for a terminating zero
    // because none is written. The handle must be valid, as a null one gives a length of -1.
    std::string Serialized()
    {
        const int length = KorvexUserData_Serialize(data, nullptr, 0);
        std::string text(static_cast<size_t>(length), '\0');
        EXPECT_EQ(KorvexUserData_Serialize(data, text.data(), length), length);
        return text;
    }

    // Owned by the fixture, so a test must not delete it.
    KXUserData* data;
};

TEST_F(FlatUserDataTest, SerializeCopiesOnlyIntoABufferThatHoldsTheText)
{
    ASSERT_EQ(KorvexUserData_ReadFromMemory(data, "<KorvexUserData version=\"1.0\"><CustomProperties/>"
                                                  "</KorvexUserData>"),
        0);
    const std::string text = Serialized();
    const int length = static_cast<int>(text.size());
    // Keeps the cases apart: with a very short text, one short would be the same capacity as none.
    ASSERT_GT(length, 10);
    struct Case {
        const char* name;
        int capacity;
        bool copied;
    };
    for (const Case& c : {Case{"no capacity", 0, false}, Case{"negative capacity", -5, false},
             Case{"one short", length - 1, false}, Case{"exact", length, true}, Case{"larger", length + 8, true}}) {
        // Eight spare bytes follow the text, all set to a mark, so a write past the end shows up
        // as a changed mark instead of running out of the buffer.
        std::vector<char> buffer(static_cast<size_t>(length + 8), '#');
        // The full length comes back even when nothing is copied, which is how a caller learns the
        // size it needs. The copy is all or nothing: one byte short leaves the buffer as it was.
        EXPECT_EQ(KorvexUserData_Serialize(data, buffer.data(), c.capacity), length) << c.name;
        EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(length)) == text, c.copied) << c.name;
        EXPECT_EQ(buffer[static_cast<size_t>(length)], '#') << c.name << ": no terminating zero is written";
    }
}

TEST_F(FlatUserDataTest, ReadFromMemoryGivesTheParseErrorAndItsText)
{
    EXPECT_GT(KorvexUserData_ReadFromMemory(data, "<KorvexUserData><open></KorvexUserData>"), 123000);
    EXPECT_STRNE(KorvexUserData_GetLastParseErrorMsg(data), "");
    // Empty text counts as a success and also clears the message of the failed read above, so the
    // message belongs to the latest read.
    EXPECT_EQ(KorvexUserData_ReadFromMemory(data, ""), 0);
    EXPECT_STREQ(KorvexUserData_GetLastParseErrorMsg(data), "");
}

TEST_F(FlatUserDataTest, DataBlocksRoundTripThroughAWrappingElement)
{
    EXPECT_EQ(Taken(KorvexUserData_GetData(data, "Notes")), "(null)") << "a block without children";
    // The read above must not have created the block it was asked for.
    EXPECT_FALSE(KorvexUserData_HasData(data, "Notes"));

    KorvexUserData_SetData(data, "Notes", u"<Notes a=\"1\"><Note>p\u0159\u00edli\u0161</Note><Note/></Notes>");
    EXPECT_TRUE(KorvexUserData_HasData(data, "Notes"));
    const std::string children = Taken(KorvexUserData_GetData(data, "Notes"));
    // Only the children come back, without the Notes element and its attribute. They are written
    // out anew, so the empty Note gains a space before its slash.
    EXPECT_EQ(children, "<Note>p\u0159\u00edli\u0161</Note><Note />");

    // Written back wrapped in an element named like the block, as read.
    KXString read = KorvexUserData_GetData(data, "Notes");
    const std::u16string wrapped = u"<Notes>" + std::u16string(read) + u"</Notes>";
    // The wrapped text is a copy of its own, so the library's string can be released before that
    // text is used.
    KXString_Free(read);
    KorvexUserData_SetData(data, "Notes", wrapped.c_str());
    EXPECT_EQ(Taken(KorvexUserData_GetData(data, "Notes")), children);
    EXPECT_EQ(Serialized().find(" a=\"1\""), std::string::npos) << "the written element's attributes replace the block's";

    KorvexUserData_ClearData(data, "Notes");
    EXPECT_FALSE(KorvexUserData_HasData(data, "Notes"));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(FlatUserDataTest, SetDataWithATagRenamesTheBlock)
{
    // The block is looked up by the name given but stored under the tag of the element passed in.
    // A caller who wants to keep the name must wrap the content in the same tag.
    KorvexUserData_SetData(data, "Notes", u"<Other><Note/></Other>");
    EXPECT_NE(Serialized().find("<Other><Note /></Other>"), std::string::npos) << Serialized();
    EXPECT_FALSE(KorvexUserData_HasData(data, "Notes"));
}

TEST_F(FlatUserDataTest, BadXmlKeepsTheBlockAndIsReported)
{
    KorvexUserData_SetData(data, "Notes", u"<Notes><Keep/></Notes>");
    const std::string before = Serialized();
    // An element left open, text without markup and a wrong end tag. The new text has to be parsed
    // in full before the old block is replaced, or one of these would lose the Keep element.
    for (const char16_t* bad : {u"<Notes><Open></Notes>", u"not xml at all", u"<Notes><a></b></Notes>"}) {
        KorvexUserData_SetData(data, "Notes", bad);
        EXPECT_EQ(Serialized(), before) << Utf8(bad);
    }
    EXPECT_EQ(Reports().size(), 3u);
}

TEST_F(FlatUserDataTest, XmlNestedBeyondTheParsersLimitIsRefused)
{
    // A parser that recurses uses stack for each level, so unlimited nesting could end the
    // process. The refusal must come back as one report, with no block stored.
    std::u16string deep;
    for (int i = 0; i < 2000; ++i)
        deep += u"<a>";
    KorvexUserData_SetData(data, "Notes", deep.c_str());
    EXPECT_EQ(Taken(KorvexUserData_GetData(data, "Notes")), "(null)");
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(FlatUserDataTest, AnEmptyBlockNameReachesTheHandlerAndGivesTheFailureValue)
{
    EXPECT_EQ(KorvexUserData_GetData(data, ""), nullptr);
    KorvexUserData_SetData(data, "", u"<a/>");
    // A null name is treated like an empty one and gives the same message as the two calls before
    // it.
    KorvexUserData_ClearData(data, nullptr);
    const std::vector<HandlerReport> reports = Reports();
    ASSERT_EQ(reports.size(), 3u);
    for (const HandlerReport& report : reports)
        EXPECT_EQ(report.message, "Illegal empty user data name");
}

TEST_F(FlatUserDataTest, JsonRoundTripAndBadJsonChangesNothing)
{
    KorvexUserData_FromJson(data, u"{\"properties\": {\"unique\": {\"Colour\": \"modr\u00e1\"}}}");
    const std::string json = Taken(KorvexUserData_ToJson(data));
    // The raw string holds a real backslash: the accented letter is written as an escape, so it
    // appears in the JSON as six ASCII characters.
    EXPECT_NE(json.find(R"("Colour":"modr\u00e1")"), std::string::npos) << json;
    EXPECT_NE(json.back(), '\n') << "trimmed";

    const std::string before = Serialized();
    KorvexUserData_FromJson(data, u"{\"properties\": ");
    // A type error half-way through: what came before it is not taken either.
    KorvexUserData_FromJson(data, u"{\"properties\": {\"unique\": {\"Late\": \"x\"}}, \"psets\": "
                                  u"{\"G\": {\"properties\": {\"P\": {\"Value\": {\"not\": \"text\"}}}}}}");
    EXPECT_EQ(Serialized(), before);
    // A name that would not read back (the parser skips a leading U+FFFF) is not
    // taken, and the document keeps its blocks.
    KorvexUserData_SetData(data, "Block", u"<Block/>");
    const std::string withBlock = Serialized();
    KorvexUserData_FromJson(data, u"{\"properties\": {\"unique\": {\"\uFFFFName\": \"b\"}}}");
    EXPECT_EQ(Serialized(), withBlock);
}

TEST_F(FlatUserDataTest, ElementSynchronisationFillsTheHostsRecord)
{
    KorvexUserData_SetData(data, "ElementSynchronisation",
        u"<ElementSynchronisation><Target>E1</Target><Parent>P1</Parent><HeadingOffset>2.25</HeadingOffset>"
        u"<PositionOffset x='0.5' y='1' z='2'/><SyncPosition>cartesian</SyncPosition><SyncHeading>1</SyncHeading>"
        u"<PositionReference>50</PositionReference><PreserveType>1</PreserveType>"
        u"<PreservedType>Wall type</PreservedType></ElementSynchronisation>");
    EXPECT_TRUE(KorvexUserData_HasElementSynchronization(data));
    KXElementSynchronisation record;
    // Fills the record with a pattern first, so a field the call does not write shows up as
    // garbage instead of passing for zero or false.
    std::memset(&record, 0x5a, sizeof(record));
    KorvexUserData_GetElementSynchronization(data, &record, "E1");
    EXPECT_STREQ(record.elementId, "E1");
    EXPECT_STREQ(record.parent, "P1");
    EXPECT_DOUBLE_EQ(record.headingOffset, 2.25);
    EXPECT_DOUBLE_EQ(record.positionOffset.y, 1.0);
    // The word cartesian in SyncPosition reaches the host as the number 1.
    EXPECT_EQ(record.positionMode, 1);
    EXPECT_TRUE(record.syncHeading);
    EXPECT_EQ(record.positionReference, 50);
    EXPECT_TRUE(record.applies);
    EXPECT_STREQ(record.preservedType, "Wall type");

    // The record is reused on purpose: applies was true for E1, the stored target, and has to be
    // written again as false for E2.
    KorvexUserData_GetElementSynchronization(data, &record, "E2");
    EXPECT_FALSE(record.applies) << "the stored target names another element";
}

TEST_F(FlatUserDataTest, ATooLongIdInTheSynchronisationLeavesTheRecordUntouched)
{
    // The parent id has 42 characters, more than the record accepts.
    KorvexUserData_SetData(data, "ElementSynchronisation",
        u"<ElementSynchronisation><Parent>0123456789012345678901234567890123456789xx</Parent>"
        u"</ElementSynchronisation>");
    KXElementSynchronisation record;
    std::memset(&record, 0x5a, sizeof(record));
    KorvexUserData_GetElementSynchronization(data, &record, "E1");
    // The id E1 would have fitted, yet its first byte still holds the pattern. The record is
    // filled whole or not at all, so a host never sees a half-written one.
    EXPECT_EQ(record.elementId[0], 0x5a);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].message, "Too long string ID");
}

TEST_F(FlatUserDataTest, UniquePropertiesThroughTheView)
{
    KXXmlProperties* properties = KorvexUserData_GetProperties(data);
    EXPECT_TRUE(KorvexXMLProperties_IsEmpty(properties));
    // A missing property gives null here, so a caller can tell it from one with empty text. The
    // next call covers the same case with a default.
    EXPECT_EQ(KorvexXMLProperties_GetUniquePropertyValue(properties, "Missing"), nullptr);
    EXPECT_EQ(Taken(KorvexXMLProperties_GetUniquePropertyValueOrDefault(properties, "Missing", u"fallback")),
        "fallback");
    EXPECT_TRUE(KorvexXMLProperties_SetUniquePropertyValue(properties, "Name", u"\u017dlut\u00fd"));
    EXPECT_TRUE(KorvexXMLProperties_HasUniquePropertyValue(properties, "Name"));
    EXPECT_EQ(Taken(KorvexXMLProperties_GetUniquePropertyValue(properties, "Name")), "\u017dlut\u00fd");

    const char bytes[] = {'a', '<', 'b', '&', 'c', '\0', 'x'};
    // The length decides what is stored, not a terminator: 5 takes the characters a to c and
    // leaves out the zero and the x. CDATA keeps the angle bracket and the ampersand as they are.
    EXPECT_TRUE(KorvexXMLProperties_SetUniquePropertyCDataValue(properties, "Blob", bytes, 5));
    EXPECT_NE(Serialized().find("<Blob><![CDATA[a<b&c]]></Blob>"), std::string::npos) << Serialized();

    KXXmlElement* first = KorvexXMLProperties_GetFirstUniqueProperty(properties);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Taken(TiXmlElement_Name(first)), "Name");
    EXPECT_EQ(Taken(TiXmlElement_TextValue(first)), "\u017dlut\u00fd");
    // The element held in first belongs to this property, so it must not be used after this call.
    EXPECT_TRUE(KorvexXMLProperties_ClearUniqueProperty(properties, "Name"));
    EXPECT_FALSE(KorvexXMLProperties_HasUniquePropertyValue(properties, "Name"));
    KorvexXMLProperties_Clear(properties);
    EXPECT_TRUE(KorvexXMLProperties_IsEmpty(properties));
    KorvexXMLProperties_Delete(properties);
}

TEST_F(FlatUserDataTest, PropertySetsAndAnElementWalk)
{
    // The Comment between the two sets shows the difference between the walks: the step to the
    // next set passes over it, while the step to the next sibling stops at it.
    KorvexUserData_SetData(data, "Psets",
        u"<Psets><Pset Guid='g1' Name='First'><Property Guid='p1'>v1</Property><Property Guid='p2'/></Pset>"
        u"<Comment/><Pset Guid='g2' Name='Second'/></Psets>");
    KXXmlPropertySets* sets = KorvexUserData_GetPropertySets(data);
    KXXmlElement* first = KorvexXMLPropertySets_GetFirstSet(sets);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Taken(TiXmlElement_Attribute(first, u"Name")), "First");
    // An absent attribute gives empty text, not null, so this call alone cannot tell it from an
    // empty attribute.
    EXPECT_EQ(Taken(TiXmlElement_Attribute(first, u"Absent")), "");
    KXXmlElement* second = KorvexXMLPropertySets_NextSet(first);
    ASSERT_NE(second, nullptr) << "the Comment sibling is skipped";
    EXPECT_EQ(Taken(TiXmlElement_Attribute(second, u"Guid")), "g2");
    EXPECT_EQ(KorvexXMLPropertySets_NextSet(second), nullptr);
    EXPECT_EQ(Taken(TiXmlElement_Name(TiXmlElement_NextSibling(first))), "Comment") << "any sibling";

    std::vector<std::string> walked;
    for (KXXmlElement* property = TiXmlElement_FirstChildElement(first); property != nullptr;
         property = TiXmlElement_NextSibling(property))
        walked.push_back(Taken(TiXmlElement_Attribute(property, u"Guid")) + "=" + Taken(TiXmlElement_TextValue(property)));
    EXPECT_EQ(walked, (std::vector<std::string>{"p1=v1", "p2="}));

    // The same pointer comes back, so the lookup gives the element in the document and not a copy.
    EXPECT_EQ(KorvexXMLPropertySets_GetSet(sets, u"Second"), second);
    // Asking for an unknown name adds a set with that name. It lands after the last one: the next
    // set after second was null before and is the new one now.
    KXXmlElement* created = KorvexXMLPropertySets_GetSet(sets, u"T\u0159et\u00ed");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(Taken(TiXmlElement_Attribute(created, u"Name")), "T\u0159et\u00ed");
    EXPECT_EQ(KorvexXMLPropertySets_NextSet(second), created);
    KorvexXMLPropertySets_Delete(sets);
}

TEST_F(FlatUserDataTest, NullHandlesGiveTheFailureValues)
{
    EXPECT_EQ(KorvexUserData_Serialize(nullptr, nullptr, 0), -1);
    EXPECT_EQ(KorvexUserData_GetData(nullptr, "x"), nullptr);
    // A null handle is not called empty: false is the failure value here and says nothing about
    // content.
    EXPECT_FALSE(KorvexXMLProperties_IsEmpty(nullptr));
    EXPECT_EQ(KorvexXMLPropertySets_NextSet(nullptr), nullptr);
    EXPECT_EQ(TiXmlElement_Name(nullptr), nullptr);
    // For the deletes, the check is that they return at all and, below, that they report nothing.
    KorvexUserData_Delete(nullptr);
    KorvexXMLProperties_Delete(nullptr);
    EXPECT_TRUE(Reports().empty()) << "a null handle is logged, not reported";
}

} // namespace
} // namespace korvex::test
