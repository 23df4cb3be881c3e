/*
 * Checks sandwiches, which are composites of layers and lines, from insert through lookup, update
 * and removal, along with the dialog position and the user data documents kept in the same file. A
 * layer names its material by list index; an insert looks the index up in the material list, finds
 * the stored row by that material's name and writes the row id. The fixture therefore stores its
 * materials before any test body runs. Results are compared through the read methods and raw SQL,
 * and message boxes are caught by a scripted user interface.
 */
#include <gtest/gtest.h>

#include <memory>

#include <sqlite3.h>

#include "Catalogue/CMaterialXMLParser.h"
#include "Library/utils.h"
#include "Platform/ScriptedUserInterface.h"
#include "UserData/KorvexUserData.h"
#include "support/MaterialDatabaseFixture.h"

namespace korvex::test {
namespace {

// Gives each test three stored materials. List index i belongs to m_materials[i - 1] and to the
// row id in m_rows[i - 1], so the two vectors must stay in step.
class MaterialDatabaseSandwichesTest : public MaterialDatabaseTest {
protected:
    MaterialDatabaseSandwichesTest() : m_ui(std::make_shared<Platform::ScriptedUserInterface>()), m_installed(m_ui)
    {
        // Materials with list indexes 1 to 3, stored under their names.
        for (int index = 1; index <= 3; ++index) {
            m_materials.push_back(SampleMaterial("Material " + std::to_string(index), index, 1));
            // Keeps the id the database handed out, so tests can compare against it without
            // assuming that it equals the list index.
            m_rows.push_back(StoreMaterial(m_materials.back().name, index));
        }
    }

    // Passes m_materials as the list that layer indexes refer to; storedName receives the name
    // actually used, which can differ from the one asked for.
    int Insert(const CompositeStruct& sandwich, std::string& storedName)
    {
        return Database().InsertSandwich(sandwich, m_materials, storedName);
    }

