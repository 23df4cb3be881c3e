// The base add-on's project settings over the host stand-in: the settings block
// in the module data, the merge of autotexts, place and GUID at a load, the write
// back when a changed handle ends, and nothing written from a load without merge.
#include <gmock/gmock.h>

#include "Api/ErrorCodes.h"
#include "support/SettingsFixture.h"

using namespace korvex::test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace {

// The members are the description, the key and the value in that order; the description is only
// made distinct, while the tests address an autotext by its key.
Host::AutoText AutoText(const char* key, const char* value)
{
    return {GS::UniString::FromUtf8(std::string("Text ") + key), GS::UniString::FromUtf8(key), GS::UniString::FromUtf8(value)};
}

class ProjectSettingsTest : public SettingsFixture {
protected:
    HostProject::ProjectBuilder m_builder;
};

} // namespace

// Opening the project stores nothing. The first Setting call loads the settings, finds no GUID,
// makes one and writes the block when its handle ends, so even a read may store. 36 is the length
// of a GUID's text: 32 hex digits and 4 hyphens.
TEST_F(ProjectSettingsTest, AProjectWithoutSettingsGetsAGuidAtItsFirstLoadAndStoresIt)
{
    Open(m_builder);
    ASSERT_FALSE(ModuleData("PROJECT_SETTINGS"));
    const std::string guid = Setting("GUID");
    EXPECT_EQ(guid.size(), 36u) << guid;
    const auto stored = ModuleData("PROJECT_SETTINGS");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->version, 1);
    EXPECT_EQ(stored->platformSign, 0x5757);
    EXPECT_THAT(stored->bytes.value_or(""), HasSubstr("<GUID>" + guid + "</GUID>"));
    EXPECT_EQ(Setting("GUID"), guid) << "the next load keeps it";
    EXPECT_THAT(Environment().changes, IsEmpty()) << "reading changes nothing in the host";
}

TEST_F(ProjectSettingsTest, StoredSettingsMergeWithTheAutotextsAndOtherKeysStay)
{
    // The block and the autotexts are chosen to cover each case of the merge: AT_A is emptied in
    // the host, AT_B is equal, AT_C is new, and OTHER belongs to no autotext and must survive.
    StoreModuleData(m_builder.Get(), "PROJECT_SETTINGS",
        "<KorvexUserData version=\"1.0\"><Properties><Unique><GUID>kept-guid</GUID><OTHER>mine</OTHER>"
        "<AT_A>old</AT_A><AT_B>b</AT_B></Unique></Properties><CustomProperties/></KorvexUserData>");
    m_builder.Get().Environment().autoTexts = {AutoText("AT_A", ""), AutoText("AT_B", "b"), AutoText("AT_C", "new")};
    m_builder.Get().Environment().place = {14.5, 50.25, 210.0, 3.0, 60};
    Open(m_builder);

    EXPECT_EQ(Setting("AT_A"), "") << "an emptied autotext removes its key";
    EXPECT_EQ(Setting("AT_C"), "new");
    EXPECT_EQ(Setting("OTHER"), "mine");
    EXPECT_EQ(Setting("GUID"), "kept-guid");
    // Compared as a number, so the digits the text is written with do not matter. The place lists
    // longitude first and latitude second.
    EXPECT_DOUBLE_EQ(std::stod(Setting("PLACE_LATITUDE")), 50.25);
    EXPECT_EQ(Setting("PLACE_TIMEZONE"), "60");
    // The test made only reads, yet the stored block already reflects the merge, because a load
    // that changes the settings marks them for writing.
    const std::string stored = ModuleData("PROJECT_SETTINGS")->bytes.value_or("");
    EXPECT_THAT(stored, Not(HasSubstr("<AT_A>")));
    EXPECT_THAT(stored, HasSubstr("<AT_C>new</AT_C>"));
    EXPECT_THAT(stored, HasSubstr("<OTHER>mine</OTHER>"));
}

