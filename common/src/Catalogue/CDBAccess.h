#pragma once
// The material database: one open SQLite connection to one file holding building
// materials, sandwiches (composite structures) with their layers and line layers,
// free attributes, dialog positions and named user-data documents. Opening brings
// the file's tables and columns up to date; nothing else migrates.
//
// Every value is bound to its statement, never written into the statement text,
// so a value may hold any character: a double quote in a free-attribute value is
// stored as given, not replaced by an apostrophe (which only kept a value from
// ending a statement whose text it was written into).
// Names are compared with "= ? COLLATE NOCASE": ASCII case is ignored, no character
// acts as a wildcard. Row ids are read in full. Every writing operation runs in one
// transaction that is rolled back when any of its statements fails, so a failed
// operation leaves nothing behind.
//
// Failures go to the listener (code 1 with SQLite's error text); the int operations
// answer 0 on success, a positive SQLite result code on failure, or the values that
// each names. No operation throws for database failures. An object is used by one
// thread at a time.
//
// The static statement functions serve the localisation database too: failures go
// to the listener (when one is given) with code 1 and SQLite's error text.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Catalogue/BuildingMaterialStruct.h"
#include "Catalogue/BuildingMaterialStructDefinition.h"
#include "Catalogue/CompositeStruct.h"
#include "Catalogue/CompositeStructDefinition.h"
#include "Catalogue/CompositeStructWrapper.h"
#include "Catalogue/FreeAttributeDef.h"
#include "Catalogue/MaterialStruct.h"
#include "Catalogue/DBValue.h"
#include "Library/DLLExport.h"

struct sqlite3;
struct sqlite3_stmt;
class MDBAccessListener;
class KorvexUserData;

class DLLExport CDBAccess {
public:
    // InsertBuildingMaterial: the material's surface is not in the given list.
    // InsertSandwich: a layer's building material is missing (nothing written).
    static constexpr int kRefused = -1;
    // InsertSandwich: an equal sandwich is stored already (nothing written).
    static constexpr int kAlreadyStored = 1;

    // Opens (creating when missing) the file at the UTF-8 form of path and brings
    // its schema up to date. On failure the listener hears code 1 twice and the
    // object holds no connection; every operation then fails with code 1.
    CDBAccess(std::wstring path, MDBAccessListener* listener);
    ~CDBAccess();
    CDBAccess(const CDBAccess&) = delete;
    CDBAccess& operator=(const CDBAccess&) = delete;

    // Building materials.

    // The stored material with its surface and free-attribute values; the default
    // definition when no row has that id.
    BuildingMaterialStructDefinition GetBuildingMaterial(int id);
    // Every material's id, ordered by name (byte-wise).
    std::vector<int> GetBuildingMaterialIds();
    std::vector<BuildingMaterialStructDefinition> GetBuildingMaterialStructDefs();
    // The free-attribute definitions, in table order.
    std::vector<FreeAttributeDef> GetFreeAttributes();
    // Stores the material with the surface of the list whose index is its surface
    // index (kRefused when there is none), unless a material of that name is stored:
    // then only its stored flag is set. Adds the missing attribute definitions and
    // value rows either way.
    int InsertBuildingMaterial(const BuildingMaterialStruct& material, const std::vector<MaterialStruct>& surfaces,
        std::wstring& surfaceFile);
    // Rewrites the row of the definition's index (none: no row written) and its
    // free-attribute values; 1 when the material's stored flag is set, else 0.
    int UpdateBuildingMaterial(const BuildingMaterialStructDefinition& definition, bool unused);

    // The first entry whose index equals index; null when none.
    static const BuildingMaterialStruct* GetBuildingMaterial(const std::vector<BuildingMaterialStruct>& list, int index);
    static BuildingMaterialStructDefinition* GetBuildingMaterialStructDef(
        std::vector<BuildingMaterialStructDefinition>& list, int index);
    static const MaterialStruct* GetMaterial(const std::vector<MaterialStruct>& list, int index);

    // User data and sandwiches.

