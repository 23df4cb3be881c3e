// An element's user data stored through the base add-on: an empty document
// removes it, a large one is stored whole, and data the base add-on keeps in a
// newer version is never overwritten.
#include <gmock/gmock.h>

#include "Api/ErrorCodes.h"
#include "Api/KorvexModuleIds.h"
#include "BaseClient/ElementUserData.h"
#include "BaseClient/ModuleCommandCall.h"
#include "src/Handlers/ElementWriteFixture.h"
#include "UserData/KorvexUserData.h"

using namespace korvex::test;
using testing::HasSubstr;

namespace {

// The tests compare the stored text with this one character by character, so a document that was
// parsed and written again in another form would also count as changed.
constexpr const char* Kept = "<KorvexUserData version=\"1.0\"><Properties /><CustomProperties><Note text=\"kept\" />"
                             "</CustomProperties></KorvexUserData>";

class ElementUserDataWrite : public ElementWriteTest {
protected:
    void SetUp() override
    {
        ElementWriteTest::SetUp();
        Plant();
    }

    void Keep(const API_Guid& guid, Int32 version)
    {
        // Writes into the element's store directly, past the base add-on, which is how a test can
        // plant a version of its choice.
        Element(guid).userData[KorvexIds::Base] = {version, 0x5757, 12, std::string(Kept)};
    }
};

TEST_F(ElementUserDataWrite, AnEmptyDocumentLeavesTheElementWithoutData)
{
    // Data of version 1 may be replaced; the test further down plants version 2, which may not.
    Keep(planted.wall, 1);
    EXPECT_EQ(SetElementUserData(planted.wall, KorvexUserData()), NoError);
    // "data" went as the empty text: the base add-on keeps no bytes, and a read finds nothing.
    EXPECT_FALSE(Element(planted.wall).userData.at(KorvexIds::Base).bytes);
    // The entry under the module's id must still exist, since at() throws without it. A read of
    // such an entry succeeds with a default document.
    KorvexUserData read;
    EXPECT_EQ(GetElementUserData(planted.wall, read), NoError);
    EXPECT_TRUE(read.IsDefault());
}

TEST_F(ElementUserDataWrite, ALargeDocumentIsStoredWholeAndReadBackWhole)
{
    KorvexUserData document;
    // 100 * 1024 gives 102400 characters for the attribute alone. The ASSERT below guards the
    // premise: a text that fitted the initial buffer would say nothing about larger ones.
    document.GetData("Large").SetAttribute("text", std::string(100 * 1024, 'x'));
    std::string text;
    document.Serialize(text);
    ASSERT_GT(text.size(), ModuleCommandCall::InitialBufferSize);
    EXPECT_EQ(SetElementUserData(planted.object, document), NoError);
    EXPECT_EQ(StoredUserData(planted.object), text);
    KorvexUserData read;
    EXPECT_EQ(GetElementUserData(planted.object, read), NoError);
    std::string readText;
    read.Serialize(readText);
    EXPECT_EQ(readText, text);
}

TEST_F(ElementUserDataWrite, DataKeptInANewerVersionIsLeftAloneAndTheRequestSaysSo)
{
    Keep(planted.wall, 2);
    KorvexUserData document;
    document.GetData("Other").SetAttribute("a", "1");
    EXPECT_EQ(SetElementUserData(planted.wall, document), ModuleCommandCall::NewerVersionAnswer);
    // The same refusal through the route: the code of the base add-on's answer has to arrive
    // unchanged in "error", under a status of 500.
    const HttpResponse response =
        Post("element/wall/" + GuidString(planted.wall), R"({"header": {}, "user_data": {}})");
    EXPECT_EQ(response.status, 500);
    const Json::Value answer = BodyOf(response);
    EXPECT_EQ(answer["error"].asInt(), ModuleCommandCall::NewerVersionAnswer);
    EXPECT_THAT(answer["exception"].asString(), HasSubstr("Failed to set element user data"));
    // Text and version are checked separately, as a write could keep one and replace the other.
    EXPECT_EQ(StoredUserData(planted.wall), Kept);
    EXPECT_EQ(Element(planted.wall).userData.at(KorvexIds::Base).version, 2);
}

TEST_F(ElementUserDataWrite, AWindowStoresItsUserDataAsPosted)
{
    const HttpResponse response = Post("element/window/" + GuidString(planted.window),
        R"({"header": {}, "user_data": {"element_synchronisation": {"sync_heading": true}}})");
    ASSERT_EQ(response.status, 200) << response.body;
    // Just sync_heading was posted. The stored document must carry the synchronisation element
    // without a Target added to it.
    EXPECT_THAT(StoredUserData(planted.window), HasSubstr("ElementSynchronisation"));
    EXPECT_THAT(StoredUserData(planted.window), testing::Not(HasSubstr("<Target>")));
}

} // namespace
