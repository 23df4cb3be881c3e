/*
 * Keeps building materials, sandwiches with their layers, free attributes, user data and a dialog
 * position in one SQLite file. The operations go through Query, Run and QuerySingle, which take a
 * kept statement from Prepared, bind the values and step it. Writing operations run inside
 * InTransaction: Report marks a failed statement in m_transactionFailed, and the outermost call
 * then rolls back. Layers refer to building materials by row id, and a sandwich's user data is
 * found by a name made from the sandwich's row id. After a failed opening m_db is null and
 * Prepared refuses every statement.
 */
#include "Catalogue/CDBAccess.h"

#include <algorithm>
#include <cmath>

#include <sqlite3.h>

#include "Catalogue/BuildingMaterialRow.h"
#include "Catalogue/CMaterialXMLParser.h"
#include "Catalogue/MaterialDBForms.h"
#include "Catalogue/MDBAccessListener.h"
#include "Formats/XmlOneLinePrinter.h"
#include "Platform/DatabaseFiles.h"
#include "UserData/KorvexUserData.h"
#include "Library/utils.h"

namespace {

constexpr const char* kNoConnection = "The material database is not open";

// The opening sequence after the "building_material" table. A step that may fail
// adds a column that a file made by an earlier version lacks; it fails, unreported,
// where the column exists.
struct OpeningStep {
    const char* sql;
    bool mayFail;
};

// The order matters, as a table has to exist before a column is added to it. In a new file the
// ALTER steps for "building_material" and "sandwich" fail, because their CREATE statements hold
// the columns already. The three "allp_" steps succeed there and are the only place where those
// columns are declared.
constexpr OpeningStep kOpeningSteps[] = {
    {"ALTER TABLE \"building_material\" ADD \"korvex_id\" TEXT NULL", true},
    {"ALTER TABLE \"building_material\" ADD \"cut_fill_type_allplan\" integer NULL", true},
    {"ALTER TABLE \"building_material\" ADD \"cut_fill_pattern_allplan\" integer NULL", true},
    {"ALTER TABLE \"building_material\" ADD \"cut_fill_style_allplan\" integer NULL", true},
    {"CREATE TABLE IF NOT EXISTS \"attributes\" (\"id\" integer NOT NULL PRIMARY KEY AUTOINCREMENT, \"name\" TEXT "
     "NULL, \"type\" TEXT NULL, \"archicad_id\" TEXT NULL, \"allplan_id\" TEXT NULL)",
        false},
    {"CREATE TABLE IF NOT EXISTS \"b_m_attr_values\" (\"id\" integer NOT NULL PRIMARY KEY AUTOINCREMENT, "
     "\"building_material_id\" integer NULL, \"attr_id\" integer NULL, \"value\" TEXT NULL , FOREIGN KEY "
     "(\"building_material_id\") REFERENCES \"building_material\" (\"id\"), FOREIGN KEY (\"attr_id\") REFERENCES "
     "\"attributes\" (\"id\"))",
        false},
    {"CREATE TABLE IF NOT EXISTS \"sandwich\" (\"id\" integer NOT NULL PRIMARY KEY AUTOINCREMENT, \"korvex_id\" TEXT "
     "NULL, \"name\" text, \"description\" text, \"image\" TEXT);",
        false},
    {"ALTER TABLE \"sandwich\" ADD \"korvex_id\" TEXT NULL", true},
    {"CREATE TABLE IF NOT EXISTS \"layer\" ( \"id\" integer NOT NULL PRIMARY KEY AUTOINCREMENT, \"sandwich\" integer "
     "NULL, \"building_material\" integer NULL, \"description\" TEXT NULL, \"level\" integer NULL, \"type\" TEXT "
     "NULL, \"thickness\" REAL NULL, \"weight\" integer NULL, \"rvt_function\" integer NOT NULL DEFAULT '0', FOREIGN "
     "KEY (\"sandwich\") REFERENCES \"sandwich\" (\"id\"), FOREIGN KEY (\"building_material\") REFERENCES "
     "\"building_material\" (\"id\")  ON DELETE NO ACTION ON UPDATE NO ACTION )",
        false},
    // Each column on its own, so that a file holding one of them gains the others.
    {"ALTER TABLE \"layer\" ADD \"allp_unit_id\" integer NOT NULL DEFAULT '0'", true},
    {"ALTER TABLE \"layer\" ADD \"allp_trade_id\" integer NOT NULL DEFAULT '0'", true},
    {"ALTER TABLE \"layer\" ADD \"allp_layer_id\" integer NOT NULL DEFAULT '0'", true},
    {"CREATE TABLE IF NOT EXISTS \"line_layer\" ( \"id\" integer NOT NULL PRIMARY KEY AUTOINCREMENT, \"sandwich\" "
     "integer NULL, \"pen\" integer NULL, \"color\" integer NULL, \"line_type\" integer NULL, \"level\" integer NULL, "
     "FOREIGN KEY (\"sandwich\") REFERENCES \"sandwich\" (\"id\") ON DELETE NO ACTION ON UPDATE NO ACTION )",
        false},
    {"CREATE TABLE IF NOT EXISTS \"dialogs\" ( \"id\" integer NOT NULL PRIMARY KEY AUTOINCREMENT, \"dialog\" TEXT NOT "
     "NULL, \"x\" integer NULL, \"y\" integer NULL)",
        false},
    {"CREATE TABLE IF NOT EXISTS \"user_data\" (\"id\" integer NOT NULL PRIMARY KEY AUTOINCREMENT, \"name\" TEXT NOT "
     "NULL, \"value\" TEXT NOT NULL)",
        false},
};

void ReportFailure(sqlite3* db, MDBAccessListener* listener)
{
    if (listener != nullptr)
        listener->OnResult(MDBAccessListener::kStatementFailed, sqlite3_errmsg(db));
}

// The connection's current error code, or SQLITE_ERROR when it names none.
int FailureCode(sqlite3* db)
{
    // Preparing an empty text gives no statement and no error either. Without the fallback the
    // caller would return SQLITE_OK for work that was not done.
    const int code = sqlite3_errcode(db);
    return code != SQLITE_OK ? code : SQLITE_ERROR;
}

// A value that is no integer, real or text is bound as NULL. Text is passed with its size, so a
// zero byte does not cut it short, and SQLITE_TRANSIENT makes SQLite take its own copy.
int Bind(sqlite3_stmt* statement, int index, const DBValue& value)
{
    if (const int64_t* integer = value.Integer())
        return sqlite3_bind_int64(statement, index, *integer);
    if (const double* real = value.Real())
        return sqlite3_bind_double(statement, index, *real);
    if (const std::string* text = value.Text())
        return sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return sqlite3_bind_null(statement, index);
}

// Binds the values to the statement's placeholders in order; false (reported) on
// failure.
bool BindAll(sqlite3* db, sqlite3_stmt* statement, const std::vector<DBValue>& parameters,
    MDBAccessListener* listener)
{
    for (size_t i = 0; i < parameters.size(); ++i) {
        // SQLite counts placeholders from 1, so parameters[0] goes to index 1.
        if (Bind(statement, static_cast<int>(i + 1), parameters[i]) != SQLITE_OK) {
            ReportFailure(db, listener);
            return false;
        }
    }
    return true;
}

// Steps to the end; SQLite's result code (reported on failure).
int StepToEnd(sqlite3* db, sqlite3_stmt* statement, MDBAccessListener* listener)
{
    // A statement that yields rows is finished only at SQLITE_DONE, so the rows are passed over.
    int result = sqlite3_step(statement);
    while (result == SQLITE_ROW)
        result = sqlite3_step(statement);
    if (result == SQLITE_DONE)
        return SQLITE_OK;
    ReportFailure(db, listener);
    return result;
}

// Column 0 of the first row as text; empty without a row (a failure reported).
std::string FirstValue(sqlite3* db, sqlite3_stmt* statement, MDBAccessListener* listener)
{
    // A first row whose column is NULL gives the same empty text as no row at all.
    std::string value;
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW)
        CDBAccess::ReadColumnString(statement, 0, value);
    else if (result != SQLITE_DONE)
        ReportFailure(db, listener);
    return value;
}