    std::shared_ptr<Platform::ScriptedUserInterface> m_ui;
    // Declared after m_ui because members are built in this order and destroyed in reverse: the
    // interface exists before it is installed and outlives the installation.
    Platform::ScopedUserInterface m_installed;
    std::vector<BuildingMaterialStruct> m_materials;
    std::vector<int> m_rows;
};

// The state right after the fixture's constructor. An insert that is refused or fails must lead
// back to exactly these counts.
const char* const kEmptyTablesButMaterials =
    "building_material=3 attributes=0 b_m_attr_values=0 sandwich=0 layer=0 line_layer=0 dialogs=0 user_data=0 ";

// Follows one sandwich through insert, the three ways to look it up and the raw rows. Layers go in
// with list indexes and come out with row ids.
TEST_F(MaterialDatabaseSandwichesTest, SandwichRoundTripsWithLayersAndLines)
{
    CompositeStruct sandwich = SampleSandwich("Obvodová stěna", {2, 1, 2});
    CompositeLineStruct line;
    line.pen = 70;
    line.lineType = 4;
    line.color = {1.0, 0.5, 0.0};
    // The second line keeps its defaults, which shows that a line without set values is stored as
    // well.
    sandwich.lines = {line, CompositeLineStruct()};
    std::string storedName;
    ASSERT_EQ(Insert(sandwich, storedName), 0);
    EXPECT_EQ(storedName, "Obvodová stěna");
    EXPECT_TRUE(m_listener.results.empty());
    EXPECT_TRUE(m_ui->Messages().empty());

    // An insert numbers levels from 1 in the order of the layers, and the last column is the
    // material's row.
    EXPECT_EQ(Rows("SELECT level, type, building_material FROM layer ORDER BY id"),
        (std::vector<std::string> {"1|3|2", "2|3|1", "3|3|2"}));
    // The document's name is built from the sandwich's row id, so it stays valid when the sandwich
    // is renamed.
    EXPECT_EQ(Rows("SELECT name FROM user_data"), std::vector<std::string> {"Sandwich_1_UserData"});

    const CompositeStructDefinition read = Database().GetSandwich(1);
    EXPECT_EQ(read.index, 1);
    EXPECT_EQ(read.name, "Obvodová stěna");
    // The identifier is the given one and the final name, joined by an underscore.
    EXPECT_EQ(read.korvexId, "KX_Obvodová stěna");
    ASSERT_EQ(read.layers.size(), 3u);
    ASSERT_EQ(read.layerMaterials.size(), 3u);
    for (size_t i = 0; i < read.layers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(read.layers[i].layerId, 0);
        // For the first layer the list index is 2, so the row expected is m_rows[1].
        EXPECT_EQ(read.layers[i].buildingMaterial, m_rows[sandwich.layers[i].buildingMaterial - 1]);
        EXPECT_EQ(read.layers[i].thickness, sandwich.layers[i].thickness);
        EXPECT_EQ(read.layers[i].allplanUnitId, sandwich.layers[i].allplanUnitId);
        EXPECT_EQ(read.layers[i].allplanTradeId, sandwich.layers[i].allplanTradeId);
        EXPECT_EQ(read.layers[i].allplanLayerId, 3879);
        // The layer table has no columns for endFacePen and flagBits, so both read back as -1.
        EXPECT_EQ(read.layers[i].endFacePen, -1);
        EXPECT_EQ(read.layers[i].flagBits, -1);
        EXPECT_EQ(read.layerMaterials[i].name, m_materials[sandwich.layers[i].buildingMaterial - 1].name);
    }
    ASSERT_EQ(read.lines.size(), 2u);
    EXPECT_EQ(read.lines[0].pen, 70);
    EXPECT_EQ(read.lines[0].lineType, 4);
    EXPECT_EQ(read.lines[0].color.green, 127 / 255.0);
    EXPECT_EQ(read.lines[1].pen, 0);

    // The case of ASCII letters does not matter in this lookup, but the text must match otherwise:
    // "KX_%" below finds nothing, though as a pattern it would fit.
    const CompositeStructDefinition byId = Database().GetSandwichByKorvexID(L"kx_obvodová stěna");
    EXPECT_EQ(byId.index, 1);
    EXPECT_EQ(byId.layers.size(), 3u);
    EXPECT_EQ(Database().GetSandwich(2).index, -1);
    EXPECT_TRUE(Database().GetSandwich(2).layers.empty());
    EXPECT_EQ(Database().GetSandwichByKorvexID(L"KX_%").index, -1);

    // Material 2 is used by two of the three layers, and the sandwich is listed once per such
    // layer, not once in total.
    const std::vector<CompositeStructWrapper> users = Database().GetSandwichesByBuildingMaterialID(m_rows[1]);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0].name, "Obvodová stěna");
    EXPECT_TRUE(Database().GetSandwichesByBuildingMaterialID(m_rows[2]).empty());
}

// A taken name gets _1, _2 and so on until one is free: "Wall" and "Wall_1" exist, so the third
// becomes "Wall_2". The layers use different materials on purpose, since an equal sandwich would
// be recognised instead of renamed.
TEST_F(MaterialDatabaseSandwichesTest, TakenNamesGetTheFirstFreeCounter)
{
    std::string storedName;
    ASSERT_EQ(Insert(SampleSandwich("Wall", {1}), storedName), 0);
    ASSERT_EQ(Insert(SampleSandwich("Wall_1", {2}), storedName), 0);
    ASSERT_EQ(Insert(SampleSandwich("Wall", {3}), storedName), 0);
    EXPECT_EQ(storedName, "Wall_2");
    // The identifiers follow the final names, so the counter appears in them too.
    EXPECT_EQ(Rows("SELECT id, name, korvex_id FROM sandwich"),
        (std::vector<std::string> {"1|Wall|KX_Wall", "2|Wall_1|KX_Wall_1", "3|Wall_2|KX_Wall_2"}));

    const std::vector<CompositeStructWrapper> all = Database().GetSandwiches();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].id, 3);
    EXPECT_EQ(all[2].korvexId, "KX_Wall_2");
    EXPECT_EQ(all[2].name, "Wall_2");
}

