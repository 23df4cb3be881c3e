// The cookie store on databases that the tests build: Set-Cookie parsing, updates,
// host matching, Secure and expiry, hostile texts, the in-memory copy, the header
// line, protected values and the migration of older cookie folders.
#include <gtest/gtest.h>

#include <mbedtls/gcm.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "Config/Config.h"
#include "Network/CookiesManager.h"
#include "Platform/SystemClock.h"
#include "support/FifoWait.h"
#include "support/LocalizationTestDb.h"
#include "support/ScopedDecimalCommaLocale.h"
#include "support/ScopedConfigFile.h"
#include "support/TempDir.h"
#include "Library/utils.h"

namespace fs = std::filesystem;
using korvex::test::ExecuteSql;
using korvex::test::QueryColumn;
using korvex::test::ReadFile;
using korvex::test::TempDir;
using korvex::test::WriteFile;

namespace {

const char* const kCookiesTable =
    "CREATE TABLE cookies (creation_utc INTEGER NOT NULL UNIQUE PRIMARY KEY,host_key TEXT NOT NULL,name TEXT NOT "
    "NULL,value TEXT NOT NULL,path TEXT NOT NULL,expires_utc INTEGER NOT NULL,is_secure INTEGER NOT NULL,is_httponly "
    "INTEGER NOT NULL,last_access_utc INTEGER NOT NULL,has_expires INTEGER NOT NULL DEFAULT 1,is_persistent INTEGER NOT "
    "NULL DEFAULT 1,priority INTEGER NOT NULL DEFAULT 1,encrypted_value BLOB DEFAULT '',firstpartyonly INTEGER NOT NULL "
    "DEFAULT 0);CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);";
const char* const kNow = "CAST((julianday('now') - julianday('1601-01-01'))*86400000000 AS INTEGER)";
// Conditions on a stored row's expiry.
const std::string kNoExpiry = "expires_utc = 0";
const std::string kInAnHour = "abs(expires_utc - (" + std::string(kNow) + " + 3600000000)) < 60000000";
const std::string kExpiresIn2037 = "expires_utc = 13784196480000000"; // 2037-10-21 07:28:00 UTC

struct Row {
    std::string host;
    std::string name;
    std::string value = "";
    std::string path = "/";
    std::string expires = "0"; // an SQL expression
    int secure = 0;
};

// The names "<prefix><first>" to "<prefix><last>", blank-separated.
std::string NameRange(const std::string& prefix, int first, int last)
{
    std::string names;
    for (int n = first; n <= last; ++n)
        names += (names.empty() ? "" : " ") + prefix + std::to_string(n);
    return names;
}

class CookieStore : public testing::Test {
protected:
    void SetUp() override
    {
        m_db = m_folder / "Cookies";
        ExecuteSql(m_db, kCookiesTable);
    }

    void Insert(const std::vector<Row>& rows)
    {
        for (const Row& row : rows) {
            ExecuteSql(m_db,
                "INSERT INTO cookies (creation_utc, host_key, name, value, path, expires_utc, is_secure, is_httponly, "
                "last_access_utc) VALUES ((SELECT COALESCE(MAX(creation_utc), 13300000000000000) + 1 FROM cookies), '"
                    + row.host + "', '" + row.name + "', '" + row.value + "', '" + row.path + "', " + row.expires + ", "
                    + std::to_string(row.secure) + ", 0, 0)");
        }
    }

    // Rows i = 0 to count - 1 in one statement, each column an SQL expression of i.
    void InsertMany(size_t count, const std::string& host, const std::string& name, const std::string& expires,
        const std::string& lastAccess)
    {
        ExecuteSql(m_db, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < "
                + std::to_string(count)
                + ") INSERT INTO cookies (creation_utc, host_key, name, value, path, expires_utc, is_secure, is_httponly, "
                  "last_access_utc) SELECT 13300000000000000 + i, "
                + host + ", " + name + ", '', '/', " + expires + ", 0, 0, " + lastAccess + " FROM n");
    }

    std::vector<std::string> Column(const std::string& sql) { return QueryColumn(m_db, sql); }

    std::string Names(CookiesManager& store, const std::string& host, bool secure = false)
    {
        std::vector<CookiesManager::TCookie> cookies;
        EXPECT_EQ(store.GetCookiesForHost(host, cookies, secure), SQLITE_OK);
        std::string names;
        for (const auto& cookie : cookies)
            names += (names.empty() ? "" : " ") + cookie.name;
        return names;
    }

    std::string Path() const { return m_db.string(); }

