/*
 * Covers what happens when CDBAccess opens a file: a new one gets the full set of tables, an older
 * one gains certain columns, a current one stays as it is, and one that cannot be used is
 * reported. Database() opens m_path and CloseDatabase() lets go of it, so a test has to prepare
 * the path or the old tables before its first Database() call. The tables are then inspected with
 * raw SQL, and whole files are compared byte by byte.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <sqlite3.h>

#include "Library/utils.h"
#include "support/MaterialDatabaseFixture.h"

namespace korvex::test {
namespace {

using MaterialDatabaseOpeningTest = MaterialDatabaseTest;

// An entry reads name, type, not-null flag, default and primary-key flag. The vectors are compared
// in order, so the position of a column counts too.
const std::vector<std::string> kBuildingMaterialColumns = {"id|INTEGER|1|NULL|1", "korvex_id|TEXT|0|NULL|0",
    "name|TEXT|0|NULL|0", "manufacturer|TEXT|0|NULL|0", "description|TEXT|0|NULL|0", "cutfill|INTEGER|0|NULL|0",
    "cutfillbackgroundpen|INTEGER|0|NULL|0", "cutfillpen_rgb|INTEGER|0|NULL|0", "cutfillpen_type|INTEGER|0|NULL|0",
    "cutfillpen_thickness|REAL|0|NULL|0", "heatcapacity|REAL|0|NULL|0", "cutfillorientation|TEXT|0|NULL|0",
    "connpriority|INTEGER|0|NULL|0", "thermalconductivity|REAL|0|NULL|0", "cutmaterial|INTEGER|0|NULL|0",
    "density|REAL|0|NULL|0", "flags|INTEGER|0|NULL|0", "embodiedenergy|REAL|0|NULL|0",
    "showuncutlines|INTEGER|0|NULL|0", "embodiedcarbon|REAL|0|NULL|0", "collisiondetection|INTEGER|0|NULL|0",
    "texturename|TEXT|0|NULL|0", "fillindex|INTEGER|0|NULL|0", "textstatus|INTEGER|0|NULL|0",
    "fillcolor|INTEGER|0|NULL|0", "xsize|REAL|0|NULL|0", "ysize|REAL|0|NULL|0", "rotationangle|REAL|0|NULL|0",
    "img_emissioncolor|INTEGER|0|NULL|0", "img_surfacecolor|INTEGER|0|NULL|0", "img_specularcolor|INTEGER|0|NULL|0",
    "img_type|INTEGER|0|NULL|0", "img_ambientreflection|INTEGER|0|NULL|0", "img_diffusereflection|INTEGER|0|NULL|0",
    "img_specularreflection|INTEGER|0|NULL|0", "img_transparency|INTEGER|0|NULL|0", "img_shine|INTEGER|0|NULL|0",
    "img_transparencyattenuation|INTEGER|0|NULL|0", "img_emissionattenuation|INTEGER|0|NULL|0",
    "surf_file|TEXT|0|NULL|0", "cut_fill_type_allplan|INTEGER|0|NULL|0", "cut_fill_pattern_allplan|INTEGER|0|NULL|0",
    "cut_fill_style_allplan|INTEGER|0|NULL|0"};

// The last four columns are NOT NULL with a default. SQLite demands a non-null default when such a
// column is added to an existing table, and the quotes belong to the default as written in the
// SQL.
const std::vector<std::string> kLayerColumns = {"id|INTEGER|1|NULL|1", "sandwich|INTEGER|0|NULL|0",
    "building_material|INTEGER|0|NULL|0", "description|TEXT|0|NULL|0", "level|INTEGER|0|NULL|0",
    "type|TEXT|0|NULL|0", "thickness|REAL|0|NULL|0", "weight|INTEGER|0|NULL|0", "rvt_function|INTEGER|1|'0'|0",
    "allp_unit_id|INTEGER|1|'0'|0", "allp_trade_id|INTEGER|1|'0'|0", "allp_layer_id|INTEGER|1|'0'|0"};

// Compares a new file with the column lists above, table by table. A column added to the schema
// has to be added here at the same position.
TEST_F(MaterialDatabaseOpeningTest, FreshFileHoldsEveryTableAndColumn)
{
    Database();
    CloseDatabase();
    EXPECT_TRUE(m_listener.results.empty());

    EXPECT_EQ(Columns("building_material"), kBuildingMaterialColumns);
    EXPECT_EQ(Columns("layer"), kLayerColumns);
    EXPECT_EQ(Columns("attributes"), (std::vector<std::string> {"id|INTEGER|1|NULL|1", "name|TEXT|0|NULL|0",
                                         "type|TEXT|0|NULL|0", "archicad_id|TEXT|0|NULL|0", "allplan_id|TEXT|0|NULL|0"}));
    EXPECT_EQ(Columns("b_m_attr_values"),
        (std::vector<std::string> {"id|INTEGER|1|NULL|1", "building_material_id|INTEGER|0|NULL|0",
            "attr_id|INTEGER|0|NULL|0", "value|TEXT|0|NULL|0"}));
    EXPECT_EQ(Columns("sandwich"), (std::vector<std::string> {"id|INTEGER|1|NULL|1", "korvex_id|TEXT|0|NULL|0",
                                       "name|TEXT|0|NULL|0", "description|TEXT|0|NULL|0", "image|TEXT|0|NULL|0"}));
    EXPECT_EQ(Columns("line_layer"),
        (std::vector<std::string> {"id|INTEGER|1|NULL|1", "sandwich|INTEGER|0|NULL|0", "pen|INTEGER|0|NULL|0",
            "color|INTEGER|0|NULL|0", "line_type|INTEGER|0|NULL|0", "level|INTEGER|0|NULL|0"}));
    EXPECT_EQ(Columns("dialogs"), (std::vector<std::string> {"id|INTEGER|1|NULL|1", "dialog|TEXT|1|NULL|0",
                                      "x|INTEGER|0|NULL|0", "y|INTEGER|0|NULL|0"}));
    EXPECT_EQ(Columns("user_data"),
        (std::vector<std::string> {"id|INTEGER|1|NULL|1", "name|TEXT|1|NULL|0", "value|TEXT|1|NULL|0"}));

    // The column list hides spacing and the letter case of types, so the stored CREATE text is
    // searched too. It holds the statement as written, down to the tab before the comma; a change
    // of layout breaks this check even if the columns stay the same.
    const std::string create = Scalar("SELECT sql FROM sqlite_master WHERE name = 'building_material'");
    EXPECT_NE(create.find("\"surf_file\" TEXT NULL\t, \"cut_fill_type_allplan\" integer NULL"), std::string::npos);
    EXPECT_NE(Scalar("SELECT sql FROM sqlite_master WHERE name = 'sandwich'").find("\"name\" text, \"description\" text"),
        std::string::npos);
    // The match runs on into FOREIGN, which shows that a foreign key clause follows the last
    // column.
    EXPECT_NE(Scalar("SELECT sql FROM sqlite_master WHERE name = 'b_m_attr_values'").find("\"value\" TEXT NULL , FOREIGN"),
        std::string::npos);
}

// Opening a current file must not write to it. Even a write that changes no data would show,
// because SQLite counts changes in the file header.
TEST_F(MaterialDatabaseOpeningTest, UpToDateFileIsLeftUnchanged)
{
    Database();
    CloseDatabase();
    const std::string before = ReadFile(m_path);
    // Two empty reads would also compare equal, so the first one must have content.
    ASSERT_FALSE(before.empty());
    Database();
    CloseDatabase();
    EXPECT_EQ(ReadFile(m_path), before);
    EXPECT_TRUE(m_listener.results.empty());
}

// Builds tables in an older shape, opens the file and expects the newer columns with the old rows
// intact. Columns outside that upgrade, such as description in building_material or rvt_function
// in layer, are not added.
TEST_F(MaterialDatabaseOpeningTest, OldTablesGainTheirNewColumns)
{
    // Runs before the first Database() call, so that opening meets existing tables. The layer
    // table already has allp_unit_id, to show that a partly upgraded table gets just the columns
    // it lacks.
    Exec("CREATE TABLE \"building_material\" (\"id\" integer NOT NULL PRIMARY KEY AUTOINCREMENT, \"name\" TEXT NULL, "
         "\"surf_file\" TEXT NULL);"
         "INSERT INTO building_material (name) VALUES ('Old brick');"
         "CREATE TABLE \"sandwich\" (\"id\" integer NOT NULL PRIMARY KEY AUTOINCREMENT, \"name\" text, \"description\" "
         "text, \"image\" TEXT);"
         "CREATE TABLE \"layer\" ( \"id\" integer NOT NULL PRIMARY KEY AUTOINCREMENT, \"sandwich\" integer NULL, "
         "\"allp_unit_id\" integer NOT NULL DEFAULT '0');"
         "INSERT INTO layer (sandwich, allp_unit_id) VALUES (1, 5);");

    Database();
    EXPECT_TRUE(m_listener.results.empty());
    // ALTER TABLE appends, so korvex_id follows surf_file here, whereas in a new file it is the
    // second column.
    EXPECT_EQ(Columns("building_material"),
        (std::vector<std::string> {"id|INTEGER|1|NULL|1", "name|TEXT|0|NULL|0", "surf_file|TEXT|0|NULL|0",
            "korvex_id|TEXT|0|NULL|0", "cut_fill_type_allplan|INTEGER|0|NULL|0",
            "cut_fill_pattern_allplan|INTEGER|0|NULL|0", "cut_fill_style_allplan|INTEGER|0|NULL|0"}));
    EXPECT_EQ(Rows("SELECT name, korvex_id, cut_fill_type_allplan FROM building_material"),
        (std::vector<std::string> {"Old brick|NULL|NULL"}));
    EXPECT_EQ(Columns("sandwich").back(), "korvex_id|TEXT|0|NULL|0");
    EXPECT_EQ(Columns("layer"),
        (std::vector<std::string> {"id|INTEGER|1|NULL|1", "sandwich|INTEGER|0|NULL|0", "allp_unit_id|INTEGER|1|'0'|0",
            "allp_trade_id|INTEGER|1|'0'|0", "allp_layer_id|INTEGER|1|'0'|0"}));
    // The existing 5 is kept and the two added columns take their default 0.
    EXPECT_EQ(Rows("SELECT allp_unit_id, allp_trade_id, allp_layer_id FROM layer"),
        (std::vector<std::string> {"5|0|0"}));
    // Reading works even though columns such as density are absent from this old table.
    EXPECT_EQ(Database().GetBuildingMaterial(1).name, "Old brick");
}

// SQLite creates a missing file but not a missing folder, so opening fails. The object still
// exists afterwards, and each call on it has to fail or return an empty result.
TEST_F(MaterialDatabaseOpeningTest, MissingFolderReportsTwiceAndEveryOperationFails)
{
    m_path = (m_folder / "no such folder" / "m.db").string();
    CDBAccess& database = Database();
    ASSERT_EQ(m_listener.results.size(), 2u);
    EXPECT_EQ(m_listener.results[0].first, 1);
    EXPECT_EQ(m_listener.results[1].first, 1);
    EXPECT_FALSE(m_listener.results[0].second.empty());
    EXPECT_FALSE(std::filesystem::exists(m_folder / "no such folder"));

    // Drops the two results from opening, so the loop at the end sees those of the operations
    // alone.
    m_listener.results.clear();
    EXPECT_TRUE(database.GetBuildingMaterialIds().empty());
    std::wstring surfaceFile;
    EXPECT_NE(database.InsertBuildingMaterial(SampleMaterial("Brick", 1, 1), {SampleSurface(1)}, surfaceFile), 0);
    std::string storedName;
    EXPECT_NE(database.InsertSandwich(SampleSandwich("Wall", {}), {}, storedName), 0);
    EXPECT_EQ(database.GetSandwich(1).index, -1);
    // Storing passes on the SQLite code, while loading below returns 1 and leaves both variables
    // as they were.
    EXPECT_EQ(database.StoreSandwichDialogPosition(1, 2), SQLITE_MISUSE);
    int x = 3;
    int y = 4;
    EXPECT_EQ(database.LoadSandwichDialogPosition(x, y), 1);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    ASSERT_FALSE(m_listener.results.empty());
    // The listener gets 1 for each failure, whatever number the call itself returned.
    for (const auto& [code, message] : m_listener.results)
        EXPECT_EQ(code, 1) << message;
}

// SQLite looks at the header when it first reads the file, not when it opens it, so the failure
// appears with the first statements. The foreign content must be left as it was.
TEST_F(MaterialDatabaseOpeningTest, FileThatIsNoDatabaseReportsTheSameTextTwice)
{
    WriteFile(m_path, std::string(4096, 'x'));
    Database();
    ASSERT_EQ(m_listener.results.size(), 2u);
    EXPECT_EQ(m_listener.results[0], m_listener.results[1]);
    EXPECT_EQ(ReadFile(m_path), std::string(4096, 'x'));
}

// Takes both paths without a listener: one object that has errors to report and one that works
// normally.
TEST_F(MaterialDatabaseOpeningTest, NullListenerIsAllowed)
{
    CDBAccess missing(WidePath(m_folder / "missing" / "m.db"), nullptr);
    EXPECT_TRUE(missing.GetSandwiches().empty());
    CDBAccess fresh(WidePath(m_folder / "fresh.db"), nullptr);
    std::string storedName;
    EXPECT_EQ(fresh.InsertSandwich(SampleSandwich("Wall", {}), {}, storedName), 0);
    EXPECT_EQ(fresh.GetSandwiches().size(), 1u);
}

} // namespace
} // namespace korvex::test