// Prepares one statement and binds the values to its placeholders; null (reported)
// when either fails.
sqlite3_stmt* Prepare(sqlite3* db, const std::string& sql, const std::vector<DBValue>& parameters,
    MDBAccessListener* listener)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK || statement == nullptr) {
        // Reported before the statement is finalized, because sqlite3_errmsg speaks of the latest
        // call on the connection.
        ReportFailure(db, listener);
        sqlite3_finalize(statement);
        return nullptr;
    }
    if (!BindAll(db, statement, parameters, listener)) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

// Gives a kept statement back for its next use.
class StatementLease {
public:
    explicit StatementLease(sqlite3_stmt* statement) : m_statement(statement) {}
    ~StatementLease()
    {
        if (m_statement == nullptr)
            return;
        // QuerySingle leaves a SELECT standing on its first row. Without the reset it would keep
        // its read lock, and the next binding would fail with SQLITE_MISUSE. A reset keeps the
        // bound values, so they are cleared separately.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    // A copy would reset the statement a second time, possibly while a later user is stepping it.
    StatementLease(const StatementLease&) = delete;
    StatementLease& operator=(const StatementLease&) = delete;

private:
    sqlite3_stmt* m_statement;
};

// The first entry whose index equals index; null when none.
template <class List>
auto FirstWithIndex(List& list, int index) -> decltype(&list.front())
{
    // The pointer leads into the caller's list and holds only until that list is changed. Of
    // several entries with the same index the first wins.
    for (auto& entry : list) {
        if (entry.index == index)
            return &entry;
    }
    return nullptr;
}

// One entry of a sandwich list from the columns id, korvex_id and name.
CompositeStructWrapper ReadWrapper(sqlite3_stmt* statement)
{
    CompositeStructWrapper entry;
    entry.id = static_cast<int32_t>(sqlite3_column_int64(statement, 0));
    CDBAccess::ReadColumnString(statement, 1, entry.korvexId);
    CDBAccess::ReadColumnString(statement, 2, entry.name);
    return entry;
}

// Turns a text from QuerySingle back into a number: "12" gives 12, and the empty text of a missing
// row gives 0. For text without a leading number std::stoll throws, and InTransaction then rolls
// back and passes the exception on.
int64_t IntegerOf(const std::string& text)
{
    return text.empty() ? 0 : std::stoll(text);
}

} // namespace

CDBAccess::CDBAccess(std::wstring path, MDBAccessListener* listener) : m_listener(listener), m_path(std::move(path))
{
    if (InitDatabase(&m_db, m_path) == SQLITE_OK)
        return;
    // The message belongs to the connection, so it has to be passed on before the close.
    Report(sqlite3_errmsg(m_db));
    sqlite3_close(m_db);
    // Null is the mark that Prepared and the destructor test for.
    m_db = nullptr;
}