    TempDir m_folder{"korvex-cookies"};
    fs::path m_db;
};

TEST_F(CookieStore, ParsesSetCookieTexts)
{
    struct Case {
        const char* setCookie;
        const char* name;
        const char* value;
        const char* path;
        const char* httpOnly;
        const char* hasExpires;
        const char* secure;
        std::string expiry; // an SQL condition on the row
    } cases[] = {
        {"sid=abc; Path=/; HttpOnly", "sid", "abc", "/", "1", "0", "0", kNoExpiry},
        {"sid=abc;Path=/x", "sid", "abc;Path=/x", "/", "0", "0", "0", kNoExpiry},
        {"a=1; Max-Age=3600", "a", "1", "/", "0", "0", "0", kInAnHour},
        {"b=2; Expires=Wed, 21 Oct 2037 07:28:00 GMT", "b", "2", "/", "0", "1", "0", kExpiresIn2037},
        {"c=3; path=/app; httponly", "c", "3", "/app", "1", "0", "0", kNoExpiry},
        {"=x; d=4", "d", "4", "/", "0", "0", "0", kNoExpiry},
        {"e=5; Secure; SameSite=Lax; Domain=other.example", "e", "5", "/", "0", "0", "1", kNoExpiry},
        {"f=6; Max-Age=soon", "f", "6", "/", "0", "0", "0", kNoExpiry},
        {"flag", "flag", "", "/", "0", "0", "0", kNoExpiry},
        {"g=a=b", "g", "a=b", "/", "0", "0", "0", kNoExpiry},
        {"h=7;  Path = /  ;  HttpOnly ", "h", "7", "/", "1", "0", "0", kNoExpiry}, // blanks around attributes
    };
    CookiesManager store(Path());
    store.SetOSEncryptionPassword("pw");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setCookie);
        ASSERT_EQ(store.SetCookie("site.example", c.setCookie), SQLITE_OK);
        const std::string where = " FROM cookies WHERE name='" + std::string(c.name) + "'";
        EXPECT_EQ(Column("SELECT path" + where), std::vector<std::string>{c.path});
        EXPECT_EQ(Column("SELECT is_httponly" + where), std::vector<std::string>{c.httpOnly});
        EXPECT_EQ(Column("SELECT has_expires" + where), std::vector<std::string>{c.hasExpires});
        EXPECT_EQ(Column("SELECT is_secure" + where), std::vector<std::string>{c.secure});
        EXPECT_EQ(Column("SELECT host_key || '|' || value || '|' || (length(encrypted_value) > 0)" + where),
            std::vector<std::string>{"site.example||1"});
        EXPECT_EQ(Column("SELECT " + c.expiry + where), std::vector<std::string>{"1"});
    }
    // The values come back in clear through the store.
    std::vector<CookiesManager::TCookie> cookies;
    ASSERT_EQ(store.GetCookiesForHost("site.example", cookies, true), SQLITE_OK);
    std::map<std::string, std::string> values;
    for (const auto& cookie : cookies)
        values[cookie.name] = cookie.value;
    EXPECT_EQ(values["sid"], "abc;Path=/x");
    EXPECT_EQ(values["g"], "a=b");
    EXPECT_EQ(values.count("c"), 0u); // path /app
    EXPECT_EQ(values["e"], "5");
}

TEST_F(CookieStore, SecondSetCookieUpdatesTheRow)
{
    CookiesManager store(Path());
    ASSERT_EQ(store.SetCookie("h.example", "a=1; Max-Age=60"), SQLITE_OK);
    ASSERT_EQ(store.SetCookie("h.example", "a=2"), SQLITE_OK);
    EXPECT_EQ(Column("SELECT count(*) FROM cookies"), std::vector<std::string>{"1"});
    EXPECT_EQ(store.GenerateCookiesHeaderForHost("h.example"), "Cookie: a=2");
    // The refreshed cookie carries the expiry of the last answer.
    EXPECT_EQ(Column("SELECT expires_utc FROM cookies"), std::vector<std::string>{"0"});
}

TEST_F(CookieStore, StoresTheHostWithoutItsPort)
{
    CookiesManager store(Path());
    ASSERT_EQ(store.SetCookie("H.example:8080", "a=1"), SQLITE_OK);
    EXPECT_EQ(Column("SELECT host_key FROM cookies"), std::vector<std::string>{"h.example"});
    EXPECT_EQ(Names(store, "h.example:9090"), "a");
    ASSERT_EQ(store.SetCookie("[::1]:8080", "b=2"), SQLITE_OK);
    EXPECT_EQ(Names(store, "[::1]"), "b");
}

