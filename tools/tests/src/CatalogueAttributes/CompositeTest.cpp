// Composites: numbered names when a different composite has the name, favourites
// per element kind with their folders, and the assignment to the selection.
#include "CatalogueFixture.h"

#include <chrono>

#include "Api/ErrorCodes.h"
#include "Catalogue/CompositeStruct.h"
#include "Config/LocalizationManager.h"
#include "Project/ProjectBuilder.h"

using namespace korvex::test;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Gives every record index 40, the key the tests later look up in compositeIndexMap. The record
// has a single core skin whose 0.3 matches the default total thickness. The flags decide which
// element kinds get a favourite: the default asks for walls, kWall | kSlab for both kinds.
CompositeStruct Composite(const std::string& name, int16_t flags = CompositeStruct::kWall, double thickness = 0.3)
{
    CompositeStruct record;
    record.index = 40;
    record.name = name;
    record.flags = flags;
    record.totalThickness = thickness;
    CompositeLayerStruct skin;
    skin.buildingMaterial = 1;
    skin.thickness = 0.3f;
    skin.flagBits = CompositeLayerStruct::kCore;
    skin.endFacePen = 1;
    record.layers.push_back(skin);
    return record;
}

// A composite of the name that differs from every record made by Composite().
Host::CompositeSkin OtherSkin()
{
    return Host::CompositeSkin{3, 0.5, 0, 2};
}

// The helpers read names, favourites and calls back from the project, so a test compares what was
// really stored with what the creator reported. Start() has to run before any of them.
class CompositeTest : public CatalogueTest {
protected:
    // Each opened project brings its own attribute list. A test can therefore open several in a
    // row and find its first composite at index 1 every time.
    void Open(HostProject::ProjectBuilder& builder) { Host().OpenProject(builder.Build()); }
    // Lists the names in index order, so the position of a name in the result is its host index
    // minus one.
    std::vector<std::string> Names(Int32 type)
    {
        std::vector<std::string> names;
        // Host attribute indexes start at 1, hence the loop from 1 up to and including Count().
        for (Int32 i = 1; i <= Count(type); ++i)
            names.push_back(Attribute(type, i).name.ToUtf8());
        return names;
    }
    // Filters the recorded host calls by prefix. Calls that failed are in the list too, which lets
    // a test check a failed attempt and its retry.
    std::vector<std::string> FavoriteCalls() { return Project().Catalogue().CallsStartingWith("ACAPI_Favorite_"); }
    // Favourite name and folder ("A/B"), in the project's order.
    std::vector<std::string> Favorites()
    {
        // The brackets make a trailing blank in a name visible, as in "[Stena ]". Each folder part
        // puts its own slash in front, so a favourite in the root ends at the bracket, while one
        // in Walls, Outer reads "[Stena]/Walls/Outer".
        std::vector<std::string> favorites;
        for (const HostProject::Favourite& favourite : Project().Favourites()) {
            std::string folder;
            for (const GS::UniString& part : favourite.folder)
                folder += "/" + part.ToUtf8();
            favorites.push_back("[" + favourite.name.ToUtf8() + "]" + folder);
        }
        return favorites;
    }
};

// The project's own "Stena" has index 1 and another skin, so the first run creates "Stena (1)" at
// index 2. The second run must walk the same names, pass over the differing "Stena" and recognise
// "Stena (1)" as its own.
TEST_F(CompositeTest, ADifferentCompositeUnderTheNameGivesTheFirstNumberWhichTheNextRunReuses)
{
    Start();
    HostProject::ProjectBuilder builder;
    builder.AddComposite("Stena", {OtherSkin()});
    Open(builder);
    std::wstring name;
    EXPECT_EQ(ACAttributeCreator().CreateComposite(Composite("Stena"), name, m_report), NoError);
    EXPECT_EQ(name, L"Stena (1)");
    // A new creator starts with an empty index map, so the match has to come from the composites
    // in the project and not from what the first run remembered.
    ACAttributeCreator secondRun;
    // APIERR_ATTREXIST means re-use here: the name and the index map are filled in just as after a
    // creation.
    EXPECT_EQ(secondRun.CreateComposite(Composite("Stena"), name, m_report), APIERR_ATTREXIST);
    EXPECT_EQ(name, L"Stena (1)");
    EXPECT_EQ(secondRun.compositeIndexMap.at(40), 2);
    EXPECT_THAT(Names(Host::CompositeAttribute), ElementsAre("Stena", "Stena (1)"));
}

