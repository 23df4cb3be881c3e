#pragma once
// The row of the material database's "building_material" table: its 43 columns in
// table order, the statements built from them and the mapping between a row and a
// stored building material. Internal to the library.
#include <string>
#include <vector>

#include "Catalogue/BuildingMaterialStruct.h"
#include "Catalogue/BuildingMaterialStructDefinition.h"
#include "Catalogue/MaterialStruct.h"
#include "Catalogue/DBValue.h"

struct sqlite3_stmt;

class BuildingMaterialRow {
public:
    // CREATE TABLE IF NOT EXISTS with every column.
    static const char* CreateStatement();
    // Every column, the row whose "id" is the one parameter.
    static const char* SelectStatement();
    // Every column but "id" and "korvex_id", as InsertValues gives them.
    static const char* InsertStatement();
    // Every column, as ReplaceValues gives them.
    static const char* ReplaceStatement();

    static std::vector<DBValue> InsertValues(const BuildingMaterialStruct& material, const MaterialStruct& surface,
        const std::wstring& surfaceFile);
    static std::vector<DBValue> ReplaceValues(int64_t id, const BuildingMaterialStructDefinition& definition);
    // Fills the definition from a row of SelectStatement; 16-bit members are cut.
    static void Read(sqlite3_stmt* statement, BuildingMaterialStructDefinition& definition);
};
