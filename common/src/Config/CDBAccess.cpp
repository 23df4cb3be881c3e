/*
 * Runs SQL text on a database handle that the caller opened and keeps. The forms with parameters
 * and both queries go through Prepare, which hands back a statement that its caller must finalize;
 * the plain ExecuteStatement leaves all of that to sqlite3_exec. Results are read as UTF-8 by
 * ColumnText, and ReadColumnWString widens them for callers that step their own statement.
 */
#include "Config/CDBAccess.h"

#include <sqlite3.h>

#include "Config/MDBAccessListener.h"
#include "utils.h"

namespace {

void Report(sqlite3* db, MDBAccessListener* listener)
{
    // SQLite keeps this text per connection and later calls may replace it, so callers report
    // before they finalize.
    if (listener != nullptr)
        listener->OnDBAccessResult(1, sqlite3_errmsg(db));
}

std::string ColumnText(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (text == nullptr)
        return std::string();
    // The byte count is asked for after the text, so it measures the UTF-8 form; using it also
    // keeps text behind an embedded NUL.
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// Prepares one statement and binds the texts to its placeholders; null (reported)
// when either fails.
sqlite3_stmt* Prepare(sqlite3* db, const std::string& sql, const std::vector<std::string>& parameters,
    MDBAccessListener* listener)
{
    sqlite3_stmt* statement = nullptr;
    // SQLite returns OK with a null statement for empty or comment-only SQL, hence the second
    // test. Only the first statement of the text is compiled.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK || statement == nullptr) {
        Report(db, listener);
        sqlite3_finalize(statement);
        return nullptr;
    }
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string& value = parameters[i];
        // Placeholders count from 1, so parameters[0] goes to number 1. SQLITE_TRANSIENT makes
        // SQLite take its own copy of the text.
        if (sqlite3_bind_text(statement, static_cast<int>(i + 1), value.data(), static_cast<int>(value.size()),
                SQLITE_TRANSIENT) != SQLITE_OK) {
            Report(db, listener);
            sqlite3_finalize(statement);
            return nullptr;
        }
    }
    return statement;
}

} // namespace

int CDBAccess::ExecuteStatement(sqlite3* db, std::string sql, MDBAccessListener* listener)
{
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        Report(db, listener);
    return result;
}

int CDBAccess::ExecuteStatement(sqlite3* db, const std::string& sql, const std::vector<std::string>& parameters,
    MDBAccessListener* listener)
{
    sqlite3_stmt* statement = Prepare(db, sql, parameters, listener);
    // A null statement can come with an error code of OK, which must not be returned as success.
    if (statement == nullptr)
        return sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errcode(db) : SQLITE_ERROR;
    int result = sqlite3_step(statement);
    // Rows are discarded, but stepping goes on so that the statement runs to its end.
    while (result == SQLITE_ROW)
        result = sqlite3_step(statement);
    // SQLITE_DONE becomes SQLITE_OK, so both overloads signal success with the same code.
    if (result == SQLITE_DONE)
        result = SQLITE_OK;
    else
        Report(db, listener);
    sqlite3_finalize(statement);
    return result;
}

std::string CDBAccess::QuerySingleValue(sqlite3* db, std::string sql, MDBAccessListener* listener)
{
    return QuerySingleValue(db, sql, std::vector<std::string>(), listener);
}

std::string CDBAccess::QuerySingleValue(sqlite3* db, const std::string& sql, const std::vector<std::string>& parameters,
    MDBAccessListener* listener)
{
    sqlite3_stmt* statement = Prepare(db, sql, parameters, listener);
    if (statement == nullptr)
        return std::string();
    std::string value;
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = ColumnText(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

void CDBAccess::ReadColumnWString(sqlite3*, MDBAccessListener*, int column, sqlite3_stmt* statement, std::wstring& out)
{
    out = CUtils::StringUTF8ToWstring(ColumnText(statement, column));
}