// A sandwich counts as stored when name, layers and lines all agree. Matching the beginning of a
// longer list is not enough, hence the variants with a layer or a line fewer.
TEST_F(MaterialDatabaseSandwichesTest, EqualSandwichIsNotWrittenAgainButAPartOfItIs)
{
    CompositeStruct wall = SampleSandwich("Wall", {1, 2});
    wall.lines.resize(1);
    std::string storedName;
    ASSERT_EQ(Insert(wall, storedName), 0);
    const std::string counts = RowCounts();

    CompositeStruct equal = wall;
    equal.name = "WALL";
    // Emptied to prove that the name is set in this case too. It comes back as the caller wrote
    // it, "WALL", and not as the table has it.
    storedName.clear();
    EXPECT_EQ(Insert(equal, storedName), CDBAccess::kAlreadyStored);
    EXPECT_EQ(storedName, "WALL");
    EXPECT_EQ(RowCounts(), counts);

    CompositeStruct fewerLayers = wall;
    fewerLayers.layers.pop_back();
    EXPECT_EQ(Insert(fewerLayers, storedName), 0);
    EXPECT_EQ(storedName, "Wall_1");

    CompositeStruct fewerLines = wall;
    fewerLines.lines.clear();
    EXPECT_EQ(Insert(fewerLines, storedName), 0);
    EXPECT_EQ(storedName, "Wall_2");

    CompositeStruct otherThickness = wall;
    // A hundredth is enough to make the layer different and lead to a new sandwich.
    otherThickness.layers[1].thickness += 0.01f;
    EXPECT_EQ(Insert(otherThickness, storedName), 0);
    EXPECT_EQ(storedName, "Wall_3");
    EXPECT_EQ(Scalar("SELECT count(*) FROM sandwich"), "4");
    EXPECT_TRUE(m_listener.results.empty());
}

