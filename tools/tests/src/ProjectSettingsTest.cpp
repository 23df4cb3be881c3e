// The tools add-on's project settings through settings handles, as the add-on's
// callers use them: what a load mirrors from the host and stores in the base
// add-on, what a change writes back to the host, and that settings that could
// not be loaded from the project never write anything.
#include <gmock/gmock.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "HostUtilsFixture.h"
#include "UserData/ProjectSettings.h"
#include "UserData/ProjectSettingsImpl.h"

namespace korvex::test {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;

// Logged when a change ends without having been joined with the project's stored settings. The
// tests look for it to tell a refused write from one that was not needed.
const std::string kDroppedChange = "Settings changed without a merge with the project; the change is dropped";

// Gives the host known autotexts and a known place, and watches both directions: Stores counts
// what went to the base add-on, and the environment's changes list what went back to the host.
class ToolsProjectSettings : public HostUtilsFixture {
protected:
    void SetUp() override
    {
        HostUtilsFixture::SetUp();
        // Each entry is a description, the key that becomes the property name, and the value. The
        // third has no value, to show that it reads as an empty property.
        Environment().autoTexts = {{GS::UniString::FromUtf8("Project name"), GS::UniString::FromUtf8("PROJECTNAME"),
                                       GS::UniString::FromUtf8("Dům U Nádraží")},
            {GS::UniString::FromUtf8("Client"), GS::UniString::FromUtf8("CLIENT"), GS::UniString::FromUtf8("Obec")},
            {GS::UniString::FromUtf8("Architect"), GS::UniString::FromUtf8("ARCHITECT"), GS::UniString()}};
        Environment().place = {14.42, 50.08, 235.0, 12.5, 60};
        // Whatever was recorded during the start is dropped, so the first count of stores begins
        // at zero.
        Host().Record().Clear();
    }
    // How often the settings were stored in the base add-on since the last look.
    std::size_t Stores()
    {
        // Counts the lines that match exactly, since the search also returns calls of the same
        // entry for other operations. The record is cleared afterwards, so each call covers the
        // time since the one before.
        std::size_t stores = 0;
        for (const std::string& line : DebugLines("FakeBase KXC4 entries"))
            stores += line == "FakeBase KXC4 entries operation modul data";
        Host().Record().Clear();
        return stores;
    }
    // The accessor lives just for this call, so each Read goes through a full load and a full end.
    // That makes it a way to trigger a load as well as to get a value.
    static std::wstring Read(const char* name)
    {
        ProjectSettings settings;
        return settings().GetProperty(name);
    }
};

TEST_F(ToolsProjectSettings, TheFirstAccessMirrorsTheHostAndStoresOnce)
{
    {
        ProjectSettings settings;
        EXPECT_EQ(settings().GetProperty("PROJECTNAME"), L"Dům U Nádraží");
        EXPECT_EQ(settings().GetProperty("CLIENT"), L"Obec");
        EXPECT_EQ(settings().GetProperty("ARCHITECT"), L"");
        EXPECT_EQ(settings().GetPropertyAsDouble("PLACE_LATITUDE", 0), 50.08);
        EXPECT_EQ(settings().GetPropertyAsDouble("PLACE_NORTH", 0), 12.5);
        EXPECT_EQ(settings().GetProperty("PLACE_TIMEZONE"), L"60");
        // The usual text form of a GUID, 32 digits and four hyphens.
        EXPECT_EQ(settings().GetProperty("GUID").size(), 36u);
    }
    // Counted after the block, so that anything stored when the accessor ends is included.
    EXPECT_EQ(Stores(), 1u);
    EXPECT_THAT(Environment().changes, IsEmpty()) << "nothing changed, nothing written back";

    const std::wstring guid = Read("GUID");
    EXPECT_EQ(Read("GUID"), guid) << "the GUID is made once per project";
    EXPECT_EQ(Stores(), 0u) << "a second accessor stores nothing";
}

TEST_F(ToolsProjectSettings, AnAutotextEmptiedInTheHostLosesItsProperty)
{
    EXPECT_EQ(Read("CLIENT"), L"Obec");
    // Entry 1 is the client from SetUp. The host's value changes behind the settings' back, and
    // the next accessor has to notice it.
    Environment().autoTexts[1].value = GS::UniString();
    EXPECT_EQ(Read("CLIENT"), L"");
    // One store for the first load and one for the load that found the value gone. The read after
    // that finds nothing new and stores nothing.
    EXPECT_EQ(Stores(), 2u);
    EXPECT_EQ(Read("CLIENT"), L"");
    EXPECT_EQ(Stores(), 0u);
}

TEST_F(ToolsProjectSettings, AChangedTimeZoneChangesTheHostsPlaceWhenTheAccessorEnds)
{
    // The first access makes the GUID and stores it. This read and the count after it use that
    // store up, so the next count shows the change alone.
    Read("GUID");
    Stores();
    {
        ProjectSettings settings;
        settings().SetProperty("PLACE_TIMEZONE", 120);
        EXPECT_EQ(Environment().place.timeZone, 60) << "not before the accessor ends";
    }
    EXPECT_EQ(Environment().place.timeZone, 120);
    // The place is written back as a whole, so the values that were not changed have to survive.
    EXPECT_EQ(Environment().place.latitude, 50.08);
    EXPECT_THAT(Environment().changes, testing::ElementsAre("CPLA"));
    EXPECT_EQ(Stores(), 1u);

    // Starts a new list, so that the next check also shows that changing the client does not write
    // the place again.
    Environment().changes.clear();
    {
        ProjectSettings settings;
        settings().SetProperty("CLIENT", std::wstring(L"Město"));
    }
    EXPECT_THAT(Environment().changes, testing::ElementsAre("SAAT CLIENT"));
    EXPECT_EQ(Environment().autoTexts[1].value.ToUtf8(), "Město");
}

TEST_F(ToolsProjectSettings, WithoutAnOpenProjectTheGuidIsEmptyAndAChangeWritesNothing)
{
    // The flag alone makes the settings unloadable here; the host and the base add-on are still
    // running.
    ToolsModule::Module().projectOpen = false;
    EXPECT_EQ(Read("GUID"), L"");
    {
        ProjectSettings settings;
        settings().SetProperty("CLIENT", std::wstring(L"Město"));
    }
    EXPECT_THAT(Environment().changes, IsEmpty());
    EXPECT_EQ(Stores(), 0u);
    EXPECT_THAT(Logged(), HasSubstr(kDroppedChange));
}

TEST_F(ToolsProjectSettings, SettingsTheBaseKeepsInANewerVersionAreNeverOverwritten)
{
    // Tells the fake base how to answer, so it has to be set before the accessor loads. It is
    // removed only after the accessor has ended, because that is when a change would be written.
    setenv("KORVEX_FAKE_BASE", "newer-empty", 1);
    {
        ProjectSettings settings;
        EXPECT_EQ(settings().GetProperty("GUID"), L"");
        settings().SetProperty("PLACE_TIMEZONE", 120);
        // Two changes of different kinds, one to the place and one to an autotext, so that both
        // ways back to the host are shown to be closed.
        settings().SetProperty("CLIENT", std::wstring(L"Město"));
    }
    unsetenv("KORVEX_FAKE_BASE");
    EXPECT_THAT(Environment().changes, IsEmpty());
    EXPECT_EQ(Environment().place.timeZone, 60);
    EXPECT_EQ(Stores(), 0u);
    EXPECT_THAT(Logged(), HasSubstr(kDroppedChange));
}

class WithoutBaseAddon : public ToolsProjectSettings {
protected:
    // Replaces the list of add-ons to start, leaving out the base. The settings then have nowhere
    // to be loaded from or stored.
    std::vector<std::string> Addons() const override { return {"KorvexTestAddon"}; }
};

TEST_F(WithoutBaseAddon, AChangeWritesNothingToTheHost)
{
    {
        ProjectSettings settings;
        EXPECT_EQ(settings().GetProperty("GUID"), L"");
        // The host could take this change, yet it is dropped: without loaded settings nothing may
        // be written back.
        settings().SetProperty("PLACE_TIMEZONE", 120);
    }
    EXPECT_THAT(Environment().changes, IsEmpty());
    EXPECT_EQ(Environment().place.timeZone, 60);
    EXPECT_THAT(Logged(), HasSubstr(kDroppedChange));
}

} // namespace
} // namespace korvex::test
