// The life of add-ons in the host: loading in the host's order, menus and
// services, events, a command of the base add-on, a scripted dialog, unloading.
#include <gmock/gmock.h>

#include "Api/ErrorCodes.h"
#include "DG/DialogScript.h"
#include "GS/Guid.h"
#include "Project/ProjectBuilder.h"
#include "support/HostFixture.h"

using namespace korvex::test;
using testing::ElementsAre;

namespace {

class AddonLifecycle : public HostFixture {};

constexpr const char* kBase = "KorvexBase";
constexpr const char* kFakeBase = "KorvexFakeBase";
constexpr const char* kTest = "KorvexTestAddon";

} // namespace

TEST_F(AddonLifecycle, TheTestAddonLivesThroughTheHostOrderFromLoadToUnload)
{
    // The test add-on is listed first on purpose: the base add-on is still initialised before it,
    // so the order does not come from the list.
    StartHost({kTest, kBase});
    EXPECT_EQ(Host().InitializationOrder(), (std::vector<std::string>{kBase, kTest})) << "the base add-on goes first";

    const HostRuntime::LoadedAddon* addon = Host().Find(kTest);
    ASSERT_NE(addon, nullptr);
    EXPECT_EQ(addon->Id(), (Host::ModuleId{1263489624, 99}));
    EXPECT_EQ(addon->DisplayName().ToUtf8(), "Korvex test add-on");
    EXPECT_EQ(Host().Find(kBase)->DisplayName().ToUtf8(), "Korvex Common");

    Host().NewProject();
    Host().Shutdown();
    // The list is exact, so it checks order as well as presence. The base add-on can answer during
    // the test add-on's start only because it was initialised earlier, and the project events fall
    // between initialisation and unloading.
    EXPECT_THAT(DebugLines("TestAddon: "),
        ElementsAre("TestAddon: CheckEnvironment", "TestAddon: RegisterInterface",
            "TestAddon: registered the menu (0) and the command (0)", "TestAddon: Initialize",
            "TestAddon: installed its handlers (0)", "TestAddon: the base add-on answered KXC5 with 0",
            "TestAddon: project event 0x1", "TestAddon: project event 0x80000", "TestAddon: UnloadAddon"));
    // The pointer was taken before the shutdown and is still read here: the host keeps its entry
    // for an add-on after unloading it.
    EXPECT_EQ(addon->Phase(), HostRuntime::AddonPhase::Unloaded);
    EXPECT_TRUE(addon->KeepsInMemory() == false);
    EXPECT_TRUE(Host().Find(kBase)->KeepsInMemory()) << "KXC5 keeps the base add-on in memory";
}

TEST_F(AddonLifecycle, TheOrderOfInitialisationIsTheHostsChoice)
{
    HostRuntime::HostOptions testFirst;
    // The add-ons are listed with the base first, so only this option can bring the test add-on to
    // the front.
    testFirst.initializeFirst = {kTest};
    StartHost({kBase, kTest}, testFirst);
    EXPECT_EQ(Host().InitializationOrder(), (std::vector<std::string>{kTest, kBase}));
    // The base add-on is loaded and known at this point, so the code says that the command is not
    // supported, not that the add-on is missing.
    EXPECT_THAT(DebugLines("TestAddon: the base"), ElementsAre("TestAddon: the base add-on answered KXC5 with " +
                                                                std::to_string(APIERR_MODULCMDNOTSUPPORTED)))
        << "the base add-on installs its handlers only in its own Initialize";
}

