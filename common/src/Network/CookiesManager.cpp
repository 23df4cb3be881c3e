#include "Network/CookiesManager.h"

#include <sqlite3.h>

#include <charconv>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Config/KXLogger.h"
#include "Library/utils.h"
#include "Network/CookieDate.h"
#include "Platform/DatabaseFiles.h"
#include "Platform/SystemClock.h"

namespace {

// The current time in the engine's unit: microseconds since 1601-01-01 00:00 UTC,
// the epoch of the Expires dates and Max-Age expiries written beside it.
#define KX_COOKIE_NOW "(julianday('now') - julianday('1601-01-01'))*86400000000"

const char* const kCreateCookies =
    "CREATE TABLE cookies (creation_utc INTEGER NOT NULL UNIQUE PRIMARY KEY,host_key TEXT NOT NULL,name TEXT NOT "
    "NULL,value TEXT NOT NULL,path TEXT NOT NULL,expires_utc INTEGER NOT NULL,is_secure INTEGER NOT NULL,is_httponly "
    "INTEGER NOT NULL,last_access_utc INTEGER NOT NULL,has_expires INTEGER NOT NULL DEFAULT 1,is_persistent INTEGER NOT "
    "NULL DEFAULT 1,priority INTEGER NOT NULL DEFAULT 1,encrypted_value BLOB DEFAULT '',firstpartyonly INTEGER NOT NULL "
    "DEFAULT 0)";
const char* const kCreateMeta = "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR)";
// The copy in memory finds a cookie by host and name through an index: without
// it every write reads the whole table, and a batch of cookies costs the square
// of its size. The file of the bridge is never given it.
const char* const kCreateLookupIndex = "CREATE INDEX IF NOT EXISTS korvex_cookies_by_host_and_name ON cookies(host_key, name)";

const char* const kSelect = "SELECT name, value, encrypted_value, host_key, is_secure, expires_utc FROM cookies WHERE path='/'";

// Parameters of the update and the insert: ?1 value, ?2 path, ?3 is_httponly,
// ?4 has_expires, ?5 encrypted_value, ?6 expires_utc (0: none), ?7 is_secure,
// ?8 host_key, ?9 name.
const char* const kUpdate = "UPDATE cookies SET value=?1, path=?2, is_httponly=?3, last_access_utc=" KX_COOKIE_NOW
                            ", has_expires=?4, encrypted_value=?5, expires_utc=?6, is_secure=?7 WHERE host_key=?8 AND name=?9;";
// creation_utc is the table's key: the current time, or the next free value when
// a cookie of the same clock tick (or a later one) is already there.
const char* const kInsert =
    "INSERT INTO cookies (creation_utc, host_key, name, value, path, expires_utc, is_secure, is_httponly, "
    "last_access_utc, has_expires, is_persistent, priority, encrypted_value) VALUES( MAX(CAST(" KX_COOKIE_NOW
    " AS INTEGER), COALESCE((SELECT MAX(creation_utc) FROM cookies), 0) + 1), ?8, ?9, ?1, ?2, ?6, ?7, ?3, " KX_COOKIE_NOW
    ", ?4, 1, 1, ?5);";
// A cookie sent again with an expiry in the past is the server's way of deleting it.
const char* const kDelete = "DELETE FROM cookies WHERE host_key=?8 AND name=?9;";
const char* const kDeleteAll = "DELETE FROM cookies;";

// The cookies newest first: a live one before an expired one, then the one set
// or used last (last_access_utc, which every write sets), then the one created
// last. Past a bound, the rows at the end of this order go.
#define KX_COOKIES_NEWEST_FIRST \
    "(expires_utc > 0 AND expires_utc <= " KX_COOKIE_NOW "), last_access_utc DESC, creation_utc DESC"
// The bytes of a row, texts counted in bytes rather than characters; the length
// of a blob is known without reading it.
#define KX_COOKIE_BYTES \
    "length(CAST(host_key AS BLOB)) + length(CAST(name AS BLOB)) + length(CAST(value AS BLOB)) + " \
    "length(CAST(path AS BLOB)) + CASE typeof(encrypted_value) WHEN 'blob' THEN length(encrypted_value) " \
    "WHEN 'text' THEN length(CAST(encrypted_value AS BLOB)) ELSE 0 END"
// Parameters of the trims: ?1 the bound, ?2 the host key.
const char* const kTrimHost = "DELETE FROM cookies WHERE rowid IN (SELECT rowid FROM cookies WHERE host_key=?2 ORDER BY "
    KX_COOKIES_NEWEST_FIRST " LIMIT -1 OFFSET ?1);";
const char* const kTrimCount =
    "DELETE FROM cookies WHERE rowid IN (SELECT rowid FROM cookies ORDER BY " KX_COOKIES_NEWEST_FIRST " LIMIT -1 OFFSET ?1);";
const char* const kTrimBytes = "DELETE FROM cookies WHERE rowid IN (SELECT id FROM (SELECT rowid AS id, SUM(" KX_COOKIE_BYTES
    ") OVER (ORDER BY " KX_COOKIES_NEWEST_FIRST " ROWS UNBOUNDED PRECEDING) AS kept FROM cookies) WHERE kept > ?1);";

struct ParsedCookie {
    std::string name;
    std::string value;
    std::string path = "/";
    int hasExpires = 0;
    // Microseconds since 1601 of the Expires date.
    std::optional<long long> expires;
    std::optional<long long> maxAge;
    int httpOnly = 0;
    int secure = 0;
};

// A decimal number of seconds, optionally negative; anything else is no number.
// Numbers beyond the range of the type count as its largest or smallest value.
std::optional<long long> ParseSeconds(const std::string& text)
{
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || stop != end || (error != std::errc() && error != std::errc::result_out_of_range))
        return std::nullopt;
    if (error == std::errc::result_out_of_range)
        return text.front() == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    return value;
}

