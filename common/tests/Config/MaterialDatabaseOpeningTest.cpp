/*
 * Checks what opening a material database does to the file beneath it. A new file receives the
 * whole schema, a current one keeps its bytes, an older one gains columns, and a path or file that
 * cannot be opened is reported to the listener with code 1. Each test prepares the file or m_path
 * before its first Database() call, because that call does the opening. The outcome is then read
 * back through the fixture's SQL helpers, the raw file bytes or the listener's recorded results.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <sqlite3.h>

#include "support/MaterialDatabaseFixture.h"
#include "utils.h"

namespace korvex::test {
namespace {

using MaterialDatabaseOpeningTest = MaterialDatabaseTest;

const std::vector<std::string> kBuildingMaterialColumns = {"id|integer|1|NULL|1", "korvex_id|TEXT|0|NULL|0",
    "name|TEXT|0|NULL|0", "manufacturer|TEXT|0|NULL|0", "description|TEXT|0|NULL|0", "cutfill|integer|0|NULL|0",
    "cutfillbackgroundpen|integer|0|NULL|0", "cutfillpen_rgb|integer|0|NULL|0", "cutfillpen_type|integer|0|NULL|0",
    "cutfillpen_thickness|REAL|0|NULL|0", "heatcapacity|REAL|0|NULL|0", "cutfillorientation|TEXT|0|NULL|0",
    "connpriority|integer|0|NULL|0", "thermalconductivity|REAL|0|NULL|0", "cutmaterial|integer|0|NULL|0",
    "density|REAL|0|NULL|0", "flags|integer|0|NULL|0", "embodiedenergy|REAL|0|NULL|0",
    "showuncutlines|integer|0|NULL|0", "embodiedcarbon|REAL|0|NULL|0", "collisiondetection|integer|0|NULL|0",
    "texturename|TEXT|0|NULL|0", "fillindex|integer|0|NULL|0", "textstatus|integer|0|NULL|0",
    "fillcolor|integer|0|NULL|0", "xsize|REAL|0|NULL|0", "ysize|REAL|0|NULL|0", "rotationangle|REAL|0|NULL|0",
    "img_emissioncolor|integer|0|NULL|0", "img_surfacecolor|integer|0|NULL|0", "img_specularcolor|integer|0|NULL|0",
    "img_type|integer|0|NULL|0", "img_ambientreflection|integer|0|NULL|0", "img_diffusereflection|integer|0|NULL|0",
    "img_specularreflection|integer|0|NULL|0", "img_transparency|integer|0|NULL|0", "img_shine|integer|0|NULL|0",
    "img_transparencyattenuation|integer|0|NULL|0", "img_emissionattenuation|integer|0|NULL|0",
    "surf_file|TEXT|0|NULL|0", "cut_fill_type_allplan|integer|0|NULL|0", "cut_fill_pattern_allplan|integer|0|NULL|0",
    "cut_fill_style_allplan|integer|0|NULL|0"};

// SQLite hands back a default as the SQL text it was declared with, so DEFAULT '0' shows up here
// with its quotes.
const std::vector<std::string> kLayerColumns = {"id|integer|1|NULL|1", "sandwich|integer|0|NULL|0",
    "building_material|integer|0|NULL|0", "description|TEXT|0|NULL|0", "level|integer|0|NULL|0",
    "type|TEXT|0|NULL|0", "thickness|REAL|0|NULL|0", "weight|integer|0|NULL|0", "rvt_function|integer|1|'0'|0",
    "allp_unit_id|integer|1|'0'|0", "allp_trade_id|integer|1|'0'|0", "allp_layer_id|integer|1|'0'|0"};

TEST_F(MaterialDatabaseOpeningTest, FreshFileHoldsEveryTableAndColumn)
{
    // Opening alone must create the tables; no operation is called on the database before it is
    // closed.
    Database();
    CloseDatabase();
    EXPECT_TRUE(m_listener.results.empty());

    EXPECT_EQ(Columns("building_material"), kBuildingMaterialColumns);
    EXPECT_EQ(Columns("layer"), kLayerColumns);
    EXPECT_EQ(Columns("attributes"), (std::vector<std::string> {"id|integer|1|NULL|1", "name|TEXT|0|NULL|0",
                                         "type|TEXT|0|NULL|0", "archicad_id|TEXT|0|NULL|0", "allplan_id|TEXT|0|NULL|0"}));
    EXPECT_EQ(Columns("b_m_attr_values"),
        (std::vector<std::string> {"id|integer|1|NULL|1", "building_material_id|integer|0|NULL|0",
            "attr_id|integer|0|NULL|0", "value|TEXT|0|NULL|0"}));
    EXPECT_EQ(Columns("sandwich"), (std::vector<std::string> {"id|integer|1|NULL|1", "korvex_id|TEXT|0|NULL|0",
                                       "name|text|0|NULL|0", "description|text|0|NULL|0", "image|TEXT|0|NULL|0"}));
    EXPECT_EQ(Columns("line_layer"),
        (std::vector<std::string> {"id|integer|1|NULL|1", "sandwich|integer|0|NULL|0", "pen|integer|0|NULL|0",
            "color|integer|0|NULL|0", "line_type|integer|0|NULL|0", "level|integer|0|NULL|0"}));
    EXPECT_EQ(Columns("dialogs"), (std::vector<std::string> {"id|integer|1|NULL|1", "dialog|TEXT|1|NULL|0",
                                      "x|integer|0|NULL|0", "y|integer|0|NULL|0"}));
    EXPECT_EQ(Columns("user_data"),
        (std::vector<std::string> {"id|integer|1|NULL|1", "name|TEXT|1|NULL|0", "value|TEXT|1|NULL|0"}));

    // The stored CREATE statement shows what the column list cannot: the exact spacing, the tab
    // before the comma and the foreign key clause. A change of whitespace in the schema text fails
    // here.
    const std::string create = Scalar("SELECT sql FROM sqlite_master WHERE name = 'building_material'");
    EXPECT_NE(create.find("\"surf_file\" TEXT NULL\t, \"cut_fill_type_allplan\" integer NULL"), std::string::npos);
    EXPECT_NE(Scalar("SELECT sql FROM sqlite_master WHERE name = 'b_m_attr_values'").find("\"value\" TEXT NULL , FOREIGN"),
        std::string::npos);
}

TEST_F(MaterialDatabaseOpeningTest, UpToDateFileIsLeftUnchanged)
{
    Database();
    CloseDatabase();
    // Comparing bytes catches a write that leaves the schema the same, since SQLite also updates
    // its file header when it commits. The check for emptiness keeps two empty reads from passing
    // as equal.
    const std::string before = ReadFile(m_path);
    ASSERT_FALSE(before.empty());
    Database();
    CloseDatabase();
    EXPECT_EQ(ReadFile(m_path), before);
    EXPECT_TRUE(m_listener.results.empty());
}

TEST_F(MaterialDatabaseOpeningTest, OldTablesGainTheirNewColumns)
{
    // The tables must exist before the first Database() call so that opening meets an old layout.
    // The layer table already has allp_unit_id but lacks the other two allp columns, so a column's
    // presence has to be judged singly, not by group.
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
    // SQLite appends added columns, hence three old ones followed by four new ones. Columns such
    // as manufacturer are not added to an old table, so the upgraded layout still differs from
    // that of a fresh file.
    EXPECT_EQ(Columns("building_material"),
        (std::vector<std::string> {"id|integer|1|NULL|1", "name|TEXT|0|NULL|0", "surf_file|TEXT|0|NULL|0",
            "korvex_id|TEXT|0|NULL|0", "cut_fill_type_allplan|integer|0|NULL|0",
            "cut_fill_pattern_allplan|integer|0|NULL|0", "cut_fill_style_allplan|integer|0|NULL|0"}));
    EXPECT_EQ(Rows("SELECT name, korvex_id, cut_fill_type_allplan FROM building_material"),
        (std::vector<std::string> {"Old brick|NULL|NULL"}));
    EXPECT_EQ(Columns("sandwich").back(), "korvex_id|TEXT|0|NULL|0");
    EXPECT_EQ(Columns("layer"),
        (std::vector<std::string> {"id|integer|1|NULL|1", "sandwich|integer|0|NULL|0", "allp_unit_id|integer|1|'0'|0",
            "allp_trade_id|integer|1|'0'|0", "allp_layer_id|integer|1|'0'|0"}));
    // A NOT NULL column can join a table that has rows only with a non-null default. The existing
    // row therefore reads 0 in both new columns and keeps its own 5.
    EXPECT_EQ(Rows("SELECT allp_unit_id, allp_trade_id, allp_layer_id FROM layer"),
        (std::vector<std::string> {"5|0|0"}));
    // Reading a material has to work even though this table still lacks most of the columns of a
    // fresh one.
    EXPECT_EQ(Database().GetBuildingMaterial(1).name, "Old brick");
}

TEST_F(MaterialDatabaseOpeningTest, MissingFolderReportsTwiceAndEveryOperationFails)
{
    // SQLite creates a missing file but not a missing folder, so this open must fail.
    m_path = (m_folder / "no such folder" / "m.db").string();
    CDBAccess& database = Database();
    // An assertion, not an expectation, because the lines below index both entries.
    ASSERT_EQ(m_listener.results.size(), 2u);
    EXPECT_EQ(m_listener.results[0].first, 1);
    EXPECT_EQ(m_listener.results[1].first, 1);
    EXPECT_FALSE(m_listener.results[0].second.empty());
    EXPECT_FALSE(std::filesystem::exists(m_folder / "no such folder"));

    // Drops the two opening reports so that the loop at the end sees just those made by the
    // operations.
    m_listener.results.clear();
    EXPECT_TRUE(database.GetBuildingMaterialIds().empty());
    std::wstring surfaceFile;
    EXPECT_NE(database.InsertBuildingMaterial(SampleMaterial("Brick", 1, 1), {SampleSurface(1)}, surfaceFile), 0);
    std::string storedName;
    EXPECT_NE(database.InsertSandwich(SampleSandwich("Wall", {}), {}, storedName), 0);
    EXPECT_EQ(database.GetSandwich(1).index, -1);
    // Storing returns SQLite's own misuse code, while loading below returns 1. Callers can rely on
    // non-zero meaning failure, not on one shared value.
    EXPECT_EQ(database.StoreSandwichDialogPosition(1, 2), SQLITE_MISUSE);
    // Recognisable values show that a failed load leaves the caller's position as it was.
    int x = 3;
    int y = 4;
    EXPECT_EQ(database.LoadSandwichDialogPosition(x, y), 1);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    ASSERT_FALSE(m_listener.results.empty());
    for (const auto& [code, message] : m_listener.results)
        EXPECT_EQ(code, 1) << message;
}

TEST_F(MaterialDatabaseOpeningTest, FileThatIsNoDatabaseReportsTheSameTextTwice)
{
    // These bytes lack the SQLite header. SQLite reads the header only when the file is first
    // used, so such a file is refused later than a missing folder is.
    WriteFile(m_path, std::string(4096, 'x'));
    Database();
    ASSERT_EQ(m_listener.results.size(), 2u);
    EXPECT_EQ(m_listener.results[0], m_listener.results[1]);
    // A refused file must not be overwritten or replaced by a fresh database.
    EXPECT_EQ(ReadFile(m_path), std::string(4096, 'x'));
}

TEST_F(MaterialDatabaseOpeningTest, NullListenerIsAllowed)
{
    // This open fails with nobody to report to, and the query after it must still return an empty
    // list. The second database shows that ordinary work needs no listener either.
    CDBAccess missing(WidePath(m_folder / "missing" / "m.db"), nullptr);
    EXPECT_TRUE(missing.GetSandwiches().empty());
    CDBAccess fresh(WidePath(m_folder / "fresh.db"), nullptr);
    std::string storedName;
    EXPECT_EQ(fresh.InsertSandwich(SampleSandwich("Wall", {}), {}, storedName), 0);
    EXPECT_EQ(fresh.GetSandwiches().size(), 1u);
}

} // namespace
} // namespace korvex::test
