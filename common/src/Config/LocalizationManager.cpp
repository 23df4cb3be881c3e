#include "Config/LocalizationManager.h"

#include <atomic>
#include <mutex>
#include <sqlite3.h>

#include "Catalogue/CDBAccess.h"
#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Config/KXLogger.h"
#include "Catalogue/MDBAccessListener.h"
#include "Files/NativePath.h"
#include "Platform/UiLanguage.h"
#include "Library/utils.h"

namespace {

constexpr int kAlertBox = 1;
// How long a reader waits for another program that is writing the strings file.
constexpr int kLocalizationLockWaitMs = 10000;

// Creation, initialisation and replacement of the one manager.
std::recursive_mutex g_instanceMutex;
LocalizationManager* g_instance = nullptr;
std::atomic<bool> g_localizationGone{false};

// The key check creates the two tables when the file lacks them, with the columns
// that the language query reads and the key check writes.
const char* const kCreateLanguageTable =
    "CREATE TABLE IF NOT EXISTS \"language\" (\"id\" integer NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "\"full_code\" TEXT, \"short_code\" TEXT, \"display_name\" TEXT, \"windows_id\" integer, \"osx_id\" TEXT)";
const char* const kCreateStringTable =
    "CREATE TABLE IF NOT EXISTS \"string\" (\"id\" integer NOT NULL PRIMARY KEY AUTOINCREMENT, \"key\" TEXT NOT NULL, "
    "\"language\" integer, \"value\" TEXT NOT NULL, \"approved\" integer)";
const char* const kLanguageIdQuery = "SELECT id FROM \"language\" WHERE \"full_code\" LIKE ?";
// A language the check adds is named in full, so that the languages read back
// from the file carry their short code and display name.
const char* const kLanguageInsert = "INSERT INTO \"language\" (\"full_code\", \"short_code\", \"display_name\", "
                                    "\"windows_id\", \"osx_id\") VALUES (?, ?, ?, ?, ?)";
// A row that an earlier check added with its full code alone gets the rest.
const char* const kLanguageNaming = "UPDATE \"language\" SET \"short_code\" = ?2, \"display_name\" = ?3, "
                                    "\"windows_id\" = ?4, \"osx_id\" = ?5 WHERE \"full_code\" = ?1 AND "
                                    "IFNULL(\"short_code\", '') = ''";
const char* const kKeyValueQuery = "SELECT value FROM \"string\" WHERE \"key\" LIKE ? AND \"language\" LIKE ?";
const char* const kKeyInsert = "INSERT INTO \"string\" (\"key\" , \"language\" , \"value\", \"approved\") "
                               "SELECT ?, language.id, ?, 0 FROM \"language\" WHERE full_code = ?";
const char* const kLanguagesQuery = "SELECT full_code, short_code, display_name, windows_id, osx_id FROM language "
                                    "ORDER BY short_code<>'en', id";
const char* const kLookup = "SELECT value FROM current_string WHERE key = ?";

// The values of kLanguageInsert and kLanguageNaming for the language.
std::vector<DBValue> LanguageRow(const TLang& language)
{
    return {language.full_code, language.short_code, CUtils::WstringToStringUTF8(language.display_name),
        language.windows_id, language.osx_id};
}

std::wstring Widen(const char* key)
{
    std::wstring wide;
    for (const char* c = key; *c != '\0'; ++c)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return wide;
}

std::string ColumnText(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (text == nullptr)
        return std::string();
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// A language code goes into the view's statement text (a view takes no
// parameters), so it must be a plain code: letters, digits and '-'.
bool IsWellFormedLanguageCode(const std::string& code)
{
    if (code.empty())
        return false;
    for (char c : code) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '-')
            return false;
    }
    return true;
}

TLang Copy(const TLang* language)
{
    return language == nullptr ? TLang() : *language;
}

// Runs the action on the initialised manager and answers its result, or answers
// `gone` once the library is being unloaded. Lookups, reloads and the manager's
// replacement all hold the one lock: a reload closes the database and refills
// the languages list that a lookup on another thread would otherwise still read.
template <typename Result, typename Action>
Result WithManager(Result gone, Action&& action)
{
    std::lock_guard<std::recursive_mutex> lock(g_instanceMutex);
    LocalizationManager* manager = LocalizationManager::GetInstance();
    return manager == nullptr ? gone : action(*manager);
}

} // namespace

// Deletes the manager when the library is unloaded or the process ends.
struct LocalizationManagerLifetime {
    ~LocalizationManagerLifetime()
    {
        std::lock_guard<std::recursive_mutex> lock(g_instanceMutex);
        g_localizationGone = true;
        delete g_instance;
        g_instance = nullptr;
    }
};

namespace {
LocalizationManagerLifetime g_localizationLifetime;
}

LocalizationManager::LocalizationManager()
{
    m_languages.push_back(TLang{"cs", "cs-CZ", L"Češťina", 5, "cs-CZ"});
    m_current = &m_languages.front();
}

