/*
 * Runs SQL through the static CDBAccess helpers on an in-memory SQLite database, which each test
 * gets fresh with one table of two text columns. RecordingListener collects the reported failures
 * in order, so a test can check both what a helper returned and what it reported. That matters for
 * single values, where a failed query and a missing row both give an empty text and only the
 * listener tells them apart.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <string>
#include <vector>

#include "Catalogue/CDBAccess.h"
#include "Catalogue/MDBAccessListener.h"

namespace {

class RecordingListener : public MDBAccessListener {
public:
    // The text is copied, since SQLite may overwrite its message on the next call.
    void OnResult(int code, const char* message) override { results.emplace_back(code, message); }
    std::vector<std::pair<int, std::string>> results;
};

class DBAccessTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        ASSERT_EQ(CDBAccess::ExecuteStatement(m_db, "CREATE TABLE t (k TEXT, v TEXT)", &m_listener), SQLITE_OK);
    }
    // Closing discards the in-memory database. SQLite refuses to close while a statement is open,
    // so tests must finalize theirs first.
    void TearDown() override { sqlite3_close(m_db); }

    sqlite3* m_db = nullptr;
    RecordingListener m_listener;
};

} // namespace

TEST_F(DBAccessTest, FailuresReachTheListenerWithCodeOne)
{
    EXPECT_NE(CDBAccess::ExecuteStatement(m_db, "INSERT INTO missing VALUES (1)", &m_listener), SQLITE_OK);
    EXPECT_EQ(CDBAccess::QuerySingleValue(m_db, "SELECT missing_column FROM t", &m_listener), "");
    EXPECT_NE(CDBAccess::ExecuteStatement(m_db, "INSERT INTO t VALUES (?, ?)", {"a", "b"}, &m_listener), SQLITE_OK + 1000);
    EXPECT_EQ(CDBAccess::QuerySingleValue(m_db, "SELECT v FROM t WHERE k = ? AND x = ?", {"a", "b"}, &m_listener), "");
    // Four calls but three reports: the valid insert adds none.
    ASSERT_EQ(m_listener.results.size(), 3u);
    EXPECT_EQ(m_listener.results[0], std::make_pair(1, std::string("no such table: missing")));
    EXPECT_EQ(m_listener.results[1], std::make_pair(1, std::string("no such column: missing_column")));
    EXPECT_EQ(m_listener.results[2], std::make_pair(1, std::string("no such column: x")));
    // Without a listener failures are only results.
    EXPECT_NE(CDBAccess::ExecuteStatement(m_db, "garbage", nullptr), SQLITE_OK);
}

TEST_F(DBAccessTest, BoundTextsStayValues)
{
    // Pasted into the SQL, this text would end the literal and drop the table. The count of 1
    // below shows that the table is still there.
    const std::string hostile = "x'); DROP TABLE t; --";
    EXPECT_EQ(CDBAccess::ExecuteStatement(m_db, "INSERT INTO t VALUES (?, ?)", {hostile, "it's"}, &m_listener), SQLITE_OK);
    EXPECT_EQ(CDBAccess::QuerySingleValue(m_db, "SELECT v FROM t WHERE k = ?", {hostile}, &m_listener), "it's");
    EXPECT_EQ(CDBAccess::QuerySingleValue(m_db, "SELECT count(*) FROM t", &m_listener), "1");
    EXPECT_TRUE(m_listener.results.empty());
}

TEST_F(DBAccessTest, SingleValueOfNoRowOrNullIsEmpty)
{
    EXPECT_EQ(CDBAccess::QuerySingleValue(m_db, "SELECT v FROM t", &m_listener), "");
    // Both statements of the text must run, as the next two queries each read one of the rows.
    CDBAccess::ExecuteStatement(m_db, "INSERT INTO t VALUES ('a', NULL); INSERT INTO t VALUES ('b', 'č')", &m_listener);
    EXPECT_EQ(CDBAccess::QuerySingleValue(m_db, "SELECT v FROM t WHERE k = 'a'", &m_listener), "");
    EXPECT_EQ(CDBAccess::QuerySingleValue(m_db, "SELECT v FROM t WHERE k = 'b'", &m_listener), "č");
    // A text with a NUL inside comes back whole.
    CDBAccess::ExecuteStatement(m_db, "INSERT INTO t VALUES (?, ?)", {"c", std::string("a\0b", 3)}, &m_listener);
    EXPECT_EQ(CDBAccess::QuerySingleValue(m_db, "SELECT v FROM t WHERE k = 'c'", &m_listener), std::string("a\0b", 3));

    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(m_db, "SELECT k, v FROM t ORDER BY k", -1, &statement, nullptr), SQLITE_OK);
    std::vector<std::wstring> values;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // Filled beforehand to show that a NULL column empties the value instead of leaving it as
        // it was.
        std::wstring value = L"stale";
        CDBAccess::ReadColumnWString(m_db, &m_listener, 1, statement, value);
        values.push_back(value);
    }
    sqlite3_finalize(statement);
    EXPECT_EQ(values, (std::vector<std::wstring>{L"", L"č", std::wstring(L"a\0b", 3)}));
    EXPECT_TRUE(m_listener.results.empty());
}
