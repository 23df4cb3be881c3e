// The material-catalogue reader: a fixture catalogue read into golden records, the
// dropping rules, loading failures, and the user data of catalogue items found by
// their paths.
#include <gtest/gtest.h>

#include <filesystem>

#include "Catalogue/CMaterialXMLParser.h"
#include "Formats/KXTinyXml.h"
#include "Formats/KXXMLUtils.h"
#include "UserData/KorvexUserData.h"
#include "support/CatalogueRecordJson.h"
#include "support/GoldenJson.h"
#include "support/GoldenText.h"
#include "support/ProgressLog.h"
#include "support/TempDir.h"
#include "support/TinyXmlText.h"
#include "support/UserDataText.h"

namespace {

using korvex::test::CatalogueJson;
using korvex::test::ExpectReadsBack;
using korvex::test::MatchesGolden;
using korvex::test::MatchesGoldenText;
using korvex::test::NestedElements;
using korvex::test::Printed;
using korvex::test::ProgressLog;
using korvex::test::TempDir;
using korvex::test::TinyXmlPrinted;
using korvex::test::WidePath;
using korvex::test::WriteFile;

const std::filesystem::path kFixture = std::filesystem::path(KORVEX_TEST_DATA_DIR) / "Catalogue" / "catalogue.xml";

// Reads a catalogue written from text, or the fixture catalogue.
class CatalogueReader : public ::testing::Test {
protected:
    // Each call overwrites the same file and reads it with the same reader, so records of one text
    // have to be checked before the next is read. The result is null when the text cannot be
    // loaded.
    TiXmlDocument* ReadText(const std::string& text)
    {
        WriteFile(m_folder / "catalogue.xml", text);
        return m_reader.Parse(WidePath(m_folder / "catalogue.xml"), m_progress);
    }
    TiXmlDocument* ReadFixture() { return m_reader.Parse(WidePath(kFixture), m_progress); }

    // The user data of the path in a fresh document, printed; "false" when there is none.
    std::string UserDataOf(const std::wstring& path)
    {
        // A fresh object for each path, so that nothing from an earlier item shows up in the text.
        KorvexUserData data;
        // Cannot be mistaken for user data, whose printed text starts with a tag.
        if (!m_reader.GetUserData(path, data))
            return "false";
        // Checked here so that each path tried through this helper also proves that its user data
        // can be parsed again.
        ExpectReadsBack(data);
        return Printed(data);
    }

