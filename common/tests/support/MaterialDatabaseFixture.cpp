/*
 * Gives each test its own database file and two independent ways into it: the database object
 * under test and a plain SQLite connection that checks or prepares what is stored. Both open on
 * first use, so a test that needs one never opens the other. The text helpers build on each other:
 * Scalar, Columns and RowCounts all end in Rows, which goes through the plain connection. The
 * sample builders give fixed values, so that expected results can be written out in a test.
 */
#include "support/MaterialDatabaseFixture.h"

#include <sqlite3.h>

#include "Library/utils.h"

namespace korvex::test {

MaterialDatabaseTest::MaterialDatabaseTest() : m_path((m_folder / "materiály.db").string()) {}

MaterialDatabaseTest::~MaterialDatabaseTest()
{
    // Both connections close here, before the members are destroyed and the temporary folder with
    // them.
    m_database.reset();
    if (m_raw != nullptr)
        sqlite3_close(m_raw);
}

CDBAccess& MaterialDatabaseTest::Database()
{
    if (!m_database)
        m_database = std::make_unique<CDBAccess>(CUtils::StringUTF8ToWstring(m_path), &m_listener);
    return *m_database;
}

sqlite3* MaterialDatabaseTest::Raw()
{
    // A failed open is reported once: SQLite normally hands back a handle even then, so later
    // calls return that handle and the destructor closes it.
    if (m_raw == nullptr && sqlite3_open(m_path.c_str(), &m_raw) != SQLITE_OK)
        ADD_FAILURE() << "cannot open " << m_path;
    return m_raw;
}

void MaterialDatabaseTest::Exec(const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(Raw(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << (error != nullptr ? error : "");
    // The message belongs to SQLite's allocator; freeing null after a success does nothing.
    sqlite3_free(error);
}

std::vector<std::string> MaterialDatabaseTest::Rows(const std::string& sql)
{
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(Raw(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        // A failed prepare leaves the statement null, so there is nothing to finalize on this
        // path.
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(Raw());
        return rows;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const unsigned char* text = sqlite3_column_text(statement, i);
            // A row of 1, NULL and 'a' becomes "1|NULL|a". SQLite gives a null pointer for NULL,
            // which a string cannot be built from.
            row += (i == 0 ? "" : "|") + std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
}

std::string MaterialDatabaseTest::Scalar(const std::string& sql)
{
    const std::vector<std::string> rows = Rows(sql);
    // A stored text "NULL" reads as empty too, since Rows writes both the same way.
    return rows.empty() || rows.front() == "NULL" ? std::string() : rows.front();
}

std::vector<std::string> MaterialDatabaseTest::Columns(const std::string& table)
{
    std::vector<std::string> columns;
    // The quotes around notnull are needed because the bare word is an SQL operator. An integer
    // primary key column can read "id|INTEGER|0|NULL|1".
    for (const std::string& row : Rows("SELECT name, upper(type), \"notnull\", dflt_value, pk FROM pragma_table_info('" + table + "')"))
        columns.push_back(row);
    return columns;
}

std::string MaterialDatabaseTest::RowCounts()
{
    // Gives text such as "building_material=2 attributes=0 ", with a space after the last count
    // too, so two snapshots can be compared as strings.
    std::string counts;
    for (const char* table :
        {"building_material", "attributes", "b_m_attr_values", "sandwich", "layer", "line_layer", "dialogs", "user_data"})
        counts += std::string(table) + "=" + Scalar(std::string("SELECT count(*) FROM \"") + table + "\"") + " ";
    return counts;
}

MaterialStruct MaterialDatabaseTest::SampleSurface(int16_t index)
{
    MaterialStruct surface;
    surface.index = index;
    surface.textureLocation = "textures/brick.jpg";
    surface.fillIndex = 7;
    surface.textureXSize = 1.5;
    return surface;
}

BuildingMaterialStruct MaterialDatabaseTest::SampleMaterial(const std::string& name, int index, int16_t surface)
{
    BuildingMaterialStruct material;
    material.name = name;
    material.index = index;
    material.cutMaterial = surface;
    material.density = 1800.0;
    return material;
}

int MaterialDatabaseTest::StoreMaterial(const std::string& name, int index)
{
    std::wstring surfaceFile;
    // The material refers to surface index 1, the one surface passed along with it. A failed
    // expectation does not stop the function, and stoi then throws if no row has the name.
    EXPECT_EQ(Database().InsertBuildingMaterial(SampleMaterial(name, index, 1), {SampleSurface(1)}, surfaceFile), 0);
    return std::stoi(Scalar("SELECT id FROM building_material WHERE name = '" + name + "'"));
}

CompositeStruct MaterialDatabaseTest::SampleSandwich(const std::string& name, const std::vector<int>& materialIndexes)
{
    CompositeStruct sandwich;
    sandwich.name = name;
    sandwich.korvexId = "KX";
    sandwich.flags = CompositeStruct::kWall | CompositeStruct::kSlab;
    // Thickness grows per layer so that layers can be told apart and their order checked. Indexes
    // 3 and 5 give thicknesses of about 0.1 and 0.15, unit ids 30 and 50, and trade ids 300 and
    // 500.
    float thickness = 0.1f;
    for (int index : materialIndexes) {
        CompositeLayerStruct layer;
        layer.buildingMaterial = index;
        layer.thickness = thickness;
        layer.allplanUnitId = index * 10;
        layer.allplanTradeId = index * 100;
        sandwich.layers.push_back(layer);
        thickness += 0.05f;
    }
    return sandwich;
}

} // namespace korvex::test