TEST_F(CookieStore, MatchesHostsAsTheCookieStandardDoes)
{
    Insert({
        {"corp.example", "host"},
        {".corp.example", "domain"},
        {"www.corp.example", "www"},
        {".www.corp.example", "wwwdomain"},
        {"corp.example.uk", "uk"},
        {"evilcorp.example", "evil"},
        {"corp.example", "app", "", "/app"},
    });
    CookiesManager store(Path());
    const struct {
        const char* host;
        const char* names;
    } cases[] = {
        {"www.corp.example:443", "domain www wwwdomain"},
        {"corp.example", "host domain"},
        {"CORP.Example", "host domain"},
        {"evilcorp.example", "evil"},
        {"sub.www.corp.example", "domain wwwdomain"},
        {"corp.example.uk", "uk"},
        {"example", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(store, c.host), c.names) << c.host;
}

TEST_F(CookieStore, SecureAndExpiry)
{
    Insert({
        {"h.example", "plain"},
        {"h.example", "secure", "", "/", "0", 1},
        {"h.example", "expired", "", "/", "13000000000000000"},
        {"h.example", "later", "", "/", std::string(kNow) + " + 3600000000"},
    });
    // On the copy in memory, whose rows are kept between look-ups, and then on the
    // file itself (the copy leaves the file as it was).
    for (const bool keepOpen : {true, false}) {
        SCOPED_TRACE(keepOpen);
        CookiesManager store(Path(), keepOpen);
        EXPECT_EQ(Names(store, "h.example"), "plain later");
        EXPECT_EQ(Names(store, "h.example", true), "plain secure later");
        // A Max-Age of 0 or less expires the cookie at once.
        ASSERT_EQ(store.SetCookie("h.example", "later=x; Max-Age=0"), SQLITE_OK);
        EXPECT_EQ(Names(store, "h.example"), "plain");
    }
}

TEST_F(CookieStore, KeptRowsStillExpire)
{
    // The copy in memory reads its rows once; a cookie among them still expires
    // when its time comes, without a change to the store.
    Insert({{"h.example", "brief", "", "/", std::string(kNow) + " + 300000"}, {"h.example", "lasting"}});
    CookiesManager store(Path(), true);
    EXPECT_EQ(Names(store, "h.example"), "brief lasting");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(Names(store, "h.example"), "lasting");
}

TEST_F(CookieStore, ExpiresDatesSetTheExpiryAndPastOnesDelete)
{
    // Under a locale whose month names are not English: the date must not care.
    korvex::test::ScopedDecimalCommaLocale germanLocale;
    struct Case {
        const char* setCookie;
        bool kept;                 // still in the file afterwards
        const char* hasExpires;
        std::string expiry;
    } cases[] = {
        {"a=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT", true, "1", kExpiresIn2037},
        {"b=1; expires=Wednesday, 21-Oct-37 07:28:00 GMT", true, "1", kExpiresIn2037},
        {"c=1; Expires=Wed Oct 21 07:28:00 2037", true, "1", kExpiresIn2037},
        {"d=1; EXPIRES=  wed,21   OCT 2037 7:28:00 gmt ", true, "1", kExpiresIn2037},
        {"e=1; Expires=Sun, 06 Nov 1994 08:49:37 GMT", false, "", ""},
        {"f=1; Path=/; expires=Sunday, 06-Nov-94 08:49:37 GMT; HttpOnly", false, "", ""},
        {"g=1; Expires=Thu Jan  1 00:00:00 1970", false, "", ""},
        // Max-Age wins over Expires, in either order.
        {"h=1; Max-Age=3600; Expires=Sun, 06 Nov 1994 08:49:37 GMT", true, "1", kInAnHour},
        {"i=1; Expires=Sun, 06 Nov 1994 08:49:37 GMT; Max-Age=3600", true, "1", kInAnHour},
        {"j=1; Expires=Wed, 21 Oct 2037 07:28:00 GMT; Max-Age=0", false, "", ""},
        {"k=1; Max-Age=-1", false, "", ""},
        {"l=1; Max-Age=99999999999999999999999", true, "0", "expires_utc = 265046774399999999"},
        // A date that cannot be read leaves a session cookie.
        {"m=1; Expires=soon", true, "0", kNoExpiry},
        {"n=1; Expires=Wed, 30 Feb 2037 07:28:00 GMT", true, "0", kNoExpiry},
        {"o=1; Expires=Mi, 21 Okt 2037 07:28:00 GMT", true, "0", kNoExpiry},
    };
    CookiesManager store(Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setCookie);
        const std::string name(c.setCookie, 1);
        // The server sets the cookie first, then sends it again with the expiry.
        ASSERT_EQ(store.SetCookie("h.example", name + "=old"), SQLITE_OK);
        ASSERT_EQ(store.SetCookie("h.example", c.setCookie), SQLITE_OK);
        const std::string where = " FROM cookies WHERE name='" + name + "'";
        EXPECT_EQ(Column("SELECT count(*)" + where), std::vector<std::string>{c.kept ? "1" : "0"});
        if (c.kept) {
            EXPECT_EQ(Column("SELECT has_expires" + where), std::vector<std::string>{c.hasExpires});
            EXPECT_EQ(Column("SELECT " + c.expiry + where), std::vector<std::string>{"1"});
        }
    }
    // What the file keeps is what goes out, and what it lost does not.
    EXPECT_EQ(Names(store, "h.example"), "a b c d h i l m n o");
    CookiesManager reopened(Path());
    EXPECT_EQ(Names(reopened, "h.example"), "a b c d h i l m n o");
}

