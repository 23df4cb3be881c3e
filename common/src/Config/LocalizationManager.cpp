#include "Config/LocalizationManager.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <sqlite3.h>
#include <string_view>

#include "Catalogue/CDBAccess.h"
#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Config/KXLogger.h"
#include "Catalogue/MDBAccessListener.h"
#include "Files/NativePath.h"
#include "Platform/DatabaseFiles.h"
#include "Platform/UiLanguage.h"
#include "Library/utils.h"

namespace {

constexpr int kAlertBox = 1;
// How long a reader waits for another program that is writing the strings file.
constexpr int kLocalizationLockWaitMs = 10000;
// The longest language code the configuration takes: as long as a language tag
// need be.
constexpr size_t kLongestLanguageCode = 35;

// Creation, first initialisation and replacement of the one manager, and the
// swap of its texts. Once the manager is initialised it is held for moments only.
std::recursive_mutex g_instanceMutex;
// One reload at a time: each fills the strings file in. Taken before
// g_instanceMutex, also to replace or delete the manager, so that the manager a
// reload read from is the one it gives its texts.
std::mutex g_reloadMutex;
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

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiLetterOrDigit(char c)
{
    return IsAsciiLetter(c) || (c >= '0' && c <= '9');
}

// A language code goes into the view's statement text (a view takes no
// parameters), so it must be a plain code: letters, digits and '-'.
bool IsWellFormedLanguageCode(const std::string& code)
{
    return !code.empty() && std::all_of(code.begin(), code.end(), [](char c) { return IsAsciiLetterOrDigit(c) || c == '-'; });
}

// A language tag's form: a language of two or three letters, then subtags of one
// to eight letters or digits (script, region, variant), each after a '-'.
bool IsLanguageCode(std::string_view code)
{
    if (code.size() > kLongestLanguageCode)
        return false;
    const auto formed = [](std::string_view subtag, size_t shortest, size_t longest, bool (*accepted)(char)) {
        return subtag.size() >= shortest && subtag.size() <= longest && std::all_of(subtag.begin(), subtag.end(), accepted);
    };
    size_t end = std::min(code.find('-'), code.size());
    if (!formed(code.substr(0, end), 2, 3, IsAsciiLetter))
        return false;
    while (end < code.size()) {
        code.remove_prefix(end + 1);
        end = std::min(code.find('-'), code.size());
        if (!formed(code.substr(0, end), 1, 8, IsAsciiLetterOrDigit))
            return false;
    }
    return true;
}

TLang Copy(const TLang* language)
{
    return language == nullptr ? TLang() : *language;
}

} // namespace

class LocalizationManager::Texts {
public:
    Texts() = default;
    Texts(const Texts&) = delete;
    Texts& operator=(const Texts&) = delete;
    ~Texts()
    {
        if (db != nullptr)
            sqlite3_close(db);
    }

    // The languages of other texts, with the same language in force.
    void TakeLanguagesOf(const Texts& other)
    {
        languages = other.languages;
        current = other.current == nullptr ? nullptr : &languages[static_cast<size_t>(other.current - other.languages.data())];
    }

    std::vector<TLang> languages;
    // An entry of languages, or null.
    const TLang* current = nullptr;
    // The copy in memory of the database; null when it could not be made.
    sqlite3* db = nullptr;
    // SQLite's result of the last open, copy or check.
    int lastResult = SQLITE_OK;
};