void ApplyAttribute(ParsedCookie& cookie, const std::string& name, const std::string& value)
{
    if (CUtils::StringsEqualsCaseInsensitive(name, "expires")) {
        // A date that cannot be read is ignored: the cookie stays a session cookie.
        cookie.expires = CookieDate::ParseMicrosSince1601(value);
        cookie.hasExpires = cookie.expires ? 1 : 0;
    } else if (CUtils::StringsEqualsCaseInsensitive(name, "max-age")) {
        if (const std::optional<long long> seconds = ParseSeconds(value))
            cookie.maxAge = seconds;
    } else if (CUtils::StringsEqualsCaseInsensitive(name, "path")) {
        cookie.path = value;
    } else if (CUtils::StringsEqualsCaseInsensitive(name, "httponly")) {
        cookie.httpOnly = 1;
    } else if (CUtils::StringsEqualsCaseInsensitive(name, "secure")) {
        cookie.secure = 1;
    }
}

ParsedCookie ParseSetCookie(const std::string& text)
{
    ParsedCookie cookie;
    bool named = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find("; ", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        start = end + 2;
        const size_t equals = part.find('=');
        const std::string name = part.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : part.substr(equals + 1);
        if (named) {
            ApplyAttribute(cookie, CUtils::Trim(name, " \t"), CUtils::Trim(value, " \t"));
        } else if (!name.empty()) {
            cookie.name = name;
            cookie.value = value;
            named = true;
        }
    }
    return cookie;
}

// The cookie's expires_utc for a write at `now` (both in microseconds since 1601):
// Max-Age wins over Expires, 0 means a session cookie. An expiry at or before now
// deletes the cookie.
long long ExpiryOf(const ParsedCookie& cookie, long long now)
{
    if (cookie.maxAge) {
        constexpr long long MicrosPerSecond = 1000000;
        const long long seconds = *cookie.maxAge;
        if (seconds <= 0)
            return now;
        if (seconds >= (CookieDate::kLatestMicrosSince1601 - now) / MicrosPerSecond)
            return CookieDate::kLatestMicrosSince1601;
        return now + seconds * MicrosPerSecond;
    }
    return cookie.expires.value_or(0);
}

// The host without its port, in lower case ("[::1]:8080" gives "[::1]").
std::string HostWithoutPort(const std::string& host)
{
    std::string result = host;
    if (!result.empty() && result.front() == '[') {
        const size_t close = result.find(']');
        if (close != std::string::npos)
            result.erase(close + 1);
    } else {
        const size_t colon = result.rfind(':');
        if (colon != std::string::npos)
            result.erase(colon);
    }
    return CUtils::ToLowerCase(result);
}

