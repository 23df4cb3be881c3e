#pragma once
// A material database file in a fresh temporary folder, the listener that records
// what the database reports, a second plain connection to look at the file, and
// sample records to store.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Catalogue/BuildingMaterialStruct.h"
#include "Catalogue/CompositeStruct.h"
#include "Catalogue/MaterialStruct.h"
#include "Catalogue/CDBAccess.h"
#include "Catalogue/MDBAccessListener.h"
#include "support/TempDir.h"

struct sqlite3;

namespace korvex::test {

class RecordingDBListener : public MDBAccessListener {
public:
    void OnResult(int code, const char* message) override { results.emplace_back(code, message); }
    std::vector<std::pair<int, std::string>> results;
};

class MaterialDatabaseTest : public testing::Test {
protected:
    MaterialDatabaseTest();
    ~MaterialDatabaseTest() override;

    // The database object over the file (opened on first use).
    CDBAccess& Database();
    // Closes the database object, so that the file can be inspected or reopened.
    void CloseDatabase() { m_database.reset(); }

    // Runs statements on a plain connection of the file's own.
    void Exec(const std::string& sql);
    // Column 0 of the first row as text; "" for no row or NULL.
    std::string Scalar(const std::string& sql);
    // Every row's columns joined by "|".
    std::vector<std::string> Rows(const std::string& sql);
    // "name TYPE notnull default pk" of every column, the declared type upper-cased.
    std::vector<std::string> Columns(const std::string& table);
    // The number of rows of each of the eight tables, in one text.
    std::string RowCounts();

    // A surface material and a building material using it.
    static MaterialStruct SampleSurface(int16_t index);
    static BuildingMaterialStruct SampleMaterial(const std::string& name, int index, int16_t surface);
    // Inserts a material of that name (surface 1) and answers its row id.
    int StoreMaterial(const std::string& name, int index);
    // A sandwich with one layer per given material index.
    static CompositeStruct SampleSandwich(const std::string& name, const std::vector<int>& materialIndexes);

    TempDir m_folder {"korvex-matdb"};
    std::string m_path;
    RecordingDBListener m_listener;

private:
    sqlite3* Raw();

    std::unique_ptr<CDBAccess> m_database;
    sqlite3* m_raw = nullptr;
};

} // namespace korvex::test