// A numbered name has to fit the same 255 bytes as a plain one. The suffix " (1)" takes 4 of them,
// so 251 bytes of the base remain. Cutting after the suffix was added would lose the number and
// clash again.
TEST_F(CompositeTest, NamesThatFillTheHeaderKeepTheirSuffix)
{
    struct Case {
        const char* why;
        std::string existing;
        std::string name;
        std::string expected;
    };
    // These are 21 characters but 24 bytes in UTF-8. With one byte per letter, 21 + 234 fills the
    // 255 bytes exactly and 21 + 230 gives the 251 left beside the suffix. Counting UTF-8 bytes
    // would cut three letters too early.
    const std::string czech = "Železobetonová stěna ";
    const Case cases[] = {
        {"255 bytes: the base is cut so that the suffix fits", std::string(255, 'a'), std::string(255, 'a'),
            std::string(251, 'a') + " (1)"},
        {"a longer name is cut to 255 bytes first; Czech letters are one byte each", czech + std::string(234, 'x'),
            czech + std::string(240, 'x'), czech + std::string(230, 'x') + " (1)"},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        HostProject::ProjectBuilder builder;
        builder.AddComposite(c.existing, {OtherSkin()});
        // Opening a project per case drops the composites of the case before, which keeps the new
        // one at index 2.
        Open(builder);
        std::wstring name;
        EXPECT_EQ(ACAttributeCreator().CreateComposite(Composite(c.name), name, m_report), NoError);
        // The returned name must be the shortened one that was stored, because callers use it to
        // refer to the composite.
        EXPECT_EQ(CUtils::WstringToStringUTF8(name), c.expected);
        EXPECT_EQ(Attribute(Host::CompositeAttribute, 2).name.ToUtf8(), c.expected);
    }
}

// The accented letters and the dash are outside ASCII, so the name survives only if the
// conversions to and from the host's code page agree. Both the stored and the returned name are
// checked.
TEST_F(CompositeTest, ACzechNamePassesTheHostsCodePageUnchanged)
{
    Start();
    std::wstring name;
    EXPECT_EQ(ACAttributeCreator().CreateComposite(Composite("Železobetonová stěna – vnější"), name, m_report), NoError);
    EXPECT_EQ(Attribute(Host::CompositeAttribute, 1).name.ToUtf8(), "Železobetonová stěna – vnější");
    EXPECT_EQ(name, L"Železobetonová stěna – vnější");
}

// The plain name and the numbers 1 to 99 are all taken by differing composites, 100 in total. The
// creator stops after "Stena (99)" and does not go on to a three-digit number.
TEST_F(CompositeTest, AHundredClashingNamesEndTheRetriesWithNameAlreadyUsed)
{
    Start();
    HostProject::ProjectBuilder builder;
    builder.AddComposite("Stena", {OtherSkin()});
    for (int i = 1; i <= 99; ++i)
        builder.AddComposite("Stena (" + std::to_string(i) + ")", {OtherSkin()});
    Open(builder);
    ACAttributeCreator creator;
    std::wstring name;
    // The steady clock cannot jump when the system time is set. The limit is checked once the call
    // has returned, so it catches slow retries but does not interrupt them.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(creator.CreateComposite(Composite("Stena"), name, m_report), APIERR_NAMEALREADYUSED);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // A failed creation must leave no entry, or later lookups of index 40 would lead to a
    // composite that was not made.
    EXPECT_TRUE(creator.compositeIndexMap.empty());
    EXPECT_EQ(Count(Host::CompositeAttribute), 100);
    // ElementsAre with one matcher also demands a single log line: the many clashes on the way
    // stay silent, and the line carries the last name tried.
    EXPECT_THAT(LogLines("failed to create with APIERR_NAMEALREADYUSED"),
        ElementsAre(HasSubstr("AttributeCreator Error: Composite Stena (99) failed to create with APIERR_NAMEALREADYUSED")));
}

// One composite serves two element kinds, which need two favourites. Their names have to differ,
// because the creator deletes a favourite whose name is in use before creating its own; the slab's
// name therefore gets a blank at the end.
TEST_F(CompositeTest, WallsAndSlabsGetTheNameAndTheNameWithOneBlank)
{
    Start();
    CompositeStruct record = Composite("Stena", CompositeStruct::kWall | CompositeStruct::kSlab);
    record.addToFavorites = true;
    ACAttributeCreator creator;
    std::wstring name;
    EXPECT_EQ(creator.CreateComposite(record, name, m_report), NoError);
    EXPECT_THAT(Favorites(), ElementsAre("[Stena]", "[Stena ]"));
    // The favourite holds the host's index 1, not the record's index 40. The wall also needs its
    // structure set to composite, which the next check covers.
    EXPECT_EQ(Project().Favourites()[0].element.record.wall.composite, 1);
    EXPECT_EQ(Project().Favourites()[0].element.record.wall.structure, Host::CompositeStructure);
    EXPECT_EQ(Project().Favourites()[1].element.record.slab.composite, 1);
    EXPECT_TRUE(m_report.empty());
}

