// The command palette of KorvexTools.apx in the host: its window comes with the
// project events and the palette menu, its state (closed, layout version, GUID)
// is kept in the add-on's own module data of the project, and it answers the
// host's dialog and modeless-window messages. Unloading closes it.
#include <gmock/gmock.h>

#include <algorithm>

#include "Api/ErrorCodes.h"
#include "Api/KorvexModuleIds.h"
#include "DG/Palette.h"
#include "GS/Guid.h"
#include "support/HostFixture.h"

using namespace korvex::test;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

namespace {

// Runs the add-on's palette in a test host and checks it from two sides: the window as
// DG::Palettes reports it, and the state kept in the project's module data. Start loads the
// add-ons, and a new or opened project then brings the window. Tests about stored state run two
// sessions: the first leaves its bytes, its host is destroyed, and a second host opens a project
// holding them. The record in DG::Palettes is static and outlives a host, so calls are cleared
// wherever an older one could be mistaken for a new one.
constexpr const char* kPaletteTools = "KorvexTools";
constexpr const char* kPaletteFakeBase = "KorvexFakeBase";
constexpr Int16 kPaletteMenu = 32590;
// Passed to Click in place of a button number; the buttons themselves count from 1 to kButtons.
constexpr short kCloseBox = -1;
constexpr short kButtons = 10;

class ToolsPalette : public HostFixture {
protected:
    // ResizedWhenShown searches the whole call record, so calls from an earlier test could satisfy
    // it.
    void SetUp() override { DG::Palettes::ClearCalls(); }

    void Start() { StartHost({kPaletteFakeBase, kPaletteTools}); }