// Deletes the manager when the library is unloaded or the process ends.
struct LocalizationManagerLifetime {
    ~LocalizationManagerLifetime()
    {
        std::lock_guard<std::mutex> reloading(g_reloadMutex);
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
    auto texts = std::make_shared<Texts>();
    texts->languages.push_back(TLang{"cs", "cs-CZ", L"Češťina", 5, "cs-CZ"});
    texts->current = &texts->languages.front();
    m_texts = std::move(texts);
}

LocalizationManager::~LocalizationManager() = default;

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

std::shared_ptr<const LocalizationManager::Texts> LocalizationManager::CurrentTexts()
{
    std::lock_guard<std::recursive_mutex> lock(g_instanceMutex);
    LocalizationManager* manager = GetInstance();
    return manager == nullptr ? nullptr : manager->m_texts;
}

void LocalizationManager::ResetForTests(const std::wstring& folder, MDBAccessListener* listener)
{
    std::lock_guard<std::mutex> reloading(g_reloadMutex);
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
    const std::shared_ptr<const Texts> texts = CurrentTexts();
    return texts == nullptr ? Widen(key) : LookupString(*texts, key);
}

std::vector<TLang> LocalizationManager::GetLanguagesList()
{
    const std::shared_ptr<const Texts> texts = CurrentTexts();
    return texts == nullptr ? std::vector<TLang>() : texts->languages;
}

TLang LocalizationManager::GetLang(const std::wstring* name)
{
    const std::shared_ptr<const Texts> texts = CurrentTexts();
    return texts == nullptr ? TLang() : Copy(FindLanguage(*texts, name, nullptr));
}

TLang LocalizationManager::GetLangFromWindows(int windowsId)
{
    const std::shared_ptr<const Texts> texts = CurrentTexts();
    return texts == nullptr ? TLang() : Copy(FindLanguage(*texts, nullptr, &windowsId));
}

TLang LocalizationManager::GetLangFromOSX(std::string osxId)
{
    const std::shared_ptr<const Texts> texts = CurrentTexts();
    return texts == nullptr ? TLang() : Copy(FindLanguageForOSX(*texts, nullptr, osxId));
}

void LocalizationManager::ReloadLocalizations(bool rereadConfiguration)
{
    Reload(rereadConfiguration);
}

bool LocalizationManager::IsLanguageName(const std::string& text)
{
    const std::wstring name(text.begin(), text.end());
    return text.empty() || NormalizeLanguageName(&name) != text || IsLanguageCode(text);
}

void LocalizationManager::Initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    if (m_folder.empty())
        m_folder = Config::GetLocalizationDirPath();
    // Kept while the load reads it, whatever replaces it meanwhile.
    const std::shared_ptr<const Texts> before = m_texts;
    m_texts = Load(m_folder, m_listener, *before);
}

std::shared_ptr<const LocalizationManager::Texts> LocalizationManager::Load(const std::wstring& folder,
    MDBAccessListener* listener, const Texts& before)
{
    auto texts = std::make_shared<Texts>();
    texts->TakeLanguagesOf(before);
    const std::wstring separator = CUtils::GetPathSeparatorW();
    std::wstring path = folder + separator + L"korvextools_loc.db";
    if (!CUtils::FileExists(path))
        path = folder + separator + L"loc.db";

    sqlite3* file = nullptr;
    texts->lastResult = Platform::OpenDatabase(NativePath(path), &file);
    if (texts->lastResult != SQLITE_OK) {
        sqlite3_close(file);
        return texts;
    }
    // Another program (or the other add-on) may be filling the same file in:
    // wait for its lock instead of reading a half-made database.
    sqlite3_busy_timeout(file, kLocalizationLockWaitMs);
    EnsureStrings(file, texts->languages, listener);

    // Lookups on several threads share the copy: the connection serialises them.
    texts->lastResult = Platform::OpenDatabase(
        ":memory:", &texts->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
    if (texts->lastResult != SQLITE_OK) {
        sqlite3_close(texts->db);
        texts->db = nullptr;
        sqlite3_close(file);
        return texts;
    }
    sqlite3_backup* backup = sqlite3_backup_init(texts->db, "main", file, "main");
    if (backup != nullptr) {
        const int copied = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        texts->lastResult = copied == SQLITE_DONE ? SQLITE_OK : copied;
    } else {
        texts->lastResult = sqlite3_errcode(texts->db);
    }
    sqlite3_close(file);
    if (texts->lastResult != SQLITE_OK)
        return texts;

    ReadLanguages(*texts, listener);
    texts->current = FindConfiguredLanguage(*texts);
    if (texts->current != nullptr) {
        CreateCurrentStringView(*texts, listener);
    } else {
        CUtils::ShowMessageBox(nullptr, L"Error", L"Could not load language settings", kAlertBox);
    }
    return texts;
}

void LocalizationManager::EnsureStrings(sqlite3* file, const std::vector<TLang>& languages, MDBAccessListener* listener)
{
    CDBAccess::ExecuteStatement(file, kCreateLanguageTable, listener);
    CDBAccess::ExecuteStatement(file, kCreateStringTable, listener);
    // One transaction for the whole check: a fresh file gets hundreds of rows.
    // IMMEDIATE takes the write lock at once, so a second writer waits at the
    // start rather than failing when its read lock would have to grow.
    const bool inTransaction = CDBAccess::ExecuteStatement(file, "BEGIN IMMEDIATE", listener) == SQLITE_OK;
    for (const TLang& language : languages)
        CDBAccess::ExecuteStatement(file, kLanguageNaming, LanguageRow(language), listener);
    for (int code = 0; code < kLocalizedStringCount; ++code) {
        const std::string key = LocalizedStringKey(static_cast<LocalizedStringCode>(code));
        for (const TLang& language : languages) {
            std::string id;
            for (int pass = 0; pass < 2 && id.empty(); ++pass) {
                id = CDBAccess::QuerySingleValue(file, kLanguageIdQuery, {language.full_code}, listener);
                if (id.empty() && pass == 0)
                    CDBAccess::ExecuteStatement(file, kLanguageInsert, LanguageRow(language), listener);
            }
            if (id.empty())
                continue;
            if (CDBAccess::QuerySingleValue(file, kKeyValueQuery, {key, id}, listener).empty())
                CDBAccess::ExecuteStatement(file, kKeyInsert, {key, key, language.full_code}, listener);
        }
    }
    if (inTransaction)
        CDBAccess::ExecuteStatement(file, "COMMIT", listener);
}

// Replaces the languages list by the database's languages, English first; the
// first becomes the current language.
void LocalizationManager::ReadLanguages(Texts& texts, MDBAccessListener* listener)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(texts.db, kLanguagesQuery, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return;
    }
    texts.current = nullptr;
    texts.languages.clear();
    while (sqlite3_step(statement) == SQLITE_ROW) {
        TLang language;
        language.full_code = ColumnText(statement, 0);
        language.short_code = ColumnText(statement, 1);
        CDBAccess::ReadColumnWString(texts.db, listener, 2, statement, language.display_name);
        language.windows_id = sqlite3_column_int(statement, 3);
        language.osx_id = ColumnText(statement, 4);
        texts.languages.push_back(std::move(language));
    }
    sqlite3_finalize(statement);
    texts.current = texts.languages.empty() ? nullptr : &texts.languages.front();
}