CDBAccess::~CDBAccess()
{
    // sqlite3_close refuses a connection that still has statements (SQLITE_BUSY), so the kept ones
    // are finalized first.
    for (const auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    if (m_db != nullptr)
        sqlite3_close(m_db);
}

// Opens the file and brings its tables to the layout used here. The steps run one by one outside a
// transaction, so those done before a failure stay in the file. The next opening can run the whole
// sequence again, since each CREATE has IF NOT EXISTS and each ALTER may fail.
int CDBAccess::InitDatabase(sqlite3** connection, const std::wstring& path)
{
    const int opened = Platform::OpenDatabase(CUtils::WstringToStringUTF8(path), connection);
    if (opened != SQLITE_OK) {
        Report(sqlite3_errmsg(*connection));
        return opened;
    }
    const int created = ExecuteStatement(*connection, BuildingMaterialRow::CreateStatement(), m_listener);
    if (created != SQLITE_OK)
        return created;
    for (const OpeningStep& step : kOpeningSteps) {
        // A step that may fail is given no listener, so a column that exists already is not told
        // as an error.
        const int result = ExecuteStatement(*connection, step.sql, step.mayFail ? nullptr : m_listener);
        if (result != SQLITE_OK && !step.mayFail)
            return result;
    }
    return SQLITE_OK;
}

// Statement functions.

int CDBAccess::ExecuteStatement(sqlite3* db, std::string sql, MDBAccessListener* listener)
{
    // sqlite3_exec runs every statement in the text. The overload with parameters prepares, and so
    // runs, only the first one.
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        ReportFailure(db, listener);
    return result;
}

int CDBAccess::ExecuteStatement(sqlite3* db, const std::string& sql, const std::vector<DBValue>& parameters,
    MDBAccessListener* listener)
{
    sqlite3_stmt* statement = Prepare(db, sql, parameters, listener);
    if (statement == nullptr)
        return FailureCode(db);
    const int result = StepToEnd(db, statement, listener);
    sqlite3_finalize(statement);
    return result;
}

std::string CDBAccess::QuerySingleValue(sqlite3* db, std::string sql, MDBAccessListener* listener)
{
    return QuerySingleValue(db, sql, std::vector<DBValue>(), listener);
}

std::string CDBAccess::QuerySingleValue(sqlite3* db, const std::string& sql, const std::vector<DBValue>& parameters,
    MDBAccessListener* listener)
{
    sqlite3_stmt* statement = Prepare(db, sql, parameters, listener);
    if (statement == nullptr)
        return std::string();
    std::string value = FirstValue(db, statement, listener);
    sqlite3_finalize(statement);
    return value;
}

void CDBAccess::ReadColumnWString(sqlite3*, MDBAccessListener*, int column, sqlite3_stmt* statement, std::wstring& out)
{
    std::string text;
    ReadColumnString(statement, column, text);
    out = CUtils::StringUTF8ToWstring(text);
}

void CDBAccess::ReadColumnString(sqlite3_stmt* statement, int column, std::string& out)
{
    // The text is fetched before its size because SQLite may first convert the value, a number for
    // instance, and the size is that of the converted text. NULL empties out, so no value of an
    // earlier row is left in it.
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (text == nullptr) {
        out.clear();
        return;
    }
    out.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// The statement functions of the operations.

void CDBAccess::Report(const char* message)
{
    // Set with or without a listener. InTransaction decides by this flag, so one failed statement
    // takes back the whole operation even where its caller went on.
    m_transactionFailed = true;
    if (m_listener != nullptr)
        m_listener->OnResult(MDBAccessListener::kStatementFailed, message);
}

// Prepares a statement at its first use and keeps it until the destructor. The same SQL shares one
// statement, so a row reader must not run the SQL whose rows it is receiving: that would disturb
// the walk under way. Whoever steps the statement holds a StatementLease on it.
sqlite3_stmt* CDBAccess::Prepared(const char* sql)
{
    if (m_db == nullptr) {
        Report(kNoConnection);
        return nullptr;
    }
    auto kept = m_statements.find(sql);
    if (kept != m_statements.end())
        return kept->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK || statement == nullptr) {
        Report(sqlite3_errmsg(m_db));
        sqlite3_finalize(statement);
        return nullptr;
    }
    // Kept only when it could be prepared; after a failure the next use tries again.
    m_statements.emplace(sql, statement);
    return statement;
}

int CDBAccess::Run(const char* sql, const std::vector<DBValue>& parameters)
{
    return Query(sql, parameters, RowReader());
}

// Returns the first column of the first row as text, and an empty text for no row, NULL or a
// failure. Callers take empty as "not stored". When the look-up itself failed inside a
// transaction, Report has marked it, so an insert made on that answer is rolled back.
std::string CDBAccess::QuerySingle(const char* sql, const std::vector<DBValue>& parameters)
{
    sqlite3_stmt* statement = Prepared(sql);
    if (statement == nullptr)
        return std::string();
    StatementLease lease(statement);
    if (!Bind(statement, parameters))
        return std::string();
    std::string value;
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW)
        ReadColumnString(statement, 0, value);
    else if (result != SQLITE_DONE)
        Report(sqlite3_errmsg(m_db));
    return value;
}

bool CDBAccess::Bind(sqlite3_stmt* statement, const std::vector<DBValue>& parameters)
{
    // BindAll gets no listener here, so that the failure is told once, by Report, which also marks
    // the transaction.
    if (BindAll(m_db, statement, parameters, nullptr))
        return true;
    Report(sqlite3_errmsg(m_db));
    return false;
}

// Hands each row to read, when there is one, and returns SQLITE_OK once the walk has ended. The
// reader has to copy what it needs, since a row's text is valid only until the next step. If the
// reader throws, the lease still resets the statement.
int CDBAccess::Query(const char* sql, const std::vector<DBValue>& parameters, const RowReader& read)
{
    sqlite3_stmt* statement = Prepared(sql);
    // With no connection there is no SQLite error code to ask for, so SQLITE_MISUSE is returned.
    if (statement == nullptr)
        return m_db == nullptr ? SQLITE_MISUSE : FailureCode(m_db);
    StatementLease lease(statement);
    if (!Bind(statement, parameters))
        return FailureCode(m_db);
    int result = sqlite3_step(statement);
    for (; result == SQLITE_ROW; result = sqlite3_step(statement)) {
        if (read)
            read(statement);
    }
    if (result == SQLITE_DONE)
        return SQLITE_OK;
    Report(sqlite3_errmsg(m_db));
    return result;
}

// Runs the operation as one unit. A call made inside another one joins the outer transaction,
// since SQLite does not nest BEGIN; SetKXUserData does so under InsertSandwich. Only the outermost
// call clears the flag, commits or rolls back, so a failure in an inner call undoes the outer work
// too.
int CDBAccess::InTransaction(const std::function<int()>& operation)
{
    if (m_transactionDepth > 0)
        return operation();
    m_transactionFailed = false;
    // IMMEDIATE takes the write lock at the start, so no other connection can write between an
    // operation's look-up and the insert that relies on it.
    const int begun = Run("BEGIN IMMEDIATE", {});
    if (begun != SQLITE_OK)
        return begun;
    int result = SQLITE_OK;
    ++m_transactionDepth;
    try {
        result = operation();
    } catch (...) {
        // The depth goes back before the exception leaves. Otherwise later operations would
        // believe themselves inside a transaction and run without one.
        --m_transactionDepth;
        RollBack();
        throw;
    }
    --m_transactionDepth;
    // The flag decides here and not the result, because a result other than SQLITE_OK can be a
    // plain answer: the 1 of UpdateBuildingMaterial and kAlreadyStored are both committed.
    if (m_transactionFailed) {
        RollBack();
        return result;
    }
    const int committed = Run("COMMIT", {});
    // A refused COMMIT, with SQLITE_BUSY for example, can leave the transaction open, and the next
    // BEGIN would then fail.
    if (committed != SQLITE_OK) {
        RollBack();
        return committed;
    }
    return result;
}

void CDBAccess::RollBack()
{
    // Some failures (a full disk, for one) end the transaction themselves.
    if (sqlite3_get_autocommit(m_db) == 0)
        Run("ROLLBACK", {});
}

// Building materials.

BuildingMaterialStructDefinition CDBAccess::GetBuildingMaterial(int id)
{
    BuildingMaterialStructDefinition definition;
    bool found = false;
    Query(BuildingMaterialRow::SelectStatement(), {id}, [&](sqlite3_stmt* statement) {
        if (!found)
            BuildingMaterialRow::Read(statement, definition);
        found = true;
    });
    // Without a row the definition keeps its defaults, among them index 1. Reading attributes all
    // the same would give it those of the material in row 1.
    if (found)
        ReadFreeAttributeValues(definition);
    return definition;
}