TEST_F(ProjectSettingsTest, AChangedHandleWritesPlaceAndAutotextsBackWhenItEnds)
{
    m_builder.Get().Environment().autoTexts = {AutoText("AT_A", "one"), AutoText("AT_B", "two")};
    // The longitude has more digits than a short text form would keep. If the settings lost some,
    // the place would look changed after the unrelated OWN_KEY write and a CPLA entry would
    // appear.
    m_builder.Get().Environment().place = {14.123456789012345, 50.1, 200.0, 0.0, 60};
    Open(m_builder);

    Setting("OWN_KEY", "7");
    EXPECT_THAT(Environment().changes, IsEmpty()) << "an unchanged place and autotexts make no call";
    EXPECT_THAT(ModuleData("PROJECT_SETTINGS")->bytes.value_or(""), HasSubstr("<OWN_KEY>7</OWN_KEY>"));

    Setting("PLACE_LONGITUDE", "15.5");
    EXPECT_THAT(Environment().changes, ElementsAre("CPLA"));
    EXPECT_DOUBLE_EQ(Environment().place.longitude, 15.5);
    EXPECT_DOUBLE_EQ(Environment().place.latitude, 50.1);

    Environment().changes.clear();
    // The write back goes key by key: only AT_B differs from the host, so one call is made and
    // AT_A is not set again.
    Setting("AT_B", "three");
    EXPECT_THAT(Environment().changes, ElementsAre("SAAT AT_B"));
    EXPECT_EQ(Environment().autoTexts[1].value.ToUtf8(), "three");
    EXPECT_EQ(Environment().autoTexts[0].value.ToUtf8(), "one");
}

TEST_F(ProjectSettingsTest, AHandleWithoutMergeChangesNothingEvenWhenModified)
{
    m_builder.Get().Environment().autoTexts = {AutoText("AT_A", "one")};
    Open(m_builder);
    // This load with a project open creates the block, so `before` holds real data to compare
    // with.
    Setting("GUID");
    const auto before = ModuleData("PROJECT_SETTINGS");

    // The close event ends the open project for the add-on while the host keeps it.
    Host().SendProjectEvent(Host::ProjectClose);
    EXPECT_EQ(Setting("GUID"), "") << "no project open yet";
    // The handle accepts the value and reads it back, but without a merge it has no host state to
    // compare with. Writing it back would set a place and autotexts from an incomplete set, so the
    // change ends with the handle.
    EXPECT_EQ(Setting("PLACE_LONGITUDE", "99"), "99");
    EXPECT_EQ(Setting("AT_A", "x"), "x");
    EXPECT_THAT(Environment().changes, IsEmpty());
    EXPECT_EQ(Environment().autoTexts[0].value.ToUtf8(), "one") << "the user's autotext is not blanked";
    EXPECT_EQ(ModuleData("PROJECT_SETTINGS"), before);
}

TEST_F(ProjectSettingsTest, AReadErrorLeavesAnEmptyGuidAndNothingIsWritten)
{
    // The markup is left open so that each row can end it in its own way: one closes it properly
    // but has version 2, the other has version 1 but leaves elements unclosed.
    const std::string settings = "<KorvexUserData version=\"1.0\"><Properties><Unique><GUID>g</GUID><AT_A>one</AT_A>";
    struct Row {
        const char* name;
        std::string text;
        Int32 version;
    };
    const Row rows[] = {
        {"a newer version", settings + "</Unique></Properties></KorvexUserData>", 2},
        {"text that does not parse", settings + "</Unique>", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HostProject::ProjectBuilder builder = m_builder;
        StoreModuleData(m_builder.Get(), "PROJECT_SETTINGS", row.text, row.version);
        m_builder.Get().Environment().autoTexts = {AutoText("AT_A", "one")};
        Open(m_builder);

        // No new GUID is made either, since storing one would replace a block that could not be
        // read. The later changes to PLACE_NORTH and AT_A must be dropped for the same reason,
        // leaving text and version as they were.
        EXPECT_EQ(Setting("GUID"), "");
        EXPECT_EQ(Setting("AT_A"), "");
        Setting("PLACE_NORTH", "45");
        Setting("AT_A", "");
        EXPECT_THAT(Environment().changes, IsEmpty());
        EXPECT_EQ(Environment().autoTexts[0].value.ToUtf8(), "one");
        EXPECT_EQ(ModuleData("PROJECT_SETTINGS")->bytes.value_or(""), row.text);
        EXPECT_EQ(ModuleData("PROJECT_SETTINGS")->version, row.version);
        m_builder = builder;
    }
}

TEST_F(ProjectSettingsTest, HostFailuresSkipTheirPartOfTheMerge)
{
    m_builder.Get().Environment().autoTexts = {AutoText("AT_A", "one")};
    // Reading the place fails while the autotexts stay readable. The parts of the merge are
    // independent, so AT_A and a new GUID still arrive, and the place keys are left out instead of
    // being filled with zeros.
    m_builder.Get().Environment().failingCalls = {"GPLA"};
    Open(m_builder);
    EXPECT_EQ(Setting("AT_A"), "one");
    EXPECT_EQ(Setting("PLACE_LONGITUDE"), "") << "no place was merged";
    EXPECT_EQ(Setting("GUID").size(), 36u);
    // Keys become element names in the stored XML, and a name with a space and "<" is not a legal
    // one, so the call reports an error instead of a value.
    EXPECT_EQ(Setting("bad name<", "1"), "!error") << "a key the document cannot hold is refused";
}
