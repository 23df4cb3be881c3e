/*
 * Drives the project settings through three host callbacks, for loading, saving and the offset,
 * and checks which of them run and with what text. The fixture passes the callbacks to
 * InitProjectSettings, and the load and save callbacks complete their request by id before they
 * return. A test that expects a save changes values inside an inner scope, because the save goes
 * out when the ProjectSettings object ends. The host's answer sits in two globals, which the
 * fixture's constructor resets so that a failure set by one test does not reach the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "UserData/ProjectSettings.h"
#include "UserData/ProjectSettingsImpl.h"
#include "Flat/FlatHostFixture.h"

namespace korvex::test {
namespace {

// What the host's load answers: its code and text.
int g_loadCode = 0;
const char16_t* g_loadText = u"{\"north\": \"12.5\", \"name\": \"Villa\"}";

void Load(int id)
{
    HostCalls().Add("load");
    CompleteCallback_String(id, g_loadCode, g_loadText);
}

void Save(const char16_t* json, int id)
{
    // The text is kept as UTF-8 behind the word save, so one list shows both the order of the
    // calls and what was saved.
    HostCalls().Add("save " + Utf8(json));
    CompleteCallback_Int(id, 0);
}

bool Offset(double* xyz)
{
    xyz[0] = 1.0;
    xyz[1] = 2.0;
    xyz[2] = 3.0;
    return true;
}

class FlatSettingsTest : public FlatHostFixture {
protected:
    FlatSettingsTest()
    {
        g_loadCode = 0;
        g_loadText = u"{\"north\": \"12.5\", \"name\": \"Villa\"}";
        InitProjectSettings(Load, Save, Offset);
    }
    // The registration is process-wide, so it is taken back here before another fixture's tests
    // run.
    ~FlatSettingsTest() override { ProjectSettingsImpl::RegisterFactory(nullptr); }
};

TEST_F(FlatSettingsTest, AChangedSetIsSavedOnceAtItsEnd)
{
    {
        ProjectSettings settings;
        EXPECT_EQ(settings().GetProperty("name"), L"Villa");
        settings().SetProperty("name", std::wstring(L"Chata"));
        settings().SetProperty("floors", 2);
    }
    // The whole set is saved, not just the changes: north was never touched and is still there.
    // The keys come out in alphabetical order, the number 2 has become a string and a newline ends
    // the text.
    EXPECT_EQ(HostCalls().Calls(),
        (std::vector<std::string>{"load", "save {\"floors\":\"2\",\"name\":\"Chata\",\"north\":\"12.5\"}\n"}));
}

TEST_F(FlatSettingsTest, AnUnchangedSetSavesNothing)
{
    {
        ProjectSettings settings;
        EXPECT_DOUBLE_EQ(settings().GetPropertyAsDouble("north", 0.0), 12.5);
    }
    EXPECT_EQ(HostCalls().Calls(), std::vector<std::string>{"load"});
}

TEST_F(FlatSettingsTest, AfterAFailedLoadNothingIsSavedAndTheDropIsLogged)
{
    struct Case {
        int code;
        const char16_t* text;
    };
    // Three ways to fail: an error code with good JSON, a good code with an array where an object
    // is needed, and a good code with text that does not parse. A save after any of them would
    // replace the host's stored set with the single name set here.
    for (const Case c : {Case{1, u"{}"}, Case{0, u"[1, 2]"}, Case{0, u"{broken"}}) {
        HostCalls().Clear();
        g_loadCode = c.code;
        g_loadText = c.text;
        {
            ProjectSettings settings;
            EXPECT_EQ(settings().GetProperty("name"), L"");
            settings().SetProperty("name", std::wstring(L"Partial"));
        }
        EXPECT_EQ(HostCalls().Calls(), std::vector<std::string>{"load"});
    }
    EXPECT_NE(Log().find("the change is dropped"), std::string::npos);
}

TEST_F(FlatSettingsTest, InvalidatingLoadsAgainAndAGoodLoadAllowsSaving)
{
    g_loadCode = 1;
    {
        ProjectSettings settings;
        settings().GetProperty("name");
        g_loadCode = 0;
        // The same object must ask the host again after this call. The three expected calls are
        // the failed load, the good load and the save.
        settings().InvalidateProperties();
        EXPECT_EQ(settings().GetProperty("name"), L"Villa");
        settings().SetProperty("name", std::wstring(L"Saved"));
    }
    const std::vector<std::string> calls = HostCalls().Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].rfind("save ", 0), 0u);
}

TEST_F(FlatSettingsTest, TheOffsetComesFromTheHost)
{
    ProjectSettings settings;
    Point3DKX offset;
    EXPECT_TRUE(settings().GetProjectOffset(offset));
    EXPECT_EQ(offset.x, 1.0);
    EXPECT_EQ(offset.z, 3.0);
    // Registering again without an offset function affects the next settings object. The reused
    // offset must go from 1.0 back to 0.0, so a failed call does not leave the earlier answer
    // standing.
    InitProjectSettings(Load, Save, nullptr);
    ProjectSettings without;
    EXPECT_FALSE(without().GetProjectOffset(offset));
    EXPECT_EQ(offset.x, 0.0);
}

} // namespace
} // namespace korvex::test
