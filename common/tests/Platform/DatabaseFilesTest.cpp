#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <string>

#include "Platform/DatabaseFiles.h"
#include "support/FifoWait.h"
#include "support/TempDir.h"

using korvex::test::EndsWithoutWaitingOnFifo;
using korvex::test::TempDir;

namespace {

// A connection opened through the platform layer, closed at the end.
class Database {
public:
    explicit Database(const std::string& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
        : opened(Platform::OpenDatabase(path, &db, flags))
    {
    }
    ~Database() { sqlite3_close(db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The open's result, or that of the statements when it opened.
    int Run(const char* sql) { return opened != SQLITE_OK ? opened : sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    // Column 0 of the first row as text; empty without one.
    std::string Single(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return value;
    }

    sqlite3* db = nullptr;
    const int opened;
};

// A database file with one table of one row, in the journal mode given.
void MakeDatabase(const std::string& path, const char* journalMode)
{
    Database made(path);
    ASSERT_EQ(SQLITE_OK, made.Run((std::string("PRAGMA journal_mode=") + journalMode + ";").c_str()));
    ASSERT_EQ(SQLITE_OK, made.Run("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('kept');"));
}

class DatabaseFiles : public testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    // The result of `sql` on the database at `database`, run on a thread that a FIFO
    // at `fifo` must not hold; false when it waited.
    bool EndsAtOnce(const std::string& database, const std::string& fifo, const char* sql, int flags, int& result)
    {
        return EndsWithoutWaitingOnFifo(fifo, [&] { result = Database(database, flags).Run(sql); });
    }

    TempDir m_dir{"korvex-database-files"};
};

constexpr int ReadWrite = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

// A FIFO in place of the database: refused at once, whether the open is read-write
// (which SQLite retries read-only when the file cannot be written) or read-only,
// where SQLite's own open waits for a writer.
TEST_F(DatabaseFiles, AFifoDatabaseIsRefusedAtOnce)
{
    const std::string fifo = PathOf("loc.db");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const int flags : {SQLITE_OPEN_READONLY, ReadWrite}) {
        SCOPED_TRACE(flags);
        int result = SQLITE_OK;
        EXPECT_TRUE(EndsAtOnce(fifo, fifo, "SELECT count(*) FROM sqlite_master;", flags, result)) << "the open waited";
        EXPECT_EQ(SQLITE_CANTOPEN, result);
    }
}

// A FIFO in place of a file SQLite opens beside a regular database: the rollback
// journal (looked at before a read, and opened for a write), and the write-ahead
// log and its shared-memory index of a database in WAL mode. The statement fails
// at once; the database itself is kept.
TEST_F(DatabaseFiles, AFifoBesideTheDatabaseIsRefusedAtOnce)
{
    const struct {
        const char* journalMode;
        const char* fifo;
        const char* sql;
        int flags;
    } cases[] = {
        {"DELETE", "-journal", "SELECT v FROM t;", SQLITE_OPEN_READONLY},
        {"DELETE", "-journal", "SELECT v FROM t;", ReadWrite},
        {"DELETE", "-journal", "INSERT INTO t VALUES ('more');", ReadWrite},
        {"WAL", "-wal", "SELECT v FROM t;", ReadWrite},
        {"WAL", "-shm", "SELECT v FROM t;", ReadWrite},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.journalMode) + " " + c.fifo + " " + c.sql);
        const std::string database = PathOf("case" + std::to_string(++index) + ".db");
        MakeDatabase(database, c.journalMode);
        const std::string fifo = database + c.fifo;
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
        int result = SQLITE_OK;
        EXPECT_TRUE(EndsAtOnce(database, fifo, c.sql, c.flags, result)) << "SQLite waited on the FIFO";
        EXPECT_NE(SQLITE_OK, result);
        ASSERT_EQ(0, unlink(fifo.c_str()));
        EXPECT_EQ("kept", Database(database).Single("SELECT v FROM t;"));
    }
}

// Regular files are SQLite's as ever: a missing database is created, written
// through its journal or its write-ahead log, and read again; a database in memory
// is no file at all.
TEST_F(DatabaseFiles, RegularDatabasesWorkAsSqliteHasThem)
{
    for (const char* journalMode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(journalMode);
        const std::string path = PathOf(std::string(journalMode) + ".db");
        MakeDatabase(path, journalMode);
        {
            Database written(path);
            EXPECT_EQ(SQLITE_OK, written.Run("BEGIN; INSERT INTO t VALUES ('second'); COMMIT;"));
            EXPECT_EQ("2", written.Single("SELECT count(*) FROM t;"));
        }
        struct stat status {};
        EXPECT_NE(0, stat((path + "-journal").c_str(), &status)) << "the journal is deleted after the commit";
        Database readOnly(path, SQLITE_OPEN_READONLY);
        EXPECT_EQ(SQLITE_OK, readOnly.opened);
        EXPECT_EQ("kept", readOnly.Single("SELECT v FROM t ORDER BY rowid;"));
        EXPECT_EQ("2", readOnly.Single("SELECT count(*) FROM t;"));
    }
    Database memory(":memory:");
    EXPECT_EQ(SQLITE_OK, memory.Run("CREATE TABLE m (v); INSERT INTO m VALUES (7);"));
    EXPECT_EQ("7", memory.Single("SELECT v FROM m;"));
    Database missing(PathOf("missing.db"), SQLITE_OPEN_READONLY);
    EXPECT_EQ(SQLITE_CANTOPEN, missing.opened);
}

} // namespace