TEST_F(CookieStore, TimesCountFrom1601)
{
    // The engine reads every time column as microseconds since 1601-01-01 UTC:
    // the times the store writes must agree with the Expires dates it reads.
    CookiesManager store(Path());
    ASSERT_EQ(store.SetCookie("h.example", "a=1; Max-Age=3600"), SQLITE_OK);
    const long long now = Platform::SystemTimeMicrosSince1601();
    const std::vector<std::string> row = Column("SELECT creation_utc || ' ' || last_access_utc || ' ' || expires_utc FROM cookies");
    ASSERT_EQ(row.size(), 1u);
    long long creation = 0, access = 0, expiry = 0;
    ASSERT_EQ(std::sscanf(row[0].c_str(), "%lld %lld %lld", &creation, &access, &expiry), 3) << row[0];
    EXPECT_LT(std::llabs(creation - now), 60000000LL) << creation;
    EXPECT_LT(std::llabs(access - now), 60000000LL) << access;
    EXPECT_LT(std::llabs(expiry - (now + 3600000000LL)), 60000000LL) << expiry;
}

TEST_F(CookieStore, LogoutDeletesTheCookieOfTheKeptCopy)
{
    // The process-wide store works on a copy in memory: a past date deletes there.
    CookiesManager store(Path(), true);
    ASSERT_EQ(store.SetCookie("h.example", "sid=abc; Expires=Wed, 21 Oct 2037 07:28:00 GMT"), SQLITE_OK);
    ASSERT_EQ(store.SetCookie("h.example", "other=1"), SQLITE_OK);
    EXPECT_EQ(store.GenerateCookiesHeaderForHost("h.example"), "Cookie: sid=abc; other=1");
    ASSERT_EQ(store.SetCookie("h.example", "sid=; Expires=Thu, 01 Jan 1970 00:00:00 GMT"), SQLITE_OK);
    EXPECT_EQ(store.GenerateCookiesHeaderForHost("h.example"), "Cookie: other=1");
    // Deleting a cookie that is not there is no failure.
    EXPECT_EQ(store.SetCookie("h.example", "never=; Max-Age=0"), SQLITE_OK);
}

TEST_F(CookieStore, TwoCookiesOfOneClockTickAreBothKept)
{
    // A row whose key lies after every clock reading forces the next free values.
    ExecuteSql(m_db, "INSERT INTO cookies (creation_utc, host_key, name, value, path, expires_utc, is_secure, "
                     "is_httponly, last_access_utc) VALUES (90000000000000000, 'h.example', 'first', '', '/', 0, 0, 0, 0)");
    CookiesManager store(Path());
    ASSERT_EQ(store.SetCookie("h.example", "a=1"), SQLITE_OK);
    ASSERT_EQ(store.SetCookie("h.example", "b=2"), SQLITE_OK);
    EXPECT_EQ(Column("SELECT name || ' ' || creation_utc FROM cookies ORDER BY creation_utc"),
        (std::vector<std::string>{"first 90000000000000000", "a 90000000000000001", "b 90000000000000002"}));
    EXPECT_EQ(store.GenerateCookiesHeaderForHost("h.example"), "Cookie: first=; a=1; b=2");
}

TEST_F(CookieStore, HostileTextsStayData)
{
    const std::string evil = (m_folder / "evil.db").string();
    const std::string attach = "ATTACH DATABASE '" + evil + "' AS evil;CREATE TABLE evil.t(x);--";
    CookiesManager store(Path());
    const std::pair<std::string, std::string> payloads[] = {
        {"h.example", "a=1; Max-Age=1);" + attach},
        {"h.example", "a=1; Max-Age=1,0,0,0,0,0,0,0);DROP TABLE cookies;--"},
        {"h.example", "b');DROP TABLE cookies;--=x"},
        {"h.example", "c=x');" + attach},
        {"h.example", "d=1; Path=/');DROP TABLE cookies;--"},
        {"h.example'); DROP TABLE cookies; --", "e=1"},
        {"h.example' OR '1'='1", "f=1"},
    };
    for (const auto& [host, value] : payloads)
        EXPECT_EQ(store.SetCookie(host, value), SQLITE_OK) << value;
    EXPECT_EQ(Column("SELECT count(*) FROM cookies"), std::vector<std::string>{"6"});
    EXPECT_FALSE(fs::exists(evil));
    EXPECT_EQ(Column("SELECT name FROM cookies WHERE name LIKE 'b%'"), std::vector<std::string>{"b');DROP TABLE cookies;--"});
    EXPECT_EQ(Column("SELECT path FROM cookies WHERE name = 'd'"), std::vector<std::string>{"/');DROP TABLE cookies;--"});
    // A quoted host finds only cookies of exactly that text.
    EXPECT_EQ(Names(store, "x' OR '1'='1"), "");
    EXPECT_EQ(Names(store, "h.example' OR '1'='1"), "f");
}

TEST_F(CookieStore, KeepOpenWorksOnACopyInMemory)
{
    Insert({{"h.example", "before", "1"}});
    const std::string original = ReadFile(m_db);
    CookiesManager store(Path(), true);
    ASSERT_EQ(store.SetCookie("h.example", "a=1"), SQLITE_OK);
    EXPECT_EQ(store.GenerateCookiesHeaderForHost("h.example"), "Cookie: before=1; a=1");
    ASSERT_EQ(store.SetCookie("h.example", "a=2"), SQLITE_OK);
    EXPECT_EQ(store.GenerateCookiesHeaderForHost("h.example"), "Cookie: before=1; a=2");
    EXPECT_EQ(ReadFile(m_db), original);
    // A store on the file itself does not see the copy's cookies.
    CookiesManager onFile(Path());
    EXPECT_EQ(onFile.GenerateCookiesHeaderForHost("h.example"), "Cookie: before=1");
}