// Host matching of the cookie standard: a host-only cookie goes to its host
// alone, a domain cookie (".corp.example") to that domain and its subdomains.
// Both in lower case.
bool HostMatches(const std::string& key, const std::string& host)
{
    if (key == host)
        return true;
    return key.size() > 1 && key.front() == '.' && (host == key.substr(1) || host.ends_with(key));
}

std::string ColumnBytes(sqlite3_stmt* statement, int column)
{
    const void* data = sqlite3_column_blob(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    return data == nullptr ? std::string() : std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

void BindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Runs a write statement with the cookie's parameters; the step's result code.
int RunWrite(sqlite3_stmt* statement, const ParsedCookie& cookie, long long expiry, const std::string& host,
    const std::string& plainValue, const std::string& encrypted)
{
    BindText(statement, 1, plainValue);
    BindText(statement, 2, cookie.path);
    sqlite3_bind_int(statement, 3, cookie.httpOnly);
    sqlite3_bind_int(statement, 4, cookie.hasExpires);
    sqlite3_bind_blob(statement, 5, encrypted.data(), static_cast<int>(encrypted.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, 6, expiry);
    sqlite3_bind_int(statement, 7, cookie.secure);
    BindText(statement, 8, host);
    BindText(statement, 9, cookie.name);
    const int result = sqlite3_step(statement);
    return result == SQLITE_DONE ? SQLITE_OK : result;
}

// Opens a database with no other database attachable to it.
int OpenConnection(const std::string& path, sqlite3*& db)
{
    db = nullptr;
    const int result =
        Platform::OpenDatabase(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
    if (db != nullptr)
        sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    return result;
}

// Copies the files (not the subfolders) of an older cookie folder that the new one
// lacks. With `move`, each file copied is deleted from the older folder, and that
// folder goes when nothing else is left in it; what was not copied stays.
void TakeCookieFilesOver(const std::wstring& from, const std::wstring& to, bool move)
{
    std::vector<std::wstring> files;
    CUtils::GetFilesInDirectory(files, from);
    if (files.empty())
        return;
    CUtils::CreateDirectories(to, false);
    for (const std::wstring& file : files) {
        const std::wstring target = to + CUtils::GetPathSeparatorW() + CUtils::GetFileNameFromPath(file);
        if (CUtils::CopyFileKX(file, target, true) && move)
            CUtils::DeleteFileKX(file);
    }
    if (move) {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(CUtils::WstringToStringUTF8(from)), ignored);
    }
}

} // namespace

// One operation's use of a statement. A statement kept with the held connection
// is reset and its parameters cleared when the use ends; any other is finalised.
class CookiesManager::Statement {
public:
    Statement() = default;
    ~Statement() { Finish(); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Take(sqlite3_stmt* statement, bool kept)
    {
        Finish();
        m_statement = statement;
        m_kept = kept;
    }

    sqlite3_stmt* Get() const { return m_statement; }

    // Ends the use: 0, or the result code of the last step when it failed.
    int Finish()
    {
        sqlite3_stmt* statement = std::exchange(m_statement, nullptr);
        if (statement == nullptr)
            return SQLITE_OK;
        if (!m_kept)
            return sqlite3_finalize(statement);
        const int result = sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return result;
    }

private:
    sqlite3_stmt* m_statement = nullptr;
    bool m_kept = false;
};

const char* const CookiesManager::kDefaultProfile = "87.1.14+ga29e9a3+chromium-87.0.4280.141";

CookiesManager::CookiesManager(const std::string& path, bool keepOpen)
    : m_path(path.empty() ? GetCookiesPath() + CUtils::GetPathSeparator() + "Cookies" : path), m_keepOpen(keepOpen)
{
}

CookiesManager::~CookiesManager()
{
    // A connection with statements left unfinalised would not close.
    for (const auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    if (m_connection != nullptr)
        sqlite3_close(m_connection);
}

std::string CookiesManager::GetCookiesPath()
{
    const std::wstring separator = CUtils::GetPathSeparatorW();
    std::wstring profile = CUtils::Trim(Config()->GetProperty("cookies_profile"), L" \t\r\n");
    if (profile.empty())
        profile = CUtils::StringUTF8ToWstring(kDefaultProfile);
    const std::wstring userData = Config::GetUserDataDir();
    const std::wstring folder = userData + profile + separator + L"cookies";
    const std::wstring database = folder + separator + L"Cookies";
    if (CUtils::FileExists(database))
        return CUtils::WstringToStringUTF8(folder);

    // The older folder in the user data folder stays as it is; the older folders of
    // the maker's data folder and of the module folder are moved.
    TakeCookieFilesOver(userData + L"cookies", folder, false);
    if (!CUtils::FileExists(database))
        TakeCookieFilesOver(Config::GetProgramDataKorvexPath() + separator + CUtils::GetModuleId(true) + separator + L"cookies",
            folder, true);
    if (!CUtils::FileExists(database))
        TakeCookieFilesOver(CUtils::GetModuleDirPath() + separator + L"cookies", folder, true);
    if (!CUtils::FileExists(database))
        CUtils::CreateDirectories(folder, false);
    return CUtils::WstringToStringUTF8(folder);
}

int CookiesManager::OpenDB(sqlite3*& connection)
{
    if (m_connection != nullptr) {
        connection = m_connection;
        return SQLITE_OK;
    }
    sqlite3* file = nullptr;
    const int result = OpenConnection(m_path, file);
    if (result != SQLITE_OK) {
        KX_LOG(true, "CookiesManager::OpenDB err: {0} - {1}", result, file != nullptr ? sqlite3_errmsg(file) : "out of memory");
        sqlite3_close(file);
        return result;
    }
    // They fail when the tables are there already.
    sqlite3_exec(file, kCreateCookies, nullptr, nullptr, nullptr);
    sqlite3_exec(file, kCreateMeta, nullptr, nullptr, nullptr);
    connection = file;
    if (!m_keepOpen)
        return SQLITE_OK;

    sqlite3* memory = nullptr;
    const int memoryResult = OpenConnection(":memory:", memory);
    if (memoryResult != SQLITE_OK) {
        KX_LOG(true, "CookiesManager::OpenDB open memory db err: {0} - {1}", memoryResult,
            memory != nullptr ? sqlite3_errmsg(memory) : "out of memory");
        sqlite3_close(memory);
        return SQLITE_OK;
    }
    if (sqlite3_backup* backup = sqlite3_backup_init(memory, "main", file, "main")) {
        sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
    }
    const int copyResult = sqlite3_errcode(memory);
    if (copyResult == SQLITE_OK) {
        sqlite3_close(file);
        m_connection = memory;
        connection = memory;
        if (sqlite3_exec(memory, kCreateLookupIndex, nullptr, nullptr, nullptr) != SQLITE_OK)
            KX_LOG(true, "CookiesManager::OpenDB index of the memory db err: {0}", sqlite3_errmsg(memory));
    } else {
        KX_LOG(true, "CookiesManager::OpenDB failed backup to memory err: {0} - {1}", copyResult, sqlite3_errmsg(memory));
        sqlite3_close(memory);
    }
    return SQLITE_OK;
}

void CookiesManager::CloseDB(sqlite3* connection)
{
    if (connection != m_connection)
        sqlite3_close(connection);
}

int CookiesManager::Prepare(sqlite3* connection, const char* sql, Statement& statement)
{
    const bool kept = connection == m_connection;
    if (kept) {
        const auto found = m_statements.find(sql);
        if (found != m_statements.end()) {
            statement.Take(found->second, true);
            return SQLITE_OK;
        }
    }
    sqlite3_stmt* prepared = nullptr;
    const int result = sqlite3_prepare_v2(connection, sql, -1, &prepared, nullptr);
    if (result != SQLITE_OK)
        return result;
    if (kept)
        m_statements.emplace(sql, prepared);
    statement.Take(prepared, kept);
    return SQLITE_OK;
}

int CookiesManager::ReadRows(std::vector<StoredCookie>& rows)
{
    sqlite3* db = nullptr;
    int result = OpenDB(db);
    if (result != SQLITE_OK) {
        KX_LOG(true, "CookiesManager::GetCookiesForHost-open db: {0} - {1}", result, sqlite3_errstr(result));
        return result;
    }
    Statement select;
    result = Prepare(db, kSelect, select);
    if (result != SQLITE_OK) {
        KX_LOG(true, "CookiesManager::GetCookiesForHost-prepare stmt: {0} - {1}", result, sqlite3_errmsg(db));
        CloseDB(db);
        return result;
    }
    sqlite3_stmt* const statement = select.Get();
    while (sqlite3_step(statement) == SQLITE_ROW) {
        rows.push_back(StoredCookie{ColumnBytes(statement, 0), ColumnBytes(statement, 1), ColumnBytes(statement, 2),
            CUtils::ToLowerCase(ColumnBytes(statement, 3)), sqlite3_column_int(statement, 4) != 0,
            sqlite3_column_int64(statement, 5)});
    }
    result = select.Finish();
    CloseDB(db);
    return result;
}

int CookiesManager::GetCookiesForHost(const std::string& host, std::vector<TCookie>& out, bool secureChannel)
{
    out.clear();
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_rowsCurrent) {
        m_rows.clear();
        const int result = ReadRows(m_rows);
        if (result != SQLITE_OK)
            return result;
        // Only the copy in memory changes through this store alone; a file is read
        // again on every look-up.
        m_rowsCurrent = m_connection != nullptr;
    }
    const std::string requestHost = HostWithoutPort(host);
    const long long now = Platform::SystemTimeMicrosSince1601();
    for (const StoredCookie& row : m_rows) {
        // A cookie has expired once its expiry time has come.
        const bool expired = row.expiresUtc > 0 && now >= row.expiresUtc;
        if (expired || (row.secure && !secureChannel) || !HostMatches(row.hostKey, requestHost))
            continue;
        TCookie cookie{row.name, row.value};
        if (!row.encryptedValue.empty()) {
            std::string plain;
            if (CUtils::OSDecryptString(row.encryptedValue, plain, m_password)
                || CUtils::DecryptAESGCM(row.encryptedValue, plain, m_password))
                cookie.value = plain;
        }
        out.push_back(std::move(cookie));
    }
    return SQLITE_OK;
}

std::string CookiesManager::GenerateCookiesHeaderForHost(const std::string& host, bool secureChannel)
{
    std::vector<TCookie> cookies;
    if (GetCookiesForHost(host, cookies, secureChannel) != SQLITE_OK || cookies.empty())
        return std::string();
    std::string header = "Cookie: ";
    for (size_t i = 0; i < cookies.size(); ++i) {
        if (i > 0)
            header += "; ";
        header += cookies[i].name + "=" + cookies[i].value;
    }
    return header;
}

int CookiesManager::SetCookie(const std::string& host, const std::string& setCookieValue)
{
    return SetCookies(host, std::vector<std::string>{setCookieValue});
}

int CookiesManager::SetCookies(const std::string& host, const std::vector<std::string>& setCookieValues)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_rowsCurrent = false;
    sqlite3* db = nullptr;
    int result = OpenDB(db);
    if (result != SQLITE_OK) {
        KX_LOG(true, "CookiesManager::SetCookie-open db: {0} - {1}", result, sqlite3_errstr(result));
        return result;
    }
    // The writes and the trim after them are one transaction: each write on its
    // own would journal again the pages that the writes before it changed.
    const bool batch = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    size_t tooLarge = 0;
    for (const std::string& value : setCookieValues) {
        const int written = WriteCookie(db, host, value);
        if (written == SQLITE_TOOBIG)
            ++tooLarge;
        if (written != SQLITE_OK)
            result = written;
    }
    // One line for the batch: a batch of many such cookies writes no more.
    if (tooLarge > 0)
        KX_LOG(true, "CookiesManager::SetCookie-insert db: {0} - {1}", SQLITE_TOOBIG,
            std::to_string(tooLarge) + " cookies larger than a browser takes were not stored");
    const int trimmed = Trim(db, HostWithoutPort(host));
    if (trimmed != SQLITE_OK)
        result = trimmed;
    if (batch) {
        const int committed = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (committed != SQLITE_OK) {
            KX_LOG(true, "CookiesManager::SetCookie-commit db: {0} - {1}", committed, sqlite3_errmsg(db));
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            result = committed;
        }
    }
    CloseDB(db);
    return result;
}

int CookiesManager::WriteCookie(sqlite3* db, const std::string& host, const std::string& setCookieValue)
{
    // A cookie larger than a browser takes is not stored, and changes nothing: a
    // value too long to be one is dropped before parsing copies it.
    if (setCookieValue.size() > MaxSetCookieBytes)
        return SQLITE_TOOBIG;
    const ParsedCookie cookie = ParseSetCookie(setCookieValue);
    if (cookie.name.size() + cookie.value.size() > MaxCookieBytes)
        return SQLITE_TOOBIG;
    int result = SQLITE_OK;
    const std::string hostKey = HostWithoutPort(host);
    const long long now = Platform::SystemTimeMicrosSince1601();
    const long long expiry = ExpiryOf(cookie, now);
    std::string encrypted;
    // Each statement's use ends before the connection may close.
    auto write = [&](const char* sql) {
        Statement statement;
        const int prepared = Prepare(db, sql, statement);
        return prepared != SQLITE_OK ? prepared
                                     : RunWrite(statement.Get(), cookie, expiry, hostKey, std::string(), encrypted);
    };
    if (expiry != 0 && expiry <= now) {
        result = write(kDelete);
        if (result != SQLITE_OK)
            KX_LOG(true, "CookiesManager::SetCookie-delete db: {0} - {1}", result, sqlite3_errmsg(db));
    } else if (!CUtils::OSEncryptString(cookie.value, encrypted, m_password)) {
        // An unprotected value is never stored.
        KX_LOG(true, "CookiesManager::SetCookie-insert db: {0} - {1}", SQLITE_ERROR, "the value cannot be protected");
        result = SQLITE_ERROR;
    } else {
        result = write(kUpdate);
        if (result != SQLITE_OK || sqlite3_changes(db) == 0) {
            KX_LOG(false, "CookiesManager::SetCookie-update db: {0} - {1}", result, sqlite3_errmsg(db));
            result = write(kInsert);
            if (result != SQLITE_OK)
                KX_LOG(true, "CookiesManager::SetCookie-insert db: {0} - {1}", result, sqlite3_errmsg(db));
        }
    }
    return result;
}

int CookiesManager::Trim(sqlite3* db, const std::string& hostKey)
{
    const std::pair<const char*, size_t> passes[] = {
        {kTrimHost, MaxCookiesPerHost}, {kTrimCount, MaxCookies}, {kTrimBytes, MaxTotalBytes}};
    for (const auto& [sql, bound] : passes) {
        Statement statement;
        int result = Prepare(db, sql, statement);
        if (result == SQLITE_OK) {
            sqlite3_bind_int64(statement.Get(), 1, static_cast<sqlite3_int64>(bound));
            if (sql == kTrimHost)
                BindText(statement.Get(), 2, hostKey);
            result = sqlite3_step(statement.Get());
            if (result == SQLITE_DONE)
                result = SQLITE_OK;
        }
        if (result != SQLITE_OK) {
            KX_LOG(true, "CookiesManager::SetCookie-trim db: {0} - {1}", result, sqlite3_errmsg(db));
            return result;
        }
    }
    return SQLITE_OK;
}

int CookiesManager::RemoveAllCookies()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_rowsCurrent = false;
    sqlite3* db = nullptr;
    int result = OpenDB(db);
    if (result != SQLITE_OK) {
        KX_LOG(true, "CookiesManager::RemoveAllCookies-open db: {0} - {1}", result, sqlite3_errstr(result));
        return result;
    }
    result = sqlite3_exec(db, kDeleteAll, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        KX_LOG(true, "CookiesManager::RemoveAllCookies-delete db: {0} - {1}", result, sqlite3_errmsg(db));
    CloseDB(db);
    return result;
}

bool CookiesManager::SetOSEncryptionPassword(const std::string& password)
{
    if (password.size() > MaxPasswordBytes)
        return false;
    if (password.empty())
        return true;
    std::lock_guard<std::mutex> lock(m_lock);
    m_password = CUtils::ReplaceAll(password, "%3d", "=");
    return true;
}

CookiesManager& CookiesManager::GetGlobalCookiesManager()
{
    // Ends with the library: a host that unloads the add-on gets the store's
    // connection closed and its memory back.
    static CookiesManager instance(std::string(), true);
    return instance;
}
