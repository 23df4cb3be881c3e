// The fake base add-on answers its eight commands as the base add-on does.
#include <gmock/gmock.h>

#include "Api/ErrorCodes.h"
#include "GS/Guid.h"
#include "Project/ProjectBuilder.h"
#include "support/HostFixture.h"

using namespace korvex::test;
using testing::ElementsAre;

namespace {

// The first number is the same as in the test add-on's id in the fixture; only the second tells
// the two add-ons apart.
const Host::ModuleId kFakeBaseId{1263489624, 2};
// Positive as a signed number, but far above the buffer sizes used here, so Call does not take it
// for a text length.
constexpr GSErrCode kBufferTooSmall = 0x2AA6CD7B;

// Each test starts with both add-ons loaded and a project of one added layer and two walls: m_wall
// without user data, m_newerWall with data already stored under the fake base add-on's id.
class FakeBase : public HostFixture {
protected:
    void SetUp() override
    {
        StartHost({"KorvexFakeBase", "KorvexTestAddon"});
        HostProject::ProjectBuilder builder;
        builder.AddLayer("Walls");
        m_wall = builder.AddWall(Host::WallData());
        m_newerWall = builder.AddWall(Host::WallData());
        // The leading 2 differs from the 1 that the add-on writes itself, so this wall stands for
        // data that a get has to refuse.
        builder.Get().FindElement(m_newerWall)->userData[kFakeBaseId] = HostProject::StoredData{2, 0x5757, 12, std::string("v2")};
        Host().OpenProject(builder.Build());
    }

    // Sends the command straight to the fake base add-on with version 2, while Probe goes through
    // the test add-on. A small buffer lets a test reach the limit of the result text.
    ProbeAnswer Base(const char* command, const std::vector<std::pair<std::string, std::string>>& texts,
        const std::vector<std::pair<std::string, Int32>>& integers = {}, std::size_t buffer = 0x10000)
    {
        return Call(kFakeBaseId, FourCharCode(command), 2, texts, integers, buffer);
    }

    API_Guid m_wall;
    API_Guid m_newerWall;
};

} // namespace

TEST_F(FakeBase, ElementDataIsStoredAndReadThroughPackedGuids)
{
    const std::string wall = GS::Guid(m_wall).ToString();
    EXPECT_EQ(Probe("base-element-data", {{"operation", "get"}, {"guid", wall}}).code, APIERR_NOUSERDATA);
    EXPECT_EQ(Probe("base-element-data", {{"operation", "set"}, {"guid", wall}, {"data", "<KorvexUserData/>"}}).code, NoError);
    // The answer's code is the text's length, here 17, and Call cuts the text to it.
    EXPECT_EQ(Probe("base-element-data", {{"operation", "get"}, {"guid", wall}}).text, "<KorvexUserData/>");
    // Looks into the project itself, so that a set and a get that agree on a wrong layout would
    // still fail.
    const HostProject::StoredData& stored = Host().GetProject().FindElement(m_wall)->userData.at(kFakeBaseId);
    EXPECT_EQ(stored, (HostProject::StoredData{1, 0x5757, 12, std::string("<KorvexUserData/>")}));

    EXPECT_EQ(Probe("base-element-data", {{"operation", "set"}, {"guid", wall}, {"data", ""}}).code, NoError);
    // The answer is now a length of 0, no longer the APIERR_NOUSERDATA of the untouched wall.
    EXPECT_EQ(Probe("base-element-data", {{"operation", "get"}, {"guid", wall}}).code, 0) << "an empty text stores no data";
    // Only the code is compared: 3 is also a possible length, so Call fills the text with three
    // characters of the buffer.
    EXPECT_EQ(Probe("base-element-data", {{"operation", "get"}, {"guid", GS::Guid(m_newerWall).ToString()}}).code, 3);
}

TEST_F(FakeBase, AttributeDataChecksItsEntries)
{
    // Index 1 finds a layer of the project; index 9 below finds none.
    const std::vector<std::pair<std::string, Int32>> layer{{"type", Host::LayerAttribute}, {"index", 1}};
    EXPECT_EQ(Base("KXC2", {{"operation", "get"}}, layer).code, APIERR_NOUSERDATA);
    EXPECT_EQ(Base("KXC2", {{"operation", "set"}, {"data", "layer data"}}, layer).code, NoError);
    EXPECT_EQ(Base("KXC2", {{"operation", "get"}}, layer).text, "layer data");
    EXPECT_EQ(Base("KXC2", {{"operation", "GET"}}, layer).code, APIERR_BADPARS) << "the operation is compared exactly";
    EXPECT_EQ(Base("KXC2", {{"operation", "get"}, {"type", "2"}}, {{"index", 1}}).code, 2) << "a type sent as text";
    EXPECT_EQ(Base("KXC2", {{"operation", "get"}}, {{"type", Host::LayerAttribute}, {"index", 9}}).code, APIERR_BADINDEX);
    EXPECT_EQ(Base("KXC2", {{"operation", "get"}}, {{"type", Host::LayerAttribute}}).code, APIERR_BADNAME) << "no index";
    EXPECT_EQ(Base("KXC2", {{"operation", "delete"}}, layer).code, APIERR_BADPARS);
    // Unlike the type sent as text above, an operation of the wrong kind is no error.
    EXPECT_EQ(Base("KXC2", {}, {{"operation", 1}, {"type", Host::LayerAttribute}, {"index", 1}}).code, NoError)
        << "an operation that is no text does nothing";
}