// A FIFO in place of the journal beside the cookie file: SQLite's look at a
// journal left behind waited for a writer. Now the file cannot be read: every
// operation fails at once, on the file and on the copy in memory, and the file
// keeps its rows.
TEST_F(CookieStore, AFifoJournalFailsEveryOperationAtOnce)
{
    Insert({{"h.example", "before", "1"}});
    const std::string original = ReadFile(m_db);
    const fs::path journal = Path() + "-journal";
    ASSERT_EQ(mkfifo(journal.c_str(), 0600), 0);
    for (const bool keepOpen : {false, true}) {
        SCOPED_TRACE(keepOpen);
        CookiesManager store(Path(), keepOpen);
        std::vector<CookiesManager::TCookie> cookies;
        int read = SQLITE_OK;
        int written = SQLITE_OK;
        EXPECT_TRUE(korvex::test::EndsWithoutWaitingOnFifo(journal, [&] {
            read = store.GetCookiesForHost("h.example", cookies, false);
            written = store.SetCookie("h.example", "a=1");
        })) << "the store waited on the FIFO";
        EXPECT_NE(SQLITE_OK, read);
        EXPECT_NE(SQLITE_OK, written);
        EXPECT_TRUE(cookies.empty());
    }
    EXPECT_EQ(ReadFile(m_db), original);
}