// A layer's material can be missing in two ways, from the list or from the table. Both refuse the
// whole sandwich, with one report and storedName unchanged.
TEST_F(MaterialDatabaseSandwichesTest, MissingBuildingMaterialRefusesTheSandwich)
{
    struct Case {
        const char* what;
        std::vector<int> layers;
        bool storeUnknownInList;
    };
    // In both cases the first layer is valid, so anything written before the bad one is reached
    // would show in the counts.
    const Case cases[] = {
        {"index not in the list", {1, 9}, false},
        {"material in the list but not stored", {1, 4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The listener is shared by the cases, and each must add exactly one result.
        m_listener.results.clear();
        if (c.storeUnknownInList)
            m_materials.push_back(SampleMaterial("Never stored", 4, 1));
        std::string storedName = "untouched";
        EXPECT_EQ(Insert(SampleSandwich("Wall", c.layers), storedName), CDBAccess::kRefused);
        EXPECT_EQ(storedName, "untouched");
        EXPECT_EQ(RowCounts(), kEmptyTablesButMaterials);
        ASSERT_EQ(m_listener.results.size(), 1u);
        EXPECT_EQ(m_listener.results[0].first, 1);
    }
}

// "P_Q" with "R" and "P" with "Q_R" both join to "P_Q_R". The names differ, so no counter is
// added; the clash produces one message, and the second sandwich is stored all the same.
TEST_F(MaterialDatabaseSandwichesTest, TakenIdentifierIsShownAndTheSandwichStored)
{
    CompositeStruct first = SampleSandwich("R", {1});
    first.korvexId = "P_Q";
    CompositeStruct second = SampleSandwich("Q_R", {2});
    second.korvexId = "P";
    std::string storedName;
    ASSERT_EQ(Insert(first, storedName), 0);
    EXPECT_TRUE(m_ui->Messages().empty());
    ASSERT_EQ(Insert(second, storedName), 0);

    const auto shown = m_ui->Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, L"ERR");
    EXPECT_EQ(shown[0].text, L"KORVEXID already exists");
    EXPECT_EQ(shown[0].owner, nullptr);
    EXPECT_EQ(Scalar("SELECT count(*) FROM sandwich WHERE korvex_id = 'P_Q_R'"), "2");
}

// Names with quotes, SQL fragments or wildcards must be stored as given and found again by their
// identifier.
TEST_F(MaterialDatabaseSandwichesTest, HostileSandwichNamesAreStoredAndFoundExactly)
{
    const char* const names[] = {"a\"b", "a'b", "x\"); DROP TABLE \"layer\"; --", "x'); DROP TABLE sandwich; --", "%",
        "_", "name"};
    std::string storedName;
    // Stored ahead of "A_B", which as a pattern would match it, be taken for a used name and come
    // out with a counter.
    ASSERT_EQ(Insert(SampleSandwich("AxB", {1}), storedName), 0);
    ASSERT_EQ(Insert(SampleSandwich("A_B", {1}), storedName), 0);
    EXPECT_EQ(storedName, "A_B");
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Insert(SampleSandwich(name, {1}), storedName), 0);
        EXPECT_EQ(storedName, name);
    }
    const std::vector<CompositeStructWrapper> all = Database().GetSandwiches();
    ASSERT_EQ(all.size(), 2 + std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) {
        // The first two entries are "AxB" and "A_B", so the names from the array start at position
        // 2.
        EXPECT_EQ(all[i + 2].name, names[i]);
        const CompositeStructDefinition read = Database().GetSandwichByKorvexID(CUtils::StringUTF8ToWstring(all[i + 2].korvexId));
        EXPECT_EQ(read.index, all[i + 2].id);
        EXPECT_EQ(read.layers.size(), 1u);
    }
    // Each sandwich has one layer and one document, so all three counts agree; a lost row or table
    // would break this.
    EXPECT_EQ(Scalar("SELECT count(*) FROM layer"), std::to_string(all.size()));
    EXPECT_EQ(Scalar("SELECT count(*) FROM user_data"), std::to_string(all.size()));
    EXPECT_TRUE(m_listener.results.empty());
}

// Lets the insert break at its lines, the part that needs the sandwich to exist already, and
// expects nothing of it to remain.
TEST_F(MaterialDatabaseSandwichesTest, StatementFailingHalfWayLeavesNothing)
{
    Database();
    Exec("CREATE TRIGGER refuse BEFORE INSERT ON line_layer BEGIN SELECT RAISE(ABORT, 'no lines'); END");
    CompositeStruct sandwich = SampleSandwich("Wall", {1, 2});
    // Two default lines are enough to fire the trigger; without lines the insert would succeed.
    sandwich.lines.resize(2);
    std::string storedName;
    EXPECT_EQ(Insert(sandwich, storedName), SQLITE_CONSTRAINT);
    EXPECT_EQ(RowCounts(), kEmptyTablesButMaterials);
    ASSERT_EQ(m_listener.results.size(), 1u);
    EXPECT_EQ(m_listener.results[0].second, "no lines");
}

// Checks that a layer keeps a material row id beyond the signed 16-bit range, both in the table
// and in the lookup by material.
TEST_F(MaterialDatabaseSandwichesTest, LayersUseMaterialRowsAboveSixteenBits)
{
    // The fixture has already inserted materials, so SQLite's entry for the table exists and is
    // updated rather than inserted. The next row gets 39999 + 1.
    Exec("UPDATE sqlite_sequence SET seq = 39999 WHERE name = 'building_material'");
    m_materials.push_back(SampleMaterial("Far", 4, 1));
    ASSERT_EQ(StoreMaterial("Far", 4), 40000);
    std::string storedName;
    ASSERT_EQ(Insert(SampleSandwich("Wall", {4}), storedName), 0);
    const CompositeStructDefinition read = Database().GetSandwich(1);
    ASSERT_EQ(read.layers.size(), 1u);
    EXPECT_EQ(read.layers[0].buildingMaterial, 40000);
    EXPECT_EQ(read.layerMaterials[0].name, "Far");
    EXPECT_EQ(Database().GetSandwichesByBuildingMaterialID(40000).size(), 1u);
}

