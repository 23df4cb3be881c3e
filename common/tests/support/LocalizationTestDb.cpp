/*
 * Builds and inspects small SQLite files for tests. Each public function opens its own connection
 * for the length of one call, so nothing is shared between calls except the file itself. Creation
 * drops the old file, makes both tables, then adds the rows through prepared statements; SQLite
 * errors met on opening, preparing, executing or inserting surface as std::runtime_error.
 */
#include "support/LocalizationTestDb.h"

#include <sqlite3.h>
#include <stdexcept>

namespace korvex::test {
namespace {

// Owns one SQLite handle and closes it on every way out of the scope, including a throw from a
// later statement. Copying is deleted because two owners would close the same handle twice.
class Connection {
public:
    explicit Connection(const std::filesystem::path& file)
    {
        if (sqlite3_open(file.c_str(), &m_db) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
    }
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* Get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// Executes SQL text that may hold several statements, and discards result rows.
void Run(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied first because SQLite allocated it and it has to be released before
        // the throw.
        const std::string text = error != nullptr ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(text + " in: " + sql);
    }
}

// Binds all texts first and then all numbers to the placeholders, so the statement has to name its
// text columns before its integer columns, whatever their order in the table.
void Insert(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts, const std::vector<int>& numbers)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    // SQLite numbers placeholders from 1, not 0. With two texts and one number, the number lands
    // on placeholder 3.
    int index = 1;
    for (const std::string& text : texts)
        sqlite3_bind_text(statement, index++, text.c_str(), -1, SQLITE_TRANSIENT);
    for (int number : numbers)
        sqlite3_bind_int(statement, index++, number);
    const int result = sqlite3_step(statement);
    // Finalized before the result is checked, so that a failed insert does not leave the statement
    // open; the error text is read from the connection, which is still open.
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
}

} // namespace

void CreateLocalizationDb(const std::filesystem::path& file, const std::vector<TestLanguage>& languages,
    const std::vector<TestString>& strings)
{
    // Removing a file that does not exist is no error, so this serves a first creation as well as
    // a replacement.
    std::filesystem::remove(file);
    Connection connection(file);
    Run(connection.Get(),
        "CREATE TABLE language (id integer PRIMARY KEY AUTOINCREMENT, full_code TEXT, short_code TEXT, "
        "display_name TEXT, windows_id integer, osx_id TEXT);"
        "CREATE TABLE string (id integer PRIMARY KEY AUTOINCREMENT, key TEXT NOT NULL, language integer, "
        "value TEXT NOT NULL, approved integer);");
    for (const TestLanguage& language : languages) {
        // The id is given explicitly despite AUTOINCREMENT, so that the string rows can refer to
        // the language by the id the test chose.
        Insert(connection.Get(),
            "INSERT INTO language (full_code, short_code, display_name, osx_id, id, windows_id) VALUES (?, ?, ?, ?, ?, ?)",
            {language.fullCode, language.shortCode, language.displayName, language.osxId},
            {language.id, language.windowsId});
    }
    for (const TestString& row : strings) {
        Insert(connection.Get(), "INSERT INTO string (key, value, language, approved) VALUES (?, ?, ?, 1)",
            {row.key, row.value}, {row.language});
    }
}

void ExecuteSql(const std::filesystem::path& file, const std::string& sql)
{
    Connection connection(file);
    Run(connection.Get(), sql);
}

std::vector<std::string> QueryColumn(const std::filesystem::path& file, const std::string& sql)
{
    Connection connection(file);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection.Get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(connection.Get()));
    std::vector<std::string> values;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        // A null pointer marks an SQL NULL; a stored text "NULL" gives the same result.
        values.push_back(text == nullptr ? "NULL" : reinterpret_cast<const char*>(text));
    }
    sqlite3_finalize(statement);
    return values;
}

} // namespace korvex::test