// Appends the material's free-attribute values; of several values of one attribute
// name the first is kept.
void CDBAccess::ReadFreeAttributeValues(BuildingMaterialStruct& material)
{
    static const char* const kSql =
        "SELECT bma.id, bma.attr_id, at.id as atid, at.name, at.type, at.archicad_id, at.allplan_id, bma.value FROM "
        "b_m_attr_values AS bma JOIN attributes AS at ON bma.attr_id = atid WHERE bma.building_material_id = ?";
    Query(kSql, {material.index}, [&](sqlite3_stmt* statement) {
        FreeAttributeValue attribute(std::wstring(), FreeAttributeDef::kTypeDefault, std::string(), std::string());
        // The numbers are positions in the SELECT above: 3 is the attribute's name, 5 and 6 are
        // its two program ids, 7 is the value.
        ReadColumnWString(m_db, m_listener, 3, statement, attribute.name);
        // The names are compared exactly, letter case included. The return ends the reader for
        // this row only, and the walk goes on to the next.
        for (const FreeAttributeValue& held : material.freeAttributes) {
            if (held.name == attribute.name)
                return;
        }
        ReadColumnString(statement, 5, attribute.archicadId);
        ReadColumnString(statement, 6, attribute.allplanId);
        ReadColumnWString(m_db, m_listener, 7, statement, attribute.value);
        material.freeAttributes.push_back(std::move(attribute));
    });
}

std::vector<int> CDBAccess::GetBuildingMaterialIds()
{
    std::vector<int> ids;
    // SQLite's default collation compares bytes, so "Zinc" comes before "brick".
    // GetBuildingMaterialStructDefs keeps this order.
    Query("Select \"id\", \"name\" FROM \"building_material\" ORDER BY \"name\"", {},
        [&](sqlite3_stmt* statement) { ids.push_back(static_cast<int>(sqlite3_column_int64(statement, 0))); });
    return ids;
}

std::vector<BuildingMaterialStructDefinition> CDBAccess::GetBuildingMaterialStructDefs()
{
    std::vector<BuildingMaterialStructDefinition> definitions;
    // The id list is complete before the first material is read, so the further queries for each
    // material do not run inside that walk.
    for (int id : GetBuildingMaterialIds())
        definitions.push_back(GetBuildingMaterial(id));
    return definitions;
}

std::vector<FreeAttributeDef> CDBAccess::GetFreeAttributes()
{
    std::vector<FreeAttributeDef> attributes;
    Query("SELECT id, name, type, archicad_id, allplan_id FROM \"attributes\"", {}, [&](sqlite3_stmt* statement) {
        // The column is declared TEXT, so a number written to it is stored as text;
        // sqlite3_column_int turns "3" back into 3.
        FreeAttributeDef attribute(std::wstring(), sqlite3_column_int(statement, 2), std::string(), std::string());
        ReadColumnWString(m_db, m_listener, 1, statement, attribute.name);
        ReadColumnString(statement, 3, attribute.archicadId);
        ReadColumnString(statement, 4, attribute.allplanId);
        attributes.push_back(std::move(attribute));
    });
    return attributes;
}

int CDBAccess::InsertBuildingMaterial(const BuildingMaterialStruct& material, const std::vector<MaterialStruct>& surfaces,
    std::wstring& surfaceFile)
{
    // cutMaterial is the index of the surface material in the caller's list. When it is not there,
    // the call ends before a transaction is opened and nothing is written.
    const MaterialStruct* surface = GetMaterial(surfaces, material.cutMaterial);
    if (surface == nullptr)
        return kRefused;
    return InTransaction([&]() {
        // NOCASE treats only the letters A to Z alike: "Beton" finds "BETON", but "Übel" does not
        // find "übel". An id is never an empty text, so empty means that no row was found.
        if (!QuerySingle("SELECT id, name FROM \"building_material\" WHERE \"name\" = ? COLLATE NOCASE", {material.name})
                 .empty()) {
            // The stored row is left as it is, and the caller learns of it from this member, which
            // is mutable for that purpose. The free attributes the row lacks are still added
            // below.
            material.stored = true;
        } else {
            const int inserted =
                Run(BuildingMaterialRow::InsertStatement(), BuildingMaterialRow::InsertValues(material, *surface, surfaceFile));
            if (inserted != SQLITE_OK)
                return inserted;
        }
        return WriteFreeAttributes(material, false);
    });
}

int CDBAccess::UpdateBuildingMaterial(const BuildingMaterialStructDefinition& definition, bool)
{
    return InTransaction([&]() {
        // The row is found by its id and not by its name, so that the name itself can be changed.
        const std::string stored = QuerySingle("SELECT id, name FROM \"building_material\" WHERE \"id\" = ?", {definition.index});
        if (!stored.empty()) {
            const int replaced =
                Run(BuildingMaterialRow::ReplaceStatement(), BuildingMaterialRow::ReplaceValues(IntegerOf(stored), definition));
            if (replaced != SQLITE_OK)
                return replaced;
        }
        const int written = WriteFreeAttributes(definition, true);
        if (written != SQLITE_OK)
            return written;
        // The 1 tells the caller that the definition carried the stored mark; it is no failure,
        // and the transaction is committed.
        return definition.stored ? 1 : 0;
    });
}

// Adds the attribute definitions that are missing, then the material's value rows;
// update rewrites the value rows that exist, else they are left as they are.
int CDBAccess::WriteFreeAttributes(const BuildingMaterialStruct& material, bool update)
{
    static const char* const kAttributeByName = "SELECT id FROM \"attributes\" WHERE \"name\" = ? COLLATE NOCASE";
    // The definitions are completed in a pass of their own, so that the second pass finds an id
    // for each name. Two names that differ only in case share one definition, since the second
    // finds the row just added for the first.
    for (const FreeAttributeValue& attribute : material.freeAttributes) {
        const std::string name = CUtils::WstringToStringUTF8(attribute.name);
        if (!QuerySingle(kAttributeByName, {name}).empty())
            continue;
        const int inserted = Run(
            "INSERT INTO \"attributes\" (\"name\", \"type\", \"archicad_id\", \"allplan_id\") VALUES (?, ?, ?, ?)",
            {name, attribute.type, attribute.archicadId, attribute.allplanId});
        if (inserted != SQLITE_OK)
            return inserted;
    }
    // Each matching row overwrites the id, so the last one stays. The material was written earlier
    // in the same transaction, and the look-up by name sees that row.
    int64_t attributeId = 0;
    int64_t materialId = 0;
    // The last matching row of each, as the rows were always taken. The material's
    // rows do not change inside the loop: its id is looked up once.
    if (!material.freeAttributes.empty())
        Query("SELECT id FROM \"building_material\" WHERE \"name\" = ? COLLATE NOCASE", {material.name},
            [&](sqlite3_stmt* statement) { materialId = sqlite3_column_int64(statement, 0); });
    for (const FreeAttributeValue& attribute : material.freeAttributes) {
        Query(kAttributeByName, {CUtils::WstringToStringUTF8(attribute.name)},
            [&](sqlite3_stmt* statement) { attributeId = sqlite3_column_int64(statement, 0); });
        const std::string value = CUtils::WstringToStringUTF8(attribute.value);
        // Take "Fire" = A and "FIRE" = B in one list, with nothing stored. Both lead to the same
        // attribute id; without update the row of A stays, with update it is rewritten to B.
        const int result = update ? WriteValueRow(materialId, attributeId, value) : AddValueRow(materialId, attributeId, value);
        if (result != SQLITE_OK)
            return result;
    }
    return SQLITE_OK;
}

