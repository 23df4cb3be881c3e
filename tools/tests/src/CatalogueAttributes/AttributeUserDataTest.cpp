// Catalogue user data of attributes through the fake base add-on's 'KXC2': what
// the writers read and write in each state of the stored document.
#include "CatalogueFixture.h"

#include "Api/AttributeTypes.h"
#include "Api/ErrorCodes.h"
#include "Api/KorvexModuleIds.h"
#include "Catalogue/CompositeStruct.h"
#include "Project/ProjectBuilder.h"
#include "UserData/KorvexUserData.h"
#include "UserData/KorvexXMLProperties.h"

using namespace korvex::test;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// The status by which the fake's 'KXC2' refuses a buffer that cannot hold the attribute's user
// data.
constexpr GSErrCode kUserDataBufferTooSmall = 0x2AA6CD7B;

class AttributeUserDataTest : public CatalogueTest {
protected:
    // Start comes first because it creates the host and opens an empty project, which is then
    // replaced by one with a single composite. That composite has index 1, the attribute m_header
    // points at. The final clear leaves only the test's own calls on record.
    void Prepare(bool withBase = true)
    {
        Start(withBase);
        HostProject::ProjectBuilder builder;
        builder.AddComposite("Stena", {});
        Host().OpenProject(builder.Build());
        m_header.type = Host::CompositeAttribute;
        m_header.index = 1;
        Host().Record().Clear();
    }
    // The value is the document's only content, so two documents made from the same value
    // serialize alike and different values tell them apart.
    static KorvexUserData Document(const std::string& value)
    {
        KorvexUserData document;
        document.GetProperties().SetUniquePropertyValue("guid", value);
        return document;
    }
    // Stores the text as the base add-on would store it for any caller.
    void StoreText(const std::string& text)
    {
        EXPECT_EQ(Call(KorvexIds::Base, FourCharCode("KXC2"), 2, {{"operation", "set"}, {"data", text}},
                      {{"type", m_header.type}, {"index", m_header.index}})
                      .code,
            NoError);
        Host().Record().Clear();
    }
    // Reads through the add-on's own function, which itself adds a "get" to the record. Tests
    // therefore check AttributeDataCalls before they call this.
    std::string StoredText()
    {
        KorvexUserData stored;
        EXPECT_EQ(GetAttributeUserData(m_header, stored), NoError);
        std::string text;
        stored.Serialize(text);
        return text;
    }

    Host::AttributeHeader m_header;
};

TEST_F(AttributeUserDataTest, AFreshDocumentIsOnlyWritten)
{
    Prepare();
    // This writer stores without looking first, unlike UpdateUserDataIfChanged, so no "get"
    // precedes the "set".
    EXPECT_EQ(SetAttributeUserData(m_header, Document("a")), NoError);
    EXPECT_THAT(AttributeDataCalls(), ElementsAre("set"));
    EXPECT_THAT(StoredText(), HasSubstr("<guid>a</guid>"));
}

TEST_F(AttributeUserDataTest, TheStoredStateDecidesWhetherTheWriterWrites)
{
    struct Case {
        const char* why;
        std::string stored; // empty: nothing stored
        std::vector<std::string> calls;
    };
    // Taken from the serializer itself, so that the "same document" case stores exactly the text
    // the writer would produce.
    std::string same;
    Document("a").Serialize(same);
    const Case cases[] = {
        {"nothing stored", "", {"get", "set"}},
        {"the same document", same, {"get"}},
        {"another document", "<KorvexUserData><Properties><Unique><guid>b</guid></Unique></Properties></KorvexUserData>",
            {"get", "set"}},
        {"text that does not parse is rewritten", "<KorvexUserData><unclosed>", {"get", "set"}},
    };
    Prepare();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The first case must find nothing at all, so no store is made for it.
        if (!c.stored.empty())
            StoreText(c.stored);
        KorvexUserData document = Document("a");
        EXPECT_EQ(UpdateUserDataIfChanged(m_header, document, "composite"), NoError);
        EXPECT_EQ(AttributeDataCalls(), c.calls);
        // Whatever was stored before, the result is the same text; only the calls differ.
        EXPECT_EQ(StoredText(), same);
        // Empties the data for the next case and, through the clear in StoreText, drops the "get"
        // that StoredText has just added.
        StoreText("");
    }
}

TEST_F(AttributeUserDataTest, ADocumentWithoutContentIsStoredAsEmptyData)
{
    Prepare();
    // Content is stored first, so the writer has something to empty.
    StoreText(std::string("<KorvexUserData/>"));
    EXPECT_EQ(SetAttributeUserData(m_header, KorvexUserData()), NoError);
    for (const auto& [owner, stored] : Attribute(Host::CompositeAttribute, 1).userData)
        EXPECT_TRUE(!stored.bytes || stored.bytes->empty());
}

TEST_F(AttributeUserDataTest, ALargeDocumentArrivesThroughBufferTooSmall)
{
    Prepare();
    // 200 * 1024 is 204800 characters, enough to make the first buffer too small.
    const std::string big(200 * 1024, 'x');
    StoreText("<KorvexUserData><Properties><Unique><note>" + big + "</note></Unique></Properties></KorvexUserData>");
    KorvexUserData stored;
    EXPECT_EQ(GetAttributeUserData(m_header, stored), NoError);
    std::string text;
    stored.Serialize(text);
    EXPECT_THAT(text, HasSubstr(big));
    const std::vector<std::string> answers = DebugLines("FakeBase KXC2 answered");
    ASSERT_GE(answers.size(), 2u);
    // StoreText cleared its own answer line, so the first one left belongs to the read: a refusal,
    // followed by at least one retry.
    EXPECT_EQ(answers.front(), "FakeBase KXC2 answered " + std::to_string(kUserDataBufferTooSmall));
}

TEST_F(AttributeUserDataTest, WithoutTheBaseAddOnTheCompositeStandsWithAWarning)
{
    Prepare(false);
    CompositeStruct record;
    record.index = 5;
    record.name = "Nova";
    std::wstring name;
    // Creating the composite succeeds although its user data cannot be stored; the failure only
    // shows as a line in the report.
    EXPECT_EQ(ACAttributeCreator().CreateComposite(record, name, m_report), NoError);
    EXPECT_EQ(m_report, L"Could not Update User Data - check KorvexBase.apx\n");
    // One composite comes from Prepare, the other is the new one.
    EXPECT_EQ(Count(Host::CompositeAttribute), 2);
}

TEST_F(AttributeUserDataTest, ANewerStoredDocumentIsNotReplaced)
{
    Prepare();
    setenv("KORVEX_FAKE_BASE", "newer-empty", 1);
    KorvexUserData document = Document("a");
    // The writer answers 3 instead of NoError, and the lone "get" below shows that it stopped
    // before writing, so data from a newer version is not overwritten.
    EXPECT_EQ(UpdateUserDataIfChanged(m_header, document, "composite"), 3);
    EXPECT_THAT(AttributeDataCalls(), ElementsAre("get"));
}

} // namespace