// The folder value is a dotted list of quoted names whose first entry stands for the root and is
// dropped, whether it reads "Favorites" or "Root". Thus "Favorites"."Walls"."Outer" ends up in
// Walls/Outer. Without a value, the first favourite of the same element kind lends its folder.
TEST_F(CompositeTest, TheFavoriteFolderComesFromTheRecordOrTheFirstFavoriteOrIsTheRoot)
{
    struct Case {
        const char* why;
        std::wstring folderValue; // empty: no key
        // Puts a wall favourite named "Old" in the folder "Mine" before the composite is created.
        bool otherFavorite;
        std::string expected;
    };
    const Case cases[] = {
        {"root and two folders", L"\"Favorites\".\"Walls\".\"Outer\"", false, "[Stena]/Walls/Outer"},
        {"only the root", L"\"Favorites\"", false, "[Stena]"},
        {"quotes trimmed at both ends", L"\"\"Root\".\"A\"\"", false, "[Stena]/A"},
        {"no key: the folder of the kind's first favourite", L"", true, "[Stena]/Mine"},
        {"no key and no favourite: the root", L"", false, "[Stena]"},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new project per case removes the favourite and composite of the case before; otherwise
        // "Stena" would already be in use and the fallback could find an older favourite.
        Host().NewProject();
        if (c.otherFavorite) {
            HostProject::Favourite other{GS::UniString::FromUtf8("Old"), {}, {GS::UniString::FromUtf8("Mine")}, {}, {}, {}};
            // The type has to be that of a wall, since the fallback looks for a favourite of the
            // kind being created.
            other.element.record.header.type = Host::WallElement;
            Project().Favourites().push_back(other);
        }
        CompositeStruct record = Composite("Stena");
        record.addToFavorites = true;
        // An empty value leaves the key out altogether, because a missing key is what selects the
        // fallback.
        if (!c.folderValue.empty())
            record.favoriteAttributes["favorite_wall_folder"] = c.folderValue;
        std::wstring name;
        EXPECT_EQ(ACAttributeCreator().CreateComposite(record, name, m_report), NoError);
        // The new favourite comes after "Old" in the project's list, so the last entry is the one
        // to check.
        EXPECT_EQ(Favorites().back(), c.expected);
    }
}

// The creator does not look for the name beforehand. It tries to create, deletes the old favourite
// when the name turns out to be in use, and tries once more. The call list fixes that order and
// the single retry.
TEST_F(CompositeTest, AFavoriteNameInUseIsDeletedAndCreatedOnce)
{
    Start();
    HostProject::Favourite taken{GS::UniString::FromUtf8("Stena"), {}, {}, {}, {}, {}};
    Project().Favourites().push_back(taken);
    CompositeStruct record = Composite("Stena");
    record.addToFavorites = true;
    std::wstring name;
    EXPECT_EQ(ACAttributeCreator().CreateComposite(record, name, m_report), NoError);
    EXPECT_THAT(FavoriteCalls(), ElementsAre("ACAPI_Favorite_GetNum 1", "ACAPI_Favorite_Create Stena",
                                     "ACAPI_Favorite_Delete Stena", "ACAPI_Favorite_Create Stena"));
}

// Here the second attempt fails as well. The creator must then stop after one delete and not loop,
// return the favourite's error as the status of CreateComposite, and add one line to the report.
TEST_F(CompositeTest, ANameThatStaysInUseEndsTheFavoritesAfterOneDelete)
{
    Start();
    Project().Favourites().push_back(HostProject::Favourite{GS::UniString::FromUtf8("Stena"), {}, {}, {}, {}, {}});
    Project().Favourites().push_back(HostProject::Favourite{GS::UniString::FromUtf8("Stena"), {}, {}, {}, {}, {}});
    Project().Environment().failingCalls.insert("ACAPI_Favorite_Create");
    CompositeStruct record = Composite("Stena");
    record.addToFavorites = true;
    std::wstring name;
    EXPECT_EQ(ACAttributeCreator().CreateComposite(record, name, m_report), APIERR_NAMEALREADYUSED);
    EXPECT_THAT(FavoriteCalls(), ElementsAre("ACAPI_Favorite_GetNum 1", "ACAPI_Favorite_Create Stena",
                                     "ACAPI_Favorite_Delete Stena", "ACAPI_Favorite_Create Stena"));
    EXPECT_EQ(m_report, L"Could not set as favorite\n");
}