TEST_F(CookieStore, ABatchIsStoredInOrder)
{
    for (const bool keepOpen : {false, true}) {
        SCOPED_TRACE(keepOpen ? "in memory" : "on the file");
        CookiesManager store(Path(), keepOpen);
        ASSERT_EQ(store.RemoveAllCookies(), SQLITE_OK);
        ASSERT_EQ(store.SetCookies("h.example", {"a=1", "b=2", "a=3", "c=4", "c=; Max-Age=0"}), SQLITE_OK);
        EXPECT_EQ(store.GenerateCookiesHeaderForHost("h.example"), "Cookie: a=3; b=2");
    }
    EXPECT_EQ(Column("SELECT name FROM cookies ORDER BY creation_utc"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(CookieStore, AHostKeepsItsNewestCookies)
{
    for (const bool keepOpen : {false, true}) {
        SCOPED_TRACE(keepOpen ? "in memory" : "on the file");
        CookiesManager store(Path(), keepOpen);
        ASSERT_EQ(store.RemoveAllCookies(), SQLITE_OK);
        const std::string before = ReadFile(m_db);
        ASSERT_EQ(store.SetCookie("other.example", "o=1"), SQLITE_OK);
        std::vector<std::string> batch;
        for (int n = 0; n < 200; ++n)
            batch.push_back("c" + std::to_string(n) + "=" + std::to_string(n));
        ASSERT_EQ(store.SetCookies("h.example:8080", batch), SQLITE_OK);
        EXPECT_EQ(Names(store, "h.example"), NameRange("c", 200 - CookiesManager::MaxCookiesPerHost, 199));
        EXPECT_EQ(Names(store, "other.example"), "o");
        if (keepOpen) {
            EXPECT_EQ(ReadFile(m_db), before) << "the copy in memory is trimmed, not the file";
        }
    }
}

// A cookie set again counts as set now; an expired one goes before any live one.
TEST_F(CookieStore, TheCookiesLeastRecentlySetGoFirst)
{
    // As many as the host may have, a0 set first; a5 expired long ago.
    InsertMany(CookiesManager::MaxCookiesPerHost, "'h.example'", "'a' || i", "CASE i WHEN 5 THEN 1 ELSE 0 END", "i");
    CookiesManager store(Path());
    ASSERT_EQ(store.SetCookie("h.example", "a0=again"), SQLITE_OK);
    ASSERT_EQ(store.SetCookie("h.example", "b=1"), SQLITE_OK);
    EXPECT_EQ(Column("SELECT name FROM cookies WHERE name IN ('a0', 'a1', 'a5', 'b') ORDER BY name"),
        (std::vector<std::string>{"a0", "a1", "b"}));
    ASSERT_EQ(store.SetCookie("h.example", "c=1"), SQLITE_OK);
    EXPECT_EQ(Column("SELECT name FROM cookies WHERE name IN ('a0', 'a1', 'a2', 'c') ORDER BY name"),
        (std::vector<std::string>{"a0", "a2", "c"}));
    EXPECT_EQ(Column("SELECT count(*) FROM cookies"),
        std::vector<std::string>{std::to_string(CookiesManager::MaxCookiesPerHost)});
}

TEST_F(CookieStore, AllHostsTogetherKeepTheNewestCookies)
{
    // A hundred cookies on each of many hosts, the store full; each last set one
    // after the other.
    InsertMany(CookiesManager::MaxCookies, "'h' || (i / 100) || '.example'", "'c' || i", "0", "i");
    CookiesManager store(Path());
    ASSERT_EQ(store.SetCookies("new.example", {"n1=1", "n2=2"}), SQLITE_OK);
    EXPECT_EQ(Column("SELECT count(*) FROM cookies"), std::vector<std::string>{std::to_string(CookiesManager::MaxCookies)});
    EXPECT_EQ(Column("SELECT name FROM cookies WHERE name IN ('c0', 'c1', 'c2', 'n1', 'n2') ORDER BY name"),
        (std::vector<std::string>{"c2", "n1", "n2"}));
}

TEST_F(CookieStore, AllCookiesTogetherKeepWithinTheirBytes)
{
    // Five cookies of a quarter of the bytes each, set one after the other: with a
    // small new one, the two set first no longer fit.
    const std::string quarter = std::to_string(CookiesManager::MaxTotalBytes / 4);
    for (int n = 1; n <= 5; ++n) {
        ExecuteSql(m_db, "INSERT INTO cookies (creation_utc, host_key, name, value, path, expires_utc, is_secure, "
                         "is_httponly, last_access_utc, encrypted_value) VALUES (13300000000000000 + " + std::to_string(n)
                             + ", 'b.example', 'big" + std::to_string(n) + "', '', '/', 0, 0, 0, " + std::to_string(n)
                             + ", zeroblob(" + quarter + "))");
    }
    CookiesManager store(Path());
    ASSERT_EQ(store.SetCookie("s.example", "n=1"), SQLITE_OK);
    const std::vector<std::string> kept{"big3", "big4", "big5", "n"};
    EXPECT_EQ(Column("SELECT name FROM cookies ORDER BY name"), kept);

    // A cookie larger than the store holds alone is not stored, and leaves the others.
    EXPECT_EQ(store.SetCookie("s.example", "huge=" + std::string(CookiesManager::MaxTotalBytes, 'x')), SQLITE_TOOBIG);
    EXPECT_EQ(Column("SELECT name FROM cookies ORDER BY name"), kept);
}

// A browser takes a cookie whose name and value together have at most 4,096
// bytes, its attributes not counted; a larger one is dropped alone: it changes
// no cookie stored, and the others set with it are stored.
TEST_F(CookieStore, ACookieLargerThanABrowserTakesIsDroppedAlone)
{
    const size_t most = CookiesManager::MaxCookieBytes;
    const std::string edge = "edge=" + std::string(most - 4, 'e') + "; Path=/; HttpOnly; SameSite=Lax";
    const std::string over = "over=" + std::string(most + 1 - 4, 'o');
    // Small, but with attributes longer than any cookie's line.
    const std::string longLine = "long=1; Comment=" + std::string(CookiesManager::MaxSetCookieBytes, 'c');
    const std::string huge = "first=" + std::string(16 * 1024 * 1024, 'h');
    for (const bool keepOpen : {false, true}) {
        SCOPED_TRACE(keepOpen ? "in memory" : "on the file");
        CookiesManager store(Path(), keepOpen);
        ASSERT_EQ(store.RemoveAllCookies(), SQLITE_OK);
        EXPECT_EQ(store.SetCookies("h.example", {"first=1", edge, over, longLine, "second=2"}), SQLITE_TOOBIG);
        EXPECT_EQ(Names(store, "h.example"), "first edge second");
        EXPECT_EQ(store.SetCookie("h.example", huge), SQLITE_TOOBIG);
        std::vector<CookiesManager::TCookie> cookies;
        ASSERT_EQ(store.GetCookiesForHost("h.example", cookies), SQLITE_OK);
        ASSERT_EQ(cookies.size(), 3u);
        EXPECT_EQ(cookies[0].value, "1");
        EXPECT_EQ(cookies[1].value.size(), most - 4);
    }
}

TEST_F(CookieStore, KeptStatementsStartEveryCallAfresh)
{
    // The memory copy keeps its statements between calls: each call must see
    // the rows as they are now and bind all of its own parameters.
    CookiesManager store(Path(), true);
    store.SetOSEncryptionPassword("pw");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string value = std::to_string(round);
        ASSERT_EQ(store.SetCookie("h.example", "a=" + value + "; Max-Age=60"), SQLITE_OK);
        ASSERT_EQ(store.SetCookie("h.example", "b=" + value + "; Max-Age=0"), SQLITE_OK);
        EXPECT_EQ(store.GenerateCookiesHeaderForHost("h.example"), "Cookie: a=" + value);
        // No Max-Age this time: the expiry of the call before is not taken over.
        ASSERT_EQ(store.SetCookie("h.example", "b=" + value), SQLITE_OK);
        EXPECT_EQ(store.GenerateCookiesHeaderForHost("h.example"), "Cookie: a=" + value + "; b=" + value);
        ASSERT_EQ(store.SetCookie("s.example", "c=" + value + "; Secure"), SQLITE_OK);
        EXPECT_EQ(Names(store, "s.example"), "");
        EXPECT_EQ(Names(store, "s.example", true), "c");
        EXPECT_EQ(Names(store, "other.example"), "");
    }
}

TEST_F(CookieStore, RemovingAllCookiesEmptiesTheTable)
{
    // On the file and on a copy kept in memory: afterwards the store answers and
    // stores as a new one would, the file of the kept copy untouched.
    Insert({{"h.example", "before", "1"}});
    const std::string original = ReadFile(m_db);
    CookiesManager kept(Path(), true);
    ASSERT_EQ(kept.SetCookie("h.example", "a=1"), SQLITE_OK);
    EXPECT_EQ(Names(kept, "h.example"), "before a");
    ASSERT_EQ(kept.RemoveAllCookies(), SQLITE_OK);
    EXPECT_EQ(Names(kept, "h.example"), "");
    ASSERT_EQ(kept.SetCookie("h.example", "a=2"), SQLITE_OK);
    EXPECT_EQ(kept.GenerateCookiesHeaderForHost("h.example"), "Cookie: a=2");
    EXPECT_EQ(ReadFile(m_db), original);

    CookiesManager onFile(Path());
    ASSERT_EQ(onFile.SetCookie("other.example", "b=1"), SQLITE_OK);
    ASSERT_EQ(onFile.RemoveAllCookies(), SQLITE_OK);
    EXPECT_TRUE(Column("SELECT name FROM cookies").empty());
}

TEST_F(CookieStore, CreatesTheTablesInANewFile)
{
    const fs::path fresh = m_folder / "fresh";
    CookiesManager store(fresh.string());
    ASSERT_EQ(store.SetCookie("h.example", "a=1"), SQLITE_OK);
    EXPECT_EQ(QueryColumn(fresh, "SELECT name FROM sqlite_master ORDER BY name"),
        (std::vector<std::string>{"cookies", "meta", "sqlite_autoindex_cookies_1", "sqlite_autoindex_meta_1"}));
}

TEST_F(CookieStore, HeaderLine)
{
    CookiesManager store(Path());
    EXPECT_EQ(store.GenerateCookiesHeaderForHost("h.example"), "");
    ASSERT_EQ(store.SetCookie("h.example", "a=1"), SQLITE_OK);
    ASSERT_EQ(store.SetCookie("h.example", "b=2"), SQLITE_OK);
    EXPECT_EQ(store.GenerateCookiesHeaderForHost("h.example"), "Cookie: a=1; b=2");
}

TEST_F(CookieStore, FailedOpenGivesItsCode)
{
    CookiesManager store((m_folder / "missing" / "folder" / "Cookies").string());
    std::vector<CookiesManager::TCookie> cookies;
    EXPECT_EQ(store.GetCookiesForHost("h.example", cookies), SQLITE_CANTOPEN);
    EXPECT_EQ(store.SetCookie("h.example", "a=1"), SQLITE_CANTOPEN);
    EXPECT_EQ(store.GenerateCookiesHeaderForHost("h.example"), "");
}

TEST_F(CookieStore, PasswordProtectsTheValues)
{
    CookiesManager writer(Path());
    writer.SetOSEncryptionPassword("abc%3d%3d");
    ASSERT_EQ(writer.SetCookie("h.example", "a=secret"), SQLITE_OK);
    EXPECT_EQ(Column("SELECT value FROM cookies"), std::vector<std::string>{""});

    CookiesManager reader(Path());
    reader.SetOSEncryptionPassword("abc==");
    EXPECT_EQ(reader.GenerateCookiesHeaderForHost("h.example"), "Cookie: a=secret");
    // An empty password keeps the one given before, and so does one too long.
    EXPECT_TRUE(reader.SetOSEncryptionPassword(""));
    EXPECT_EQ(reader.GenerateCookiesHeaderForHost("h.example"), "Cookie: a=secret");
    EXPECT_FALSE(reader.SetOSEncryptionPassword(std::string(CookiesManager::MaxPasswordBytes + 1, 'p')));
    EXPECT_EQ(reader.GenerateCookiesHeaderForHost("h.example"), "Cookie: a=secret");
    EXPECT_TRUE(reader.SetOSEncryptionPassword(std::string(CookiesManager::MaxPasswordBytes, 'p')));
    EXPECT_EQ(reader.GenerateCookiesHeaderForHost("h.example"), "Cookie: a=");
    // Another password cannot open the value: the value column's text stays.
    CookiesManager stranger(Path());
    stranger.SetOSEncryptionPassword("other");
    EXPECT_EQ(stranger.GenerateCookiesHeaderForHost("h.example"), "Cookie: a=");
}

TEST_F(CookieStore, ReadsValuesTheEngineEncrypted)
{
    const std::string key(32, 'k');
    const unsigned char nonce[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::string plain = "engine-value";
    std::string cipher(plain.size(), '\0');
    unsigned char tag[16];
    mbedtls_gcm_context gcm;
    mbedtls_gcm_init(&gcm);
    ASSERT_EQ(mbedtls_gcm_setkey(&gcm, MBEDTLS_CIPHER_ID_AES, reinterpret_cast<const unsigned char*>(key.data()), 256), 0);
    ASSERT_EQ(mbedtls_gcm_crypt_and_tag(&gcm, MBEDTLS_GCM_ENCRYPT, plain.size(), nonce, sizeof nonce, nullptr, 0,
                  reinterpret_cast<const unsigned char*>(plain.data()), reinterpret_cast<unsigned char*>(cipher.data()),
                  sizeof tag, tag),
        0);
    mbedtls_gcm_free(&gcm);
    const std::string blob = "v10" + std::string(reinterpret_cast<const char*>(nonce), 12) + cipher
        + std::string(reinterpret_cast<const char*>(tag), 16);
    ExecuteSql(m_db, "INSERT INTO cookies (creation_utc, host_key, name, value, path, expires_utc, is_secure, "
                     "is_httponly, last_access_utc, encrypted_value) VALUES (1, 'h.example', 'e', 'plain', '/', 0, 0, 0, 0, x'"
                         + CUtils::StringToHex(blob) + "')");
    CookiesManager store(Path());
    store.SetOSEncryptionPassword(key);
    EXPECT_EQ(store.GenerateCookiesHeaderForHost("h.example"), "Cookie: e=engine-value");
}

// The default profile folder and the take-over of older cookie folders.
class CookieFolders : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_module);
        CUtils::SetModuleFilePath(CUtils::StringUTF8ToWstring((m_module / "KorvexTools.apx").string()));
        Config::ForgetUserDataDirForTests();
        Clean();
    }
    void TearDown() override
    {
        Clean();
        CUtils::SetModuleFilePath(L"");
        Config::ForgetUserDataDirForTests();
    }
    // The data root belongs to the whole test program: leave nothing behind.
    static void Clean()
    {
        fs::remove_all(UserData());
        fs::remove_all(MakerFolder() / "cookies");
    }

    static fs::path UserData() { return CUtils::WstringToStringUTF8(Config::GetUserDataDir()); }
    static fs::path MakerFolder()
    {
        return CUtils::WstringToStringUTF8(CUtils::GetProgramDataKorvexPath() + L"/" + CUtils::GetModuleId(true));
    }

    TempDir m_root{"korvex-cookie-folders"};
    fs::path m_module = m_root / "module";
};