    // The one palette window there is; 0 when there is none.
    static short PaletteId()
    {
        const std::vector<short> ids = DG::Palettes::Ids();
        // Two windows also give 0, so a palette made twice fails the checks that expect an id.
        return ids.size() == 1 ? ids[0] : 0;
    }
    static DG::PaletteState Window()
    {
        const std::optional<DG::PaletteState> state = DG::Palettes::State(PaletteId());
        return state.value_or(DG::PaletteState{});
    }
    // The add-on's own module data in the open project.
    std::string StoredState()
    {
        const auto& data = Host().GetProject().ModuleData();
        const auto found = data.find({KorvexIds::Tools, u""});
        // A missing entry and an entry without bytes both give an empty string.
        return found == data.end() ? std::string() : found->second.bytes.value_or(std::string());
    }
    void OpenWithState(const std::string& bytes)
    {
        HostProject::Project project;
        // The entry has to be in place before OpenProject, because the palette takes its state
        // from the project as it opens.
        project.ModuleData()[{KorvexIds::Tools, u""}] = HostProject::StoredData{1, 0x5757, 0, bytes};
        Host().OpenProject(std::move(project));
    }
    // The state a first use leaves: version 3 and a GUID, shown.
    std::string FirstUseState()
    {
        Start();
        Host().NewProject();
        // Copied before the shutdown, since the project goes with its host.
        const std::string state = StoredState();
        Host().Shutdown();
        m_host.reset();
        // The first session sized its window too; that call must not count for the session the
        // test starts next.
        DG::Palettes::ClearCalls();
        return state;
    }
    // The text of the first element of that name in the stored document.
    static std::string Property(const std::string& state, const std::string& name)
    {
        // A plain text search, so the tag must stand without attributes. In "<version>3</version>"
        // the opening tag takes 9 characters and the closing one begins at 10, which leaves one
        // character, "3".
        const std::string open = "<" + name + ">";
        const std::size_t begin = state.find(open);
        if (begin == std::string::npos)
            return {};
        const std::size_t end = state.find("</" + name + ">", begin);
        return end == std::string::npos ? std::string() : state.substr(begin + open.size(), end - begin - open.size());
    }
    static std::string Replaced(std::string state, const std::string& from, const std::string& to)
    {
        const std::size_t at = state.find(from);
        // Only the first match is replaced, and a text without a match comes back unchanged.
        return at == std::string::npos ? state : state.replace(at, from.size(), to);
    }
    // Whether the window was sized to the computed size after it was shown.
    static bool ResizedWhenShown(short id)
    {
        const std::vector<std::string> calls = DG::Palettes::Calls();
        // The whole call text has to match, so sizing another window, or this one to another size,
        // does not count.
        return std::find(calls.begin(), calls.end(), "DGSetDialogSize " + std::to_string(id) + " 0 405 45 1 1") !=
            calls.end();
    }
};

TEST_F(ToolsPalette, FirstUseStoresVersionThreeAndANewGuidAndShowsTheWindow)
{
    Start();
    EXPECT_EQ(PaletteId(), 0) << "Initialize makes the palette object only";
    Host().NewProject();
    const short id = PaletteId();
    ASSERT_NE(id, 0);
    const DG::PaletteState window = Window();
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(window.title, "Korvex");
    EXPECT_EQ(window.width, 405);
    EXPECT_EQ(window.height, 45);
    EXPECT_EQ(window.minWidth, 405);
    EXPECT_EQ(window.minHeight, 45);
    EXPECT_EQ(window.position, (DG::Point{300, 200}));
    EXPECT_EQ(window.focusedItem, -1);
    ASSERT_EQ(window.items.size(), std::size_t(kButtons));
    std::vector<Int32> icons;
    for (const DG::PaletteItemState& item : window.items) {
        icons.push_back(item.iconResId);
        EXPECT_TRUE(item.visible);
        EXPECT_EQ(item.rect.top, 1);
    }
    EXPECT_EQ(icons, (std::vector<Int32>{32100, 32101, 32102, 32103, 32104, 32105, 32106, 32107, 32109, 32120}));
    EXPECT_EQ(window.items[0].rect.left, 3);
    // The buttons stand 40 apart in one row: 3 + 9 * 40 = 363.
    EXPECT_EQ(window.items[9].rect.left, 363);
    // Nothing is stored yet, so the first showing sizes the window just as an outdated layout
    // version does.
    EXPECT_TRUE(ResizedWhenShown(id));

    const std::string state = StoredState();
    EXPECT_EQ(Property(state, "version"), "3");
    EXPECT_EQ(Property(state, "guid"), GS::Guid(window.guid).ToString());
    EXPECT_FALSE(GS::Guid(window.guid).IsNull());

    const auto& windows = Host().ModelessWindows();
    ASSERT_EQ(windows.count(id), 1u);
    EXPECT_EQ(windows.at(id).flags, 503u);
    // The host's registration carries a default GUID, although the window has a real one.
    EXPECT_EQ(windows.at(id).guid, API_Guid{});
}

TEST_F(ToolsPalette, TheStoredGuidAndVersionAreKeptWhenTheProjectIsOpenedAgain)
{
    const std::string first = FirstUseState();
    Start();
    OpenWithState(first);
    EXPECT_TRUE(Window().visible);
    // A GUID made afresh on opening would differ from the one the first session stored.
    EXPECT_EQ(GS::Guid(Window().guid).ToString(), Property(first, "guid"));
    EXPECT_FALSE(ResizedWhenShown(PaletteId())) << "the layout version is the palette's";
}

TEST_F(ToolsPalette, AStoredOlderVersionResizesTheWindowWhenShown)
{
    // Only the version changes; the GUID and the closed flag stay as the first session left them.
    const std::string older = Replaced(FirstUseState(), "<version>3</version>", "<version>2</version>");
    Start();
    OpenWithState(older);
    EXPECT_TRUE(Window().visible);
    EXPECT_TRUE(ResizedWhenShown(PaletteId()));
    // The current version is written back, so the next opening finds nothing to resize.
    EXPECT_EQ(Property(StoredState(), "version"), "3");
}

TEST_F(ToolsPalette, UnreadableModuleDataGivesTheDefaults)
{
    Start();
    OpenWithState("this is no user-data document");
    EXPECT_TRUE(Window().visible);
    EXPECT_EQ(Property(StoredState(), "version"), "3");
    // The GUID made in place of the unreadable one must also reach the project, or the next
    // opening would make yet another.
    EXPECT_EQ(Property(StoredState(), "guid"), GS::Guid(Window().guid).ToString());
}

TEST_F(ToolsPalette, ThePaletteMenuClosesAVisiblePaletteAndShowsAClosedOne)
{
    Start();
    Host().NewProject();
    EXPECT_EQ(Host().InvokeMenu(kPaletteTools, kPaletteMenu, 1), NoError);
    EXPECT_EQ(PaletteId(), 0) << "closing the visible palette closes its window";
    EXPECT_EQ(Property(StoredState(), "closed"), "1");
    EXPECT_TRUE(Host().ModelessWindows().empty());
    // This state, closed flag included, is what the second session below opens with.
    const std::string closed = StoredState();
    Host().Shutdown();
    m_host.reset();

    Start();
    OpenWithState(closed);
    ASSERT_NE(PaletteId(), 0) << "a closed palette still gets its window";
    EXPECT_FALSE(Window().visible);
    EXPECT_EQ(Host().InvokeMenu(kPaletteTools, kPaletteMenu, 1), NoError);
    EXPECT_TRUE(Window().visible);
    EXPECT_EQ(Property(StoredState(), "closed"), "0");
}

TEST_F(ToolsPalette, ThePaletteMenuShowsAPaletteWhoseWindowTheUserClosed)
{
    Start();
    Host().NewProject();
    // The window goes without the menu being used. If the palette still counted as open, the first
    // menu call would only close it and a second would be needed.
    DG::Palettes::CloseByUser(PaletteId());
    EXPECT_EQ(PaletteId(), 0);
    EXPECT_EQ(Host().InvokeMenu(kPaletteTools, kPaletteMenu, 1), NoError);
    EXPECT_TRUE(Window().visible) << "one toggle brings it back";
    EXPECT_EQ(Property(StoredState(), "closed"), "0");
}

TEST_F(ToolsPalette, TheCloseBoxClosesThePaletteForTheProject)
{
    Start();
    Host().NewProject();
    DG::Palettes::Click(PaletteId(), kCloseBox);
    EXPECT_EQ(PaletteId(), 0);
    EXPECT_EQ(Property(StoredState(), "closed"), "1");
}

TEST_F(ToolsPalette, ADockedPaletteNarrowerThanItsButtonsLaysThemOutInRows)
{
    Start();
    Host().NewProject();
    const short id = PaletteId();
    // Width 200 holds four buttons at a step of 40 from 3; a fifth would reach 203. Ten buttons
    // make rows of 4, 4 and 2, with tops at 1, 41 and 81. Height 85 is above the limit of 80 that
    // allows rows.
    DG::Palettes::Dock(id, 200, 85);
    std::vector<std::pair<short, short>> corners;
    for (const DG::PaletteItemState& item : Window().items)
        corners.emplace_back(item.rect.left, item.rect.top);
    EXPECT_EQ(corners, (std::vector<std::pair<short, short>>{{3, 1}, {43, 1}, {83, 1}, {123, 1}, {3, 41}, {43, 41},
                           {83, 41}, {123, 41}, {3, 81}, {43, 81}}));
    // Exactly 80 is not above the limit, so one row stays even though ten buttons do not fit the
    // width.
    DG::Palettes::Dock(id, 200, 80);
    EXPECT_EQ(Window().items[9].rect.top, 1) << "not more than twice a button's height: one row";
    DG::Palettes::Resize(id, 500, 45);
    EXPECT_EQ(Window().items[9].rect.left, 363);
}

TEST_F(ToolsPalette, TooltipsAreTheLocalisedTextsOfTheButtons)
{
    Start();
    Host().NewProject();
    const short id = PaletteId();
    // Taken from the menu instead of written out, so the test does not depend on the wording of
    // the texts.
    std::string buildingMaterials;
    for (const HostRuntime::Menu& menu : Host().Menus().Menus())
        if (menu.addon == kPaletteTools && menu.menuResId == 32500)
            buildingMaterials = menu.items.at(0).ToUtf8();
    EXPECT_EQ(DG::Palettes::Tooltip(id, 1), buildingMaterials);
    // Two empty texts would pass the comparison above.
    EXPECT_FALSE(DG::Palettes::Tooltip(id, 1)->empty());
    EXPECT_EQ(DG::Palettes::Tooltip(id, 1, 1), std::nullopt) << "only the item's own tooltip";
    EXPECT_EQ(DG::Palettes::Tooltip(id, kButtons + 1), std::nullopt) << "no such button";
}

TEST_F(ToolsPalette, TheModelessMessagesHideShowDisableEnableAndTell)
{
    Start();
    Host().NewProject();
    const short id = PaletteId();
    // Starts false so that the first answer must be written by the add-on; before the second
    // question it is true, so false must be written as well.
    bool visible = false;
    EXPECT_EQ(Host().SendModelessMessage(id, 7, &visible), NoError);
    EXPECT_TRUE(visible);
    // Message 2 hides the window and 3 shows it; 4 disables the buttons and 5 enables them.
    EXPECT_EQ(Host().SendModelessMessage(id, 2, nullptr), NoError);
    EXPECT_FALSE(Window().visible);
    EXPECT_EQ(Host().SendModelessMessage(id, 7, &visible), NoError);
    EXPECT_FALSE(visible);
    EXPECT_EQ(Host().SendModelessMessage(id, 3, nullptr), NoError);
    EXPECT_TRUE(Window().visible);
    EXPECT_EQ(Host().SendModelessMessage(id, 4, nullptr), NoError);
    for (const DG::PaletteItemState& item : Window().items)
        EXPECT_FALSE(item.enabled);
    EXPECT_EQ(Host().SendModelessMessage(id, 5, nullptr), NoError);
    for (const DG::PaletteItemState& item : Window().items)
        EXPECT_TRUE(item.enabled);
    // The other messages are accepted and change nothing about the window's visibility.
    for (const Int32 other : {0, 1, 6, 8})
        EXPECT_EQ(Host().SendModelessMessage(id, other, nullptr), NoError) << other;
    EXPECT_TRUE(Window().visible);
    EXPECT_EQ(Host().SendModelessMessage(id + 1, 2, nullptr), APIERR_WINDNOTEXIST) << "only its own window";
}

TEST_F(ToolsPalette, ANewProjectShowsTheExistingWindowRatherThanMakingAnother)
{
    Start();
    Host().NewProject();
    const short id = PaletteId();
    // Hidden first, so that being visible afterwards shows that the new project brought the window
    // back.
    Host().SendModelessMessage(id, 2, nullptr);
    Host().NewProject();
    EXPECT_EQ(DG::Palettes::Ids(), std::vector<short>{id});
    EXPECT_TRUE(Window().visible);
}

TEST_F(ToolsPalette, UnloadingClosesTheRegisteredPalette)
{
    Start();
    Host().NewProject();
    // With no window registered at this point, the empty lists after the shutdown would prove
    // nothing.
    ASSERT_FALSE(Host().ModelessWindows().empty());
    Host().Shutdown();
    EXPECT_EQ(DG::Palettes::Ids(), std::vector<short>());
    EXPECT_TRUE(Host().ModelessWindows().empty());
    // The window must go through the close call, not merely be missing from the list.
    EXPECT_THAT(DG::Palettes::Calls(), Contains(testing::StartsWith("DGModelessClose ")));
}

} // namespace