// Adds the value row unless the material has one for the attribute, in one
// statement rather than a look-up followed by an insert.
int CDBAccess::AddValueRow(int64_t materialId, int64_t attributeId, const std::string& value)
{
    // The numbered placeholders let the ids serve twice, so three values are enough for five
    // places. When the row exists nothing is inserted, and the result is still SQLITE_OK.
    return Run("INSERT INTO \"b_m_attr_values\" (\"building_material_id\", \"attr_id\", \"value\") SELECT ?1, ?2, ?3 "
               "WHERE NOT EXISTS (SELECT 1 FROM \"b_m_attr_values\" WHERE \"building_material_id\" = ?1 AND \"attr_id\" = ?2)",
        {materialId, attributeId, value});
}

// Rewrites the material's first value row for the attribute, or adds one.
int CDBAccess::WriteValueRow(int64_t materialId, int64_t attributeId, const std::string& value)
{
    // The row's own id is fetched so that the UPDATE touches just one row, even if the material
    // has several for this attribute.
    const std::string valueRow = QuerySingle(
        "SELECT id FROM \"b_m_attr_values\" WHERE \"building_material_id\" = ? AND \"attr_id\" = ?", {materialId, attributeId});
    if (valueRow.empty())
        return AddValueRow(materialId, attributeId, value);
    return Run("UPDATE \"b_m_attr_values\" SET \"building_material_id\" = ?, \"attr_id\" = ?, \"value\" = ? WHERE \"id\" = ?",
        {materialId, attributeId, value, IntegerOf(valueRow)});
}

const BuildingMaterialStruct* CDBAccess::GetBuildingMaterial(const std::vector<BuildingMaterialStruct>& list, int index)
{
    return FirstWithIndex(list, index);
}

BuildingMaterialStructDefinition* CDBAccess::GetBuildingMaterialStructDef(
    std::vector<BuildingMaterialStructDefinition>& list, int index)
{
    return FirstWithIndex(list, index);
}

const MaterialStruct* CDBAccess::GetMaterial(const std::vector<MaterialStruct>& list, int index)
{
    return FirstWithIndex(list, index);
}

// User data and sandwiches.

namespace {

// TryInsertSandwich: the name belongs to a different stored sandwich.
constexpr int kNameTaken = 21321;
constexpr const char* kSandwichDialog = "SANDWICH_MANAGER";
constexpr const char* kSandwichByName = "SELECT id, name FROM \"sandwich\" WHERE \"name\" = ? COLLATE NOCASE";
constexpr const char* kDialogPosition = "SELECT x, y FROM \"dialogs\" WHERE \"dialog\" = ? COLLATE NOCASE";

// Row id 12 gives "Sandwich_12_UserData". This name is the only link between a sandwich and its
// document, so with another format the stored documents would no longer be found.
std::string SandwichUserDataName(const std::string& sandwichId)
{
    return "Sandwich_" + sandwichId + "_UserData";
}

// A stored real line type: cut toward zero, then to 16 bits.
int32_t LineType(double stored)
{
    const double whole = std::trunc(stored);
    // Written as a negated "less than" so that NaN is caught too. Converting a double beyond the
    // range of int64_t is undefined; 9.0e18 lies just below that limit of about 9.22e18. A stored
    // 2.9 gives 2, and -2.9 gives -2.
    if (!(std::fabs(whole) < 9.0e18))
        return 0;
    return MaterialDBForms::Cut16(static_cast<int64_t>(whole));
}

// The child nodes of the element, each printed on one line.
std::string PrintedChildren(const TiXmlElement& element)
{
    // The element's own tag is not part of the text, so the caller has to add one where it needs a
    // root. An element without children gives an empty text.
    std::string text;
    for (const TiXmlNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling())
        text += XmlOneLinePrinter::Print(*child);
    return text;
}

} // namespace

int CDBAccess::GetKXUserData(KorvexUserData& data, const std::string& name)
{
    bool found = false;
    std::string value;
    Query("SELECT name, value FROM \"user_data\" WHERE \"name\" = ? COLLATE NOCASE", {name},
        [&](sqlite3_stmt* statement) {
            if (!found)
                ReadColumnString(statement, 1, value);
            found = true;
        });
    // A name that is not stored is no error: the result is 0 and data stays as the caller passed
    // it. Otherwise the result is that of the parser.
    return found ? data.ReadFromMemory(value.c_str()) : 0;
}

int CDBAccess::SetKXUserData(const KorvexUserData& data, const std::string& name)
{
    // Serialize runs twice: with a null buffer to learn the size, then into a text of that size.
    // The text is cut afterwards to the size the second run gives.
    int size = 0;
    data.Serialize(nullptr, size);
    std::string text(static_cast<size_t>(size), '\0');
    const int serialized = data.Serialize(text.data(), size);
    if (serialized != 0) {
        // This goes to the listener directly and not through Report, so m_transactionFailed stays
        // as it was. InsertNewSandwich therefore calls Abandon itself when this function fails.
        if (m_listener != nullptr)
            m_listener->OnResult(MDBAccessListener::kUserDataNotSerialized, "Could not serialize user data");
        return serialized;
    }
    text.resize(static_cast<size_t>(size));
    return InTransaction([&]() {
        // The query selects the constant 1 and not the value, because an empty stored value would
        // look like a missing row.
        const bool stored =
            !QuerySingle("SELECT 1 FROM \"user_data\" WHERE \"name\" = ? COLLATE NOCASE", {name}).empty();
        if (stored)
            return Run("UPDATE \"user_data\" SET \"name\" = ?, \"value\" = ? WHERE \"name\" = ? COLLATE NOCASE",
                {name, text, name});
        return Run("INSERT INTO \"user_data\" (\"name\", \"value\") VALUES (?, ?)", {name, text});
    });
}

CompositeStructDefinition CDBAccess::GetSandwich(int id)
{
    CompositeStructDefinition sandwich;
    // The header comes first because it sets sandwich.index, which the three readers after it use
    // in their queries. For an unknown id the caller gets a default definition.
    if (ReadSandwichHeader("SELECT id, korvex_id, name FROM \"sandwich\" WHERE \"id\" = ?", {id}, sandwich)) {
        ReadSandwichLayers(sandwich);
        ReadSandwichLineLayers(sandwich);
        ReadSandwichUserData(sandwich);
    }
    return sandwich;
}