    // Reads the document stored under the name: 0 when none is stored (the document
    // untouched), else the result of KorvexUserData::ReadFromMemory.
    int GetKXUserData(KorvexUserData& data, const std::string& name);
    // Stores the document under the name, overwriting (and renaming) every row of
    // that name in any ASCII case.
    int SetKXUserData(const KorvexUserData& data, const std::string& name);
    // The sandwich with its layers, line layers and user data; sandwich id -1 when
    // none has that id.
    CompositeStructDefinition GetSandwich(int id);
    // The first sandwich with that identifier, without user data.
    CompositeStructDefinition GetSandwichByKorvexID(std::wstring korvexId);
    int GetSandwichUserData(std::string korvexId, KorvexUserData& data);
    std::vector<CompositeStructWrapper> GetSandwiches();
    // One entry per layer that uses the material.
    std::vector<CompositeStructWrapper> GetSandwichesByBuildingMaterialID(int id);
    // Stores the sandwich under its name, or under the name, "_" and the first
    // counter from 1 not taken by a different sandwich; storedName receives the name
    // used. 0 stored, kAlreadyStored, kRefused or a result code.
    int InsertSandwich(const CompositeStruct& sandwich, const std::vector<BuildingMaterialStruct>& materials,
        std::string& storedName);
    // 0, or 1 when the query cannot be compiled; x and y stay as they were when no
    // position is stored.
    int LoadSandwichDialogPosition(int& x, int& y);
    int StoreSandwichDialogPosition(int x, int y);
    // Deletes the sandwich's row; its layers and user data stay.
    int RemoveSandwich(int id);
    // Writes the edited name and layers: new layers (id 0 or less) are inserted,
    // the others updated, the stored sandwich's layers missing from the edited one
    // deleted. Line layers, identifier and user data are not written.
    int UpdateSandwich(CompositeStructDefinition& stored, CompositeStructDefinition& edited);

    // Statement functions.

    // Runs the statement(s); returns SQLite's result code.
    static int ExecuteStatement(sqlite3* db, std::string sql, MDBAccessListener* listener);
    // Runs one statement with its values bound to its "?" placeholders in order;
    // returns SQLite's result code.
    static int ExecuteStatement(sqlite3* db, const std::string& sql, const std::vector<DBValue>& parameters,
        MDBAccessListener* listener);
    // Column 0 of the first row as text; empty when the statement fails, gives no row
    // or gives NULL.
    static std::string QuerySingleValue(sqlite3* db, std::string sql, MDBAccessListener* listener);
    static std::string QuerySingleValue(sqlite3* db, const std::string& sql, const std::vector<DBValue>& parameters,
        MDBAccessListener* listener);
    // The column of the current row, UTF-8 text converted to wide text (NULL gives
    // an empty text).
    static void ReadColumnWString(sqlite3* db, MDBAccessListener* listener, int column, sqlite3_stmt* statement,
        std::wstring& out);
    // The column of the current row as UTF-8 text (NULL gives an empty text).
    static void ReadColumnString(sqlite3_stmt* statement, int column, std::string& out);

private:
    using RowReader = std::function<void(sqlite3_stmt*)>;

    // Opens the file into *connection and runs the opening sequence: 0 or the
    // result code of the first failing step.
    int InitDatabase(sqlite3** connection, const std::wstring& path);

    // The statement functions of the operations. sql must be a text of static
    // storage: its prepared statement is kept for the next call.
    int Run(const char* sql, const std::vector<DBValue>& parameters);
    std::string QuerySingle(const char* sql, const std::vector<DBValue>& parameters);
    // Calls read for every row; SQLite's result code.
    int Query(const char* sql, const std::vector<DBValue>& parameters, const RowReader& read);
    // Runs the operation in one transaction (or inside the one running), committed
    // only when none of its statements failed and it did not call Abandon.
    int InTransaction(const std::function<int()>& operation);
    void Abandon() { m_transactionFailed = true; }
    void RollBack();
    sqlite3_stmt* Prepared(const char* sql);
    // Binds the values to the kept statement; false (reported) on failure.
    bool Bind(sqlite3_stmt* statement, const std::vector<DBValue>& parameters);
    void Report(const char* message);

    void ReadFreeAttributeValues(BuildingMaterialStruct& material);
    int WriteFreeAttributes(const BuildingMaterialStruct& material, bool update);
    int AddValueRow(int64_t materialId, int64_t attributeId, const std::string& value);
    int WriteValueRow(int64_t materialId, int64_t attributeId, const std::string& value);
    bool ReadSandwichHeader(const char* sql, const std::vector<DBValue>& parameters, CompositeStructDefinition& sandwich);
    void ReadSandwichLayers(CompositeStructDefinition& sandwich);
    void ReadSandwichLineLayers(CompositeStructDefinition& sandwich);
    void ReadSandwichUserData(CompositeStructDefinition& sandwich);
    bool CheckSandwichMaterials(const CompositeStruct& sandwich, const std::vector<BuildingMaterialStruct>& materials,
        std::vector<int64_t>& rows);
    int TryInsertSandwich(const CompositeStruct& sandwich, const std::string& name, const std::vector<int64_t>& rows);
    bool IsStoredEqually(const CompositeStruct& sandwich, int64_t sandwichId, const std::vector<int64_t>& rows);
    int InsertNewSandwich(const CompositeStruct& sandwich, const std::string& name, const std::vector<int64_t>& rows);

    MDBAccessListener* m_listener;
    std::wstring m_path;
    sqlite3* m_db = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> m_statements;
    int m_transactionDepth = 0;
    bool m_transactionFailed = false;
};