TEST_F(FakeBase, ModuleDataFollowsTheResultBufferContract)
{
    EXPECT_EQ(Base("KXC4", {{"operation", "get"}, {"modul", "worksheet"}}).code, APIERR_NOMODULEDATA);
    EXPECT_EQ(Base("KXC4", {{"operation", "set"}, {"modul", "worksheet"}, {"data", "12345"}}).code, NoError);
    // The text 12345 needs 5 characters and a NUL, 6 bytes in all: a buffer of 5 is refused, and
    // one of 6 answers the length 5.
    EXPECT_EQ(Base("KXC4", {{"operation", "get"}, {"modul", "worksheet"}}, {}, 5).code, kBufferTooSmall) << "no room for the NUL";
    EXPECT_EQ(Base("KXC4", {{"operation", "get"}, {"modul", "worksheet"}}, {}, 6).text, "12345");
    EXPECT_EQ(Base("KXC4", {{"operation", "get"}}).code, APIERR_NOMODULEDATA) << "the unnamed block is another one";
    // An integer where a text is expected answers 2, as the type sent as text does for KXC2.
    EXPECT_EQ(Base("KXC4", {{"operation", "set"}}, {{"data", 5}}).code, 2);
}

TEST_F(FakeBase, KeepInMemoryIdentityAndEticsAreAnsweredAndRecorded)
{
    EXPECT_EQ(Base("KXC3", {}, {{"keepInMemory", 1}}).code, NoError);
    EXPECT_TRUE(Host().Find("KorvexFakeBase")->KeepsInMemory());
    // The capital K makes it another name, so the entry counts as absent and answers 3; the next
    // call has the right name with a text as its value and answers 2.
    EXPECT_EQ(Base("KXC3", {}, {{"KeepInMemory", 0}}).code, 3) << "names are matched exactly";
    EXPECT_EQ(Base("KXC3", {{"keepInMemory", "0"}}).code, 2);

    EXPECT_EQ(Base("KXC0", {{"addon_name", "Korvex Tools"}, {"server_url", "http://127.0.0.1:24000/"}}, {{"addon_id", 7}}).code, NoError);
    // Leaves out the name on purpose: the line recorded for this call must still show Korvex
    // Tools, which the add-on knows from the earlier call with id 7.
    EXPECT_EQ(Base("KXC0", {{"server_url", "http://127.0.0.1:24001/"}}, {{"addon_id", 7}}).code, NoError);
    EXPECT_EQ(Base("KXC0", {{"addon_name", "Nameless"}}).code, NoError);
    EXPECT_EQ(Base("KXC6", {}).code, NoError);
    EXPECT_EQ(Base("KXC7", {{"operation", "interactive"}}).code, NoError);
    // ElementsAre checks number and order as well. The third call sent no id, so its line shows 0.
    EXPECT_THAT(DebugLines("FakeBase KXC0 caller"), ElementsAre("FakeBase KXC0 caller 7 Korvex Tools",
                                                        "FakeBase KXC0 caller 7 Korvex Tools", "FakeBase KXC0 caller 0 Nameless"));
    EXPECT_THAT(DebugLines("FakeBase KXC6"), ElementsAre("FakeBase KXC6 answered 0"));
    EXPECT_THAT(DebugLines("FakeBase KXC7 operation"), ElementsAre("FakeBase KXC7 operation interactive"));
}

TEST_F(FakeBase, TheErrorSwitchMakesEveryCommandAnswerItsCode)
{
    // Set after SetUp has loaded the add-on, so the test also needs the variable to be read when a
    // command is called, not once at loading.
    setenv("KORVEX_FAKE_BASE", "error:0x81060001", 1);
    EXPECT_EQ(Base("KXC5", {}).code, APIERR_GENERAL);
    EXPECT_EQ(Base("KXC4", {{"operation", "set"}, {"modul", "x"}, {"data", "y"}}).code, APIERR_GENERAL);
    // The environment belongs to the whole process: left set, the variable would reach the last
    // call below and later tests.
    unsetenv("KORVEX_FAKE_BASE");
    EXPECT_TRUE(Host().GetProject().ModuleData().empty()) << "a forced error does nothing";
    EXPECT_EQ(Base("KXC5", {}).code, NoError);
}
