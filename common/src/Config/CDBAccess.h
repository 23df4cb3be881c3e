#pragma once
// The statement functions of the library's SQLite databases. Every failure goes to
// the listener (when one is given) with code 1 and SQLite's error text.
//
// The forms with parameters bind each text to the statement's "?" placeholders in
// order, so values never become part of the statement text.
#include <string>
#include <vector>

#include "DLLExport.h"

struct sqlite3;
struct sqlite3_stmt;
class MDBAccessListener;

class DLLExport CDBAccess {
public:
    // Runs the statement(s); returns SQLite's result code.
    static int ExecuteStatement(sqlite3* db, std::string sql, MDBAccessListener* listener);
    // Runs one statement with bound text parameters; returns SQLite's result code.
    static int ExecuteStatement(sqlite3* db, const std::string& sql, const std::vector<std::string>& parameters,
        MDBAccessListener* listener);

    // Column 0 of the first row as text; empty when the statement fails, gives no row
    // or gives NULL.
    static std::string QuerySingleValue(sqlite3* db, std::string sql, MDBAccessListener* listener);
    static std::string QuerySingleValue(sqlite3* db, const std::string& sql, const std::vector<std::string>& parameters,
        MDBAccessListener* listener);

    // The column of the current row, UTF-8 text converted to wide text (NULL gives
    // an empty text).
    static void ReadColumnWString(sqlite3* db, MDBAccessListener* listener, int column, sqlite3_stmt* statement,
        std::wstring& out);
};