CompositeStructDefinition CDBAccess::GetSandwichByKorvexID(std::wstring korvexId)
{
    CompositeStructDefinition sandwich;
    // Finds the sandwich by the identifier without regard to ASCII letter case. The parts kept in
    // the user-data document are not filled in here; GetSandwich reads them.
    if (ReadSandwichHeader("SELECT id, korvex_id, name FROM \"sandwich\" WHERE \"korvex_id\" = ? COLLATE NOCASE",
            {CUtils::WstringToStringUTF8(korvexId)}, sandwich)) {
        ReadSandwichLayers(sandwich);
        ReadSandwichLineLayers(sandwich);
    }
    return sandwich;
}

// Id, identifier (the id in decimal when none is stored) and name of the first
// row; false when there is none.
bool CDBAccess::ReadSandwichHeader(const char* sql, const std::vector<DBValue>& parameters,
    CompositeStructDefinition& sandwich)
{
    bool found = false;
    Query(sql, parameters, [&](sqlite3_stmt* statement) {
        if (found)
            return;
        found = true;
        sandwich.index = static_cast<int32_t>(sqlite3_column_int64(statement, 0));
        ReadColumnString(statement, 1, sandwich.korvexId);
        // A row 7 without an identifier gets "7". This fallback exists only in the structure and
        // is not written to the file.
        if (sandwich.korvexId.empty())
            sandwich.korvexId = std::to_string(sandwich.index);
        ReadColumnString(statement, 2, sandwich.name);
    });
    return found;
}

void CDBAccess::ReadSandwichLayers(CompositeStructDefinition& sandwich)
{
    static const char* const kSql =
        "SELECT \"id\", \"sandwich\", \"building_material\", \"description\", \"level\", \"thickness\", \"weight\", "
        "\"rvt_function\", \"allp_unit_id\", \"allp_trade_id\", \"allp_layer_id\" FROM \"layer\" WHERE \"sandwich\" = "
        "? ORDER BY \"level\"";
    // Remembers how many layers were there before, so that materials are added only for the new
    // ones. GetBuildingMaterial returns a default definition for a missing row, so each new layer
    // gets exactly one entry and the two lists stay in step.
    const size_t first = sandwich.layers.size();
    Query(kSql, {sandwich.index}, [&](sqlite3_stmt* statement) {
        CompositeLayerStruct layer;
        // The row id stays with the layer; UpdateSandwich uses it to tell stored layers from new
        // ones.
        layer.layerId = static_cast<int32_t>(sqlite3_column_int64(statement, 0));
        layer.buildingMaterial = static_cast<int32_t>(sqlite3_column_int64(statement, 2));
        layer.thickness = static_cast<float>(sqlite3_column_double(statement, 5));
        layer.allplanUnitId = sqlite3_column_int(statement, 8);
        layer.allplanTradeId = sqlite3_column_int(statement, 9);
        layer.allplanLayerId = sqlite3_column_int(statement, 10);
        layer.endFacePen = -1;
        layer.flagBits = -1;
        sandwich.layers.push_back(layer);
    });
    // After the walk: reading a material uses statements of its own.
    for (size_t i = first; i < sandwich.layers.size(); ++i)
        sandwich.layerMaterials.push_back(GetBuildingMaterial(sandwich.layers[i].buildingMaterial));
}

void CDBAccess::ReadSandwichLineLayers(CompositeStructDefinition& sandwich)
{
    static const char* const kSql = "SELECT \"sandwich\", \"pen\", \"color\", \"line_type\", \"level\" FROM "
                                    "\"line_layer\" WHERE \"sandwich\" = ? ORDER BY \"level\"";
    Query(kSql, {sandwich.index}, [&](sqlite3_stmt* statement) {
        CompositeLineStruct line;
        line.pen = MaterialDBForms::Cut16(sqlite3_column_int64(statement, 1));
        line.color = MaterialDBForms::UnpackColor(sqlite3_column_int64(statement, 2));
        // Read as a real, so that a line type stored with a fraction goes through the rounding and
        // range test of LineType.
        line.lineType = LineType(sqlite3_column_double(statement, 3));
        sandwich.lines.push_back(line);
    });
}

// The sandwich's IFC properties, property sets, thermal attributes and ETICS data
// from its stored document, as the catalogue reader wrote them; nothing when the
// stored document does not parse.
void CDBAccess::ReadSandwichUserData(CompositeStructDefinition& sandwich)
{
    KorvexUserData data;
    // A result above 0 means the document did not parse. With no stored document the result is 0,
    // data is still empty, and the steps below run on empty blocks.
    if (GetKXUserData(data, SandwichUserDataName(std::to_string(sandwich.index))) > 0)
        return;
    // The children are printed without their parent and given a new root: a single child <A/>
    // becomes "<IFC><A/></IFC>". With no children the text is left empty, so callers can test for
    // that.
    const std::string ifc = PrintedChildren(data.GetData("IFC"));
    sandwich.ifcPropertiesXml = ifc.empty() ? std::string() : "<IFC>" + ifc + "</IFC>";
    // The block itself, which the property-set view takes back whole.
    const TiXmlElement& psets = data.GetData("Psets");
    sandwich.propertySetsXml = psets.FirstChildElement() != nullptr ? XmlOneLinePrinter::Print(psets) : std::string();
    const TiXmlElement& thermal = data.GetData("ThermalProperties");
    for (const TiXmlAttribute* attribute = thermal.FirstAttribute(); attribute != nullptr; attribute = attribute->Next())
        sandwich.thermalProperties.attributes[attribute->Name()] = CUtils::StringUTF8ToWstring(attribute->Value());
    CMaterialXMLParser::ProcessEtics(&data.GetData("Etics"), sandwich.etics);
}

int CDBAccess::GetSandwichUserData(std::string korvexId, KorvexUserData& data)
{
    // Documents are named after the row id, so the identifier has to be turned into the id first.
    const std::string id =
        QuerySingle("SELECT id, name FROM \"sandwich\" WHERE \"korvex_id\" = ? COLLATE NOCASE", {korvexId});
    return GetKXUserData(data, SandwichUserDataName(id));
}

std::vector<CompositeStructWrapper> CDBAccess::GetSandwiches()
{
    std::vector<CompositeStructWrapper> sandwiches;
    Query("SELECT id, korvex_id, name FROM \"sandwich\"", {}, [&](sqlite3_stmt* statement) { sandwiches.push_back(ReadWrapper(statement)); });
    return sandwiches;
}

std::vector<CompositeStructWrapper> CDBAccess::GetSandwichesByBuildingMaterialID(int id)
{
    static const char* const kSql =
        "SELECT s.id, s.korvex_id, s.name FROM sandwich s INNER JOIN layer l on l.sandwich = s.id INNER JOIN "
        "building_material bm on l.building_material = bm.id WHERE bm.id = ?";
    std::vector<CompositeStructWrapper> sandwiches;
    // The join gives one entry for each matching layer, so a sandwich that uses the material in
    // two layers appears twice.
    Query(kSql, {id}, [&](sqlite3_stmt* statement) { sandwiches.push_back(ReadWrapper(statement)); });
    return sandwiches;
}