LocalizationManager::~LocalizationManager()
{
    if (m_db != nullptr)
        sqlite3_close(m_db);
}

LocalizationManager* LocalizationManager::GetInstance()
{
    if (g_localizationGone)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(g_instanceMutex);
    if (g_localizationGone)
        return nullptr;
    if (g_instance == nullptr)
        g_instance = new LocalizationManager();
    g_instance->Initialize();
    return g_instance;
}

void LocalizationManager::ResetForTests(const std::wstring& folder, MDBAccessListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(g_instanceMutex);
    delete g_instance;
    g_instance = new LocalizationManager();
    g_instance->m_folder = folder;
    g_instance->m_listener = listener;
}

std::string LocalizationManager::Get(LocalizedStringCode code)
{
    return CUtils::WstringToStringUTF8(GetW(code));
}

std::wstring LocalizationManager::GetW(LocalizedStringCode code)
{
    const char* key = LocalizedStringKey(code);
    if (key == nullptr)
        return std::wstring();
    return GetByCode(key);
}

std::wstring LocalizationManager::GetByCode(const char* key)
{
    if (key == nullptr)
        return std::wstring();
    return WithManager(Widen(key), [key](LocalizationManager& manager) { return manager.LookupString(key); });
}

std::vector<TLang> LocalizationManager::GetLanguagesList()
{
    return WithManager(std::vector<TLang>(), [](LocalizationManager& manager) { return manager.m_languages; });
}

TLang LocalizationManager::GetLang(const std::wstring* name)
{
    return WithManager(TLang(), [name](LocalizationManager& manager) {
        return Copy(manager.FindLanguage(name, nullptr));
    });
}

TLang LocalizationManager::GetLangFromWindows(int windowsId)
{
    return WithManager(TLang(), [windowsId](LocalizationManager& manager) {
        return Copy(manager.FindLanguage(nullptr, &windowsId));
    });
}

TLang LocalizationManager::GetLangFromOSX(std::string osxId)
{
    return WithManager(TLang(), [&osxId](LocalizationManager& manager) {
        return Copy(manager.FindLanguageForOSX(nullptr, osxId));
    });
}

void LocalizationManager::ReloadLocalizations(bool rereadConfiguration)
{
    WithManager(0, [rereadConfiguration](LocalizationManager& manager) {
        manager.Reload(rereadConfiguration);
        return 0;
    });
}

void LocalizationManager::Initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    if (m_folder.empty())
        m_folder = Config::GetLocalizationDirPath();

    const std::wstring separator = CUtils::GetPathSeparatorW();
    std::wstring path = m_folder + separator + L"korvextools_loc.db";
    if (!CUtils::FileExists(path))
        path = m_folder + separator + L"loc.db";

    sqlite3* file = nullptr;
    m_lastResult = sqlite3_open(NativePath(path).c_str(), &file);
    if (m_lastResult != SQLITE_OK) {
        sqlite3_close(file);
        return;
    }
    // Another program (or the other add-on) may be filling the same file in:
    // wait for its lock instead of reading a half-made database.
    sqlite3_busy_timeout(file, kLocalizationLockWaitMs);
    EnsureStrings(file);

    m_lastResult = sqlite3_open(":memory:", &m_db);
    if (m_lastResult != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
        sqlite3_close(file);
        return;
    }
    sqlite3_backup* backup = sqlite3_backup_init(m_db, "main", file, "main");
    if (backup != nullptr) {
        const int copied = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        m_lastResult = copied == SQLITE_DONE ? SQLITE_OK : copied;
    } else {
        m_lastResult = sqlite3_errcode(m_db);
    }
    sqlite3_close(file);
    if (m_lastResult != SQLITE_OK)
        return;

    ReadLanguages();
    m_current = FindConfiguredLanguage();
    if (m_current != nullptr) {
        CreateCurrentStringView();
    } else {
        CUtils::ShowMessageBox(nullptr, L"Error", L"Could not load language settings", kAlertBox);
    }
}

void LocalizationManager::EnsureStrings(sqlite3* file)
{
    CDBAccess::ExecuteStatement(file, kCreateLanguageTable, m_listener);
    CDBAccess::ExecuteStatement(file, kCreateStringTable, m_listener);
    // One transaction for the whole check: a fresh file gets hundreds of rows.
    // IMMEDIATE takes the write lock at once, so a second writer waits at the
    // start rather than failing when its read lock would have to grow.
    const bool inTransaction = CDBAccess::ExecuteStatement(file, "BEGIN IMMEDIATE", m_listener) == SQLITE_OK;
    for (const TLang& language : m_languages)
        CDBAccess::ExecuteStatement(file, kLanguageNaming, LanguageRow(language), m_listener);
    for (int code = 0; code < kLocalizedStringCount; ++code) {
        const std::string key = LocalizedStringKey(static_cast<LocalizedStringCode>(code));
        for (const TLang& language : m_languages) {
            std::string id;
            for (int pass = 0; pass < 2 && id.empty(); ++pass) {
                id = CDBAccess::QuerySingleValue(file, kLanguageIdQuery, {language.full_code}, m_listener);
                if (id.empty() && pass == 0)
                    CDBAccess::ExecuteStatement(file, kLanguageInsert, LanguageRow(language), m_listener);
            }
            if (id.empty())
                continue;
            if (CDBAccess::QuerySingleValue(file, kKeyValueQuery, {key, id}, m_listener).empty())
                CDBAccess::ExecuteStatement(file, kKeyInsert, {key, key, language.full_code}, m_listener);
        }
    }
    if (inTransaction)
        CDBAccess::ExecuteStatement(file, "COMMIT", m_listener);
}

