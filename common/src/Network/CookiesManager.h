#pragma once
// The cookie store on the bridge's cookie database (SQLite): the bridge's browser
// engine keeps its cookies there, and the library's HTTP client reads the "Cookie"
// line of a host from it and stores every "Set-Cookie" value it receives.
//
// Cookie values are protected data bound to the bridge's cookie-storage password;
// values the engine wrote itself are AES-GCM under that password. A store with
// keep-open set copies the file into memory on its first use and works on that
// copy from then on, so the file on disk is never written (except that missing
// tables are created); its statements stay prepared on that copy between calls,
// and a look-up reads the rows only after a change to them.
//
// The store keeps no more than a browser keeps: past a bound after a write,
// the cookies least recently set go first (an expired one before any other).
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Library/DLLExport.h"

struct sqlite3;
struct sqlite3_stmt;

class DLLExport CookiesManager {
public:
    struct TCookie {
        std::string name;
        std::string value;
    };

    // An empty path means GetCookiesPath() + "/Cookies".
    explicit CookiesManager(const std::string& path = std::string(), bool keepOpen = false);
    ~CookiesManager();
    CookiesManager(const CookiesManager&) = delete;
    CookiesManager& operator=(const CookiesManager&) = delete;

    // The bridge's profile folder of cookies (UTF-8): the configured profile name
    // (key "cookies_profile") under the user data folder, then "cookies". Takes
    // the cookie files of older folders over when the database is not there yet,
    // and creates the folder.
    static std::string GetCookiesPath();

    // The cookies with the path "/" that are sent to the host (a port is
    // ignored): host-only cookies of exactly that host and domain cookies of the
    // host or a parent domain; expired ones are left out, and Secure ones unless
    // the request goes over a secure channel. 0 or an SQLite result code.
    int GetCookiesForHost(const std::string& host, std::vector<TCookie>& out, bool secureChannel = false);
    // "Cookie: a=1; b=2", or empty when there is none or the database fails.
    std::string GenerateCookiesHeaderForHost(const std::string& host, bool secureChannel = false);
    // Stores one "Set-Cookie" value for the host (without its port). Its expiry
    // comes from Max-Age, else from an Expires date (one that cannot be read is
    // ignored), else it has none; a cookie that arrives already expired deletes
    // the stored one of that name. 0 or an SQLite result code.
    int SetCookie(const std::string& host, const std::string& setCookieValue);
    // Stores several "Set-Cookie" values for the host, in order, in one
    // transaction, then drops the cookies least recently set (an expired one
    // first) that pass the bounds below: of the host first, then of all hosts.
    // 0, or the result code of the last one that failed (the others are stored
    // all the same). A cookie larger than a browser takes (MaxCookieBytes,
    // MaxSetCookieBytes) is not stored, and leaves the others as they are.
    int SetCookies(const std::string& host, const std::vector<std::string>& setCookieValues);
    // Deletes every cookie of the store (with keep-open set, of its copy in memory),
    // so that a store serving one caller after another gives each an empty table.
    // 0 or an SQLite result code.
    int RemoveAllCookies();
    // The bridge's cookie-storage password; "%3d" stands for '='. Empty changes
    // nothing; one longer than MaxPasswordBytes is refused (false) and changes
    // nothing either.
    bool SetOSEncryptionPassword(const std::string& password);

    // The process-wide store: the default file, kept open in memory. Made once.
    static CookiesManager& GetGlobalCookiesManager();

    // The profile folder name used when the configuration names none.
    static const char* const kDefaultProfile;
    // The longest cookie-storage password taken: every cookie written or read is
    // bound to the password, so its length is a cost of every cookie.
    static constexpr size_t MaxPasswordBytes = 1024;
    // The bounds of the store, which the bridge and every server answered may
    // fill: without them the host's memory grows with every cookie command.
    // The most bytes of one cookie's name and value together: what a browser
    // takes (its attributes do not count). A larger cookie is not stored.
    static constexpr size_t MaxCookieBytes = 4096;
    // The longest "Set-Cookie" value read: a cookie of MaxCookieBytes with room
    // for its attributes. A longer one is dropped before it is parsed or copied.
    static constexpr size_t MaxSetCookieBytes = 8192;
    // Cookies of one host key: what browsers keep for one domain.
    static constexpr size_t MaxCookiesPerHost = 180;
    // Cookies of all hosts: what browsers keep in all.
    static constexpr size_t MaxCookies = 3000;
    // Bytes of all cookies (host keys, names, values, protected values and
    // paths): MaxCookies cookies of the 4,096 bytes a browser takes for one,
    // with room for their protection. One cookie can be far larger.
    static constexpr size_t MaxTotalBytes = 16 * 1024 * 1024;

private:
    class Statement;

    // A row of the table as stored: the value stays protected until it is sent.
    struct StoredCookie {
        std::string name;
        std::string value;
        std::string encryptedValue;
        // In lower case.
        std::string hostKey;
        bool secure = false;
        // Microseconds since 1601; 0: a session cookie.
        long long expiresUtc = 0;
    };

    // The connection for one operation; 0 or the result code of a failed open.
    int OpenDB(sqlite3*& connection);
    void CloseDB(sqlite3* connection);
    // Readies the statement of one of the store's constant SQL texts for one
    // operation on the connection; 0 or the result code of preparing it.
    int Prepare(sqlite3* connection, const char* sql, Statement& statement);
    // Appends the rows with the path "/"; 0 or an SQLite result code.
    int ReadRows(std::vector<StoredCookie>& rows);
    // Stores one "Set-Cookie" value on the open connection; 0 or an SQLite result
    // code, SQLITE_TOOBIG, without a log line, for a cookie larger than a browser takes.
    int WriteCookie(sqlite3* connection, const std::string& host, const std::string& setCookieValue);
    // Drops the cookies past the bounds after writes for the host key; 0 or an
    // SQLite result code.
    int Trim(sqlite3* connection, const std::string& hostKey);

    std::string m_path;
    std::string m_password;
    bool m_keepOpen;
    sqlite3* m_connection = nullptr;
    // The held connection's statements by their SQL text, each prepared on its
    // first use and finalised before the connection closes.
    std::map<const char*, sqlite3_stmt*> m_statements;
    // The rows of the last look-up. Current only for the held copy in memory, read
    // again on the first look-up after a change, so that a request's look-up runs
    // no SQL.
    std::vector<StoredCookie> m_rows;
    bool m_rowsCurrent = false;
    // One operation at a time: the held connection, its statements, the rows read,
    // the password and the row count of an update belong to it.
    std::mutex m_lock;
};