int CDBAccess::InsertSandwich(const CompositeStruct& sandwich, const std::vector<BuildingMaterialStruct>& materials,
    std::string& storedName)
{
    return InTransaction([&]() {
        std::vector<int64_t> rows;
        // The materials are checked before the first insert, and the row ids found are passed on,
        // so the tries below need not look them up again. On a refusal storedName is left
        // unchanged.
        if (!CheckSandwichMaterials(sandwich, materials, rows)) {
            Abandon();
            return kRefused;
        }
        std::string name = sandwich.name;
        int result = TryInsertSandwich(sandwich, name, rows);
        // For a taken "Wall" the names "Wall_1", "Wall_2" and so on are tried. The loop ends at
        // the first name that is free, that holds an equal sandwich, or whose insert fails, so
        // kNameTaken does not reach the caller.
        for (int counter = 1; result == kNameTaken; ++counter) {
            name = sandwich.name + "_" + std::to_string(counter);
            result = TryInsertSandwich(sandwich, name, rows);
        }
        // When an equal sandwich is already stored, this is the name under which it was found,
        // which can be one with a number.
        storedName = name;
        return result;
    });
}

// The stored row of each layer's building material (found in the list by index,
// then in the database by name); false, told to the listener, when one is missing.
bool CDBAccess::CheckSandwichMaterials(const CompositeStruct& sandwich,
    const std::vector<BuildingMaterialStruct>& materials, std::vector<int64_t>& rows)
{
    for (const CompositeLayerStruct& layer : sandwich.layers) {
        const BuildingMaterialStruct* material = GetBuildingMaterial(materials, layer.buildingMaterial);
        if (material == nullptr) {
            // Going through Report both tells the listener and marks the transaction as failed.
            Report(("The building material " + std::to_string(layer.buildingMaterial) + " of the sandwich \"" +
                       sandwich.name + "\" is not in the list")
                       .c_str());
            return false;
        }
        const std::string row = QuerySingle(
            "SELECT id, name FROM \"building_material\" WHERE \"name\" = ? COLLATE NOCASE", {material->name});
        if (row.empty()) {
            Report(("The building material \"" + material->name + "\" of the sandwich \"" + sandwich.name +
                       "\" is not stored")
                       .c_str());
            return false;
        }
        // One row id is added per layer, in layer order, so rows[i] belongs to sandwich.layers[i]
        // in the functions that follow. The index in the caller's list is not the row id, which is
        // why the name has to link the two.
        rows.push_back(IntegerOf(row));
    }
    return true;
}

int CDBAccess::TryInsertSandwich(const CompositeStruct& sandwich, const std::string& name,
    const std::vector<int64_t>& rows)
{
    // A free name leads to the insert. For a taken one the contents decide whether this is the
    // same sandwich or another that needs a new name.
    const std::string stored = QuerySingle(kSandwichByName, {name});
    if (stored.empty())
        return InsertNewSandwich(sandwich, name, rows);
    return IsStoredEqually(sandwich, IntegerOf(stored), rows) ? kAlreadyStored : kNameTaken;
}

// True when the stored sandwich has as many layers and line layers as the given
// one, each equal at its level (the building material's stored row, the sandwich's
// flags, the thickness at single precision and the Allplan ids).
bool CDBAccess::IsStoredEqually(const CompositeStruct& sandwich, int64_t sandwichId, const std::vector<int64_t>& rows)
{
    // The counts are compared first. The loops below only ask whether each given layer is stored,
    // and would miss extra layers in the file.
    const std::string layerCount = QuerySingle("SELECT count(*) FROM \"layer\" WHERE \"sandwich\" = ?", {sandwichId});
    const std::string lineCount = QuerySingle("SELECT count(*) FROM \"line_layer\" WHERE \"sandwich\" = ?", {sandwichId});
    if (IntegerOf(layerCount) != static_cast<int64_t>(sandwich.layers.size()) ||
        IntegerOf(lineCount) != static_cast<int64_t>(sandwich.lines.size()))
        return false;
    static const char* const kLayerSql =
        "SELECT 1 FROM \"layer\" t2 WHERE t2.sandwich = ? AND t2.building_material = ? AND t2.level = ? AND t2.type = "
        "? AND abs(t2.thickness - ?) <= ? AND t2.allp_unit_id = ? AND t2.allp_trade_id = ? AND t2.allp_layer_id = ?";
    for (size_t i = 0; i < sandwich.layers.size(); ++i) {
        const CompositeLayerStruct& layer = sandwich.layers[i];
        // A float 0.3 becomes about 0.300000012 as a double. A row holding 0.3 differs from that
        // by about 0.00000001, well within the tolerance of 0.0000003. For a thickness of 0 the
        // tolerance is 0 too, and the "<=" in the query still lets an exact 0 match.
        const double thickness = layer.thickness;
        // Rows written with six significant digits match too.
        const double tolerance = std::fabs(thickness) * 1.0e-6;
        // Levels are counted from 1, as InsertNewSandwich writes them. The flags are compared with
        // a TEXT column; SQLite turns the bound number into text for that, just as it did when
        // storing it.
        if (QuerySingle(kLayerSql, {sandwichId, rows[i], static_cast<int>(i + 1), sandwich.flags, thickness, tolerance,
                                       layer.allplanUnitId, layer.allplanTradeId, layer.allplanLayerId})
                .empty())
            return false;
    }
    static const char* const kLineSql = "SELECT 1 FROM \"line_layer\" t2 WHERE t2.sandwich = ? AND t2.level = ? AND "
                                        "t2.pen = ? AND t2.color = ? AND t2.line_type = ?";
    for (size_t i = 0; i < sandwich.lines.size(); ++i) {
        const CompositeLineStruct& line = sandwich.lines[i];
        if (QuerySingle(kLineSql, {sandwichId, static_cast<int>(i + 1), line.pen, MaterialDBForms::PackColor(line.color),
                                      line.lineType})
                .empty())
            return false;
    }
    return true;
}