TEST_F(AddonLifecycle, MenusAndServicesAreTheRegisteredOnes)
{
    StartHost({kBase, kTest});
    // Two add-ons are loaded but only one menu exists, so the first entry must be the test
    // add-on's.
    ASSERT_EQ(Host().Menus().Menus().size(), 1u);
    const HostRuntime::Menu& menu = Host().Menus().Menus().front();
    EXPECT_EQ(menu.menuResId, 32700);
    EXPECT_EQ(menu.title.ToUtf8(), "Korvex test");
    ASSERT_EQ(menu.items.size(), 2u);
    // The caret sequences belong to the stored item text, and the host gives them back unchanged.
    EXPECT_EQ(menu.items[0].ToUtf8(), "Run probe^ES^E3");
    ASSERT_EQ(menu.prompts.size(), 2u);
    EXPECT_EQ(menu.prompts[1].ToUtf8(), "Asks a yes or no question");

    std::vector<std::string> services;
    for (const HostRuntime::Service& service : Host().Commands().Services())
        services.push_back(FourCharText(service.command) + " v" + std::to_string(service.version));
    // Services are listed in the order they were registered, not sorted by name, so KXC3 comes
    // after KXC4.
    EXPECT_THAT(services, ElementsAre("KXC0 v2", "KXC5 v2", "KXC1 v2", "KXC2 v2", "KXC4 v2", "KXC3 v2", "KXC6 v2",
                              "KXC7 v2", "KXT0 v1"));

    // Menu items are counted from 1, whereas the items vector starts at 0: item 1 is items[0].
    EXPECT_EQ(Host().InvokeMenu(kTest, 32700, 1), NoError);
    EXPECT_EQ(Host().InvokeMenu(kTest, 32700, 3), APIERR_BADID) << "no third item";
    // The menu number alone is not enough; the add-on named must be the one that registered it.
    EXPECT_EQ(Host().InvokeMenu(kBase, 32700, 1), APIERR_BADID) << "not the base add-on's menu";
    // A single line shows that the two refused calls never reached the add-on's handler.
    EXPECT_THAT(DebugLines("TestAddon: menu"), ElementsAre("TestAddon: menu 32700 item 1"));
}

TEST_F(AddonLifecycle, AScriptedDialogAnswersTheMenusQuestion)
{
    StartHost({kBase, kTest});
    // The answers are queued before the menu is invoked, because the dialog opens and is answered
    // inside InvokeMenu. They are used up in order, Yes for the first call and No for the second.
    DG::DialogScript::Expect({"Korvex test question", {}, {}, "Yes"});
    DG::DialogScript::Expect({"Korvex test question", {}, {}, "No"});
    EXPECT_EQ(Host().InvokeMenu(kTest, 32700, 2), NoError);
    EXPECT_EQ(Host().InvokeMenu(kTest, 32700, 2), NoError);
    EXPECT_THAT(DebugLines("TestAddon: the answer"), ElementsAre("TestAddon: the answer was yes", "TestAddon: the answer was no"));
    const std::vector<DG::ShownDialog> shown = DG::DialogScript::Shown();
    ASSERT_EQ(shown.size(), 2u);
    // Shown dialogs are kept in the order they appeared, so the first entry is the one answered
    // with Yes.
    EXPECT_EQ(shown[0].items[0].text, "Go on?");
    EXPECT_TRUE(shown[0].accepted);
}

TEST_F(AddonLifecycle, EventsReachTheHandlersThatAskedForThem)
{
    StartHost({kBase, kTest});
    HostProject::ProjectBuilder builder;
    const API_Guid wall = builder.AddWall(Host::WallData());
    const API_Guid slab = builder.AddSlab({{0, 0}, {4, 0}, {4, 4}}, Host::SlabData());
    Host().OpenProject(builder.Build());
    Host().Select({wall, slab});
    // The two view events differ only in their map number. The test add-on asked for map 0, so
    // just the first may arrive.
    Host().SendViewEvent(Host::ViewEvent{0x2, 0, {}});
    Host().SendViewEvent(Host::ViewEvent{0x2, 1, {}});
    Host().SendElementEvents(Host::ElementNew, {wall});
    Host().SendElementEvents(Host::ElementChanged, {slab}) /* observed by nobody */;
    Host().CloseProject();
    // A superset match ignores order and leaves room for the lines written while the add-ons
    // start. It cannot notice an unwanted event, which is why the two exact checks follow.
    EXPECT_THAT(DebugLines("TestAddon: "),
        testing::IsSupersetOf(std::vector<std::string>{"TestAddon: project event 0x4", "TestAddon: project event 0x80000",
            "TestAddon: selection of 2", "TestAddon: view event 0x2 on map 0", "TestAddon: element event -1 ",
            "TestAddon: element event 1 " + GS::Guid(wall).ToString(), "TestAddon: element event -2 ",
            "TestAddon: project event 0x20"}));
    EXPECT_THAT(DebugLines("TestAddon: view"), ElementsAre("TestAddon: view event 0x2 on map 0")) << "map 1 was not asked for";
    EXPECT_THAT(DebugLines("TestAddon: element event 3"), ElementsAre());
}