// Assignment depends on the creator's memory: Prepare() makes the composite with m_creator, and
// Assign() must use the same creator, whose map leads from the record's index to the host's.
class AssignmentTest : public CompositeTest {
protected:
    // A wall, a slab and a column, the wall on the given layer flags; the composite made.
    void Prepare(UInt16 wallLayerFlags = 0)
    {
        Start();
        HostProject::ProjectBuilder builder;
        const Int16 layer = builder.AddLayer("Walls", wallLayerFlags);
        // A second layer without flags keeps the slab and the column editable while a test locks
        // the wall's layer.
        const Int16 open = builder.AddLayer("Other");
        m_wall = builder.AddWall(Host::WallData{}, layer);
        m_slab = builder.AddSlab({{0, 0}, {1, 0}, {1, 1}}, Host::SlabData{}, open);
        API_Element column;
        m_column = builder.AddElement(Host::ColumnElement, column, open);
        Open(builder);
        std::wstring name;
        // A failed ASSERT leaves Prepare() but not the calling test, whose later checks then run
        // without a composite and fail too.
        ASSERT_EQ(m_creator.CreateComposite(m_record, name, m_report), NoError);
    }
    // Replaces the selection and sets the counter back to 0, so m_changed tells what this one call
    // did.
    GSErrCode Assign(std::vector<API_Guid> selection)
    {
        Host().Select(selection);
        std::wstring name;
        m_changed = 0;
        return m_creator.AssignCompositeToSelection(m_record, name, m_changed);
    }

    // Both flags are set so that the one composite may go to the wall as well as to the slab.
    CompositeStruct m_record = Composite("Stena", CompositeStruct::kWall | CompositeStruct::kSlab);
    ACAttributeCreator m_creator;
    API_Guid m_wall, m_slab, m_column;
    int32_t m_changed = 0;
};

// An empty selection counts as success, but it must not leave an empty step in the undo list.
TEST_F(AssignmentTest, NothingSelectedChangesNothing)
{
    Prepare();
    EXPECT_EQ(Assign({}), NoError);
    EXPECT_EQ(m_changed, 0);
    EXPECT_TRUE(Host().Undo().StepNames().empty());
}

// Both elements share a single step, so one undo takes the whole assignment back. The expected
// step name comes from LocalizationManager, which keeps the test independent of the interface
// language.
TEST_F(AssignmentTest, AWallAndASlabChangeInOneUndoStep)
{
    Prepare();
    EXPECT_EQ(Assign({m_wall, m_slab}), NoError);
    EXPECT_EQ(m_changed, 2);
    EXPECT_THAT(Host().Undo().StepNames(),
        ElementsAre(CUtils::WstringToStringUTF8(LocalizationManager::GetW(LocalizedStringCode::STR_ASSIGN_SANDWICH))));
    EXPECT_EQ(Project().FindElement(m_wall)->record.wall.composite, 1);
    EXPECT_EQ(Project().FindElement(m_wall)->record.wall.structure, Host::CompositeStructure);
    EXPECT_EQ(Project().FindElement(m_slab)->record.slab.composite, 1);
}

// An element kind that cannot take a composite is skipped without an error. The empty list of
// edits shows that it was not written back, which a count of 0 alone would not prove.
TEST_F(AssignmentTest, AColumnIsReadAndLeftAlone)
{
    Prepare();
    EXPECT_EQ(Assign({m_column}), NoError);
    EXPECT_EQ(m_changed, 0);
    EXPECT_TRUE(Project().Edits().changes.empty());
}

// The composite itself is still made; the host refuses the change to the wall, and that refusal
// must reach the caller while the counter stays at 0.
TEST_F(AssignmentTest, ALockedLayerLeavesNotEditableAsTheStatus)
{
    Prepare(Host::LayerLocked);
    EXPECT_EQ(Assign({m_wall}), APIERR_NOTEDITABLE);
    EXPECT_EQ(m_changed, 0);
}

TEST_F(AssignmentTest, ACompositeThisCreatorDidNotMakeIsRefused)
{
    Prepare();
    // The copy differs from the known record in its index alone, so the refusal rests on the
    // creator's map, which has 40 but not 99. An equal name is not enough.
    CompositeStruct other = m_record;
    other.index = 99;
    std::wstring name;
    int32_t changed = 0;
    // This test selects nothing itself, yet the result is -1 and not the NoError of an empty
    // selection: an unknown composite is refused first.
    EXPECT_EQ(m_creator.AssignCompositeToSelection(other, name, changed), -1);
}

} // namespace