// The language that the configuration names, else the one of the system's
// user-interface language, else the current one.
const TLang* LocalizationManager::FindConfiguredLanguage(const Texts& texts)
{
    Config config;
    const std::wstring name = config->GetProperty(std::string("lang"));
    const int systemLanguage = Platform::UiPrimaryLanguageId() & 0xFF;
    return FindLanguage(texts, &name, &systemLanguage);
}

void LocalizationManager::CreateCurrentStringView(const Texts& texts, MDBAccessListener* listener)
{
    if (!IsWellFormedLanguageCode(texts.current->full_code)) {
        KX_LOG_AS(true, "LocalizationManager::Initialize",
            "The language code \"{0}\" is not a well-formed code; no texts are read for it", texts.current->full_code);
        return;
    }
    CDBAccess::ExecuteStatement(texts.db,
        "CREATE VIEW current_string AS SELECT string.* FROM string JOIN language ON (string.language=language.id) "
        "WHERE language.full_code = '" + texts.current->full_code + "'",
        listener);
}

std::wstring LocalizationManager::LookupString(const Texts& texts, const char* key)
{
    std::wstring result = Widen(key);
    if (texts.db == nullptr)
        return result;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(texts.db, kLookup, -1, &statement, nullptr) == SQLITE_OK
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

const TLang* LocalizationManager::FindLanguage(const Texts& texts, const std::wstring* name, const int* windowsId)
{
    const std::string code = NormalizeLanguageName(name);
    const TLang* fallback = texts.current;
    for (const TLang& language : texts.languages) {
        if (windowsId != nullptr && *windowsId == language.windows_id)
            fallback = &language;
        if (!code.empty() && (code == language.full_code || code == language.short_code))
            return &language;
    }
    return fallback;
}

const TLang* LocalizationManager::FindLanguageForOSX(const Texts& texts, const std::wstring* name,
    const std::string& osxId)
{
    const std::string code = NormalizeLanguageName(name);
    const TLang* candidate = nullptr;
    for (const TLang& language : texts.languages) {
        if (!code.empty() && (code == language.full_code || code == language.short_code))
            return &language;
        if (osxId == language.full_code || osxId == language.short_code || osxId == language.osx_id)
            candidate = &language;
    }
    if (candidate != nullptr)
        return candidate;
    if (osxId.size() >= 3) {
        const std::string prefix = osxId.substr(0, 2);
        for (const TLang& language : texts.languages) {
            if (language.short_code == prefix)
                return &language;
        }
    }
    return texts.current;
}

void LocalizationManager::Reload(bool rereadConfiguration)
{
    std::lock_guard<std::mutex> reloading(g_reloadMutex);
    std::wstring folder;
    MDBAccessListener* listener = nullptr;
    std::shared_ptr<const Texts> before;
    {
        std::lock_guard<std::recursive_mutex> lock(g_instanceMutex);
        LocalizationManager* manager = GetInstance();
        if (manager == nullptr)
            return;
        folder = manager->m_folder;
        listener = manager->m_listener;
        before = manager->m_texts;
    }
    if (rereadConfiguration && FindConfiguredLanguage(*before) == before->current)
        return;
    // Read without the lock: lookups go on in the texts in force until the new
    // ones take their place. The texts before close after the lock is let go.
    std::shared_ptr<const Texts> texts = Load(folder, listener, *before);
    std::lock_guard<std::recursive_mutex> lock(g_instanceMutex);
    if (g_instance != nullptr)
        g_instance->m_texts = std::move(texts);
}