// Replaces the languages list by the database's languages, English first; the
// first becomes the current language.
void LocalizationManager::ReadLanguages()
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, kLanguagesQuery, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return;
    }
    m_current = nullptr;
    m_languages.clear();
    while (sqlite3_step(statement) == SQLITE_ROW) {
        TLang language;
        language.full_code = ColumnText(statement, 0);
        language.short_code = ColumnText(statement, 1);
        CDBAccess::ReadColumnWString(m_db, m_listener, 2, statement, language.display_name);
        language.windows_id = sqlite3_column_int(statement, 3);
        language.osx_id = ColumnText(statement, 4);
        m_languages.push_back(std::move(language));
    }
    sqlite3_finalize(statement);
    m_current = m_languages.empty() ? nullptr : &m_languages.front();
}

// The language that the configuration names, else the one of the system's
// user-interface language, else the current one.
const TLang* LocalizationManager::FindConfiguredLanguage() const
{
    Config config;
    const std::wstring name = config->GetProperty(std::string("lang"));
    const int systemLanguage = Platform::UiPrimaryLanguageId() & 0xFF;
    return FindLanguage(&name, &systemLanguage);
}

void LocalizationManager::CreateCurrentStringView()
{
    if (!IsWellFormedLanguageCode(m_current->full_code)) {
        KX_LOG_AS(true, "LocalizationManager::Initialize",
            "The language code \"{0}\" is not a well-formed code; no texts are read for it", m_current->full_code);
        return;
    }
    CDBAccess::ExecuteStatement(m_db,
        "CREATE VIEW current_string AS SELECT string.* FROM string JOIN language ON (string.language=language.id) "
        "WHERE language.full_code = '" + m_current->full_code + "'",
        m_listener);
}

std::wstring LocalizationManager::LookupString(const char* key) const
{
    std::wstring result = Widen(key);
    if (m_db == nullptr)
        return result;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, kLookup, -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_bind_text(statement, 1, key, -1, SQLITE_TRANSIENT) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW) {
        result = CUtils::StringUTF8ToWstring(ColumnText(statement, 0));
        CUtils::ReplaceAllSubstrings(result, L"\\n", L"\n");
        CUtils::ReplaceAllSubstrings(result, L"\\\t", L"\t");
    }
    sqlite3_finalize(statement);
    return result;
}

std::string LocalizationManager::NormalizeLanguageName(const std::wstring* name)
{
    if (name == nullptr)
        return std::string();
    std::string code;
    for (wchar_t unit : *name)
        code += static_cast<char>(unit);
    if (code == "czech")
        return "cs";
    if (code == "english")
        return "en";
    if (code == "german")
        return "de";
    if (code == "slovenian")
        return "sl";
    return code;
}

const TLang* LocalizationManager::FindLanguage(const std::wstring* name, const int* windowsId) const
{
    const std::string code = NormalizeLanguageName(name);
    const TLang* fallback = m_current;
    for (const TLang& language : m_languages) {
        if (windowsId != nullptr && *windowsId == language.windows_id)
            fallback = &language;
        if (!code.empty() && (code == language.full_code || code == language.short_code))
            return &language;
    }
    return fallback;
}

const TLang* LocalizationManager::FindLanguageForOSX(const std::wstring* name, const std::string& osxId) const
{
    const std::string code = NormalizeLanguageName(name);
    const TLang* candidate = nullptr;
    for (const TLang& language : m_languages) {
        if (!code.empty() && (code == language.full_code || code == language.short_code))
            return &language;
        if (osxId == language.full_code || osxId == language.short_code || osxId == language.osx_id)
            candidate = &language;
    }
    if (candidate != nullptr)
        return candidate;
    if (osxId.size() >= 3) {
        const std::string prefix = osxId.substr(0, 2);
        for (const TLang& language : m_languages) {
            if (language.short_code == prefix)
                return &language;
        }
    }
    return m_current;
}

void LocalizationManager::Reload(bool rereadConfiguration)
{
    if (rereadConfiguration && FindConfiguredLanguage() == m_current)
        return;
    if (m_initialized) {
        sqlite3_close(m_db);
        m_db = nullptr;
        m_initialized = false;
    }
    Initialize();
}