    TempDir m_folder{"korvex-catalogue"};
    ProgressLog m_progress;
    CMaterialXMLParser m_reader;
};

TEST_F(CatalogueReader, TheFixtureReadsAsTheGoldenRecords)
{
    ASSERT_NE(ReadFixture(), nullptr);
    EXPECT_TRUE(MatchesGolden(CatalogueJson(m_reader), "Catalogue/catalogue-records.json"));
}

// The rules that the golden file shows, spelled out where a slip would hide in it.
TEST_F(CatalogueReader, TheFixtureShowsTheEdgeCases)
{
    ASSERT_NE(ReadFixture(), nullptr);
    ASSERT_EQ(m_reader.GetFills().size(), 3u);
    EXPECT_EQ(m_reader.GetFills()[0]->name, "Red");
    EXPECT_EQ(m_reader.GetFills()[0]->index, 4464);
    EXPECT_EQ(m_reader.GetFills()[0]->textureName, "brick.png");
    EXPECT_EQ(m_reader.GetFills()[0]->kind, FillStruct::kVectorFill); // the data element read last
    // A fill with an empty name is still a record and keeps its place in the list.
    EXPECT_EQ(m_reader.GetFills()[1]->name, "");
    EXPECT_EQ(m_reader.GetFills()[2]->name, "Fill");
    ASSERT_EQ(m_reader.GetMaterials().size(), 2u);
    EXPECT_EQ(m_reader.GetMaterials()[1].name, "Fill");

    const auto& materials = m_reader.GetBuildingMaterials();
    ASSERT_EQ(materials.size(), 5u); // the nested ones count
    const BuildingMaterialStruct& brick = materials[0];
    EXPECT_EQ(brick.korvexId, "kx-bm-1");
    EXPECT_EQ(brick.manufacturer, "Second maker");
    EXPECT_EQ(brick.cutFillPen, 4464);
    EXPECT_EQ(brick.cutFillPenColor.red, 1.0);
    // 128 / 255 is 0.50196 when rounded, hence the wider tolerance than for the exact fractions
    // elsewhere.
    EXPECT_NEAR(brick.cutFillPenColor.green, 0.50196, 1e-5);
    EXPECT_EQ(brick.cutFillPenColor.blue, 0.0);
    EXPECT_EQ(brick.density, 0); // "1,5" is no number here
    EXPECT_EQ(brick.showUncutLines, 0); // "True" is not "true"
    EXPECT_EQ(brick.collisionDetection, 0);
    // "EFnsity" hashes as "Density" does, and stays a free attribute of its own.
    ASSERT_EQ(brick.freeAttributes.size(), 3u);
    EXPECT_EQ(brick.freeAttributes[1].name, L"Colour");
    EXPECT_EQ(brick.freeAttributes[1].guid, "g1");
    EXPECT_EQ(brick.freeAttributes[1].value, L"Grey");
    EXPECT_EQ(brick.freeAttributes[1].type, 2);
    EXPECT_EQ(brick.freeAttributes[1].archicadId, "-1");
    EXPECT_EQ(brick.freeAttributes[1].allplanId, "-1");
    EXPECT_EQ(brick.freeAttributes[2].name, L"EFnsity");
    EXPECT_EQ(brick.freeAttributes[2].value, L"2400");
    EXPECT_EQ(materials[1].korvexId, "ref-2");
    EXPECT_EQ(materials[1].collisionDetection, 1);
    EXPECT_NEAR(materials[1].cutFillPenColor.blue, 30 / 255.0, 1e-12); // no ")": blue to the end
    EXPECT_EQ(materials[2].name, "");
    EXPECT_EQ(materials[3].name, "Outer");
    // The nested material follows the one around it, as a record of its own.
    EXPECT_EQ(materials[4].name, "Inner");

    const auto& composites = m_reader.GetComposites();
    ASSERT_EQ(composites.size(), 2u);
    EXPECT_EQ(composites[0].totalThickness, 0.3);
    // at() throws when a key is missing, so a value that was not read fails the test instead of
    // being compared as a default.
    EXPECT_EQ(composites[0].thermalProperties.exterior.values.at("Temperature").at("Delta"), 1.5);
    EXPECT_EQ(composites[0].etics.anchors.at(0).guid, "b");
    EXPECT_EQ(composites[1].korvexId, "kx-c-2");
    EXPECT_EQ(composites[1].name, "Sandwich");

    ASSERT_EQ(m_reader.GetProfiles().size(), 2u);
    EXPECT_EQ(m_reader.GetProfiles()[0].flags, ProfileStruct::kCore);
    EXPECT_TRUE(m_reader.HasData());
}

TEST_F(CatalogueReader, AFileThatCannotBeLoadedGivesNullAndNoData)
{
    EXPECT_EQ(m_reader.Parse(WidePath(m_folder / "missing.xml"), m_progress), nullptr);
    EXPECT_FALSE(m_reader.HasData());
    // The Fill is closed by the wrong tag, so the text is not well-formed. The item seen before
    // the error must not be left behind as a record.
    EXPECT_EQ(ReadText("<Catalogue><Fill></Catalogue>"), nullptr);
    EXPECT_FALSE(m_reader.HasData());
    EXPECT_TRUE(m_reader.GetFills().empty());
    KorvexUserData data;
    // In a loaded catalogue the empty path means the root and succeeds, as UserDataPaths shows.
    // The false here comes from there being no document.
    EXPECT_FALSE(m_reader.GetUserData(L"", data));
}

TEST_F(CatalogueReader, AFileWithoutItemsHasNoData)
{
    // The file loads, so the result is not null. The Profile has no image and is dropped, which
    // leaves HasData to tell a loaded catalogue from one with items.
    EXPECT_NE(ReadText("<Catalogue><Other/><Profile/></Catalogue>"), nullptr);
    EXPECT_FALSE(m_reader.HasData());
}

TEST_F(CatalogueReader, DroppedItemsLeaveTheOthers)
{
    // A composite needs both a skin and a thickness above zero: 0 and -0.3 are dropped despite the
    // skin, and 0.3 is dropped without one. A profile needs its VectorImage. The row with an empty
    // Profile before a good composite shows that a dropped item does not stop the reading.
    const struct {
        const char* text;
        size_t composites;
        size_t profiles;
        bool hasData;
    } cases[] = {
        {"<CompositeWall><Skin/><TotalThickness>0</TotalThickness></CompositeWall>", 0, 0, false},
        {"<CompositeWall><TotalThickness>0.3</TotalThickness></CompositeWall>", 0, 0, false},
        {"<CompositeWall><Skin/><TotalThickness>-0.3</TotalThickness></CompositeWall>", 0, 0, false},
        {"<CompositeWall><Skin/><TotalThickness>0.3</TotalThickness></CompositeWall>", 1, 0, true},
        {"<Profile/><CompositeWall><Skin/><TotalThickness>0.3</TotalThickness></CompositeWall>", 1, 0, true},
        {"<Profile><VectorImage/></Profile>", 0, 1, true},
    };
    for (const auto& c : cases) {
        // A reader of its own for each case, so that the counts cannot include records of an
        // earlier one.
        CMaterialXMLParser reader;
        // The extra element is the single root that XML requires, as one case holds two items side
        // by side.
        WriteFile(m_folder / "case.xml", std::string("<C>") + c.text + "</C>");
        ASSERT_NE(reader.Parse(WidePath(m_folder / "case.xml"), m_progress), nullptr) << c.text;
        EXPECT_EQ(reader.GetComposites().size(), c.composites) << c.text;
        EXPECT_EQ(reader.GetProfiles().size(), c.profiles) << c.text;
        EXPECT_EQ(reader.HasData(), c.hasData) << c.text;
    }
}

TEST_F(CatalogueReader, ColoursOfTheCutFillPen)
{
    // Each part is divided by 255, so 51, 102 and 153 give 0.2, 0.4 and 0.6. Text before the first
    // bracket is skipped, a missing closing bracket means reading to the end, and a second pair is
    // ignored. A part that is not a whole number counts as 0: "25 5" does not become 25, nor "1.5"
    // 1. With a single part, as in "(51)", red stays 0 too.
    const struct {
        const char* text;
        double red, green, blue;
    } cases[] = {
        {"(255,128,0)", 1.0, 128 / 255.0, 0.0},
        {"RGB (0,255,51)", 0.0, 1.0, 0.2},
        {"(0,0,255", 0.0, 0.0, 1.0},
        {"(0,0,25 5)", 0.0, 0.0, 0.0},
        {"(1.5,x,)", 0.0, 0.0, 0.0},
        {"(51)", 0.0, 0.0, 0.0},
        {"", 0.0, 0.0, 0.0},
        {"(51,102,153)(1,1,1)", 0.2, 0.4, 0.6},
    };
    for (const auto& c : cases) {
        ASSERT_NE(ReadText(std::string("<BuildingMaterial><CutFillPen ColorRGB=\"") + c.text +
                      "\"/></BuildingMaterial>"),
            nullptr);
        // The material read last is the one of this case, whether or not the list holds earlier
        // ones.
        const ColorRGB& color = m_reader.GetBuildingMaterials().back().cutFillPenColor;
        EXPECT_NEAR(color.red, c.red, 1e-12) << c.text;
        EXPECT_NEAR(color.green, c.green, 1e-12) << c.text;
        EXPECT_NEAR(color.blue, c.blue, 1e-12) << c.text;
    }
}

TEST_F(CatalogueReader, NamesThatShareAHashWithAListedNameStayFreeAttributes)
{
    // "Aa" and "BB" hash alike, and so do "Density"/"EFnsity" and
    // "TotalThickness"/"UPtalThickness".
    ASSERT_NE(ReadText("<C><BuildingMaterial><EFnsity>2400</EFnsity><Density>1.5</Density></BuildingMaterial>"
                       "<CompositeWall><Skin/><TotalThickness>0.2</TotalThickness>"
                       "<UPtalThickness>9</UPtalThickness></CompositeWall></C>"),
        nullptr);
    // With a hash that multiplies by 31, "De" gives 68 * 31 + 101 = 2209 and "EF" gives 69 * 31 +
    // 70 = 2209, and the rest of the two names is the same. A match of the hash alone must
    // therefore not decide. Density comes second here and would overwrite a wrong 2400, so it is
    // the free attribute that shows the mistake.
    const BuildingMaterialStruct& material = m_reader.GetBuildingMaterials().at(0);
    EXPECT_EQ(material.density, 1.5);
    ASSERT_EQ(material.freeAttributes.size(), 1u);
    EXPECT_EQ(material.freeAttributes[0].name, L"EFnsity");
    // Here the look-alike comes last: taken for the thickness, its 9 would replace the 0.2.
    const CompositeStruct& composite = m_reader.GetComposites().at(0);
    EXPECT_EQ(composite.totalThickness, 0.2);
    ASSERT_EQ(composite.freeAttributes.size(), 1u);
    EXPECT_EQ(composite.freeAttributes[0].value, L"9");
}

TEST_F(CatalogueReader, TheProfileImageReportsItsProgressToTheListener)
{
    // Enough elements for at least one report. How many reports there are is left open, so the
    // test does not depend on the reader's step.
    std::string lines;
    for (int i = 0; i < 700; ++i)
        lines += "<line/>";
    ASSERT_NE(ReadText("<Profile><VectorImage>" + lines + "</VectorImage></Profile>"), nullptr);
    ASSERT_EQ(m_reader.GetProfiles().size(), 1u);
    EXPECT_EQ(m_reader.GetProfiles()[0].image->elements.size(), 700u);
    EXPECT_FALSE(m_progress.reports.empty());
}

// The user data of catalogue items.
TEST_F(CatalogueReader, UserDataOfTheFixtureCompositeIsTheGoldenTextEachTimeItIsAsked)
{
    TiXmlDocument* document = ReadFixture();
    ASSERT_NE(document, nullptr);
    // Printed before the user data is asked for, to compare with the catalogue afterwards.
    const std::string before = TinyXmlPrinted(*document);
    const std::string first = UserDataOf(L"Composites/CompositeWall");
    EXPECT_TRUE(MatchesGoldenText(first, "Catalogue/composite-item-userdata.xml"));
    // Spaces around a name are ignored and index 0 is the first item, so this is the same path
    // written differently. Being the second request, it also shows that the first one used nothing
    // up.
    EXPECT_EQ(UserDataOf(L" Composites / CompositeWall[0] "), first);
    EXPECT_EQ(TinyXmlPrinted(*document), before); // the catalogue keeps its elements
}

// Names that the item's records use, or that belong to other user data, are not
// written; the rest with text become properties after the named ones. A later
// "Properties" element replaces the sets of an earlier one.
TEST_F(CatalogueReader, UserDataOfTheFixtureItemsLeavesOutTheUnwrittenNames)
{
    ASSERT_NE(ReadFixture(), nullptr);
    const std::string prefix = "<KorvexUserData version=\"1.0\"><Properties><Unique>";
    EXPECT_EQ(UserDataOf(L"Sandwiches/Sandwich"),
        prefix + "<guid>s-1</guid><full_description>Plaster</full_description><QqTbilup>written</QqTbilup>"
                 "<Extra Guid=\"e\">v</Extra></Unique></Properties><CustomProperties /></KorvexUserData>");
    // The look-alike EFnsity is written as a property with its text, while no Density appears,
    // since names are told apart by their letters and not by their hash.
    EXPECT_EQ(UserDataOf(L"BuildingMaterials/BuildingMaterial"),
        prefix + "<guid>kx-bm-1</guid><version>2.0</version><RefID>ref-1</RefID><Colour Guid=\"g1\">Grey</Colour>"
                 "<EFnsity>2400</EFnsity></Unique></Properties><CustomProperties><Psets><Pset Guid=\"p2\" />"
                 "</Psets></CustomProperties></KorvexUserData>");
}

TEST_F(CatalogueReader, UserDataPaths)
{
    // Each Version holds a text of its own, so the result tells which element a path led to. The
    // first A has three B and the second has one.
    ASSERT_NE(ReadText("<Root><korvexID>root</korvexID><A><B><Version>b0</Version></B><B><Version>b1</Version></B>"
                       "<B><Version>b2</Version></B></A><A><B><Version>second A</Version></B></A></Root>"),
        nullptr);
    const std::string prefix = "<KorvexUserData version=\"1.0\"><Properties><Unique>";
    const std::string suffix = "</Unique></Properties><CustomProperties /></KorvexUserData>";
    // Steps are split at slashes, and blanks and empty steps are skipped. An index counts from 0
    // among the children of that name, and a step without one takes the first. "A/B[1" loses its
    // last character as if it were the bracket, which leaves no number, so b0 is found and not b1.
    // "A/B[3]" fails although there are four B in all: only the first A is searched, and it has
    // three. "A/[1]" fails for want of a name.
    const struct {
        const wchar_t* path;
        std::string written;
    } cases[] = {
        {L"", prefix + "<guid>root</guid>" + suffix}, // the root element's own children
        {L"/", prefix + "<guid>root</guid>" + suffix},
        {L"A/B", prefix + "<version>b0</version>" + suffix},
        {L"A/B[2]", prefix + "<version>b2</version>" + suffix},
        {L"A/B[x]", prefix + "<version>b0</version>" + suffix}, // no number: the first
        {L"A/B[-1]", prefix + "<version>b0</version>" + suffix},
        {L"A/B[1", prefix + "<version>b0</version>" + suffix}, // the last character ends the index
        {L"A[1]/B", prefix + "<version>second A</version>" + suffix},
        {L"\tA\r\n//B[1]", prefix + "<version>b1</version>" + suffix},
        {L"A/B[3]", "false"},
        {L"Missing/B", "false"},
        {L"A/[1]", "false"},
        {L"Root/A", "false"}, // the root is not named
    };
    for (const auto& c : cases)
        EXPECT_EQ(UserDataOf(c.path), c.written) << KXXMLUtils::WcharToUtf8(c.path);
}

TEST_F(CatalogueReader, APathThatLeadsNowhereLeavesTheUserDataAsItWas)
{
    ASSERT_NE(ReadText("<Root><A><Version>1</Version></A></Root>"), nullptr);
    // Filled with content first, because an empty object could not show whether a failed call had
    // cleared it.
    KorvexUserData data;
    ASSERT_EQ(data.ReadFromMemory("<KorvexUserData version=\"1.0\"><Properties><Unique><x>1</x></Unique>"
                                  "</Properties><CustomProperties /></KorvexUserData>"),
        0);
    const std::string before = Printed(data);
    EXPECT_FALSE(m_reader.GetUserData(L"B/Version", data));
    EXPECT_EQ(Printed(data), before);
}

TEST_F(CatalogueReader, IfcPropertiesBeforeTheVersionWriteBoth)
{
    // The first block comes before any named value, so the custom properties are begun before the
    // unique ones. The output must still have Properties first.
    ASSERT_NE(ReadText("<Root><Item><IFCProperties><P>1</P></IFCProperties><Version>7</Version>"
                       "<IFCProperties><Q/></IFCProperties></Item></Root>"),
        nullptr);
    // Both IFC blocks are kept side by side in the order of the catalogue; the second does not
    // replace the first.
    EXPECT_EQ(UserDataOf(L"Item"),
        "<KorvexUserData version=\"1.0\"><Properties><Unique><version>7</version></Unique></Properties>"
        "<CustomProperties><IFC><IFCProperties><P>1</P></IFCProperties><IFCProperties><Q /></IFCProperties>"
        "</IFC></CustomProperties></KorvexUserData>");
}

TEST_F(CatalogueReader, UserDataBlocksReplaceOrAddToWhatIsThere)
{
    ASSERT_NE(ReadText("<Root><Item><Etics><UsageCategory>B</UsageCategory></Etics><Properties a=\"1\">"
                       "<Pset Guid=\"p\"/>text</Properties><IFCProperties><New/></IFCProperties>"
                       "<ThermalProperties/><WindLoad>2</WindLoad><Comments>c</Comments></Item></Root>"),
        nullptr);
    // The target already holds a block of each kind that the item brings, so the result shows for
    // each whether it is replaced, added to or kept.
    KorvexUserData data;
    ASSERT_EQ(data.ReadFromMemory("<KorvexUserData version=\"1.0\"><Properties /><CustomProperties>"
                                  "<Etics x=\"1\"><Old/></Etics><Psets><Pset Guid=\"old\"/></Psets>"
                                  "<IFC><IFCProperties><Old/></IFCProperties></IFC>"
                                  "<ThermalProperties kept=\"yes\"/></CustomProperties></KorvexUserData>"),
        0);
    ASSERT_TRUE(m_reader.GetUserData(L"Item", data));
    // Etics is replaced as a whole, its attribute x and the child Old included. The sets are
    // replaced too, and the attribute and loose text of the item's Properties are not taken over.
    // The IFC block is added after the old one, and the item's empty ThermalProperties leaves the
    // existing element with its attribute.
    EXPECT_EQ(Printed(data),
        "<KorvexUserData version=\"1.0\"><Properties><Unique><wind_load>0</wind_load>"
        "<full_description>c</full_description></Unique></Properties><CustomProperties>"
        "<Etics><UsageCategory>B</UsageCategory></Etics><Psets><Pset Guid=\"p\" /></Psets>"
        "<IFC><IFCProperties><Old /></IFCProperties><IFCProperties><New /></IFCProperties></IFC>"
        "<ThermalProperties kept=\"yes\" /></CustomProperties></KorvexUserData>");
}

TEST_F(CatalogueReader, ElementsTooDeepForTheUserDataAreLeftOutSoThatItReadsBack)
{
    // The catalogue's deepest elements, copied into a data block, would nest the
    // user data deeper than its parser reads.
    const int depth = KXTinyXml::kMaxNestingDepth - 2;
    // In the catalogue Root, Etics and the nested elements make up exactly the greatest depth. In
    // the user data three elements stand above them (KorvexUserData, CustomProperties, Etics), one
    // level too many. The IFC block has one element fewer inside but four above, as IFC comes on
    // top, and so is also one too deep. The two Fits are shallow and show what must survive.
    ASSERT_NE(ReadText("<Root><Etics>" + NestedElements("a", depth) + "<Fits/></Etics><IFCProperties>" +
                  NestedElements("b", depth - 1) + "</IFCProperties><IFCProperties><Fits/></IFCProperties></Root>"),
        nullptr);
    KorvexUserData data;
    ASSERT_TRUE(m_reader.GetUserData(L"", data));
    ExpectReadsBack(data);
    // In Etics only the child that is too deep is missing, and its neighbour stays. The IFC block
    // with nothing else in it is left out whole, with no empty element in its place.
    EXPECT_EQ(Printed(data),
        "<KorvexUserData version=\"1.0\"><Properties /><CustomProperties><Etics><Fits /></Etics>"
        "<IFC><IFCProperties><Fits /></IFCProperties></IFC></CustomProperties></KorvexUserData>");
}

} // namespace