int CDBAccess::InsertNewSandwich(const CompositeStruct& sandwich, const std::string& name,
    const std::vector<int64_t>& rows)
{
    // An identifier "AB" and the name "Wall_1" give "AB_Wall_1". The stored identifier thus
    // follows the name finally chosen, and later look-ups need this full form.
    const std::string korvexId = sandwich.korvexId + "_" + name;
    if (!QuerySingle("SELECT id FROM \"sandwich\" WHERE \"korvex_id\" = ? COLLATE NOCASE", {korvexId}).empty())
        CUtils::ShowMessageBox(nullptr, L"ERR", L"KORVEXID already exists", 1);
    const int inserted = Run("INSERT INTO \"sandwich\" (\"name\", \"korvex_id\") VALUES (?, ?)", {name, korvexId});
    if (inserted != SQLITE_OK)
        return inserted;
    // Has to be read before SetKXUserData, whose own insert would change the last row id of the
    // connection.
    const int64_t sandwichId = sqlite3_last_insert_rowid(m_db);

    KorvexUserData data;
    CMaterialXMLParser::FillCompositeStructUserData(sandwich, data);
    const int stored = SetKXUserData(data, SandwichUserDataName(std::to_string(sandwichId)));
    // The code can come from the serializer or from SQLite. By now the sandwich row is written, so
    // this step must not fail unnoticed.
    if (stored != SQLITE_OK) {
        Abandon();
        return stored;
    }
    static const char* const kLayerSql =
        "INSERT INTO \"layer\" (\"sandwich\", \"building_material\", \"level\", \"type\", \"thickness\", "
        "\"allp_unit_id\", \"allp_trade_id\", \"allp_layer_id\") VALUES(?, ?, ?, ?, ?, ?, ?, ?)";
    // The position in the list becomes the level, starting at 1. The readers order by level, which
    // brings the layers back in the same order; the line layers below are numbered alike.
    for (size_t i = 0; i < sandwich.layers.size(); ++i) {
        const CompositeLayerStruct& layer = sandwich.layers[i];
        const int result = Run(kLayerSql, {sandwichId, rows[i], static_cast<int>(i + 1), sandwich.flags,
                                              static_cast<double>(layer.thickness), layer.allplanUnitId,
                                              layer.allplanTradeId, layer.allplanLayerId});
        if (result != SQLITE_OK)
            return result;
    }
    static const char* const kLineSql =
        "INSERT INTO \"line_layer\" (\"sandwich\", \"pen\", \"color\", \"line_type\", \"level\") VALUES(?, ?, ?, ?, ?)";
    for (size_t i = 0; i < sandwich.lines.size(); ++i) {
        const CompositeLineStruct& line = sandwich.lines[i];
        const int result = Run(kLineSql, {sandwichId, line.pen, MaterialDBForms::PackColor(line.color), line.lineType,
                                             static_cast<int>(i + 1)});
        if (result != SQLITE_OK)
            return result;
    }
    return SQLITE_OK;
}

int CDBAccess::LoadSandwichDialogPosition(int& x, int& y)
{
    // Prepared is called first only to find out whether the query can run at all; Query then takes
    // the same kept statement. With no stored position x and y stay unchanged and the result is 0,
    // so the caller should set defaults beforehand.
    if (Prepared(kDialogPosition) == nullptr)
        return 1;
    Query(kDialogPosition, {kSandwichDialog}, [&](sqlite3_stmt* statement) {
        x = MaterialDBForms::Cut16(sqlite3_column_int64(statement, 0));
        y = MaterialDBForms::Cut16(sqlite3_column_int64(statement, 1));
    });
    return 0;
}

int CDBAccess::StoreSandwichDialogPosition(int x, int y)
{
    return InTransaction([&]() {
        // The first column is x, read as text. A stored 0 gives "0", which is not empty, and so
        // counts as a stored position.
        if (!QuerySingle(kDialogPosition, {kSandwichDialog}).empty())
            return Run("UPDATE \"dialogs\" SET \"x\" = ?, \"y\" = ? WHERE \"dialog\" = ? COLLATE NOCASE",
                {x, y, kSandwichDialog});
        return Run("INSERT INTO \"dialogs\" (\"dialog\", \"x\", \"y\") VALUES (?, ?, ?)", {kSandwichDialog, x, y});
    });
}

int CDBAccess::RemoveSandwich(int id)
{
    // An id that is not stored deletes nothing and still gives SQLITE_OK.
    return InTransaction([&]() { return Run("DELETE FROM \"sandwich\" WHERE id = ?", {id}); });
}

// Brings the stored layers in line with the edited ones: rows are updated or added in list order,
// then those no longer used are deleted. Here buildingMaterial is already a row id, as GetSandwich
// fills it, and is not looked up by name. The ids of added rows are not written back to edited, so
// the sandwich has to be read again before a further update.
int CDBAccess::UpdateSandwich(CompositeStructDefinition& stored, CompositeStructDefinition& edited)
{
    static const char* const kInsertSql =
        "INSERT INTO \"layer\" (\"building_material\", \"level\", \"type\", \"thickness\", \"allp_unit_id\", "
        "\"allp_trade_id\", \"allp_layer_id\", \"sandwich\") VALUES(?, ?, ?, ?, ?, ?, ?, ?)";
    static const char* const kUpdateSql =
        "UPDATE \"layer\" SET \"building_material\" = ?, \"level\" = ?, \"type\" = ?, \"thickness\" = ?, "
        "\"allp_unit_id\" = ?, \"allp_trade_id\" = ?, \"allp_layer_id\" = ? WHERE \"sandwich\" = ? AND \"id\" = ?";
    return InTransaction([&]() {
        const int renamed =
            Run("UPDATE \"sandwich\" SET \"name\" = ? WHERE \"id\" = ?", {edited.name, edited.index});
        if (renamed != SQLITE_OK)
            return renamed;
        std::vector<int32_t> kept;
        for (size_t level = 0; level < edited.layers.size(); ++level) {
            const CompositeLayerStruct& layer = edited.layers[level];
            // Both statements begin with the same eight values, which is why the INSERT lists
            // "sandwich" last. The UPDATE needs one more, the layer's own id, which is appended
            // below.
            std::vector<DBValue> values {layer.buildingMaterial, static_cast<int>(level), edited.flags,
                static_cast<double>(layer.thickness), layer.allplanUnitId, layer.allplanTradeId, layer.allplanLayerId,
                edited.index};
            // Layers read from the file carry their row id, and SQLite's automatic ids start at 1,
            // so 0 or less marks a layer that has no row yet.
            const bool isNew = layer.layerId <= 0;
            if (!isNew) {
                values.emplace_back(layer.layerId);
                kept.push_back(layer.layerId);
            }
            const int result = Run(isNew ? kInsertSql : kUpdateSql, values);
            if (result != SQLITE_OK)
                return result;
        }
        for (const CompositeLayerStruct& layer : stored.layers) {
            // Layers that were updated above stay. The search runs over the edited ids, so with
            // stored layers 4, 5, 6 and edited layers 6, 4 only row 5 is deleted.
            if (std::find(kept.begin(), kept.end(), layer.layerId) != kept.end())
                continue;
            const int result =
                Run("DELETE FROM \"layer\" WHERE \"sandwich\" = ? AND \"id\" = ?", {edited.index, layer.layerId});
            if (result != SQLITE_OK)
                return result;
        }
        return SQLITE_OK;
    });
}