// Removal deletes the sandwich's own row and leaves its layers, so 2 + 1 = 3 remain. The lookup by
// material has to ignore layers whose sandwich is gone: material 1 was used in both and yields
// just "Slab".
TEST_F(MaterialDatabaseSandwichesTest, RemoveKeepsLayersButDropsTheSandwichFromLists)
{
    std::string storedName;
    ASSERT_EQ(Insert(SampleSandwich("Wall", {1, 2}), storedName), 0);
    ASSERT_EQ(Insert(SampleSandwich("Slab", {1}), storedName), 0);
    EXPECT_EQ(Database().RemoveSandwich(1), 0);
    EXPECT_EQ(Rows("SELECT name FROM sandwich"), std::vector<std::string> {"Slab"});
    EXPECT_EQ(Scalar("SELECT count(*) FROM layer"), "3");
    EXPECT_EQ(Database().GetSandwichesByBuildingMaterialID(m_rows[0]).size(), 1u);
    EXPECT_EQ(Database().GetSandwich(1).index, -1);
}

// The update compares the stored definition with the edited one by layer id: known layers are
// changed, absent ones deleted, and layers without an id added. Levels are numbered anew from 0,
// not from 1 as in an insert.
TEST_F(MaterialDatabaseSandwichesTest, UpdateKeepsRemovesAndAddsLayers)
{
    std::string storedName;
    ASSERT_EQ(Insert(SampleSandwich("Wall", {1, 2, 3}), storedName), 0);
    ASSERT_EQ(Insert(SampleSandwich("Other", {1}), storedName), 0);
    const std::string otherLayer = Scalar("SELECT id FROM layer WHERE sandwich = 2");

    CompositeStructDefinition stored = Database().GetSandwich(1);
    CompositeStructDefinition edited = stored;
    edited.name = "Wall edited";
    edited.flags = CompositeStruct::kRoof;
    // Takes out the middle layer, so the third moves to position 1 and gets the thickness set on
    // the next line.
    edited.layers.erase(edited.layers.begin() + 1);
    edited.layers[1].thickness = 0.5f;
    CompositeLayerStruct added;
    added.buildingMaterial = m_rows[1];
    added.thickness = 0.25f;
    edited.layers.push_back(added);
    // The same layer twice, both without an id, must give two rows and not be merged.
    edited.layers.push_back(added);
    // A layer id of another sandwich must not touch that sandwich's layer.
    CompositeLayerStruct foreign = added;
    foreign.layerId = std::stoi(otherLayer);
    edited.layers.push_back(foreign);
    EXPECT_EQ(Database().UpdateSandwich(stored, edited), 0);
    EXPECT_TRUE(m_listener.results.empty());

    // Ids 1 to 3 went to this sandwich and 4 to the other, so the additions are 5 and 6. The roof
    // flag changes the type of the kept layers to 4 as well.
    EXPECT_EQ(Rows("SELECT id, level, type, thickness FROM layer WHERE sandwich = 1 ORDER BY level, id"),
        (std::vector<std::string> {std::to_string(stored.layers[0].layerId) + "|0|4|" +
                                       Scalar("SELECT thickness FROM layer WHERE id = " +
                                           std::to_string(stored.layers[0].layerId)),
            std::to_string(stored.layers[2].layerId) + "|1|4|0.5", "5|2|4|0.25", "6|3|4|0.25"}));
    // Still at level 1 under its own sandwich. The entry with this id in the edited list was
    // dropped, which leaves two kept and two added layers, 4 in all.
    EXPECT_EQ(Rows("SELECT id, sandwich, level FROM layer WHERE sandwich = 2"),
        std::vector<std::string> {otherLayer + "|2|1"});
    EXPECT_EQ(Database().GetSandwich(1).name, "Wall edited");
    EXPECT_EQ(Database().GetSandwich(1).layers.size(), 4u);
}