TEST_F(CookieFolders, TakesOlderFoldersOver)
{
    const fs::path expected = UserData() / CookiesManager::kDefaultProfile / "cookies";
    // The user data folder's old cookies are copied and stay; the module folder's
    // are moved, and what could not be moved (a subfolder) stays with its folder.
    WriteFile(UserData() / "cookies" / "Preferences", "user");
    WriteFile(m_module / "cookies" / "Cookies", "module db");
    WriteFile(m_module / "cookies" / "Cache" / "data", "cache");

    EXPECT_EQ(CookiesManager::GetCookiesPath(), expected.string());
    EXPECT_EQ(ReadFile(expected / "Preferences"), "user");
    EXPECT_EQ(ReadFile(expected / "Cookies"), "module db");
    EXPECT_TRUE(fs::exists(UserData() / "cookies" / "Preferences"));
    EXPECT_FALSE(fs::exists(m_module / "cookies" / "Cookies"));
    EXPECT_EQ(ReadFile(m_module / "cookies" / "Cache" / "data"), "cache");
    // With the database in place nothing is taken over any more.
    WriteFile(m_module / "cookies" / "Late", "late");
    EXPECT_EQ(CookiesManager::GetCookiesPath(), expected.string());
    EXPECT_FALSE(fs::exists(expected / "Late"));
}