TEST_F(AddonLifecycle, TheBaseAddonsCommandsServeTheTestAddon)
{
    StartHost({kBase, kTest});
    Host().NewProject();
    EXPECT_EQ(Probe("base-module-set", {{"name", "worksheet"}, {"data", "<worksheet><name>Plan</name></worksheet>"}}).code, NoError);
    const ProbeAnswer read = Probe("base-module-get", {{"name", "worksheet"}});
    EXPECT_EQ(read.text, "<worksheet><name>Plan</name></worksheet>") << "read through a growing buffer";
    // Reading a name that nothing was stored under gives a code of its own instead of an empty
    // text.
    EXPECT_EQ(Probe("base-module-get", {{"name", "projection"}}).code, APIERR_NOMODULEDATA);
    EXPECT_TRUE(Host().Find(kBase)->KeepsInMemory()) << "the data commands pin the base add-on";
}

TEST_F(AddonLifecycle, FilesThatAreNoAddonsOfThisHostAreRefused)
{
    StartHost({});
    // A path cannot be built from a null pointer, so the environment variable has to be set before
    // this runs.
    const std::filesystem::path notElf = std::filesystem::path(getenv("KORVEX_PROGRAMDATA")) / "Broken.apx";
    FILE* file = fopen(notElf.c_str(), "w");
    fputs("not a shared object", file);
    fclose(file);
    // Load returns the reason for a refusal as text, and an empty text when it succeeds.
    EXPECT_THAT(Host().Load(notElf), testing::HasSubstr("cannot be opened"));
    // This is a real shared library, so opening it works and the refusal comes from the next
    // check, the one for the entry point.
    EXPECT_THAT(Host().Load(KORVEX_PLATFORM_LIBRARY), testing::HasSubstr("exports no SetImportedFuncAddrs"));
    EXPECT_EQ(Host().Load(AddonFile(kTest)), "");
    EXPECT_THAT(Host().Load(AddonFile(kTest)), testing::HasSubstr("is loaded already"));
}

TEST_F(AddonLifecycle, AnAbsentBaseAddonDeclinesAndCommandsToItFail)
{
    // The variable has to be set before the fake base is loaded, since it declines during Load
    // itself.
    setenv("KORVEX_FAKE_BASE", "absent", 1);
    // The host is built by hand here because the result of each Load is checked, and one of them
    // is meant to be a refusal.
    m_host = std::make_unique<HostRuntime::AddonHost>();
    EXPECT_THAT(m_host->Load(AddonFile(kFakeBase)), testing::HasSubstr("declined to load"));
    EXPECT_EQ(m_host->Load(AddonFile(kTest)), "");
    m_host->Initialize();
    // The environment belongs to the whole process, so a value left behind would reach the tests
    // that run afterwards.
    unsetenv("KORVEX_FAKE_BASE");
    EXPECT_THAT(DebugLines("TestAddon: the base"),
        ElementsAre("TestAddon: the base add-on answered KXC5 with " + std::to_string(APIERR_MODULNOTINSTALLED)));
    // An add-on that declined can still be found in the host, but commands sent to it fail as if
    // it were not installed.
    EXPECT_EQ(m_host->Find(kFakeBase)->Phase(), HostRuntime::AddonPhase::Declined);
}