// One row holds the position and is overwritten by later calls. Values are stored in full but read
// as 16 bits: 70000 returns as 4464, while -3 fits and is unchanged.
TEST_F(MaterialDatabaseSandwichesTest, DialogPositionIsStoredOnceAndReadBackCut)
{
    int x = -5;
    int y = -6;
    // With no position stored yet the call succeeds and leaves the variables alone, so the
    // caller's starting values act as defaults.
    EXPECT_EQ(Database().LoadSandwichDialogPosition(x, y), 0);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, -6);
    EXPECT_EQ(Database().StoreSandwichDialogPosition(100, 200), 0);
    EXPECT_EQ(Database().LoadSandwichDialogPosition(x, y), 0);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    EXPECT_EQ(Database().StoreSandwichDialogPosition(70000, -3), 0);
    EXPECT_EQ(Rows("SELECT dialog, x, y FROM dialogs"), std::vector<std::string> {"SANDWICH_MANAGER|70000|-3"});
    EXPECT_EQ(Database().LoadSandwichDialogPosition(x, y), 0);
    EXPECT_EQ(x, 70000 - 65536);
    EXPECT_EQ(y, -3);
}

// A document is replaced when its name exists in any case of ASCII letters and added otherwise.
// Wildcards in a name stand for themselves.
TEST_F(MaterialDatabaseSandwichesTest, UserDataRowsAreFoundByExactNameInAnyCase)
{
    KorvexUserData data;
    data.GetData("Block").SetAttribute("a", "1");
    const char* const names[] = {"Sandwich_1_UserData", "x'); DROP TABLE user_data; --", "%", "A_B"};
    for (const char* name : names)
        EXPECT_EQ(Database().SetKXUserData(data, name), 0);
    // Writing under an existing name again must not add a row.
    EXPECT_EQ(Database().SetKXUserData(data, "Sandwich_1_UserData"), 0);
    EXPECT_EQ(Scalar("SELECT count(*) FROM user_data"), std::to_string(std::size(names)));

    KorvexUserData read;
    // A name without a row gives 0 and an empty result, so the return value does not tell whether
    // a document was found.
    EXPECT_EQ(Database().GetKXUserData(read, "AxB"), 0);
    EXPECT_FALSE(read.HasData("Block"));
    EXPECT_EQ(Database().GetKXUserData(read, "sandwich_1_userdata"), 0);
    EXPECT_TRUE(read.HasData("Block"));

    KorvexUserData other;
    other.GetData("Other").SetAttribute("b", "2");
    EXPECT_EQ(Database().SetKXUserData(other, "a_b"), 0);
    // The old row "A_B" was reused and took over the new spelling.
    EXPECT_EQ(Rows("SELECT name FROM user_data WHERE value LIKE '%Other%'"), std::vector<std::string> {"a_b"});
    EXPECT_EQ(Scalar("SELECT count(*) FROM user_data"), std::to_string(std::size(names)));

    Exec("INSERT INTO user_data (name, value) VALUES ('broken', '<KorvexUserData><unclosed>')");
    KorvexUserData broken;
    // A document that cannot be parsed is told by a code above the base. The listener hears
    // nothing, since the SQL itself succeeded.
    EXPECT_GT(Database().GetKXUserData(broken, "broken"), KorvexUserData::kParseErrorBase);
    EXPECT_TRUE(m_listener.results.empty());
}