TEST_F(CookieFolders, MakerFolderGoesWhenEmptied)
{
    const fs::path expected = UserData() / CookiesManager::kDefaultProfile / "cookies";
    WriteFile(MakerFolder() / "cookies" / "Cookies", "maker db");
    WriteFile(expected / "Extra", "new");
    WriteFile(MakerFolder() / "cookies" / "Extra", "old");
    EXPECT_EQ(CookiesManager::GetCookiesPath(), expected.string());
    EXPECT_EQ(ReadFile(expected / "Cookies"), "maker db");
    // A file that the new folder already had is neither overwritten nor deleted.
    EXPECT_EQ(ReadFile(expected / "Extra"), "new");
    EXPECT_EQ(ReadFile(MakerFolder() / "cookies" / "Extra"), "old");
    fs::remove(MakerFolder() / "cookies" / "Extra");
    fs::remove(expected / "Cookies");
    WriteFile(MakerFolder() / "cookies" / "Cookies", "again");
    CookiesManager::GetCookiesPath();
    EXPECT_FALSE(fs::exists(MakerFolder() / "cookies"));
}

TEST_F(CookieFolders, ProfileNameIsASetting)
{
    korvex::test::ScopedConfigFile config("cookies_profile=99.0+engine");
    const fs::path expected = UserData() / "99.0+engine" / "cookies";
    EXPECT_EQ(CookiesManager::GetCookiesPath(), expected.string());
    EXPECT_TRUE(fs::is_directory(expected));
}

TEST(CookieStoreGlobal, MadeOnceForAllThreads)
{
    std::vector<CookiesManager*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &CookiesManager::GetGlobalCookiesManager(); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(std::set<CookiesManager*>(seen.begin(), seen.end()).size(), 1u);
}

} // namespace