// The insert gathers these fields into one user data document and reading spreads them out again,
// so a field missing on either side would come back empty.
TEST_F(MaterialDatabaseSandwichesTest, StoredSandwichReadsBackItsUserData)
{
    CompositeStruct sandwich = SampleSandwich("Wall", {1});
    sandwich.ifcPropertiesXml =
        "<IFC><IFCProperties Name=\"Pset_WallCommon\"><Property Name=\"IsExternal\">1</Property></IFCProperties></IFC>";
    sandwich.propertySetsXml = "<Properties><Pset Guid=\"g1\"><Property Guid=\"p1\">v &amp; w</Property></Pset></Properties>";
    sandwich.thermalProperties.attributes = {{"name", L"Tepelná"}, {"u_value", L"0.18"}};
    SandwichAnchor anchor;
    anchor.name = L"Kotva";
    anchor.montage = "B";
    anchor.guid = "anchor-guid";
    anchor.rpanel = 1.5;
    sandwich.etics.usageCategory = L"C";
    sandwich.etics.panelWidth = 0.5;
    sandwich.etics.anchors = {anchor};
    std::string storedName;
    ASSERT_EQ(Insert(sandwich, storedName), 0);

    const CompositeStructDefinition read = Database().GetSandwich(1);
    EXPECT_EQ(read.ifcPropertiesXml, sandwich.ifcPropertiesXml);
    // Property sets are compared after both texts went through the same parse and serialize steps,
    // which takes differences in formatting out of the comparison.
    KorvexUserData written;
    written.GetPropertySets().SetFromSerializedData(sandwich.propertySetsXml);
    KorvexUserData readBack;
    readBack.GetPropertySets().SetFromSerializedData(read.propertySetsXml);
    std::string writtenText;
    std::string readText;
    written.Serialize(writtenText);
    readBack.Serialize(readText);
    EXPECT_EQ(readText, writtenText);
    // The ampersand must be escaped exactly once: a second escaping would give "&amp;amp;" and the
    // text would not be found.
    EXPECT_NE(readText.find("v &amp; w"), std::string::npos);
    EXPECT_EQ(read.thermalProperties.attributes, sandwich.thermalProperties.attributes);
    EXPECT_EQ(read.etics.usageCategory, L"C");
    EXPECT_EQ(read.etics.panelWidth, 0.5);
    ASSERT_EQ(read.etics.anchors.size(), 1u);
    EXPECT_EQ(read.etics.anchors[0].name, L"Kotva");
    EXPECT_EQ(read.etics.anchors[0].guid, "anchor-guid");
    EXPECT_EQ(read.etics.anchors[0].rpanel, 1.5);

    KorvexUserData stored;
    EXPECT_EQ(Database().GetSandwichUserData("kx_wall", stored), 0);
    EXPECT_TRUE(stored.HasData("Etics"));
}

// A sandwich stays readable when its document is missing or malformed: index and layers still come
// from their tables.
TEST_F(MaterialDatabaseSandwichesTest, SandwichWithoutStoredDocumentReadsEmptyUserData)
{
    std::string storedName;
    ASSERT_EQ(Insert(SampleSandwich("Wall", {1}), storedName), 0);
    Exec("DELETE FROM user_data");
    const CompositeStructDefinition read = Database().GetSandwich(1);
    EXPECT_EQ(read.ifcPropertiesXml, "");
    EXPECT_EQ(read.propertySetsXml, "");
    EXPECT_TRUE(read.thermalProperties.attributes.empty());
    // The expected values come from running the parser on an empty element, so the test follows
    // the parser's defaults instead of repeating them.
    TiXmlElement empty("Etics");
    EticsStruct expected;
    CMaterialXMLParser::ProcessEtics(&empty, expected);
    EXPECT_EQ(read.etics.usageCategory, expected.usageCategory);
    EXPECT_EQ(read.etics.montageType, expected.montageType);
    EXPECT_TRUE(read.etics.anchors.empty());

    Exec("INSERT INTO user_data (name, value) VALUES ('Sandwich_1_UserData', '<broken')");
    const CompositeStructDefinition broken = Database().GetSandwich(1);
    EXPECT_EQ(broken.index, 1);
    EXPECT_EQ(broken.layers.size(), 1u);
    EXPECT_TRUE(broken.etics.usageCategory.empty());
}

} // namespace
} // namespace korvex::test
